#pragma once

#include <QImage>
#include <QLine>
#include <QPointF>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "DrawingTarget.h"

// A framed drawing surface with a fixed user coordinate system: origin at
// the top left of the drawing area, x to the right, y downwards, scaled by
// twips per unit (15 twips make one pixel at 96 dpi). Each operation draws
// at once onto the screen, while a run is still integrating.
//
// The drawing is kept in a backing image of the drawing area, in device
// pixels, so that the traces survive a repaint and stay one device pixel
// wide on a high-resolution display.
//
// A run draws some 6000 short lines, each of which must reach the screen
// before the next is drawn, so the panel draws them itself: straight into
// the backing image, and from there, on X11, straight into the window with
// one X request and one flush per operation. Elsewhere each operation
// repaints its own few pixels through the toolkit.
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

    // Where SetPoint at p lights a pixel, in device pixels of the drawing
    // area; nothing when p lies outside the area or is not finite.
    std::optional<QPoint> DevicePixel(QPointF p) const;
    // Where LineTo from `from` to `to` draws, in device pixels of the
    // drawing area: the ends of the line, cut close around the area;
    // nothing when no part of it can fall inside or a coordinate is not
    // finite.
    std::optional<QLine> DeviceLine(QPointF from, QPointF to) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Pixel {
        double column;
        double row;
    };
    class X11Screen;

    Pixel Position(QPointF user) const;
    void EnsureDrawing();
    // Sets the pixels of the line in the backing image and notes each one
    // inside it in drawn_.
    void Rasterise(const QLine& line, std::uint32_t argb);
    // Shows the pixels in drawn_, lit in the colour, on the screen now.
    void ShowDrawn(Rgb colour);
    X11Screen* Screen();
    // The window, the panel's place in it or the scale may have changed.
    void ForgetScreen();
    // Has the toolkit's copy of the window repainted from the backing image.
    void OutdateCopy();
    // Paints the pixels of `device` (device pixels of the drawing) into the
    // window's backing store and flushes them; when `lit` is given, only
    // drawn_, which are lit in that colour, may have changed.
    void Repaint(const QRect& device, std::optional<Rgb> lit);

    float twipsPerUnitX_;
    float twipsPerUnitY_;
    QPointF currentPoint_;
    QImage drawing_;
    // The device pixel ratio the backing image was made for.
    double ratio_ = 1;
    std::vector<QPoint> drawn_;

    // On X11: where the drawing area is in the native window, found anew
    // whenever the window or the panel's place in it may have changed.
    std::unique_ptr<X11Screen> screen_;
    bool screenKnown_ = false;
    std::uint32_t background_ = 0;
    // The toolkit's own copy of the window is brought up to date by a
    // repaint once the event loop runs again; requested once until then.
    bool copyOutdated_ = false;
    // Whether the window's backing store shows the drawing area as the
    // backing image has it, so that an operation need set only its pixels.
    bool storeShowsPanel_ = false;
};
