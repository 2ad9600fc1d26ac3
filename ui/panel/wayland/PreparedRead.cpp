/*
 * Tracks libwayland's one prepared read in a flag, so that each preparation is read or cancelled
 * at most once.
 */
#include "panel/wayland/PreparedRead.h"

#include <poll.h>
#include <wayland-client.h>

namespace spiketrace {

bool PreparedRead::Prepare(wl_event_queue* queue)
{
    if (prepared_) return true;
    while (wl_display_prepare_read_queue(display_, queue) != 0)
        if (wl_display_dispatch_queue_pending(display_, queue) < 0) return false;
    prepared_ = true;
    return true;
}

bool PreparedRead::ReadNow()
{
    if (!prepared_) return true;
    // Cleared first: wl_display_read_events uses up the preparation even when it fails.
    prepared_ = false;
    return wl_display_read_events(display_) >= 0;
}

bool PreparedRead::ReadNowIfSent()
{
    if (!prepared_) return true;
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    // With nothing to read, poll returns 0 and the read stays prepared.
    return poll(&p, 1, 0) <= 0 || ReadNow();
}

void PreparedRead::Cancel()
{
    if (!prepared_) return;
    prepared_ = false;
    wl_display_cancel_read(display_);
}

}  // namespace spiketrace
