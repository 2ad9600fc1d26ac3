#pragma once

#include "app/SessionBus.h"

struct xcb_connection_t;

namespace spiketrace {

// Makes sure that Qt's accessibility bridge connects to no accessibility
// bus (AT-SPI) that keeps it waiting: Qt's connection to it waits without
// end on a bus that takes the connection and never authenticates it.
//
// The bridge finds the bus, as Qt 6.4 to 6.11 do, in this order:
// AT_SPI_BUS_ADDRESS, where set, whatever else there is; otherwise only
// where the session bus answers, the X root window's AT_SPI_BUS (on the
// xcb platform alone), whatever the screen reader status says; otherwise
// the address org.a11y.Bus gives (GetAddress), asked only where the
// service is there and its status says a screen reader is on, or
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set. The bus found here that way
// must answer Hello, and its registry a ping where it runs, within a
// bounded time. Where it does, nothing is
// changed and the bridge finds the same bus itself (AccessibilityBus.cpp
// says why the address is not handed over). Where the bus does not
// answer, or the service gives no address in time, AT_SPI_BUS_ADDRESS
// names no bus, which the bridge gives up at once, and the window is
// shown without accessibility. Where the bridge would look for no bus,
// nothing is asked.
//
// `display` is the display check's connection, where Qt takes the xcb
// platform, and `session` the bus ChooseSessionBus chose. Call it before
// the application object exists and before any other thread runs.
void ChooseAccessibilityBus(xcb_connection_t* display, const SessionBus& session);

}  // namespace spiketrace
