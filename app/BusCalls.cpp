#include "app/BusCalls.h"

#include <cstdio>
#include <dbus/dbus.h>

namespace spiketrace {

void UnrefMessage::operator()(DBusMessage* message) const { dbus_message_unref(message); }

void SayWithoutAccessibility(const char* what, const std::string& address)
{
    std::fprintf(stderr,
                 "spiketrace: %s in time (%s); the window is shown without accessibility\n",
                 what, address.c_str());
    std::fflush(stderr);
}

namespace {

// The calls as messages, Hello first, which a bus takes before any other.
std::vector<BusReply> Messages(const std::vector<BusCall>& calls)
{
    std::vector<BusReply> messages;
    messages.emplace_back(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                       DBUS_INTERFACE_DBUS, "Hello"));
    for (const BusCall& call : calls) {
        BusReply& m = messages.emplace_back(
            dbus_message_new_method_call(call.destination, call.path, call.interface, call.method));
        if (!m) continue;
        dbus_message_set_auto_start(m.get(), FALSE);
        if (call.argument &&
            !dbus_message_append_args(m.get(), DBUS_TYPE_STRING, &call.argument, DBUS_TYPE_INVALID))
            m.reset();
    }
    return messages;
}

}  // namespace

std::optional<std::vector<BusReply>> CallBus(const std::string& address,
                                             const std::vector<BusCall>& calls,
                                             std::chrono::milliseconds time)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + time;
    DBusError error;
    dbus_error_init(&error);
    // A private connection, which libdbus shares with no one, not Qt's.
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
    dbus_error_free(&error);
    if (!c) return std::nullopt;

    // No timeout of libdbus's own: the deadline below bounds the wait.
    std::vector<DBusPendingCall*> pending;
    bool sent = true;
    for (const BusReply& message : Messages(calls)) {
        DBusPendingCall* call = nullptr;
        sent = sent && message &&
               dbus_connection_send_with_reply(c, message.get(), &call, DBUS_TIMEOUT_INFINITE) &&
               call;
        if (call) pending.push_back(call);
    }

    // The connection is driven by hand, each step bounded by the time
    // left, for the reason above.
    const auto answered = [&] {
        for (DBusPendingCall* call : pending)
            if (!dbus_pending_call_get_completed(call)) return false;
        return true;
    };
    while (sent && !answered()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !dbus_connection_read_write_dispatch(c, int(left.count())))
            break;
    }
    // libdbus completes the calls itself, with an error, where the bus
    // closes the connection: Hello must have been answered by the bus.
    std::optional<std::vector<BusReply>> replies;
    if (sent && answered()) {
        std::vector<BusReply> got;
        for (DBusPendingCall* call : pending) got.emplace_back(dbus_pending_call_steal_reply(call));
        DBusMessage* hello = got.front().get();
        if (hello && dbus_message_get_type(hello) == DBUS_MESSAGE_TYPE_METHOD_RETURN) {
            got.erase(got.begin());
            replies = std::move(got);
        }
    }
    for (DBusPendingCall* call : pending) {
        dbus_pending_call_cancel(call);
        dbus_pending_call_unref(call);
    }
    dbus_connection_close(c);
    dbus_connection_unref(c);
    return replies;
}

}  // namespace spiketrace
