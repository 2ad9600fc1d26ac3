#pragma once

struct wl_display;
struct wl_event_queue;

namespace spiketrace {

// The reading of the toolkit's Wayland connection, kept by the panels'
// writers from one operation of a run to the next.
//
// The compositor releases a buffer for every commit, and Qt's Wayland
// event threads, which wait on the same connection, wake for each release
// and take the connection's lock against the writers' requests: that cost
// a run about as much again as the drawing itself. libwayland lets a
// thread prepare to read (wl_display_prepare_read_queue) and read later;
// until it reads or cancels, any other reader that woke for data waits in
// wl_display_read_events. So during a run a writer keeps a prepared read
// and reads the connection itself when it needs a buffer back: Qt's
// frame-event thread then wakes about twice for each such reading (for the
// first message after it, and when it is done) instead of once for each
// release, and meets the writer at the lock only then. Nothing else on the
// user-interface thread may read the connection meanwhile, or it would
// wait for itself: the read is given back before any other writer draws
// and when the run ends.
//
// One read is held for the connection, whichever panel prepared it; only
// the user-interface thread holds, reads and lets go.
namespace HeldRead {

// Prepares to read `display` where no read is held, dispatching what
// `queue` has pending first, as libwayland asks. False where that
// dispatching fails: the connection is broken.
bool Hold(wl_display* display, wl_event_queue* queue);
// Whether a read of `display` is held.
bool Holds(wl_display* display);
// Where a read of `display` is held: reads the connection, and nothing
// is held afterwards. Where another thread has prepared to read as well,
// it waits until the compositor sends something and that thread reads it
// with it; where none has, it reads what is there, perhaps nothing. False
// only where the connection is broken.
bool Read(wl_display* display);
// Gives a held read of `display` back.
void Let(wl_display* display);

}  // namespace HeldRead

}  // namespace spiketrace
