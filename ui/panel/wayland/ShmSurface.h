#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <memory>
#include <vector>

#include "panel/wayland/ShmBuffer.h"

struct wl_display;
struct wl_event_queue;
struct wl_surface;

namespace spiketrace {

class PreparedRead;

// A wl_surface whose every commit shows everything drawn on it so far,
// from shared-memory buffers of its own: it takes a buffer the compositor
// has released, or a new one, and never waits for a frame callback. The
// buffers' events come on `queue`, which it reads only when none is free.
class ShmSurface {
public:
    // Takes `surface` over; its pixels are `size` XRGB8888 pixels. Where
    // `read` is given and prepared, it reads through it (PreparedRead.h).
    ShmSurface(wl_display* display, wl_event_queue* queue, wl_shm* shm, wl_surface* surface,
               QSize size, PreparedRead* read = nullptr);
    ~ShmSurface();
    ShmSurface(const ShmSurface&) = delete;
    ShmSurface& operator=(const ShmSurface&) = delete;

    // Each commits at once; false when there is no memory for a buffer or
    // the connection is broken.
    // Shows `image` (RGB32, `size` pixels) anew, all of it.
    bool Show(const QImage& image);
    // Sets every pixel to `pixel`.
    bool SetAll(std::uint32_t pixel);
    // Sets the pixels at `points` to `pixel`.
    bool Set(const std::vector<QPoint>& points, std::uint32_t pixel);

    // Sends what was asked; false once the connection is broken.
    bool Flush();
    bool Broken() const { return broken_; }

private:
    struct Buffer {
        ShmBuffer shm;
        bool stale = true;      // holds nothing worth keeping
        std::size_t holds = 0;  // how many of changes_ it holds
    };
    // One change since the last Show or SetAll: every pixel (the first
    // change after SetAll) or the points points_[first, first + count), in
    // one colour.
    struct Change {
        std::size_t first, count;
        std::uint32_t pixel;
        bool all = false;
    };
    Buffer* Take();
    void Apply(Buffer& buffer, const Change& change) const;
    void Commit(Buffer& buffer, int x, int y, int width, int height);

    wl_display* const display_;
    wl_event_queue* const queue_;
    wl_shm* const shm_;
    wl_surface* const surface_;
    const QSize size_;
    PreparedRead* const read_;
    bool broken_ = false;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    Buffer* committed_ = nullptr;  // holds everything so far
    // A buffer taken again is brought up to date from these.
    std::vector<Change> changes_;
    std::vector<QPoint> points_;
};

}  // namespace spiketrace
