#include "WindowGone.h"

#include <QCoreApplication>
#include <QWidget>

#ifdef SPIKETRACE_XCB
#include <xcb/xcb.h>
#endif

bool WindowGone::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef SPIKETRACE_XCB
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // internalWinId(): the window as Qt has it, without making a new one.
    const WId window = window_.internalWinId();
    if (window != 0 && destroyed->window == xcb_window_t(window)) QCoreApplication::exit(0);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}
