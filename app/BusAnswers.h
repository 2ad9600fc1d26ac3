#pragma once

#include <chrono>
#include <string>

namespace spiketrace {

// Whether the D-Bus bus at `address` (a libdbus address list) answers
// within `time`: it takes a connection, answers Hello and answers a read
// of the accessibility status (org.a11y.Status on org.a11y.Bus, which may
// be an error where nothing provides it), as Qt's accessibility bridge
// asks them before the window is shown. False for a bus that cannot be
// reached, refuses the connection or keeps it waiting.
//
// Qt's connection waits on these without a bound of its own: libdbus
// waits for the bus's side of the authentication with no timeout at all,
// and Qt's property reads for 25 s each.
bool BusAnswers(const std::string& address, std::chrono::milliseconds time);

}  // namespace spiketrace
