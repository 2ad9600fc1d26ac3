/*
 * Pairs each prepared libwayland read with one read or cancel, through a static pointer that Hold
 * sets and Read or Let clears.
 */
#include "panel/wayland/HeldRead.h"

#include <wayland-client.h>

namespace spiketrace::HeldRead {

namespace {

// The connection whose read is held; there is one toolkit connection.
wl_display* held = nullptr;

}  // namespace

bool Hold(wl_display* display, wl_event_queue* queue)
{
    // False for a second display, whose read is not prepared.
    if (held) return held == display;
    while (wl_display_prepare_read_queue(display, queue) != 0)
        if (wl_display_dispatch_queue_pending(display, queue) < 0) return false;
    held = display;
    return true;
}

bool Holds(wl_display* display) { return held == display; }

bool Read(wl_display* display)
{
    if (held != display) return true;
    // Cleared whatever the result: wl_display_read_events uses up the prepared read even when it
    // fails.
    held = nullptr;
    return wl_display_read_events(display) >= 0;
}

void Let(wl_display* display)
{
    if (held != display) return;
    held = nullptr;
    wl_display_cancel_read(display);
}

}  // namespace spiketrace::HeldRead
