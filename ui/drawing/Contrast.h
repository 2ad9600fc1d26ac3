#pragma once

#include <initializer_list>

class QColor;

namespace spiketrace {

// The contrast ratio of two colours, from 1 (alike) to 21 (black on white),
// after their relative luminance in sRGB.
double Contrast(const QColor& a, const QColor& b);

// `from` where it stands out from every colour of `against` at `ratio`,
// else the first of twenty even steps from it towards `towards` that does;
// `towards` itself where none does.
QColor Reaching(const QColor& from, const QColor& towards, std::initializer_list<QColor> against,
                double ratio);

// Black or white, whichever stands out more from `background`.
QColor Extreme(const QColor& background);

}  // namespace spiketrace
