#pragma once

#include <QAbstractNativeEventFilter>

class QWidget;

namespace spiketrace {

// Ends the program, as a close of the window does, when another X client
// destroys the window (a session manager, xdotool windowclose, a window
// manager that goes down with it): Qt itself keeps running without it.
class WindowGone : public QAbstractNativeEventFilter {
public:
    explicit WindowGone(const QWidget& window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

private:
    const QWidget& window_;
};

}  // namespace spiketrace
