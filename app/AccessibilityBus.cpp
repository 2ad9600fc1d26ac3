#include "app/AccessibilityBus.h"

#include <chrono>
#include <cstdlib>
#include <dbus/dbus.h>
#include <string>

#ifdef SPIKETRACE_XCB_CLIENT
#include <xcb/xcb.h>

#include "app/XProperties.h"
#endif

#include "app/BusAnswers.h"
#include "app/BusCalls.h"

namespace spiketrace {

namespace {

constexpr const char* Registry = "org.a11y.atspi.Registry";
constexpr const char* RegistryPath = "/org/a11y/atspi/registry";

#ifdef SPIKETRACE_XCB_CLIENT
// The X root window's AT_SPI_BUS, as Qt's xcb platform reads it for the
// bridge: a STRING on the root of DISPLAY's screen, at most 128 units of
// 32 bits long.
std::string RootA11yBus(xcb_connection_t* c)
{
    char* host = nullptr;
    int number = 0, screen = 0;
    if (!c || xcb_connection_has_error(c) || !xcb_parse_display(nullptr, &host, &number, &screen))
        return {};
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; roots.rem && screen > 0; --screen) xcb_screen_next(&roots);
    if (!roots.rem) return {};
    const xcb_atom_t atom = ExistingAtom(c, "AT_SPI_BUS");
    if (atom == XCB_ATOM_NONE) return {};
    return StringProperty(c, roots.data->root, atom, 128);
}
#else
std::string RootA11yBus(xcb_connection_t*) { return {}; }
#endif

}  // namespace

void ChooseAccessibilityBus(xcb_connection_t* display, const SessionBus& session)
{
    using Clock = std::chrono::steady_clock;
    // One bound for the address and the bus together.
    const Clock::time_point deadline = Clock::now() + BusAnswerTime;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    };

    const char* given = std::getenv("AT_SPI_BUS_ADDRESS");
    std::string address = given ? given : "";
    if (address.empty() && session.answer.answers) {
        address = RootA11yBus(display);
        const bool asks =
            session.answer.service &&
            (session.answer.enabled || std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        if (address.empty() && asks) {
            address = A11yBusAddress(session.address, left());
            if (address.empty()) {
                SayWithoutAccessibility("the accessibility service did not give its bus", session.address);
                setenv("AT_SPI_BUS_ADDRESS", NoBus, 1);
                return;
            }
        }
    }
    // The bridge looks for no bus: accessibility stays off, as in Qt.
    if (address.empty()) return;

    // A bus that answers is left for the bridge to find as it would: in
    // Qt 6.4 the bridge misses its own "enabled" signal where the address
    // comes from AT_SPI_BUS_ADDRESS (sent before it listens; 6.8 catches
    // up on the next turn of the event loop), so setting the variable
    // would keep accessibility off there; and from 6.8 the bridge follows
    // the screen reader status only where the variable is unset. On a bus
    // that does not answer, NoBus makes Qt's connection fail at once, and
    // with no connection the bridge stays off: nothing is exposed.
    //
    // The bridge then asks the bus's registry, at-spi2-registryd, which
    // events to send and embeds the program under its root, each call
    // waiting up to 25 s for an answer: a registry that has stopped
    // answering would hold the event loop, window shown, for 50 s. So the
    // registry is pinged too, where it runs (the ping starts none: an
    // error that no one has its name answers at once, and the bridge
    // starts it itself).
    const BusCall ping{Registry, RegistryPath, DBUS_INTERFACE_PEER, "Ping"};
    if (!CallBus(address, {ping}, left())) {
        SayWithoutAccessibility("the accessibility bus or its registry did not answer", address);
        setenv("AT_SPI_BUS_ADDRESS", NoBus, 1);
    }
}

}  // namespace spiketrace
