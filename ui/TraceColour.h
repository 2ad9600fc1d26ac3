#pragma once

#include <QColor>

// The contrast ratio of two colours as the Web Content Accessibility
// Guidelines define it, from 1 (the same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b);

// The colour a trace drawn "black" takes on the background `base`: black
// where the background is light; where it is dark, the scheme's text
// colour for it, `text`, if that stands out at 4.5:1, else white.
QColor TraceColour(const QColor& base, const QColor& text);
