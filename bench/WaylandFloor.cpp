#include "WaylandFloor.h"

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <wayland-client.h>

#include "ConnectionReader.h"
#include "drawing/Rasteriser.h"
#include "panel/wayland/ShmBuffer.h"
#include "xdg-shell-client-protocol.h"

namespace spiketrace {

namespace {

constexpr std::uint32_t White = 0xFFFFFFFFu;
constexpr std::uint32_t Ink = 0xFF000000u;
// More buffers than this per surface and it waits for one to be released.
constexpr std::size_t MostBuffers = 8;

}  // namespace

struct WaylandFloor::Globals {
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
};

struct WaylandFloor::Buffer {
    ShmBuffer shm;
    // How many of the current drawing's operations on its surface it
    // holds; the rest are written into it when it is taken again.
    std::size_t holds = 0;
};

struct WaylandFloor::Surface {
    QSize size;
    wl_surface* surface = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false;
    std::vector<std::unique_ptr<Buffer>> buffers;
    // The operations on this surface drawn so far in the current drawing.
    std::vector<const Operation*> drawn;
    std::size_t stride() const { return std::size_t(size.width()); }
};

namespace {

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version)
{
    auto* g = static_cast<WaylandFloor::Globals*>(data);
    const std::string i = interface;
    if (i == wl_compositor_interface.name)
        g->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
    else if (i == wl_shm_interface.name)
        g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (i == xdg_wm_base_interface.name)
        g->shell = static_cast<xdg_wm_base*>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener{Global, GlobalRemoved};

void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener ShellListener{Ping};

void Configure(void* data, xdg_surface* shellSurface, std::uint32_t serial)
{
    xdg_surface_ack_configure(shellSurface, serial);
    static_cast<WaylandFloor::Surface*>(data)->configured = true;
}
const xdg_surface_listener ShellSurfaceListener{Configure};

void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
// Sent only from version 4 on; bound is version 1.
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener ToplevelListener{ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                             ToplevelCapabilities};

}  // namespace

WaylandFloor::WaylandFloor(const std::vector<Operation>& operations, bool withReader)
    : withReader_(withReader), globals_(std::make_unique<Globals>())
{
    // Each panel's drawing area is where its Clear fills; the operations
    // move into it.
    std::vector<QRect> areas;
    for (const Operation& op : operations)
        if (op.kind == Operation::Clear && std::size_t(op.panel) >= areas.size()) {
            areas.resize(std::size_t(op.panel) + 1);
            areas[std::size_t(op.panel)] = QRect(op.where.p1(), op.where.p2());
        }
    for (Operation op : operations) {
        op.where.translate(-areas.at(std::size_t(op.panel)).topLeft());
        operations_.push_back(op);
    }
    display_ = wl_display_connect(nullptr);
    if (!display_) throw std::runtime_error("no Wayland compositor to connect to");
    globals_->registry = wl_display_get_registry(display_);
    wl_registry_add_listener(globals_->registry, &RegistryListener, globals_.get());
    wl_display_roundtrip(display_);
    if (!globals_->compositor || !globals_->shm || !globals_->shell)
        throw std::runtime_error("the compositor offers no wl_compositor, wl_shm or xdg_wm_base");
    xdg_wm_base_add_listener(globals_->shell, &ShellListener, nullptr);
    for (const QRect& area : areas) {
        auto s = std::make_unique<Surface>();
        s->size = area.size();
        s->surface = wl_compositor_create_surface(globals_->compositor);
        s->shellSurface = xdg_wm_base_get_xdg_surface(globals_->shell, s->surface);
        xdg_surface_add_listener(s->shellSurface, &ShellSurfaceListener, s.get());
        s->toplevel = xdg_surface_get_toplevel(s->shellSurface);
        xdg_toplevel_add_listener(s->toplevel, &ToplevelListener, nullptr);
        xdg_toplevel_set_title(s->toplevel, "wayland-floor");
        wl_surface_commit(s->surface);
        surfaces_.push_back(std::move(s));
    }
    for (int i = 0; i < 100; ++i) {
        if (std::all_of(surfaces_.begin(), surfaces_.end(),
                        [](const auto& s) { return s->configured; }))
            break;
        wl_display_roundtrip(display_);
    }
    // Map each surface with a first, blank buffer.
    for (auto& s : surfaces_) {
        Buffer& b = Take(*s);
        wl_surface_attach(s->surface, b.shm.Buffer(), 0, 0);
        wl_surface_damage(s->surface, 0, 0, s->size.width(), s->size.height());
        wl_surface_commit(s->surface);
        b.shm.Committed();
    }
    wl_display_roundtrip(display_);
}

WaylandFloor::~WaylandFloor()
{
    for (auto& s : surfaces_) {
        s->buffers.clear();
        xdg_toplevel_destroy(s->toplevel);
        xdg_surface_destroy(s->shellSurface);
        wl_surface_destroy(s->surface);
    }
    if (globals_->shell) xdg_wm_base_destroy(globals_->shell);
    if (globals_->shm) wl_shm_destroy(globals_->shm);
    if (globals_->compositor) wl_compositor_destroy(globals_->compositor);
    if (globals_->registry) wl_registry_destroy(globals_->registry);
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
}

// Sets the operation's pixels in the buffer: the pixels the panel itself
// lights for the same line, through the same rasteriser.
void WaylandFloor::Apply(Surface& s, Buffer& buffer, const Operation& op)
{
    std::uint32_t* const pixels = buffer.shm.Pixels();
    const int w = s.size.width(), h = s.size.height();
    if (op.kind == Operation::Clear) {
        std::fill(pixels, pixels + std::size_t(w) * std::size_t(h), White);
        return;
    }
    // The buffer's own pixels, without taking a copy of them.
    QImage image(reinterpret_cast<uchar*>(pixels), w, h, qsizetype(s.stride() * 4),
                 QImage::Format_RGB32);
    lit_.clear();
    Rasterise(image, op.where, Ink, lit_);
}

// A buffer the compositor has released, brought up to what the surface
// shows; a new one while there are fewer than MostBuffers, else the next
// to be released.
WaylandFloor::Buffer& WaylandFloor::Take(Surface& s)
{
    ReadEvents();
    const auto released = [&s] {
        return std::find_if(s.buffers.begin(), s.buffers.end(),
                            [](const auto& b) { return !b->shm.Busy(); });
    };
    auto free = released();
    if (free == s.buffers.end() && s.buffers.size() < MostBuffers) {
        s.buffers.push_back(std::unique_ptr<Buffer>(
            new Buffer{ShmBuffer(globals_->shm, s.size)}));
        free = s.buffers.end() - 1;
        std::fill_n((*free)->shm.Pixels(), (*free)->shm.Count(), White);
    }
    while (free == s.buffers.end()) {
        Flush();
        if (wl_display_dispatch(display_) < 0)
            throw std::runtime_error("the compositor's connection failed");
        free = released();
    }
    Buffer& b = **free;
    for (; b.holds < s.drawn.size(); ++b.holds) Apply(s, b, *s.drawn[b.holds]);
    return b;
}

// Handles the events that have arrived, without waiting for any.
void WaylandFloor::ReadEvents()
{
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    wl_display_dispatch_pending(display_);
}

void WaylandFloor::Flush()
{
    while (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) throw std::runtime_error("the compositor's connection failed");
        pollfd p{wl_display_get_fd(display_), POLLOUT, 0};
        poll(&p, 1, -1);
    }
}

double WaylandFloor::Draw()
{
    for (auto& s : surfaces_) {
        s->drawn.clear();
        for (auto& b : s->buffers) b->holds = 0;
    }
    wl_display_roundtrip(display_);
    std::optional<ConnectionReader> reader;
    if (withReader_) reader.emplace(display_);
    const auto start = std::chrono::steady_clock::now();
    for (const Operation& op : operations_) {
        Surface& s = *surfaces_.at(std::size_t(op.panel));
        Buffer& b = Take(s);
        Apply(s, b, op);
        s.drawn.push_back(&op);
        b.holds = s.drawn.size();
        b.shm.Committed();
        wl_surface_attach(s.surface, b.shm.Buffer(), 0, 0);
        if (op.kind == Operation::Clear) {
            wl_surface_damage(s.surface, 0, 0, s.size.width(), s.size.height());
        } else {
            const QRect r = QRect(op.where.p1(), op.where.p2()).normalized();
            wl_surface_damage(s.surface, r.x(), r.y(), r.width(), r.height());
        }
        wl_surface_commit(s.surface);
        Flush();
    }
    wl_display_roundtrip(display_);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

}  // namespace spiketrace
