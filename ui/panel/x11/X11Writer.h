#pragma once

#include <memory>

#include "panel/ScreenWriter.h"

namespace spiketrace {

class TracePanel;

// The writer that sets the panel's pixels in its X window itself; nothing
// when the application does not run on X11.
std::unique_ptr<ScreenWriter> MakeX11Writer(TracePanel& panel);

}  // namespace spiketrace
