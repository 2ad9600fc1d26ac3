#include "app/SessionBus.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef SPIKETRACE_XCB_CLIENT
#include <xcb/xcb.h>
#endif

#include "app/DisplayCheck.h"

namespace spiketrace {

namespace {

// Whether a bus answers at $XDG_RUNTIME_DIR/bus, where libdbus looks
// before it autolaunches (the user's bus of systemd or dbus-broker).
bool RuntimeBusListens()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    const std::string path = std::string(runtime) + "/bus";
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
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
std::string DisplayBus()
{
    const char* display = std::getenv("DISPLAY");
    const passwd* user = getpwuid(getuid());
    const std::string machine = MachineId();
    if (!display || !*display || !user || machine.empty()) return {};
    // The display check's connection where it keeps one, so that the
    // server is not connected to twice at start-up.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> own(nullptr, &xcb_disconnect);
    xcb_connection_t* c = CheckedXConnection();
    if (!c) {
        own.reset(xcb_connect(nullptr, nullptr));
        c = own.get();
    }
    if (xcb_connection_has_error(c)) return {};
    const auto atom = [&](const std::string& name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.data()), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t selection =
        atom("_DBUS_SESSION_BUS_SELECTION_" + std::string(user->pw_name) + '_' + machine);
    const xcb_atom_t address = atom("_DBUS_SESSION_BUS_ADDRESS");
    if (selection == XCB_ATOM_NONE || address == XCB_ATOM_NONE) return {};
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection),
                                      nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE) return {};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, owner->owner, address,
                                                XCB_ATOM_STRING, 0, 1024),
                               nullptr),
        &std::free);
    if (!value || value->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
                       std::size_t(xcb_get_property_value_length(value.get())));
}
#else
std::string DisplayBus() { return {}; }
#endif

}  // namespace

void ChooseSessionBus()
{
    const std::string address = SessionBusAddress(std::getenv, RuntimeBusListens, DisplayBus);
    if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace spiketrace
