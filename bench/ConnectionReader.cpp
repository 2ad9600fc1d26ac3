#include "ConnectionReader.h"

#include <poll.h>
#include <wayland-client.h>

namespace spiketrace {

ConnectionReader::ConnectionReader(wl_display* display)
    : display_(display), queue_(wl_display_create_queue(display)), thread_([this] { Run(); })
{
}

ConnectionReader::~ConnectionReader()
{
    stop_ = true;
    thread_.join();
    wl_event_queue_destroy(queue_);
}

// Reads onto a queue of its own, as Qt's thread does for its frame events;
// what is read for other queues waits there for their dispatch.
void ConnectionReader::Run()
{
    while (!stop_) {
        while (wl_display_prepare_read_queue(display_, queue_) != 0)
            wl_display_dispatch_queue_pending(display_, queue_);
        pollfd p{wl_display_get_fd(display_), POLLIN, 0};
        if (poll(&p, 1, 5) > 0)
            wl_display_read_events(display_);
        else
            wl_display_cancel_read(display_);
    }
}

}  // namespace spiketrace
