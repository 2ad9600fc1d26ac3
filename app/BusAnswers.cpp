#include "app/BusAnswers.h"

#include <dbus/dbus.h>

#include "app/BusCalls.h"

namespace spiketrace {

bool BusAnswers(const std::string& address, std::chrono::milliseconds time)
{
    // The status may be an error where nothing provides it: only the
    // bus's answer counts.
    return CallBus(address,
                   {{"org.a11y.Bus", "/org/a11y/bus", DBUS_INTERFACE_PROPERTIES, "GetAll",
                     "org.a11y.Status"}},
                   time)
        .has_value();
}

}  // namespace spiketrace
