#include "Startup.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "Child.h"

struct StartupWatch::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t damageEvent = 0;
    xcb_atom_t protocols = 0;
    xcb_atom_t deleteWindow = 0;
};

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                              nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    free(reply);
    return atom;
}

}  // namespace

StartupWatch::StartupWatch() : x_(new Connection)
{
    x_->c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x_->c)) throw std::runtime_error("cannot reach the X server");
    x_->root = xcb_setup_roots_iterator(xcb_get_setup(x_->c)).data->root;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x_->c, &xcb_damage_id);
    if (!damage || !damage->present)
        throw std::runtime_error("the X server has no DAMAGE extension");
    x_->damageEvent = damage->first_event;
    free(xcb_damage_query_version_reply(
        x_->c, xcb_damage_query_version(x_->c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_->c, x_->root, XCB_CW_EVENT_MASK, &mask);
    x_->protocols = Atom(x_->c, "WM_PROTOCOLS");
    x_->deleteWindow = Atom(x_->c, "WM_DELETE_WINDOW");
}

StartupWatch::~StartupWatch()
{
    xcb_disconnect(x_->c);
    delete x_;
}

std::optional<double> StartupWatch::Measure(const std::string& program)
{
    using Clock = std::chrono::steady_clock;
    xcb_connection_t* c = x_->c;
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t* stale = xcb_poll_for_event(c)) free(stale);

    const auto start = Clock::now();
    Child child({program}, {}, false);
    std::set<xcb_window_t> created;
    xcb_window_t mapped = 0;
    std::optional<double> seconds;
    const auto deadline = start + std::chrono::seconds(10);
    while (!seconds && Clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) break;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation on, so that no paint is missed.
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            created.insert(e->window);
            xcb_damage_create(c, xcb_generate_id(c), e->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (created.count(e->window) && !e->override_redirect) mapped = e->window;
        } else if (type == x_->damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (mapped && e->drawable == mapped)
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        free(event);
    }
    if (mapped) {
        xcb_client_message_event_t close{};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = mapped;
        close.type = x_->protocols;
        close.data.data32[0] = x_->deleteWindow;
        close.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, mapped, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&close));
        xcb_flush(c);
    } else {
        kill(child.Pid(), SIGTERM);
    }
    child.Wait();
    return seconds;
}
