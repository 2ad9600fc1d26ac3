#include "app/WindowGone.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#ifdef SPIKETRACE_XCB_CLIENT
#include <xcb/xcb.h>
#endif

namespace spiketrace {

namespace {
constexpr int LostDisplayGraceMs = 500;
}

bool WindowGone::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef SPIKETRACE_XCB_CLIENT
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // internalWinId(): the window as Qt has it, without making a new one.
    const WId window = window_.internalWinId();
    // A window manager that goes down with the display server (Weston with
    // its XWayland) destroys the window just before the connection breaks:
    // the program waits a moment, so that a lost display is reported as
    // such; Qt ends the program itself when it finds the connection broken.
    if (window != 0 && destroyed->window == xcb_window_t(window))
        QTimer::singleShot(LostDisplayGraceMs, qApp, [] { QCoreApplication::exit(0); });
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

}  // namespace spiketrace
