#pragma once

#include <memory>

#include "panel/writer/PanelView.h"
#include "panel/writer/ScreenWriter.h"

namespace spiketrace {

// The writer that commits the panel's pixels to a Wayland surface of its
// own; nothing when the application does not run on Wayland.
std::unique_ptr<ScreenWriter> MakeWaylandWriter(PanelView& panel);

}  // namespace spiketrace
