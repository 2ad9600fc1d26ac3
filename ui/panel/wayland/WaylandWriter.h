#pragma once

#include <memory>

#include "panel/ScreenWriter.h"

namespace spiketrace {

class TracePanel;

// The writer that commits the panel's pixels to a Wayland surface of its
// own; nothing when the application does not run on Wayland.
std::unique_ptr<ScreenWriter> MakeWaylandWriter(TracePanel& panel);

}  // namespace spiketrace
