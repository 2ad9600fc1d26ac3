#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <memory>

#include "DrawingTarget.h"

class QPainter;

// A framed drawing surface with a fixed user coordinate system: origin at
// the top left of the drawing area, x to the right, y downwards, scaled by
// twips per unit (15 twips make one pixel at 96 dpi). Each operation draws
// at once onto the screen, while a run is still integrating.
//
// The drawing is kept in a backing image of the drawing area, in device
// pixels, so that the traces survive a repaint and stay one device pixel
// wide on a high-resolution display.
class TracePanel : public QWidget, public DrawingTarget {
public:
    // outer: the panel's place and size on its parent, frame included.
    TracePanel(const QRect& outer, float twipsPerUnitX, float twipsPerUnitY,
               QWidget* parent = nullptr);
    ~TracePanel() override;

    void Clear() override;
    void SetPoint(float x, float y, Rgb colour) override;
    void LineTo(float x, float y, Rgb colour) override;

    float TwipsPerUnitX() const { return twipsPerUnitX_; }
    float TwipsPerUnitY() const { return twipsPerUnitY_; }
    QPointF CurrentPoint() const { return currentPoint_; }

    // What has been drawn, in device pixels of the drawing area;
    // transparent where nothing is.
    const QImage& Drawing() const { return drawing_; }
    // The drawing area in the panel's own (logical) coordinates.
    QRect DrawingArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Pixel {
        double column;
        double row;
    };

    Pixel Position(QPointF user) const;
    void EnsureDrawing();
    QPainter& Painter(Rgb colour);
    void ShowDevicePixels(const QRect& device);

    float twipsPerUnitX_;
    float twipsPerUnitY_;
    QPointF currentPoint_;
    QImage drawing_;
    // Kept open for the panel's life: opening a painter for every one of a
    // run's 6000 lines would cost more than drawing them.
    std::unique_ptr<QPainter> painter_;
    Rgb penColour_ = Black;
};
