/*
 * Builds a QIcon from compiled-in XPM data; QPixmap needs a QGuiApplication first.
 */
#include "icon/Icon.h"

#include <QPixmap>

#include "icon/spiketrace.xpm"

namespace spiketrace {

QIcon SpiketraceIcon() { return QIcon(QPixmap(spiketrace_xpm)); }

}  // namespace spiketrace
