#include "app/BusAnswers.h"

#include <dbus/dbus.h>

namespace spiketrace {

bool BusAnswers(const std::string& address, std::chrono::milliseconds time)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + time;
    DBusError error;
    dbus_error_init(&error);
    // A private connection, which libdbus shares with no one, not Qt's.
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (!c) return false;

    // Both calls go out at once; the bus handles them in order. The status
    // is read with auto-start off, so that a bus with no accessibility
    // service does not start one for it.
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                      DBUS_INTERFACE_DBUS, "Hello");
    DBusMessage* status = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                       DBUS_INTERFACE_PROPERTIES, "GetAll");
    const char* interface = "org.a11y.Status";
    DBusPendingCall* calls[2] = {nullptr, nullptr};
    bool sent = hello && status &&
                dbus_message_append_args(status, DBUS_TYPE_STRING, &interface,
                                         DBUS_TYPE_INVALID);
    if (sent) {
        dbus_message_set_auto_start(status, FALSE);
        // No timeout of libdbus's own: the deadline below bounds the wait.
        sent = dbus_connection_send_with_reply(c, hello, &calls[0], DBUS_TIMEOUT_INFINITE) &&
               dbus_connection_send_with_reply(c, status, &calls[1], DBUS_TIMEOUT_INFINITE) &&
               calls[0] && calls[1];
    }
    if (hello) dbus_message_unref(hello);
    if (status) dbus_message_unref(status);

    // The connection is driven by hand, each step bounded by the time
    // left: libdbus's blocking calls would wait without end while the bus
    // has not authenticated the connection.
    const auto answered = [&] {
        return dbus_pending_call_get_completed(calls[0]) &&
               dbus_pending_call_get_completed(calls[1]);
    };
    while (sent && !answered()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !dbus_connection_read_write_dispatch(c, int(left.count())))
            break;
    }
    // libdbus completes the calls itself, with an error, where the bus
    // closes the connection: Hello must have been answered by the bus.
    bool answers = false;
    if (sent && answered()) {
        if (DBusMessage* reply = dbus_pending_call_steal_reply(calls[0])) {
            answers = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
            dbus_message_unref(reply);
        }
    }
    for (DBusPendingCall* call : calls) {
        if (!call) continue;
        dbus_pending_call_cancel(call);
        dbus_pending_call_unref(call);
    }
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return answers;
}

}  // namespace spiketrace
