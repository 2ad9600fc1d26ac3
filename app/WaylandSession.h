#pragma once

#include <cstring>

namespace spiketrace {

// Whether the environment describes a Wayland session: a compositor named
// in WAYLAND_DISPLAY, or a session manager that says so. `variable` reads
// the environment (a name in, its value or nullptr out).
template <typename Lookup>
bool WaylandSession(Lookup variable)
{
    const char* display = variable("WAYLAND_DISPLAY");
    const char* session = variable("XDG_SESSION_TYPE");
    return (display && *display) || (session && std::strcmp(session, "wayland") == 0);
}

}  // namespace spiketrace
