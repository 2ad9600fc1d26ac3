#include "app/DisplayCheck.h"

#include <cstdio>
#include <cstdlib>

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
#endif

// Connects the way Qt's platform plugin connects: through the client
// library, with the environment it reads itself. Where the program is
// built without a library, that kind of display is taken to answer, and
// Qt has the last word.
bool Answers(std::string_view kind)
{
    if (kind == "xcb") {
#ifdef SPIKETRACE_XCB_CLIENT
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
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
    if (DisplayReachable(std::getenv, Answers)) return true;
    ReportNoDisplay();
    return false;
}

void EndDisplayCheck()
{
#ifdef SPIKETRACE_XCB_CLIENT
    if (checked) xcb_disconnect(checked);
    checked = nullptr;
#endif
}

void ReportNoDisplay()
{
    std::fprintf(stderr, "%s\n", NoDisplayLine(std::getenv).c_str());
    std::fflush(stderr);
}

}  // namespace spiketrace
