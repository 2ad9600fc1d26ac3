/*
 * Times the replay of a list of panel operations as directly as a Wayland client can do it, with
 * one surface per panel and pixels written straight into shared memory. The constructor shifts the
 * operations into each surface's coordinates, binds the globals, and waits for the surfaces to be
 * configured before it attaches their first buffers. Draw then replays the list, committing after
 * each operation that changes pixels, and ends with a round trip. The events of these objects are
 * handled only when this code dispatches their queue, so the compositor's messages have to be read
 * along the way.
 */
#include "WaylandFloor.h"

#include <QRect>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <wayland-client.h>

#include "ConnectionReader.h"
#include "Seconds.h"
#include "drawing/Rasteriser.h"
#include "panel/writer/LitBounds.h"
#include "panel/wayland/ShmBuffer.h"
#include "xdg-shell-client-protocol.h"

namespace spiketrace {

namespace {

constexpr std::uint32_t White = 0xFFFFFFFFu;
constexpr std::uint32_t Ink = 0xFF000000u;

}  // namespace

struct WaylandFloor::Globals {
    wl_event_queue* queue = nullptr;
    // Objects made through the wrapper start out on the queue, so none of their events can land on
    // the default queue first.
    wl_display* wrapper = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
};

// The configure listener holds its address, so each one is allocated on its own and stays put
// while the vector of surfaces grows.
struct WaylandFloor::Surface {
    wl_surface* surface = nullptr;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false;
    // One, or two attached in turn; each holds everything drawn.
    std::vector<std::unique_ptr<ShmBuffer>> buffers;
    std::size_t next = 0;  // the one attached next
    // What the rasteriser draws on, as the panel's drawing.
    QImage drawing;
};

namespace {

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version)
{
    auto* g = static_cast<WaylandFloor::Globals*>(data);
    const std::string i = interface;
    // Version 4 brings the damage in buffer coordinates that Commit uses. Binding a higher version
    // than the compositor offers is a protocol error, hence the minimum.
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

// A compositor may take a client that leaves pings unanswered for hung.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener ShellListener{Ping};

void Configure(void* data, xdg_surface* shellSurface, std::uint32_t serial)
{
    // The configure has to be acknowledged before the first buffer is committed; the flag ends the
    // constructor's wait.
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

void Flush(wl_display* display)
{
    // EAGAIN means that the socket is full. The wait for room has no time limit, and the next
    // flush carries on with what is left.
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) throw std::runtime_error("the compositor's connection failed");
        pollfd p{wl_display_get_fd(display), POLLOUT, 0};
        poll(&p, 1, -1);
    }
}

// Reads and dispatches what the compositor has sent, without waiting:
// with a release at every commit, a client that reads them only at the
// end of a run fills the connection, and the compositor ends it.
void ReadSent(wl_display* display, wl_event_queue* queue)
{
    // Preparing to read fails while the queue still holds events, so these are dispatched until it
    // is empty.
    while (wl_display_prepare_read_queue(display, queue) != 0)
        wl_display_dispatch_queue_pending(display, queue);
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0)
            throw std::runtime_error("the compositor's connection failed");
    } else {
        // A prepared read must be either carried out or cancelled, or other threads reading the
        // same connection would wait for this one.
        wl_display_cancel_read(display);
    }
    // Reading only puts the events in their queues; the listeners run here.
    wl_display_dispatch_queue_pending(display, queue);
}

void Commit(wl_display* display, WaylandFloor::Surface& s, const QRect& damaged)
{
    wl_surface_attach(s.surface, s.buffers[s.next]->Buffer(), 0, 0);
    // With two buffers this goes 0, 1, 0; with one it stays at 0.
    s.next = (s.next + 1) % s.buffers.size();
    wl_surface_damage_buffer(s.surface, damaged.x(), damaged.y(), damaged.width(),
                             damaged.height());
    wl_surface_commit(s.surface);
    Flush(display);
}

}  // namespace

WaylandFloor::WaylandFloor(const std::vector<Operation>& operations, bool releases,
                           bool withReader)
    : releases_(releases), withReader_(withReader), globals_(std::make_unique<Globals>())
{
    // Each panel's drawing area is where its Clear fills; the operations
    // move into it.
    std::vector<QRect> areas;
    // Only a Clear for a panel beyond those known sets an area, so a panel's later Clears leave it
    // alone. The panels' first Clears must therefore come in ascending order of panel.
    for (const Operation& op : operations)
        if (op.kind == Operation::Clear && std::size_t(op.panel) >= areas.size()) {
            areas.resize(std::size_t(op.panel) + 1);
            areas[std::size_t(op.panel)] = QRect(op.where.p1(), op.where.p2());
        }
    for (Operation op : operations) {
        // An area starting at (10, 20) turns the point (15, 25) into (5, 5). A panel number beyond
        // the last area throws.
        op.where.translate(-areas.at(std::size_t(op.panel)).topLeft());
        operations_.push_back(op);
    }
    display_ = wl_display_connect(nullptr);
    if (!display_) throw std::runtime_error("no Wayland compositor to connect to");
    // The globals, and so the buffers, on a queue of their own, as the
    // panels have theirs on Qt's connection.
    Globals& g = *globals_;
    g.queue = wl_display_create_queue(display_);
    g.wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(g.wrapper), g.queue);
    g.registry = wl_display_get_registry(g.wrapper);
    wl_registry_add_listener(g.registry, &RegistryListener, &g);
    // The registry announces the globals before it answers this round trip, so the bindings are in
    // place afterwards.
    wl_display_roundtrip_queue(display_, g.queue);
    if (!g.compositor || !g.shm || !g.shell)
        throw std::runtime_error("the compositor offers no wl_compositor, wl_shm or xdg_wm_base");
    xdg_wm_base_add_listener(g.shell, &ShellListener, nullptr);
    for (const QRect& area : areas) {
        auto s = std::make_unique<Surface>();
        s->surface = wl_compositor_create_surface(g.compositor);
        s->shellSurface = xdg_wm_base_get_xdg_surface(g.shell, s->surface);
        xdg_surface_add_listener(s->shellSurface, &ShellSurfaceListener, s.get());
        s->toplevel = xdg_surface_get_toplevel(s->shellSurface);
        xdg_toplevel_add_listener(s->toplevel, &ToplevelListener, nullptr);
        xdg_toplevel_set_title(s->toplevel, "wayland-floor");
        // This first commit carries no buffer: it asks for the configure, and attaching a buffer
        // before that is a protocol error.
        wl_surface_commit(s->surface);
        for (int b = 0; b < (releases_ ? 2 : 1); ++b)
            s->buffers.push_back(std::make_unique<ShmBuffer>(g.shm, area.size()));
        s->drawing = QImage(area.size(), QImage::Format_RGB32);
        surfaces_.push_back(std::move(s));
    }
    // One round trip does not promise that the configure has come, so more are made as needed, up
    // to a hundred.
    for (int i = 0; i < 100; ++i) {
        if (std::all_of(surfaces_.begin(), surfaces_.end(),
                        [](const auto& s) { return s->configured; }))
            break;
        wl_display_roundtrip_queue(display_, g.queue);
    }
    // Map each surface with a first, blank buffer.
    for (auto& s : surfaces_) {
        for (auto& b : s->buffers) std::fill_n(b->Pixels(), b->Count(), White);
        Commit(display_, *s, s->drawing.rect());
    }
    wl_display_roundtrip_queue(display_, g.queue);
}

WaylandFloor::~WaylandFloor()
{
    // The protocol wants the toplevel gone before its xdg_surface, and that before the wl_surface.
    for (auto& s : surfaces_) {
        xdg_toplevel_destroy(s->toplevel);
        xdg_surface_destroy(s->shellSurface);
        s->buffers.clear();
        wl_surface_destroy(s->surface);
    }
    Globals& g = *globals_;
    if (g.shell) xdg_wm_base_destroy(g.shell);
    if (g.shm) wl_shm_destroy(g.shm);
    if (g.compositor) wl_compositor_destroy(g.compositor);
    if (g.registry) wl_registry_destroy(g.registry);
    if (g.wrapper) wl_proxy_wrapper_destroy(g.wrapper);
    // Lets the compositor take in the destruction requests before the connection closes. The queue
    // may go only after the objects attached to it.
    wl_display_roundtrip(display_);
    if (g.queue) wl_event_queue_destroy(g.queue);
    wl_display_disconnect(display_);
}

double WaylandFloor::Draw()
{
    // Takes in what an earlier drawing left behind, so that it is not counted in this one.
    wl_display_roundtrip_queue(display_, globals_->queue);
    std::optional<ConnectionReader> reader;
    // Set up before the clock starts and kept until the function returns, so neither its start nor
    // its end is timed.
    if (withReader_) reader.emplace(display_);
    return SecondsOf([this] {
        for (const Operation& op : operations_) {
            Surface& s = *surfaces_.at(std::size_t(op.panel));
            if (op.kind == Operation::Clear) {
                s.drawing.fill(White);
                for (auto& b : s.buffers) std::fill_n(b->Pixels(), b->Count(), White);
                Commit(display_, s, s.drawing.rect());
            } else {
                // The pixels the panel itself lights for the same line.
                lit_.clear();
                Rasterise(s.drawing, op.where, Ink, lit_, op.width);
                // A line that lights no pixels costs no commit and does not count towards the next
                // read.
                if (lit_.empty()) continue;
                const int width = s.drawing.width();
                // Each buffer gets the same pixels, as either may be attached next. Rows follow
                // one another without gaps: at width 100, the point (5, 2) is pixel 205.
                for (auto& b : s.buffers)
                    for (const QPoint& p : lit_)
                        b->Pixels()[std::size_t(p.y()) * width + p.x()] = Ink;
                Commit(display_, s, LitBounds(lit_));
            }
            // As often as the panels' writers read during a run.
            if (releases_ && ++sinceRead_ == 32) {
                sinceRead_ = 0;
                ReadSent(display_, globals_->queue);
            }
        }
        // Keeps the clock running until the compositor has worked through the requests, not merely
        // until they are sent.
        wl_display_roundtrip_queue(display_, globals_->queue);
    });
}

}  // namespace spiketrace
