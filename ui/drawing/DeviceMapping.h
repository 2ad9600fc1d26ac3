#pragma once

#include <QLine>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <optional>

namespace spiketrace {

// The width of a one-pixel line in device pixels at the device pixel ratio
// `ratio`, rounded to a whole pixel and at least one.
int PenWidth(double ratio);

// Where a trace panel's user coordinates fall in device pixels of its
// drawing area: x times twips per unit across, y times twips per unit
// down, 15 twips to a pixel at 96 dpi, times the device pixel ratio and
// the scale of the window's layout, and the pixel is the one whose square
// holds the point.
class DeviceMapping {
public:
    DeviceMapping() = default;
    DeviceMapping(double twipsPerUnitX, double twipsPerUnitY, double ratio, QSize device,
                  double scale = 1)
        : twipsPerUnitX_(twipsPerUnitX), twipsPerUnitY_(twipsPerUnitY), ratio_(ratio),
          pixels_(ratio * scale), device_(device)
    {
    }

    double Ratio() const { return ratio_; }
    // How many device pixels wide a trace is drawn: as wide as Qt's
    // one-pixel pen draws other lines at the ratio, rounded.
    int PenWidth() const { return spiketrace::PenWidth(ratio_); }
    // The drawing area's size in device pixels.
    QSize Device() const { return device_; }

    // Where a point lights a pixel; nothing when it lies outside the area
    // or is not finite.
    std::optional<QPoint> Pixel(QPointF user) const;
    // The ends of the line from `from` to `to`, cut close around the area
    // where they lie far beyond it, so that they fit an int and the
    // rasteriser steps through few pixels outside; nothing when no part of
    // the line can fall inside or a coordinate is not finite.
    std::optional<QLine> Line(QPointF from, QPointF to) const;

private:
    struct Position {
        double column;
        double row;
    };
    Position Place(QPointF user) const;

    double twipsPerUnitX_ = 15;
    double twipsPerUnitY_ = 15;
    double ratio_ = 1;
    double pixels_ = 1;  // device pixels to a pixel at 96 dpi
    QSize device_;
};

// The device pixels that QPainter fills for the logical rectangle `logical`
// when logical (0, 0) lies at device `origin` and the device pixel ratio is
// `ratio`: each edge rounded to the nearest device pixel edge, as the raster
// paint engine rounds a filled rectangle. Qt offers no function for it.
QRect DeviceRect(const QRect& logical, QPointF origin, double ratio);

}  // namespace spiketrace
