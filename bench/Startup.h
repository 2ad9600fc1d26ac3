#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace spiketrace {

// Starts the program as a user does on the X server of the environment's
// DISPLAY, and watches that server, through a connection of its own, for
// its window to be mapped and then painted (DAMAGE). Seconds from the
// start to that first paint; nothing if it did not happen within ten
// seconds. The window is closed afterwards and the program waited for.
std::optional<double> StartupToMap(const QString& program, const QProcessEnvironment& environment);

}  // namespace spiketrace
