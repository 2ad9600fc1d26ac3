#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

namespace spiketrace {

// Ends the program, as a close of the window does, when another X client
// destroys the window (a session manager, xdotool windowclose, a window
// manager that goes down with it): Qt itself keeps running without it.
// The run that is drawing ends first; no run starts after it, since a run
// into a window that is gone only costs time (each of its drawing requests
// fails at the server). Install it as the application's native event
// filter, to hear of the destruction, and as its event filter, to hold
// back the clicks and keys that would start a run.
class WindowGone : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowGone(const QWidget& window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool WindowExists() const;
    void End();

    const QWidget& window_;
    bool gone_ = false;
};

}  // namespace spiketrace
