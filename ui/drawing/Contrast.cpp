/*
 * Measures how strongly two colours stand apart in luminance, and picks colours by that measure.
 * Reaching tries blends from Mix until one passes Contrast, and Extreme compares white and black
 * by it.
 */
#include "drawing/Contrast.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace spiketrace {

namespace {

double Linear(double channel)
{
    // Undoes the sRGB encoding, as luminance adds up only in linear light; the channel runs from 0
    // to 1.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter: white on black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Reaching(const QColor& from, const QColor& towards, std::initializer_list<QColor> against,
                double ratio)
{
    const auto reaches = [&](const QColor& c) {
        return std::all_of(against.begin(), against.end(),
                           [&](const QColor& other) { return Contrast(c, other) >= ratio; });
    };
    // Each step as the screen holds it, in 8 bits a channel.
    for (int step = 0; step < 20; ++step) {
        // Rounded before the test, so the colour returned is exactly the one that passed.
        const QColor c(Mix(from, towards, step / 20.0).rgb());
        if (reaches(c)) return c;
    }
    // Returned untested, so callers cannot count on the ratio here.
    return QColor(towards.rgb());
}

QColor Extreme(const QColor& background)
{
    // A tie goes to black.
    return Contrast(Qt::white, background) > Contrast(Qt::black, background) ? QColor(Qt::white)
                                                                              : QColor(Qt::black);
}

}  // namespace spiketrace
