#pragma once

#include <memory>

#include "panel/writer/PanelView.h"
#include "panel/writer/ScreenWriter.h"

namespace spiketrace {

// The writer that sets the panel's pixels in its X window itself; nothing
// when the application does not run on X11.
std::unique_ptr<ScreenWriter> MakeX11Writer(PanelView& panel);

}  // namespace spiketrace
