/*
 * Measures the time from launching a program to the first damage reported on its mapped window,
 * seen from an X connection separate from the program's. The root window is watched before the
 * child starts; each window created directly under it gets a damage object, and the loop then
 * waits for a map and for damage on that same window. Once the loop ends, with a time or without
 * one, the child is asked to go and is waited for.
 */
#include "Startup.h"

#include <QElapsedTimer>
#include <QProcess>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "kit/XRequests.h"

namespace spiketrace {

std::optional<double> StartupToMap(const QString& program, const QProcessEnvironment& environment)
{
    const XConnection connection =
        Connect(environment.value(QStringLiteral("DISPLAY")).toLocal8Bit().constData());
    if (!connection) throw std::runtime_error("cannot reach the X server");
    xcb_connection_t* c = connection.get();
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage || !damage->present) throw std::runtime_error("the X server has no DAMAGE");
    // DAMAGE wants the client's version announced before its other requests; the answer itself is
    // not looked at.
    const Reply<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(
            c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr),
        &std::free);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // The selection must be in force before the child starts, or the creation of its window could
    // go unseen.
    RoundTrip(c);

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer since;
    since.start();
    child.start(program, {});
    std::set<xcb_window_t> created;
    xcb_window_t mapped = 0;
    std::optional<double> seconds;
    while (!seconds && !since.hasExpired(10000)) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) break;
            // Waits at most 100 ms at a time, so that the ten-second limit is checked even when no
            // event arrives.
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        // The top bit marks events sent by another client and is not part of the type.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation on, so that no paint is missed.
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            created.insert(e->window);
            xcb_damage_create(c, xcb_generate_id(c), e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(c);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // Override-redirect windows, such as menus and tooltips, do not count as the program's
            // window.
            if (created.count(e->window) && !e->override_redirect) mapped = e->window;
        } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (mapped && e->drawable == mapped)
                seconds = double(since.nsecsElapsed()) * 1e-9;
        }
        free(event);
    }
    // Without a window to close, or where the request fails, the process is told to end instead.
    if (!mapped || !RequestClose(c, mapped)) child.terminate();
    if (!child.waitForFinished(10000)) child.kill(), child.waitForFinished();
    return seconds;
}

}  // namespace spiketrace
