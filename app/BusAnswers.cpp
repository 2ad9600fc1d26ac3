/*
 * Asks a session bus about accessibility through CallBus and reads the D-Bus replies. BusAnswers
 * turns the status reply, or the error in its place, into three flags, and A11yBusAddress takes an
 * address string out of its reply. Each makes its own CallBus exchange, bounded by the time passed
 * in, and no state is kept between them.
 */
#include "app/BusAnswers.h"

#include <dbus/dbus.h>
#include <string_view>

#include "app/BusCalls.h"

namespace spiketrace {

namespace {

constexpr const char* A11yService = "org.a11y.Bus";
constexpr const char* A11yPath = "/org/a11y/bus";

// Whether the properties `reply` (a{sv}, GetAll's) say that a screen
// reader or accessibility is on, the bridge's two reasons to connect.
bool Enabled(DBusMessage* reply)
{
    DBusMessageIter all, entry;
    if (!dbus_message_iter_init(reply, &all) ||
        dbus_message_iter_get_arg_type(&all) != DBUS_TYPE_ARRAY)
        return false;
    for (dbus_message_iter_recurse(&all, &entry);
         dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&entry)) {
        // An entry holds the property's name, then its value wrapped in a variant, so the value
        // takes one more recursion to reach. Entries of another shape are skipped, not treated as
        // a failure.
        DBusMessageIter field, variant;
        dbus_message_iter_recurse(&entry, &field);
        if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_STRING) continue;
        const char* name = nullptr;
        dbus_message_iter_get_basic(&field, &name);
        if (!dbus_message_iter_next(&field)) continue;
        dbus_message_iter_recurse(&field, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) continue;
        // libdbus writes a boolean as a 32-bit dbus_bool_t, so a one-byte bool here would be
        // overrun.
        dbus_bool_t on = FALSE;
        dbus_message_iter_get_basic(&variant, &on);
        const std::string_view property = name;
        if (on && (property == "ScreenReaderEnabled" || property == "IsEnabled")) return true;
    }
    return false;
}

}  // namespace

BusAnswer BusAnswers(const std::string& address, std::chrono::milliseconds time)
{
    const auto replies = CallBus(
        address, {{A11yService, A11yPath, DBUS_INTERFACE_PROPERTIES, "GetAll", "org.a11y.Status"}},
        time);
    BusAnswer answer;
    if (!replies) return answer;
    answer.answers = true;
    DBusMessage* status = replies->front().get();
    if (!status) return answer;
    if (dbus_message_get_type(status) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
        answer.service = true;
        answer.enabled = Enabled(status);
    } else {
        // The bus's own errors for a name no one owns, which auto-start
        // would have started; any other error comes from the service.
        const char* name = dbus_message_get_error_name(status);
        const std::string_view error = name ? name : "";
        // An unknown-interface error, for instance, leaves service true and enabled false, while
        // ServiceUnknown leaves both false; answers is true either way.
        answer.service =
            error != DBUS_ERROR_NAME_HAS_NO_OWNER && error != DBUS_ERROR_SERVICE_UNKNOWN;
    }
    return answer;
}

std::string A11yBusAddress(const std::string& address, std::chrono::milliseconds time)
{
    const auto replies =
        CallBus(address, {{A11yService, A11yPath, A11yService, "GetAddress"}}, time);
    const char* bus = nullptr;
    if (!replies || !replies->front() ||
        dbus_message_get_type(replies->front().get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_get_args(replies->front().get(), nullptr, DBUS_TYPE_STRING, &bus,
                               DBUS_TYPE_INVALID))
        return {};
    // The string belongs to the reply message; the returned std::string copies it before replies
    // is destroyed.
    return bus;
}

}  // namespace spiketrace
