#include <QApplication>

#include "Form1.h"
#include "Icon.h"
#include "PlatformDefaults.h"

int main(int argc, char* argv[])
{
    SetPlatformDefaults();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(SpiketraceIcon());
    Form1 window;
    window.show();
    return app.exec();
}
