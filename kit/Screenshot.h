#pragma once

#include <QImage>
#include <QPoint>
#include <optional>

namespace spiketrace {

// The output of the Weston this process talks to (WAYLAND_DISPLAY, started
// with --debug) as it is now, through weston-screenshooter; a null image
// where it could not be taken.
QImage Screenshot();

// Where `part` is in `whole`, pixel for pixel (both Format_RGB32).
std::optional<QPoint> Find(const QImage& whole, const QImage& part);

}  // namespace spiketrace
