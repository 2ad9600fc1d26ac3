#pragma once

#include <cstdlib>
#include <cstring>

// The toolkit settings under which every drawing operation of a run reaches
// the screen at once at the least cost. Each is a default only: a variable
// the user has set, to any value, is left as it is.
inline void SetPlatformDefaults()
{
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // On a Wayland desktop that also offers X11 (XWayland), the X path is
    // taken: Qt's Wayland backing store copies the whole window on every
    // flush, and a run flushes 6000 times, which makes it several times
    // slower there. Wayland stays the fallback when the X server cannot be
    // reached.
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland =
        isSet("WAYLAND_DISPLAY") || (session && std::strcmp(session, "wayland") == 0);
    if (wayland && isSet("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb;wayland", 0);
}
