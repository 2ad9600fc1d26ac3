#pragma once

#include <cstdlib>

#include "app/WaylandSession.h"

namespace spiketrace {

// The platform the program asks Qt for when the user has chosen none, or
// nullptr to leave the choice to Qt. `variable` reads the environment (a
// name in, its value or nullptr out); a QT_QPA_PLATFORM the user has set,
// to any value, always stands.
//
// On a Wayland desktop that also offers X11 (XWayland), the X path is taken:
// natively, Qt's Wayland event thread wakes for every buffer the compositor
// releases and contends with the panels' flushes for the connection, which
// makes a run dearer there than through XWayland (see the README's
// Performance section). Wayland stays the fallback when the X server cannot
// be reached.
template <typename Lookup>
const char* DefaultPlatform(Lookup variable)
{
    const auto isSet = [&](const char* name) {
        const char* value = variable(name);
        return value && *value;
    };
    if (WaylandSession(variable) && isSet("DISPLAY") && !variable("QT_QPA_PLATFORM"))
        return "xcb;wayland";
    return nullptr;
}

// Puts the default platform into this process's environment. Call it before
// the application object exists and before any other thread runs: setenv is
// not safe beside a thread that reads the environment.
inline void SetPlatformDefaults()
{
    if (const char* platform = DefaultPlatform(std::getenv))
        setenv("QT_QPA_PLATFORM", platform, 0);
}

}  // namespace spiketrace
