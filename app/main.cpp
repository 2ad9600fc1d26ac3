#include <QApplication>
#include <csignal>

#include "app/AccessibilityBus.h"
#include "app/DisplayCheck.h"
#include "app/FixedBorder.h"
#include "app/NormalState.h"
#include "app/PlatformDefaults.h"
#include "app/QtMessages.h"
#include "app/SessionBus.h"
#include "app/WindowGone.h"
#include "icon/Icon.h"
#include "window/Form1.h"

using namespace spiketrace;

int main(int argc, char* argv[])
{
    // A display server that goes away must not end the program by SIGPIPE
    // on the next write: the write fails instead, Qt's platform finds its
    // connection broken and says so, and the program ends (QtMessages.h).
    std::signal(SIGPIPE, SIG_IGN);
    SetPlatformDefaults();
    InstallMessageHandler();
    std::optional<CheckedConnection> checked = CheckDisplay();
    if (!checked) return 1;
    ChooseAccessibilityBus(checked->get(), ChooseSessionBus(checked->get()));

    QApplication app(argc, argv);
    checked->reset();
    QApplication::setWindowIcon(SpiketraceIcon());
    // Links the window to its desktop entry, where the desktop asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.spiketrace.spiketrace"));
    Form1 window;
    WindowGone gone(window);
    app.installNativeEventFilter(&gone);
    app.installEventFilter(&gone);
    TellFixedBorder(window);
    KeepNormalState(window);
    window.show();
    return app.exec();
}
