#include "app/DisplayCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/QtPlatforms.h"

#ifdef SPIKETRACE_XCB_CLIENT
#include <xcb/xcb.h>
#endif
#ifdef SPIKETRACE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif

namespace spiketrace {

namespace {

#ifdef SPIKETRACE_XCB_CLIENT
// The X connection of the check, kept until Qt has its own: an X server
// whose last client goes resets and refuses connections for a moment,
// which would refuse Qt's.
xcb_connection_t* checked = nullptr;

// The number of screens of the X server DISPLAY names, at least 1.
int Screens()
{
    std::string server = std::getenv("DISPLAY");
    const std::size_t colon = server.rfind(':');
    server = server.substr(0, server.find('.', colon == std::string::npos ? 0 : colon));
    xcb_connection_t* c = xcb_connect(server.c_str(), nullptr);
    const int screens = xcb_connection_has_error(c) ? 1 : xcb_setup_roots_length(xcb_get_setup(c));
    xcb_disconnect(c);
    return std::max(screens, 1);
}
#endif

// Connects the way Qt's platform plugin connects: through the client
// library, with the environment it reads itself. Where the program is
// built without a library, that kind of display is taken to answer, and
// Qt has the last word.
Answer Answers(std::string_view kind)
{
    if (kind == "xcb") {
#ifdef SPIKETRACE_XCB_CLIENT
        // Given where to put the screen number, the client library checks
        // that the server has that screen, as Qt's platform does.
        int screen = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screen);
        const int error = xcb_connection_has_error(c);
        if (error) {
            xcb_disconnect(c);
            // The server answered, and has no screen of DISPLAY's number:
            // it is asked for its screens on DISPLAY without one.
            if (error == XCB_CONN_CLOSED_INVALID_SCREEN) return Answer::WithoutScreen(Screens());
            return false;
        }
        checked = c;
        return true;
#endif
    } else {
#ifdef SPIKETRACE_WAYLAND_CLIENT
        wl_display* display = wl_display_connect(nullptr);
        if (display) wl_display_disconnect(display);
        return display != nullptr;
#endif
    }
    return true;
}

}  // namespace

bool CheckDisplay()
{
    const DisplayCheckResult result = CheckDisplays(std::getenv, Answers, QtPlatforms);
    if (result.reachable) return true;
    std::fprintf(stderr, "%s\n", result.line.c_str());
    std::fflush(stderr);
    return false;
}

void EndDisplayCheck()
{
#ifdef SPIKETRACE_XCB_CLIENT
    if (checked) xcb_disconnect(checked);
    checked = nullptr;
#endif
}

xcb_connection_t* CheckedXConnection()
{
#ifdef SPIKETRACE_XCB_CLIENT
    return checked;
#else
    return nullptr;
#endif
}

void ReportNoDisplay()
{
    std::fprintf(stderr, "%s\n", NoDisplayLine(std::getenv).c_str());
    std::fflush(stderr);
}

}  // namespace spiketrace
