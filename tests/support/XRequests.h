#pragma once

// The few X requests the tests and the benchmark make through a connection
// of their own, or through Qt's.

#include <xcb/xcb.h>

// Qt's own connection to the X server; nullptr on another platform.
xcb_connection_t* ApplicationConnection();

// Waits until the X server has handled every request sent so far on the
// connection.
void RoundTrip(xcb_connection_t* c);

// The atom of the name; XCB_ATOM_NONE where the server gives none.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name);

// Asks the window to close, as a window manager's close box does: the
// WM_DELETE_WINDOW message of WM_PROTOCOLS. False where the atoms are
// missing.
bool RequestClose(xcb_connection_t* c, xcb_window_t window);
