#pragma once

// The few X requests the tests and the benchmark make through a connection
// of their own, or through Qt's.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace spiketrace {

struct XDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
// A connection of the caller's own, closed with its owner.
using XConnection = std::unique_ptr<xcb_connection_t, XDisconnect>;
// A reply of the X server, which libxcb leaves to be freed with free().
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A connection to the display (":N"; nullptr for DISPLAY); empty where the
// server cannot be reached.
XConnection Connect(const char* display);

// Qt's own connection to the X server; nullptr on another platform.
xcb_connection_t* ApplicationConnection();

// Waits until the X server has handled every request sent so far on the
// connection.
void RoundTrip(xcb_connection_t* c);

// The atom of the name; XCB_ATOM_NONE where the server gives none.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name);

// The 32-bit values of the window's property (the first 64); empty where
// the window has none or the property holds values of another size.
std::vector<std::uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name);

// Asks the window to close, as a window manager's close box does: the
// WM_DELETE_WINDOW message of WM_PROTOCOLS. False where the atoms are
// missing.
bool RequestClose(xcb_connection_t* c, xcb_window_t window);

// Asks the window manager to add a state (_NET_WM_STATE_FULLSCREEN, say,
// and a second one or nullptr) to the top-level window, as a taskbar
// does: the _NET_WM_STATE message to the root window. False where the
// atoms are missing.
bool RequestState(xcb_connection_t* c, xcb_window_t window, const char* state,
                  const char* second = nullptr);

}  // namespace spiketrace
