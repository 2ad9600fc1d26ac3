#include "panel/wayland/ShmSurface.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <wayland-client.h>

#include "panel/wayland/PreparedRead.h"
#include "panel/writer/LitBounds.h"

namespace spiketrace {

// Where the pixels go.
//
// The protocol has a client write only into a buffer the compositor has
// released, and the plain way to honour it, a buffer from a pool for each
// commit brought up to date, costs a release for each commit on the
// compositors that read the client's memory when they paint (Weston's and
// wlroots' pixman renderers): they keep the attached buffer until another
// replaces it. Each release wakes Qt's Wayland event threads and the
// reading here, which cost a run more than its drawing. More buffers only
// spread the releases out. Keeping the committed buffer where the
// compositor keeps it and taking the pool where it releases would need to
// know which it does, and the release that says so may be one sent for an
// earlier commit of the same buffer. So what adds to the pixels shown goes
// into the committed buffer, whatever the compositor does, and the buffer
// is attached and committed again: a compositor that keeps it sends
// nothing back, one that copies it (GL renderers) releases it as before,
// and either way every operation is committed with its damage.
//
// Why that is safe: between two commits the pixels only change to what a
// later operation draws; nothing of the last commit is taken away. So a
// compositor that reads the buffer at any moment, at the commit, at its
// repaint or while it paints, reads each pixel as the last commit has it
// or as an operation drawn after it has it: it shows a state of the panel
// that has been drawn, or a later one, never a pixel that has not been
// drawn, and the next commit's damage brings the rest. What replaces the
// pixels shown (a new image, the background) would take away pixels of
// the last commit, and a compositor reading during it could show some of
// each: that goes into a buffer the compositor has released, which costs a
// release once a run.

namespace {

// The committed buffer and one for what replaces it are all a run needs;
// one more lets a replacement go ahead while the compositor still holds
// the one before.
constexpr std::size_t MostBuffers = 3;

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
    ShmBuffer* const b = Released();
    if (!b) return false;
    const int w = std::min(size_.width(), image.width());
    for (int y = 0; y < std::min(size_.height(), image.height()); ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w,
                    b->Pixels() + std::size_t(y) * size_.width());
    Commit(*b, 0, 0, size_.width(), size_.height());
    return !broken_;
}

bool ShmSurface::SetAll(std::uint32_t pixel)
{
    ShmBuffer* const b = Released();
    if (!b) return false;
    std::fill_n(b->Pixels(), b->Count(), pixel);
    Commit(*b, 0, 0, size_.width(), size_.height());
    return !broken_;
}

bool ShmSurface::Set(const std::vector<QPoint>& points, std::uint32_t pixel)
{
    if (points.empty()) return true;
    if (broken_ || !committed_) return false;
    std::uint32_t* const pixels = committed_->Pixels();
    for (const QPoint& p : points) pixels[std::size_t(p.y()) * size_.width() + p.x()] = pixel;
    const QRect damaged = LitBounds(points);
    Commit(*committed_, damaged.x(), damaged.y(), damaged.width(), damaged.height());
    return !broken_;
}

ShmBuffer* ShmSurface::Released()
{
    if (broken_) return nullptr;
    // Not the committed one, even where a release of it has come: it may
    // have been sent for an earlier commit of the same buffer.
    const auto released = [this] {
        return std::find_if(buffers_.begin(), buffers_.end(), [this](const auto& b) {
            return b.get() != committed_ && !b->Busy();
        });
    };
    // The releases that have come are looked at only when none is known:
    // each look takes the connection's lock, which Qt's event thread holds
    // while it reads.
    auto free = released();
    if (free == buffers_.end()) {
        wl_display_dispatch_queue_pending(display_, queue_);
        free = released();
    }
    if (free == buffers_.end() && buffers_.size() < MostBuffers) {
        try {
            buffers_.push_back(std::make_unique<ShmBuffer>(shm_, size_));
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
    return free->get();
}

void ShmSurface::Commit(ShmBuffer& b, int x, int y, int width, int height)
{
    b.Committed();
    committed_ = &b;
    wl_surface_attach(surface_, b.Buffer(), 0, 0);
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
