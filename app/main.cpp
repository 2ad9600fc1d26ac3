#include <QApplication>

#include "Form1.h"
#include "Icon.h"
#include "PlatformDefaults.h"

int main(int argc, char* argv[])
{
    SetPlatformDefaults();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(SpiketraceIcon());
    // Links the window to its desktop entry, where the desktop asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("spiketrace"));
    Form1 window;
    window.show();
    return app.exec();
}
