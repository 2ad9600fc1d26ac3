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
// from shared-memory buffers of its own, never waiting for a frame
// callback. Pixels added to what is shown go into the buffer last
// committed, which is attached and committed again; what replaces the
// pixels shown goes into a buffer the compositor has released, or a new
// one (ShmSurface.cpp says why). The buffers' events come on `queue`,
// which it reads only when it needs a released buffer and none is.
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
    // Sets the pixels at `points` to `pixel`, over what is shown.
    bool Set(const std::vector<QPoint>& points, std::uint32_t pixel);

    // Sends what was asked; false once the connection is broken.
    bool Flush();
    bool Broken() const { return broken_; }

private:
    // A buffer the compositor has released, or a new one; nullptr where
    // there is no memory for one or the connection broke.
    ShmBuffer* Released();
    void Commit(ShmBuffer& buffer, int x, int y, int width, int height);

    wl_display* const display_;
    wl_event_queue* const queue_;
    wl_shm* const shm_;
    wl_surface* const surface_;
    const QSize size_;
    PreparedRead* const read_;
    bool broken_ = false;
    // Made as needed, MostBuffers at most (ShmSurface.cpp).
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
    ShmBuffer* committed_ = nullptr;  // holds everything so far
};

}  // namespace spiketrace
