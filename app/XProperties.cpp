/*
 * Each function makes one blocking round trip to the X server and turns a failed request into an
 * empty result, its error dropped.
 */
#include "app/XProperties.h"

#include <cstdlib>
#include <memory>

namespace spiketrace {

namespace {
// A reply of the X server, which libxcb leaves to be freed with free().
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
}  // namespace

xcb_atom_t ExistingAtom(xcb_connection_t* c, std::string_view name)
{
    // The 1 asks for existing atoms only, so the lookup adds no name to the server.
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.data()),
                              nullptr),
        &std::free);
    return atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string StringProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                           std::uint32_t longs)
{
    // Reads from the start without deleting; 1024 longs return at most 4096 bytes, the rest cut
    // off silently.
    const Reply<xcb_get_property_reply_t> value(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_STRING, 0, longs),
                               nullptr),
        &std::free);
    if (!value || value->format != 8) return {};
    // The value has no terminating null, so its length bounds the copy.
    return std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
                       std::size_t(xcb_get_property_value_length(value.get())));
}

}  // namespace spiketrace
