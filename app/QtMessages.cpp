#include "app/QtMessages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/DisplayCheck.h"

namespace spiketrace {

namespace {

QtMessageHandler qtHandler = nullptr;

bool ConnectionLost(const QString& message)
{
    for (const char* broke : {"The X11 connection broke", "The Wayland connection broke",
                              "The Wayland connection experienced a fatal error"})
        if (message.startsWith(QLatin1String(broke))) return true;
    return false;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && ConnectionLost(message)) {
        // Qt calls exit(1) right after this warning. Its Wayland platform can
        // find the broken connection on two threads at once, and two exit()
        // at once are undefined: the first thread here ends the program
        // itself, any other waits on the lock until it has.
        static std::mutex once;
        once.lock();
        qtHandler(type, context,
                  QStringLiteral("spiketrace: the display connection was lost (%1)")
                      .arg(message.simplified()));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg && message.contains(QLatin1String("Qt platform plugin"))) {
        QString text = message;
        text.remove(QLatin1String("Reinstalling the application may fix this problem."));
        qtHandler(QtCriticalMsg, context, text.simplified());
        ReportNoDisplay();
        // Nothing has been started that needs an orderly end: no abort, no core.
        std::_Exit(1);
    }
    qtHandler(type, context, message);
}

}  // namespace

void InstallMessageHandler()
{
    qtHandler = qInstallMessageHandler(Handle);
}

}  // namespace spiketrace
