#pragma once

#include <chrono>
#include <string>

namespace spiketrace {

// What a session bus answered of what Qt's accessibility bridge asks it
// before the window is shown.
struct BusAnswer {
    // It took a connection, answered Hello and answered the read of the
    // accessibility status (org.a11y.Status on org.a11y.Bus), which may be
    // an error where nothing provides it.
    bool answers = false;
    // Something owns org.a11y.Bus, which the bridge asks further.
    bool service = false;
    // Its status says that a screen reader, or accessibility, is on.
    bool enabled = false;
};

// What the bus at `address` (a libdbus address list) answers within
// `time`; nothing answered for a bus that cannot be reached, refuses the
// connection or keeps it waiting.
//
// Qt's connection waits on these without a bound of its own: libdbus
// waits for the bus's side of the authentication with no timeout at all,
// and Qt's property reads for 25 s each.
BusAnswer BusAnswers(const std::string& address, std::chrono::milliseconds time);

// The accessibility bus's address that org.a11y.Bus on the bus at
// `address` gives (GetAddress) within `time`; empty where it gives none.
std::string A11yBusAddress(const std::string& address, std::chrono::milliseconds time);

}  // namespace spiketrace
