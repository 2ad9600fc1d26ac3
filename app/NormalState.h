#pragma once

class QWidget;

namespace spiketrace {

// Keeps a window of fixed size in its normal state: a maximise or
// fullscreen request (from the desktop, or from the title bar Qt's Wayland
// platform draws itself, which offers maximise whatever the window's flags
// say) is answered at once by a return to the normal state, at the
// window's place. Where the desktop honours the fixed size and the flags
// such a request never comes. Call it before the window is shown.
void KeepNormalState(QWidget& window);

}  // namespace spiketrace
