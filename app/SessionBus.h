#pragma once

#include <string>

#include "app/BusAnswers.h"

struct xcb_connection_t;

namespace spiketrace {

// Chooses the session bus the program's D-Bus users (Qt's accessibility
// bridge above all) reach, and puts it into DBUS_SESSION_BUS_ADDRESS.
//
// The program starts no bus. Where DBUS_SESSION_BUS_ADDRESS names none and
// no bus of the user's listens at $XDG_RUNTIME_DIR/bus, libdbus would
// "autolaunch" one through dbus-launch: a dbus-launch and a dbus-daemon
// that outlive the program, and a file under ~/.dbus/session-bus. So the
// bus is, in this order: the one DBUS_SESSION_BUS_ADDRESS names; the
// user's at $XDG_RUNTIME_DIR/bus; the one the X display names (the bus an
// earlier autolaunch left for this user and machine, found as dbus-launch
// finds it). In each, autolaunch: addresses count as none, and so does a
// socket that belongs to another user (as after su from a desktop
// session), which libdbus would pass over too. The bus chosen must answer
// within a bounded time (BusAnswers.h); otherwise, and where there is
// none, libdbus is told that there is no bus, by an address it cannot
// connect to, and the window is shown without accessibility.
//
// `display` is the display check's connection to the X server, or
// nullptr. Call it before the application object exists and before any
// other thread runs.
struct SessionBus {
    std::string address;  // empty where there is none
    BusAnswer answer;     // what it answered
};
SessionBus ChooseSessionBus(xcb_connection_t* display);

}  // namespace spiketrace
