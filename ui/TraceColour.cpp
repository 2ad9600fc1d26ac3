#include "TraceColour.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Legible = 4.5;

// Hand-written because QColor has no luminance of its own.
double RelativeLuminance(const QColor& colour)
{
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

}  // namespace

double Contrast(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor TraceColour(const QColor& base, const QColor& text)
{
    const QColor black(Qt::black), white(Qt::white);
    // Light: black stands out more than white would. One of the two always
    // reaches 4.5:1.
    if (Contrast(black, base) >= Contrast(white, base)) return black;
    if (Contrast(text, base) >= Legible) return QColor(text.rgb());
    return white;
}
