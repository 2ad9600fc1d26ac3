#include "app/SessionBus.h"

#include <cstdlib>
#include <dbus/dbus.h>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifdef SPIKETRACE_XCB_CLIENT
#include <xcb/xcb.h>

#include "app/XProperties.h"
#endif

#include "app/BusAnswers.h"
#include "app/BusCalls.h"
#include "app/DisplayCheck.h"

namespace spiketrace {

namespace {

// Whether `path` belongs to another user. A path where nothing is, or no
// socket, is left to libdbus, which fails on it at once.
bool BelongsToAnother(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && info.st_uid != getuid();
}

// The entries of the address list `addresses` that the program may use, in
// their order: without autolaunch: and without the sockets of other users.
// Entries are separated by ';', which values always carry escaped.
std::string Usable(std::string_view addresses)
{
    std::string usable;
    while (!addresses.empty()) {
        const std::size_t end = addresses.find(';');
        const std::string entry(addresses.substr(0, end));
        addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
        DBusAddressEntry** entries = nullptr;
        int count = 0;
        DBusError error;
        dbus_error_init(&error);
        bool use = !entry.empty();
        // libdbus's own reading of the entry, its escapes undone.
        if (use && dbus_parse_address(entry.c_str(), &entries, &count, &error)) {
            for (int i = 0; i < count; ++i) {
                const std::string_view method = dbus_address_entry_get_method(entries[i]);
                const char* path = dbus_address_entry_get_value(entries[i], "path");
                if (method == "autolaunch" || (method == "unix" && path && BelongsToAnother(path)))
                    use = false;
            }
            dbus_address_entries_free(entries);
        }
        dbus_error_free(&error);
        if (!use) continue;
        if (!usable.empty()) usable += ';';
        usable += entry;
    }
    return usable;
}

// The user's bus at $XDG_RUNTIME_DIR/bus, where libdbus looks before it
// autolaunches (the user's bus of systemd or dbus-broker), as an address;
// empty where no socket of the user's is there.
std::string RuntimeBus()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid())
        return {};
    std::unique_ptr<char, decltype(&dbus_free)> escaped(dbus_address_escape_value(path.c_str()),
                                                        &dbus_free);
    return escaped ? "unix:path=" + std::string(escaped.get()) : std::string();
}

#ifdef SPIKETRACE_XCB_CLIENT
// The machine's id as D-Bus has it, which names the X selection.
std::string MachineId()
{
    for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (in >> id && !id.empty()) return id;
    }
    return {};
}

// The bus that dbus-launch started earlier for this user, machine and X
// display: the owner of the selection _DBUS_SESSION_BUS_SELECTION_<user>_
// <machine id> carries its address in _DBUS_SESSION_BUS_ADDRESS, and is
// what dbus-launch --autolaunch itself looks for.
std::string DisplayBus(xcb_connection_t* checked)
{
    const char* display = std::getenv("DISPLAY");
    const passwd* user = getpwuid(getuid());
    const std::string machine = MachineId();
    if (!display || !*display || !user || machine.empty()) return {};
    // The display check's connection where it keeps one, so that the
    // server is not connected to twice at start-up.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> own(nullptr, &xcb_disconnect);
    xcb_connection_t* c = checked;
    if (!c) {
        own.reset(xcb_connect(nullptr, nullptr));
        c = own.get();
    }
    if (xcb_connection_has_error(c)) return {};
    const xcb_atom_t selection = ExistingAtom(
        c, "_DBUS_SESSION_BUS_SELECTION_" + std::string(user->pw_name) + '_' + machine);
    const xcb_atom_t address = ExistingAtom(c, "_DBUS_SESSION_BUS_ADDRESS");
    if (selection == XCB_ATOM_NONE || address == XCB_ATOM_NONE) return {};
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection),
                                      nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) return {};
    return StringProperty(c, owner->owner, address, 1024);
}
#else
std::string DisplayBus(xcb_connection_t*) { return {}; }
#endif

}  // namespace

SessionBus ChooseSessionBus(xcb_connection_t* display)
{
    const char* given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string address = Usable(given ? given : "");
    if (address.empty()) address = RuntimeBus();
    if (address.empty()) address = Usable(DisplayBus(display));
    BusAnswer answer;
    if (!address.empty()) answer = BusAnswers(address, BusAnswerTime);
    if (!address.empty() && !answer.answers) {
        SayWithoutAccessibility("the session bus or its accessibility service did not answer",
                                address);
        address.clear();
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.empty() ? NoBus : address.c_str(), 1);
    return {address, answer};
}

}  // namespace spiketrace
