#pragma once

#include <string>

namespace spiketrace {

// Which session bus the program's D-Bus users (Qt's accessibility bridge
// above all) reach. Where DBUS_SESSION_BUS_ADDRESS is unset or empty and no
// bus listens at $XDG_RUNTIME_DIR/bus, libdbus "autolaunches" one through
// dbus-launch: a dbus-launch and a dbus-daemon that outlive the program and
// a file under ~/.dbus/session-bus. The program starts no bus: it takes the
// one the X display already names (the bus an earlier autolaunch left for
// this user and machine, found as dbus-launch finds it) and otherwise tells
// libdbus that there is none, by an address it cannot connect to.
//
// `variable` reads the environment; `runtimeBus` says whether a bus
// listens at $XDG_RUNTIME_DIR/bus; `displayBus` gives the address the X
// display names, empty for none. The result is the value to put into
// DBUS_SESSION_BUS_ADDRESS, empty where the environment stands as it is.
// An address of no transport libdbus (or GLib) knows: connecting fails at
// once, without a launch.
inline constexpr const char* NoSessionBus = "disabled:";

template <typename Lookup, typename RuntimeBus, typename DisplayBus>
std::string SessionBusAddress(Lookup variable, RuntimeBus runtimeBus, DisplayBus displayBus)
{
    const char* given = variable("DBUS_SESSION_BUS_ADDRESS");
    if (given && *given) return {};
    if (runtimeBus()) return {};
    std::string display = displayBus();
    return display.empty() ? std::string(NoSessionBus) : display;
}

// Puts the chosen address into this process's environment. Call it before
// the application object exists and before any other thread runs.
void ChooseSessionBus();

}  // namespace spiketrace
