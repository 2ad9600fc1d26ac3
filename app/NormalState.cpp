#include "app/NormalState.h"

#include <QWidget>
#include <QWindow>

#ifdef SPIKETRACE_XDG_SHELL
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"
#endif

namespace spiketrace {

namespace {

constexpr Qt::WindowStates Grown = Qt::WindowMaximized | Qt::WindowFullScreen;

// A request of the window's own (the maximise button of the title bar Qt
// draws on Wayland) has just gone to the compositor. Qt would send no
// return to normal until the compositor has answered, and once the window
// has acknowledged that answer, Weston takes it with the next commit and
// measures every later request against the state committed: a return to
// normal sent then changes nothing it sees, and the window stays maximised.
// Sent now, before the answer, it reaches the compositor as a change, and
// the compositor usually answers neither.
void TakeBack([[maybe_unused]] QWindow* handle, [[maybe_unused]] Qt::WindowState state)
{
#ifdef SPIKETRACE_XDG_SHELL
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    auto* toplevel = static_cast<xdg_toplevel*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("xdg_toplevel", handle));
    if (!toplevel) return;
    if (state == Qt::WindowMaximized) xdg_toplevel_unset_maximized(toplevel);
    if (state == Qt::WindowFullScreen) xdg_toplevel_unset_fullscreen(toplevel);
#endif
}

}  // namespace

void KeepNormalState(QWidget& window)
{
    window.winId();
    QWindow* handle = window.windowHandle();
    if (!handle) return;
    QObject::connect(handle, &QWindow::windowStateChanged, handle,
                     [handle](Qt::WindowState state) { TakeBack(handle, state); });
    // Queued: the state is changed back once Qt has finished taking the
    // new one.
    QObject::connect(
        handle, &QWindow::windowStateChanged, handle,
        [&window, handle](Qt::WindowState state) {
            if (!(state & Grown)) return;
            // The widget keeps a state of its own, which the window's
            // follows; where the request reached the window alone, the
            // widget may already say normal.
            // A fullscreen window may commit its own smaller size, which
            // makes the fullscreen state the compositor's committed one, and
            // the return to normal a change it answers.
            if (state & Qt::WindowFullScreen) window.repaint();
            window.setWindowState(window.windowState() & ~Grown);
            if (handle->windowStates() & Grown)
                handle->setWindowStates(handle->windowStates() & ~Grown);
        },
        Qt::QueuedConnection);
}

}  // namespace spiketrace
