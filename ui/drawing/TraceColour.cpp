#include "drawing/TraceColour.h"

namespace spiketrace {

namespace {

constexpr double Legible = 4.5;

}  // namespace

QColor TraceColour(const QColor& base, const QColor& text)
{
    const QColor black(Qt::black), white(Qt::white);
    // Light: black stands out more than white would. One of the two always
    // reaches 4.5:1.
    if (Contrast(black, base) >= Contrast(white, base)) return black;
    if (Contrast(text, base) >= Legible) return QColor(text.rgb());
    return white;
}

}  // namespace spiketrace
