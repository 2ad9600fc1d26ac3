/*
 * Edits the window's _MOTIF_WM_HINTS property on the X server through Qt's own connection: reads
 * it, clears the resize and maximise bits, and writes it back. Without an X11 connection, the atom
 * or a property of the expected shape, nothing is written.
 */
#include "app/FixedBorder.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef SPIKETRACE_XCB_CLIENT
#include <xcb/xcb.h>
#include <memory>
#endif

namespace spiketrace {

void TellFixedBorder([[maybe_unused]] QWidget& window)
{
#ifdef SPIKETRACE_XCB_CLIENT
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const auto id = xcb_window_t(window.winId());

    constexpr char name[] = "_MOTIF_WM_HINTS";
    // libxcb leaves its replies to be freed with free().
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    if (!atom) return;
    // Flags, functions, decorations, input mode, status; Qt names the
    // functions one by one (never "all but").
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> hints(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom->atom, atom->atom, 0, 5),
                               nullptr),
        &std::free);
    // An absent property comes back with format 0 and fails here. The length is in bytes, so 20
    // matches exactly what memcpy copies into values.
    if (hints && hints->format == 32 && xcb_get_property_value_length(hints.get()) == 5 * 4) {
        std::uint32_t values[5];
        std::memcpy(values, xcb_get_property_value(hints.get()), sizeof values);
        constexpr std::uint32_t resizeFunction = 1u << 1, maximiseFunction = 1u << 4;
        constexpr std::uint32_t resizeHandles = 1u << 2, maximiseButton = 1u << 6;
        // Functions of 0x3e, for example, become 0x2c once bits 1 and 4 are cleared.
        values[1] &= ~(resizeFunction | maximiseFunction);
        values[2] &= ~(resizeHandles | maximiseButton);
        // Replacing writes all five values, so the flags, input mode and status go back as they
        // were read.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32, 5, values);
    }
#endif
}

}  // namespace spiketrace
