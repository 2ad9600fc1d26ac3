#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DBusMessage;

namespace spiketrace {

// What the start may spend on a bus that does not answer: a bus that
// answers does so in a few milliseconds, and the window is to be there
// within two seconds whatever the buses do.
constexpr std::chrono::milliseconds BusAnswerTime{500};

// An address of no transport libdbus (or GLib) knows: connecting fails at
// once, without a launch, and Qt's connection with it.
constexpr const char* NoBus = "disabled:";

// Says on standard error that the window is shown without accessibility,
// since `what` (a bus, or what it was asked) did not answer in time at
// `address`.
void SayWithoutAccessibility(const char* what, const std::string& address);

// A method call on a bus, with at most one string argument.
struct BusCall {
    const char* destination;
    const char* path;
    const char* interface;
    const char* method;
    const char* argument = nullptr;
};

struct UnrefMessage {
    void operator()(DBusMessage* message) const;
};
using BusReply = std::unique_ptr<DBusMessage, UnrefMessage>;

// The answers of the D-Bus bus at `address` (a libdbus address list)
// within `time`: on a private connection, Hello and then `calls`, sent at
// once and answered by the bus in order. The replies to `calls`, in their
// order, each a return or an error; nothing where the bus cannot be
// reached, refuses the connection, or leaves Hello or any call unanswered
// in time. The calls start no service (auto-start is off): the program
// starts no process.
//
// libdbus's own blocking calls wait without a bound while the bus has not
// authenticated the connection, and so does Qt's connection, which is why
// a bus is asked here first.
std::optional<std::vector<BusReply>> CallBus(const std::string& address,
                                             const std::vector<BusCall>& calls,
                                             std::chrono::milliseconds time);

}  // namespace spiketrace
