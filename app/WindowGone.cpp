#include "app/WindowGone.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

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
    if (window != 0 && destroyed->window == xcb_window_t(window)) End();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

bool WindowGone::eventFilter(QObject* watched, QEvent* event)
{
    if (gone_) return event->isInputEvent();
    // Qt reads X events in batches and delivers the input of a batch one
    // event after the other: clicks that were queued behind a run reach
    // the window before the destruction that came after them is read. So
    // the server is asked, as a click or key reaches the window, whether
    // the window is still there: one round trip, on the input that can
    // start a run.
    const QEvent::Type type = event->type();
    if (watched != window_.windowHandle() ||
        (type != QEvent::MouseButtonRelease && type != QEvent::KeyPress &&
         type != QEvent::KeyRelease))
        return false;
    if (WindowExists()) return false;
    End();
    return true;
}

bool WindowGone::WindowExists() const
{
#if defined(SPIKETRACE_XCB_CLIENT) && QT_CONFIG(xcb)
    const WId window = window_.internalWinId();
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (window == 0 || !x11) return true;
    xcb_connection_t* c = x11->connection();
    // libxcb leaves its replies and errors to be freed with free().
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(window)),
                                        &error),
        &std::free);
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> taken(error, &std::free);
    // Taken here, the error does not reach Qt, which would report it.
    return !(error && error->error_code == XCB_WINDOW);
#else
    return true;
#endif
}

void WindowGone::End()
{
    if (gone_) return;
    gone_ = true;
    // A window manager that goes down with the display server (Weston with
    // its XWayland) destroys the window just before the connection breaks:
    // the program waits a moment, so that a lost display is reported as
    // such; Qt ends the program itself when it finds the connection broken.
    QTimer::singleShot(LostDisplayGraceMs, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace spiketrace
