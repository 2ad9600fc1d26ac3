#pragma once

class QColor;

namespace spiketrace {

// The contrast ratio of two colours, from 1 (alike) to 21 (black on white),
// after their relative luminance in sRGB.
double Contrast(const QColor& a, const QColor& b);

}  // namespace spiketrace
