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
Answer Answers(std::string_view kind, xcb_connection_t*& kept)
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
            return Answer(false);
        }
        kept = c;
        return Answer(true);
#endif
    } else {
#ifdef SPIKETRACE_WAYLAND_CLIENT
        wl_display* display = wl_display_connect(nullptr);
        if (display) wl_display_disconnect(display);
        return Answer(display != nullptr);
#endif
    }
    return Answer(true);
}

}  // namespace

void Disconnect(xcb_connection_t* c)
{
#ifdef SPIKETRACE_XCB_CLIENT
    if (c) xcb_disconnect(c);
#else
    (void)c;
#endif
}

std::optional<CheckedConnection> CheckDisplay()
{
    xcb_connection_t* kept = nullptr;
    const DisplayCheckResult result = CheckDisplays(
        std::getenv, [&kept](std::string_view kind) { return Answers(kind, kept); }, QtPlatforms);
    CheckedConnection connection(kept, &Disconnect);
    if (result.reachable) return connection;
    std::fprintf(stderr, "%s\n", result.line.c_str());
    std::fflush(stderr);
    return std::nullopt;
}

void ReportNoDisplay()
{
    std::fprintf(stderr, "%s\n", NoDisplayLine(std::getenv).c_str());
    std::fflush(stderr);
}

}  // namespace spiketrace
