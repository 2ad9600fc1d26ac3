#include "panel/wayland/WaylandWriter.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>
#include <wayland-client.h>

#include "panel/wayland/PreparedRead.h"
#include "panel/wayland/ShmSurface.h"

namespace spiketrace {

// On Wayland the toolkit's way to the screen, painting the few pixels into
// the QBackingStore and flushing it, commits the whole window's surface,
// and a run does it 6000 times. So the panel's drawing area is a surface
// of its own: a desync'd wl_subsurface of the window's surface with its own
// shared-memory buffers, to which each operation's pixels are committed at
// once, on the toolkit's connection but on an event queue of its own, so
// that Qt's dispatching never sees its objects. Qt keeps painting
// everything else; the subsurface covers the drawing area, and the panel
// has Qt's copy under it brought up to date by update() for when the
// subsurface goes.

namespace {

void* Resource(const char* name, QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return nullptr;
    return window ? native->nativeResourceForWindow(name, window)
                  : native->nativeResourceForIntegration(name);
}

// The compositor's globals, bound on the writer's own queue.
struct Globals {
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version)
{
    auto* g = static_cast<Globals*>(data);
    const auto bind = [&](const wl_interface& i, std::uint32_t most) {
        return wl_registry_bind(registry, name, &i, std::min(version, most));
    };
    if (qstrcmp(interface, wl_compositor_interface.name) == 0 && version >= 4)
        g->compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    else if (qstrcmp(interface, wl_subcompositor_interface.name) == 0)
        g->subcompositor = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
    else if (qstrcmp(interface, wl_shm_interface.name) == 0)
        g->shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
}
void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener RegistryListener{Global, GlobalRemoved};

class WaylandWriter : public ScreenWriter {
public:
    WaylandWriter(PanelView& panel, wl_display* display, std::shared_ptr<PreparedRead> read)
        : panel_(panel), display_(display), read_(std::move(read))
    {
        queue_ = wl_display_create_queue(display);
        wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
        registry_ = wl_display_get_registry(wrapper_);
        wl_registry_add_listener(registry_, &RegistryListener, &globals_);
        wl_display_roundtrip_queue(display, queue_);
    }
    ~WaylandWriter() override
    {
        // Without the toolkit's connection there is nothing left to destroy.
        if (!qApp) {
            (void)surface_.release();
            return;
        }
        read_->Cancel();
        Drop();
        if (globals_.shm) wl_shm_destroy(globals_.shm);
        if (globals_.subcompositor) wl_subcompositor_destroy(globals_.subcompositor);
        if (globals_.compositor) wl_compositor_destroy(globals_.compositor);
        wl_registry_destroy(registry_);
        wl_proxy_wrapper_destroy(wrapper_);
        wl_display_flush(display_);
        wl_event_queue_destroy(queue_);
    }

    void Invalidate(Changes changes) override
    {
        // The window's surface, the panel's place on it or the scale may
        // have changed; a hidden panel shows nothing.
        if (changes & (Changed::Geometry | Changed::Visibility)) Drop();
        // The subsurface shows the new colours when Qt paints the rest of
        // the panel in them.
        if (changes & Changed::Palette) coloursChanged_ = true;
        if ((changes & Changed::Repainted) && coloursChanged_) {
            if (surface_) surface_->Show(panel_.Shown());
            coloursChanged_ = false;
        }
    }

    WriteResult Write(const std::vector<QPoint>& lit, QRgb pixel) override
    {
        if (broken_) return PrepareOrCancelRead(WriteResult::Lost);
        if (!MakeSubsurface()) return PrepareOrCancelRead(WhyNotWritten());
        return PrepareOrCancelRead(AfterCommit(surface_->Set(lit, 0xFF000000u | pixel)));
    }

    WriteResult WriteBackground(QRgb pixel) override
    {
        if (broken_) return PrepareOrCancelRead(WriteResult::Lost);
        // The window gets a new surface only between hide() and show(), and
        // Show finds it anew; asking Qt for it costs more than an
        // operation's pixels, so it is looked at once a run, here.
        if (surface_ && Resource("surface", panel_.WindowHandle()) != parent_) Drop();
        if (!MakeSubsurface()) return PrepareOrCancelRead(WhyNotWritten());
        return PrepareOrCancelRead(AfterCommit(surface_->SetAll(0xFF000000u | pixel)));
    }

    void Running(bool running) override
    {
        running_ = running;
        if (!running) read_->Cancel();
    }

private:
    // Makes the subsurface where there is none; false while the window has
    // no surface, or where the drawing area does not fall on whole surface
    // coordinates (the QBackingStore writer then does it).
    bool MakeSubsurface()
    {
        if (surface_) return true;
        if (!globals_.compositor || !globals_.subcompositor || !globals_.shm) return false;
        QWindow* const handle = panel_.WindowHandle();
        if (!handle || !handle->handle() || !handle->isExposed()) return false;
        void* const parent = Resource("surface", handle);
        if (!parent) return false;
        // Surface coordinates are device pixels over the surface's own
        // integer scale; the area's place and size must come out whole.
        const int scale = int(handle->handle()->devicePixelRatio());
        const QRect area = panel_.DeviceArea();
        // The decoration's margins as the platform has them, in device
        // pixels: QWindow's are rounded to whole device independent pixels.
        const QMargins margins = handle->handle()->frameMargins();
        const QPointF at = QPointF(margins.left(), margins.top()) + QPointF(area.topLeft());
        if (scale < 1 || at != QPointF(at.toPoint()) || at.toPoint().x() % scale ||
            at.toPoint().y() % scale || area.width() % scale || area.height() % scale)
            return false;
        wl_surface* const surface = wl_compositor_create_surface(globals_.compositor);
        subsurface_ = wl_subcompositor_get_subsurface(globals_.subcompositor, surface,
                                                      static_cast<wl_surface*>(parent));
        wl_subsurface_set_position(subsurface_, at.toPoint().x() / scale,
                                   at.toPoint().y() / scale);
        wl_subsurface_set_desync(subsurface_);
        wl_surface_set_buffer_scale(surface, scale);
        surface_ = std::make_unique<ShmSurface>(display_, queue_, globals_.shm, surface,
                                                area.size(), read_.get());
        parent_ = parent;
        if (AfterCommit(surface_->Show(panel_.Shown())) != WriteResult::Written) return false;
        // The place takes effect with the window surface's next commit; Qt
        // has none pending between its flushes, so this one carries only
        // that.
        wl_surface_commit(static_cast<wl_surface*>(parent));
        surface_->Flush();
        return true;
    }

    void Drop()
    {
        if (subsurface_) wl_subsurface_destroy(subsurface_);
        subsurface_ = nullptr;
        surface_.reset();
        parent_ = nullptr;
    }

    // After a commit: whether it reached the screen, or the connection is
    // broken, and writing stops for good (Qt's own handling then ends the
    // program). Where there was no memory for a buffer, the subsurface goes
    // and the QBackingStore writer takes over.
    WriteResult AfterCommit(bool committed)
    {
        broken_ = surface_->Broken();
        if (!committed) Drop();
        return committed ? WriteResult::Written : WhyNotWritten();
    }
    WriteResult WhyNotWritten() const
    {
        return broken_ ? WriteResult::Lost : WriteResult::Unreachable;
    }
    // During a run, a read of the connection is prepared after an
    // operation that reached the screen, and cancelled before another
    // writer draws (PreparedRead.h). What the compositor has sent is read
    // every so many operations (a poll for each would cost more than its
    // pixels); preparing anew dispatches the releases read for this
    // writer.
    WriteResult PrepareOrCancelRead(WriteResult result)
    {
        constexpr int ReadEvery = 32;
        if (result == WriteResult::Written && running_) {
            bool read = true;
            if (++sinceRead_ == ReadEvery) {
                sinceRead_ = 0;
                read = read_->ReadNowIfSent();
            }
            if (read && read_->Prepare(queue_)) return result;
        }
        read_->Cancel();
        return result;
    }

    PanelView& panel_;
    wl_display* const display_;
    // Shared with the other writers on the connection.
    const std::shared_ptr<PreparedRead> read_;
    wl_event_queue* queue_ = nullptr;
    wl_display* wrapper_ = nullptr;
    wl_registry* registry_ = nullptr;
    Globals globals_;
    bool broken_ = false;
    bool running_ = false;  // a run is drawing
    int sinceRead_ = 0;     // operations since the connection was read

    // The subsurface over the drawing area, made anew whenever the window's
    // surface or the panel's place on it may have changed.
    void* parent_ = nullptr;  // the window's wl_surface
    wl_subsurface* subsurface_ = nullptr;
    std::unique_ptr<ShmSurface> surface_;
    // The scheme changed: the subsurface shows Shown() anew once the panel
    // is painted.
    bool coloursChanged_ = false;
};

}  // namespace

std::unique_ptr<ScreenWriter> MakeWaylandWriter(PanelView& panel)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return nullptr;
    auto* display = static_cast<wl_display*>(Resource("wl_display", nullptr));
    if (!display) return nullptr;
    // Qt's Wayland platform has one connection for the application: its
    // writers share one read of it, which lives as long as one of them.
    static std::weak_ptr<PreparedRead> shared;
    std::shared_ptr<PreparedRead> read = shared.lock();
    if (!read || read->Display() != display)
        shared = read = std::make_shared<PreparedRead>(display);
    return std::make_unique<WaylandWriter>(panel, display, std::move(read));
}

}  // namespace spiketrace
