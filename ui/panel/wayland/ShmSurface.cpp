#include "panel/wayland/ShmSurface.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <wayland-client.h>

#include "panel/wayland/PreparedRead.h"
#include "panel/writer/LitBounds.h"

namespace spiketrace {

namespace {

// Beyond this many buffers the surface waits for one to be released. The
// releases are read when no buffer is free, and each reading wakes Qt's
// event threads (PreparedRead.h), so more buffers make fewer readings: up to
// 16, while they take no more than 8 MiB, and 8 whatever they take.
std::size_t MostBuffers(QSize size)
{
    const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    return std::clamp<std::size_t>((std::size_t(8) << 20) / std::max<std::size_t>(bytes, 1), 8,
                                   16);
}

}  // namespace

ShmSurface::ShmSurface(wl_display* display, wl_event_queue* queue, wl_shm* shm,
                       wl_surface* surface, QSize size, PreparedRead* read)
    : display_(display), queue_(queue), shm_(shm), surface_(surface), size_(size), read_(read)
{
}

ShmSurface::~ShmSurface()
{
    buffers_.clear();
    wl_surface_destroy(surface_);
}

bool ShmSurface::Show(const QImage& image)
{
    changes_.clear();
    points_.clear();
    // The others are brought up to date from this one when taken.
    for (auto& b : buffers_) b->stale = true, b->holds = 0;
    committed_ = nullptr;
    Buffer* b = Take();
    if (!b) return false;
    const int w = std::min(size_.width(), image.width());
    for (int y = 0; y < std::min(size_.height(), image.height()); ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w,
                    b->shm.Pixels() + std::size_t(y) * size_.width());
    Commit(*b, 0, 0, size_.width(), size_.height());
    return !broken_;
}

bool ShmSurface::SetAll(std::uint32_t pixel)
{
    // Nothing before it shows any more: every buffer starts again from it.
    changes_.clear();
    points_.clear();
    for (auto& b : buffers_) b->stale = false, b->holds = 0;
    Buffer* b = Take();
    if (!b) return false;
    changes_.push_back({0, 0, pixel, true});
    Apply(*b, changes_.back());
    Commit(*b, 0, 0, size_.width(), size_.height());
    return !broken_;
}

bool ShmSurface::Set(const std::vector<QPoint>& points, std::uint32_t pixel)
{
    if (points.empty()) return true;
    Buffer* b = Take();
    if (!b) return false;
    changes_.push_back({points_.size(), points.size(), pixel});
    points_.insert(points_.end(), points.begin(), points.end());
    Apply(*b, changes_.back());
    const QRect damaged = LitBounds(points);
    Commit(*b, damaged.x(), damaged.y(), damaged.width(), damaged.height());
    return !broken_;
}

ShmSurface::Buffer* ShmSurface::Take()
{
    if (broken_) return nullptr;
    const auto released = [this] {
        return std::find_if(buffers_.begin(), buffers_.end(),
                            [](const auto& b) { return !b->shm.Busy(); });
    };
    // The releases that have come are looked at only when no buffer is
    // free: each look takes the connection's lock, which Qt's event thread
    // holds while it reads.
    auto free = released();
    if (free == buffers_.end()) {
        wl_display_dispatch_queue_pending(display_, queue_);
        free = released();
    }
    if (free == buffers_.end() && buffers_.size() < MostBuffers(size_)) {
        try {
            buffers_.push_back(std::unique_ptr<Buffer>(new Buffer{ShmBuffer(shm_, size_)}));
        } catch (const std::runtime_error&) {
            return nullptr;
        }
        free = buffers_.end() - 1;
    }
    // During a run the writers keep a read of the connection prepared
    // (PreparedRead.h): the releases come in when it is done. Afterwards
    // none is prepared, so what follows may wait for the connection as it
    // always did.
    if (free == buffers_.end() && read_ && read_->Prepared()) {
        if (!read_->ReadNow()) {
            broken_ = true;
            return nullptr;
        }
        wl_display_dispatch_queue_pending(display_, queue_);
        free = released();
    }
    while (free == buffers_.end()) {
        if (!Flush() || wl_display_dispatch_queue(display_, queue_) < 0) {
            broken_ = true;
            return nullptr;
        }
        free = released();
    }
    Buffer& b = **free;
    if (b.stale && committed_) {
        std::copy_n(committed_->shm.Pixels(), b.shm.Count(), b.shm.Pixels());
        b.holds = changes_.size();
    }
    b.stale = false;
    for (; b.holds < changes_.size(); ++b.holds) Apply(b, changes_[b.holds]);
    return &b;
}

void ShmSurface::Apply(Buffer& b, const Change& change) const
{
    std::uint32_t* const pixels = b.shm.Pixels();
    if (change.all) {
        std::fill_n(pixels, b.shm.Count(), change.pixel);
        return;
    }
    for (std::size_t i = change.first; i < change.first + change.count; ++i)
        pixels[std::size_t(points_[i].y()) * size_.width() + points_[i].x()] = change.pixel;
}

void ShmSurface::Commit(Buffer& b, int x, int y, int width, int height)
{
    b.holds = changes_.size();
    b.shm.Committed();
    committed_ = &b;
    wl_surface_attach(surface_, b.shm.Buffer(), 0, 0);
    wl_surface_damage_buffer(surface_, x, y, width, height);
    wl_surface_commit(surface_);
    Flush();
}

bool ShmSurface::Flush()
{
    while (!broken_ && wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) {
            broken_ = true;
            break;
        }
        pollfd p{wl_display_get_fd(display_), POLLOUT, 0};
        poll(&p, 1, -1);
    }
    return !broken_;
}

}  // namespace spiketrace
