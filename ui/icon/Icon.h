#pragma once

#include <QIcon>

namespace spiketrace {

// The program's icon, for its window and as the application's icon.
QIcon SpiketraceIcon();

}  // namespace spiketrace
