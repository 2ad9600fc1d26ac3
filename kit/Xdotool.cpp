/*
 * Runs xdotool to its end as a child process and reports its success and output.
 */
#include "kit/Xdotool.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace spiketrace {

XdotoolResult Xdotool(const QStringList& arguments, const QString& display)
{
    QProcess xdotool;
    if (!display.isEmpty()) {
        // Starts from this process's environment, since the one set here replaces it whole.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        xdotool.setProcessEnvironment(environment);
    }
    xdotool.start(QStringLiteral("xdotool"), arguments);
    const bool finished = xdotool.waitForFinished(30000);
    // Also reached when xdotool could not be started, which leaves finished false and so ok false.
    if (!finished) xdotool.kill(), xdotool.waitForFinished();
    return {finished && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0,
            QString::fromLocal8Bit(xdotool.readAllStandardOutput())};
}

}  // namespace spiketrace
