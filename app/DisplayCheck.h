#pragma once

#include <string>
#include <string_view>

#include "app/WaylandSession.h"

namespace spiketrace {

// Whether the program can reach a display before Qt is asked for a
// platform: Qt ends a program whose platform plugin cannot start with an
// abort, and its hint there speaks of reinstalling, which misleads where
// the desktop session is what is missing.
//
// `variable` reads the environment (a name in, its value or nullptr out),
// with the platform default already in it; `answers(kind)` tries to connect
// to the X server ("xcb") or the Wayland compositor ("wayland") that the
// environment names. Only the platforms that need such a server are
// checked: for any other one (offscreen, a name Qt does not know) the
// answer is left to Qt.
template <typename Lookup, typename Answers>
bool DisplayReachable(Lookup variable, Answers answers)
{
    const auto isSet = [&](const char* name) {
        const char* value = variable(name);
        return value && *value;
    };
    const char* platform = variable("QT_QPA_PLATFORM");
    std::string candidates;
    if (platform && *platform) {
        candidates = platform;
    } else {
        // Where the user names none, Qt tries Wayland first in a Wayland
        // session and X11 in any case.
        if (WaylandSession(variable)) candidates = "wayland;";
        candidates += "xcb";
    }

    // A list such as "xcb;wayland" is tried in order; a name may carry
    // options after a colon ("xcb:nomitshm").
    std::string_view rest = candidates;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        name = name.substr(0, name.find(':'));
        if (name.empty()) continue;
        if (name == "xcb") {
            if (isSet("DISPLAY") && answers("xcb")) return true;
        } else if (name.substr(0, 7) == "wayland") {
            // A socket handed over in WAYLAND_SOCKET can be taken only
            // once: it is left to Qt. WAYLAND_DISPLAY unset means
            // "wayland-0".
            if (isSet("WAYLAND_SOCKET") || answers("wayland")) return true;
        } else {
            return true;
        }
    }
    return false;
}

// The line the program ends with when it reaches no display: what it
// needs, and the variables it looked at with their values.
template <typename Lookup>
std::string NoDisplayLine(Lookup variable)
{
    std::string line =
        "spiketrace needs a graphical desktop session (X11 or Wayland), and none could be "
        "reached:";
    const char* separator = " ";
    for (const char* name :
         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"}) {
        const char* value = variable(name);
        line += separator;
        line += name;
        if (value) {
            line += '=';
            line += value;
        } else {
            line += " not set";
        }
        separator = ", ";
    }
    return line;
}

// The program's check, on this process's environment and real servers:
// true when a display answers; otherwise it has said so on standard error.
// An X server that answered keeps the check's connection until
// EndDisplayCheck(), to be called once Qt has connected.
bool CheckDisplay();
void EndDisplayCheck();

// Says on standard error that no display could be reached, as above.
void ReportNoDisplay();

}  // namespace spiketrace
