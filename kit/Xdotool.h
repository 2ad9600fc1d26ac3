#pragma once

// Input as a user makes it, through the X test extension: xdotool, started
// with QProcess, on the given display or on DISPLAY.

#include <QString>
#include <QStringList>

namespace spiketrace {

struct XdotoolResult {
    bool ok = false;  // it ended in time, by itself, with exit code 0
    QString output;   // what it wrote on its standard output
};

// Waits at most 30 s for xdotool to end.
XdotoolResult Xdotool(const QStringList& arguments, const QString& display = QString());

}  // namespace spiketrace
