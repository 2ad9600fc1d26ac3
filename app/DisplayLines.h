#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace spiketrace {

// The lines the program ends with when it cannot show its window.

// It reaches no display: what it needs, and the variables it looked at with
// their values.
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

// The X server answers, but has no screen of DISPLAY's number: "DISPLAY=:1.5
// names screen 5, which the X server on :1 does not have (it has only
// screen 0)".
inline std::string ScreenMissingLine(std::string_view display, int screens)
{
    const std::size_t colon = display.rfind(':');
    const std::size_t point = display.find('.', colon == std::string_view::npos ? 0 : colon);
    std::string line = "spiketrace cannot show its window: DISPLAY=" + std::string(display) +
                       " names screen " + std::string(display.substr(point + 1)) +
                       ", which the X server on " + std::string(display.substr(0, point)) +
                       " does not have (it has ";
    line += screens == 1 ? "only screen 0)" : "screens 0 to " + std::to_string(screens - 1) + ")";
    return line;
}

// Platforms named that Qt does not have: "Qt has no platform named 'bogus';
// it has: eglfs, …, xcb".
inline std::string NoSuchPlatform(const std::vector<std::string>& unknown,
                                  const std::vector<std::string>& platforms)
{
    std::string line = "Qt has no platform named";
    const char* separator = " '";
    for (const std::string& name : unknown) {
        line += separator + name + "'";
        separator = " or '";
    }
    line += "; it has:";
    separator = " ";
    for (const std::string& name : platforms) {
        line += separator + name;
        separator = ", ";
    }
    return line;
}

}  // namespace spiketrace
