#pragma once

struct wl_display;
struct wl_event_queue;

namespace spiketrace {

// A read of the toolkit's Wayland connection that the panels' writers
// prepare after an operation of a run and do or cancel later.
//
// Where the compositor releases buffers often, Qt's Wayland event threads,
// which wait on the same connection, wake for each release and take the
// connection's lock against the writers' requests. libwayland lets a
// thread prepare to read (wl_display_prepare_read_queue) and read later;
// until it reads or cancels, any other reader that woke for data waits in
// wl_display_read_events. So during a run the writers keep a prepared read
// and read the connection themselves when they need a buffer back: Qt's
// frame-event thread then wakes about twice for each such reading instead
// of once for each release. Nothing else on the user-interface thread may
// read the connection meanwhile, or it would wait for itself: the read is
// cancelled before any other writer draws and when the run ends.
//
// A thread may have only one read of a connection prepared, so the
// writers on one connection share one of these; only the user-interface
// thread prepares, reads and cancels.
class PreparedRead {
public:
    // Its owners cancel it while the connection is there; going, it
    // leaves the connection alone, which may be gone.
    explicit PreparedRead(wl_display* display) : display_(display) {}
    PreparedRead(const PreparedRead&) = delete;
    PreparedRead& operator=(const PreparedRead&) = delete;

    // Prepares to read where no read is prepared, dispatching what
    // `queue` (the preparing writer's) has pending first, as libwayland
    // asks. False where that dispatching fails: the connection is broken.
    bool Prepare(wl_event_queue* queue);
    bool Prepared() const { return prepared_; }
    wl_display* Display() const { return display_; }
    // Where a read is prepared: reads the connection now, and nothing is
    // prepared afterwards. Where another thread has prepared to read as
    // well, it waits until the compositor sends something and that thread
    // reads it with it; where none has, it reads what is there, perhaps
    // nothing. False only where the connection is broken.
    bool ReadNow();
    // ReadNow where a read is prepared and the compositor has sent
    // something: a compositor that releases a buffer at every commit
    // ends a client that leaves the releases unread for long, and with a
    // read prepared Qt's threads do not read them. False only where the
    // connection is broken.
    bool ReadNowIfSent();
    // Gives a prepared read up, where there is one.
    void Cancel();

private:
    wl_display* const display_;
    bool prepared_ = false;
};

}  // namespace spiketrace
