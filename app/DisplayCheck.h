#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/DisplayLines.h"
#include "app/WaylandSession.h"

struct xcb_connection_t;

namespace spiketrace {

// What connecting to a display server found: whether it answered, on the
// screen the environment names; an X server that answered without DISPLAY's
// screen tells how many screens it has.
struct Answer {
    explicit Answer(bool answered = false) : answers(answered) {}
    static Answer WithoutScreen(int screens)
    {
        Answer answer;
        answer.screens = screens;
        return answer;
    }

    bool answers = false;
    int screens = 0;
};

// Whether the program can reach a display, and the line it ends with when
// it cannot.
struct DisplayCheckResult {
    bool reachable;
    std::string line;
};

// Whether the program can reach a display before Qt is asked for a
// platform: Qt ends a program whose platform plugin cannot start with an
// abort, and its hint there speaks of reinstalling, which misleads where
// the desktop session or the platform's name is what is wrong.
//
// `variable` reads the environment (a name in, its value or nullptr out),
// with the platform default already in it; `answers(kind)` tries to connect
// to the X server ("xcb") or the Wayland compositor ("wayland") that the
// environment names, and gives an Answer (or a bool, whether it answered);
// `platforms()` gives the names of the platforms Qt has, in lower case, a
// std::vector<std::string>, and is asked only for a name other than xcb
// and wayland. A platform Qt has that
// needs no display server (offscreen) is left to Qt.
template <typename Lookup, typename Answers, typename Platforms>
DisplayCheckResult CheckDisplays(Lookup variable, Answers answers, Platforms platforms)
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
    // options after a colon ("xcb:nomitshm"). Qt takes names in any case.
    std::vector<std::string> known, unknown;
    bool serverNamed = false;
    int screensWithout = 0;
    std::string_view rest = candidates;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        name = name.substr(0, name.find(':'));
        if (name.empty()) continue;
        if (name == "xcb") {
            serverNamed = true;
            if (!isSet("DISPLAY")) continue;
            const Answer answer(answers("xcb"));
            if (answer.answers) return {true, {}};
            if (answer.screens > 0) screensWithout = answer.screens;
        } else if (name.substr(0, 7) == "wayland") {
            // A socket handed over in WAYLAND_SOCKET can be taken only
            // once: it is left to Qt. WAYLAND_DISPLAY unset means
            // "wayland-0".
            serverNamed = true;
            if (isSet("WAYLAND_SOCKET") || Answer(answers("wayland")).answers) return {true, {}};
        } else {
            if (known.empty()) known = platforms();
            std::string lower(name);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (std::find(known.begin(), known.end(), lower) != known.end()) return {true, {}};
            unknown.emplace_back(name);
        }
    }

    if (screensWithout > 0) {
        // A screen was missing on the server DISPLAY names, so it is set.
        const char* display = variable("DISPLAY");
        return {false, ScreenMissingLine(display ? display : "", screensWithout)};
    }
    if (!serverNamed)
        return {false, "spiketrace cannot show its window: " + NoSuchPlatform(unknown, known)};
    std::string line = NoDisplayLine(variable);
    if (!unknown.empty()) line += "; " + NoSuchPlatform(unknown, known);
    return {false, line};
}

// The connection the check made to the X server that answered, for
// whoever needs the server before Qt connects, and to be closed once Qt
// has made its own: an X server whose last client goes resets and refuses
// connections for a moment, which would refuse Qt's. Empty where no X
// server was checked.
void Disconnect(xcb_connection_t* c);
using CheckedConnection = std::unique_ptr<xcb_connection_t, decltype(&Disconnect)>;

// The program's check, on this process's environment, its real servers and
// Qt's platform plugins: the check's connection where a display answers;
// otherwise nothing, having said why not on standard error.
std::optional<CheckedConnection> CheckDisplay();

// Says on standard error that no display could be reached, as above.
void ReportNoDisplay();

}  // namespace spiketrace
