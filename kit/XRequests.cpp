/*
 * Wraps libxcb calls for callers that bring a connection, either their own from Connect or Qt's. A
 * query sends its request and blocks for the reply, which Reply frees. The two window requests
 * first look up their atoms by such queries, then send a client message and flush without waiting
 * for its effect.
 */
#include "kit/XRequests.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace spiketrace {

xcb_connection_t* ApplicationConnection()
{
    // Null before the application object exists, as well as on another platform.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

XConnection Connect(const char* display)
{
    XConnection c(xcb_connect(display, nullptr));
    // xcb_connect returns an object even on failure, so the error has to be asked for; c then
    // disconnects the failed one.
    return xcb_connection_has_error(c.get()) ? nullptr : std::move(c);
}

void RoundTrip(xcb_connection_t* c)
{
    // The server handles a connection's requests in order, so the reply to this small query shows
    // that the earlier ones are done.
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    // The 0 (only_if_exists) has the server create an atom it does not know yet.
    const auto cookie = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name);
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                               &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name)
{
    // The length counts 32-bit units: 64 of them are 256 bytes.
    const auto cookie = xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                &std::free);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes: 12 bytes make 3 values.
        values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

bool RequestClose(xcb_connection_t* c, xcb_window_t window)
{
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = InternAtom(c, "WM_PROTOCOLS");
    close.data.data32[0] = InternAtom(c, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    if (close.type == XCB_ATOM_NONE || close.data.data32[0] == XCB_ATOM_NONE) return false;
    // With an empty event mask, the server delivers the event to the client that created the
    // window.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    xcb_flush(c);
    return true;
}

bool RequestState(xcb_connection_t* c, xcb_window_t window, const char* state, const char* second)
{
    xcb_client_message_event_t add{};
    add.response_type = XCB_CLIENT_MESSAGE;
    add.format = 32;
    add.window = window;
    add.type = InternAtom(c, "_NET_WM_STATE");
    add.data.data32[0] = 1;  // _NET_WM_STATE_ADD
    add.data.data32[1] = InternAtom(c, state);
    // A second state is optional: without one the field holds XCB_ATOM_NONE, and the check below
    // does not look at it.
    add.data.data32[2] = second ? InternAtom(c, second) : xcb_atom_t(XCB_ATOM_NONE);
    add.data.data32[3] = 2;  // from a pager or taskbar
    if (add.type == XCB_ATOM_NONE || add.data.data32[1] == XCB_ATOM_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A window manager selects substructure redirection on the root, so this mask brings the
    // message to it.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&add));
    xcb_flush(c);
    return true;
}

}  // namespace spiketrace
