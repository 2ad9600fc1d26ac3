#pragma once

#include <QColor>

#include "drawing/Contrast.h"

namespace spiketrace {

// The colour a trace drawn "black" takes on the background `base`: black
// where the background is light; where it is dark, the scheme's text
// colour for it, `text`, if that stands out at 4.5:1, else white.
QColor TraceColour(const QColor& base, const QColor& text);

}  // namespace spiketrace
