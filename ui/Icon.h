#pragma once

#include <QIcon>

// The program's icon, for its window and as the application's icon.
QIcon SpiketraceIcon();
