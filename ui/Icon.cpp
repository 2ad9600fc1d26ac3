/*
 * Builds the icon from XPM data compiled in; QPixmap needs the QGuiApplication to exist first.
 */
#include "Icon.h"

#include <QPixmap>

#include "spiketrace.xpm"

QIcon SpiketraceIcon() { return QIcon(QPixmap(spiketrace_xpm)); }
