#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

namespace spiketrace {

// The atom of `name` where some client has interned it, otherwise
// XCB_ATOM_NONE: a name no one has interned is on no window.
xcb_atom_t ExistingAtom(xcb_connection_t* c, std::string_view name);

// The STRING property `property` of `window`, of at most `longs` units of
// 32 bits; empty where the window has none, or none of 8-bit characters.
std::string StringProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                           std::uint32_t longs);

}  // namespace spiketrace
