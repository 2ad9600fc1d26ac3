#pragma once

class QWidget;

namespace spiketrace {

// Tells an X11 window manager that the window can be neither resized nor
// maximised. The window's flags leave out the maximise button and its
// minimum and maximum sizes are equal (WM_NORMAL_HINTS), but Qt's xcb
// platform lists resizing among the functions and decorations of
// _MOTIF_WM_HINTS for every window with a title bar, and some window
// managers go by those. Call it after the native window exists and before
// it is shown; elsewhere than on X11 it does nothing.
void TellFixedBorder(QWidget& window);

}  // namespace spiketrace
