#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPointF>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/DeviceMapping.h"
#include "panel/writer/PanelView.h"
#include "panel/writer/ScreenWriter.h"
#include "sim/DrawingTarget.h"

namespace spiketrace {

// A framed drawing surface with a fixed user coordinate system: origin at
// the top left of the drawing area, x to the right, y downwards, scaled by
// twips per unit (15 twips make one pixel at 96 dpi). Each operation draws
// at once onto the screen, while a run is still integrating.
//
// The drawing is kept in a backing image of the drawing area, in device
// pixels, so that the traces survive a repaint; a trace is as many device
// pixels wide as Qt's one-pixel pen draws other lines at the device pixel
// ratio (DeviceMapping::PenWidth()). A trace drawn in black shows in the
// scheme's trace colour (see TraceColour.h) and follows the scheme when it
// changes.
//
// A run draws some 6000 short lines, each of which must reach the screen
// before the next is drawn, so the panel neither waits for update() nor
// calls repaint() for them: a screen writer puts each operation's pixels
// on the screen itself (see ScreenWriter.h), which sees the panel only
// through its PanelView.
class TracePanel : public QWidget, public DrawingTarget, private PanelView {
    Q_OBJECT

public:
    // Which writers put the operations on the screen: the platform's own
    // (X11 or Wayland) where the program has one for the platform and it
    // can write, Qt's QBackingStore elsewhere; or QBackingStore alone.
    enum class Writers { Native, StoreOnly };

    // outer: the panel's place and size on its parent, frame included.
    TracePanel(const QRect& outer, float twipsPerUnitX, float twipsPerUnitY,
               QWidget* parent = nullptr, Writers writers = Writers::Native);
    ~TracePanel() override;

    // Puts the panel at `outer`, its size at 96 dpi grown by `scale`, and
    // scales its user coordinates with it, so that the user extents stay.
    // The traces drawn so far are kept, resampled, until the next Clear.
    void SetOuter(const QRect& outer, double scale);

    void Clear() override;
    void SetPoint(float x, float y, Rgb colour) override;
    void LineTo(float x, float y, Rgb colour) override;

    // Tells the panels' writers that a run draws on them, for as long as
    // it lives; it ends before anything else happens on the thread after
    // the run (see ScreenWriter::Running).
    class Running {
    public:
        explicit Running(std::initializer_list<TracePanel*> panels);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        std::vector<TracePanel*> panels_;
    };

    float TwipsPerUnitX() const { return twipsPerUnitX_; }
    // How much the window's layout has grown the panel (SetOuter), 1 at
    // its own size.
    double LayoutScale() const { return scale_; }
    float TwipsPerUnitY() const { return twipsPerUnitY_; }
    QPointF CurrentPoint() const { return currentPoint_; }

    // What has been drawn, in device pixels of the drawing area, in the
    // colours the operations gave; transparent where nothing is.
    const QImage& Drawing() const { return drawing_; }
    // What the drawing area shows: the drawing, black in the trace colour,
    // over the scheme's background; opaque, the size of Drawing().
    const QImage& Shown() const override { return shown_; }
    // The drawing area in the panel's own (logical) coordinates.
    QRect DrawingArea() const;
    // The drawing area in device pixels of the native window the panel is
    // painted in: the pixels QPainter fills for DrawingArea() there. Worked
    // out when the panel is shown, moved, or put on another screen.
    QRect DeviceArea() const override { return deviceArea_; }
    // The device pixel ratio the drawing is made for.
    double Ratio() const override { return mapping_.Ratio(); }
    // How many device pixels wide a trace is drawn.
    int PenWidth() const { return mapping_.PenWidth(); }
    // Whether the last operation the panel put on the screen was written
    // there by the platform's own writer (X11 or Wayland): false where the
    // QBackingStore writer took it, and where the native writer's
    // connection is lost.
    bool WroteNatively() const { return wroteNatively_; }
    // The colour a trace drawn in black shows in, in the current scheme.
    QColor TraceColour() const { return traceColour_; }

    // Where SetPoint at p lights a pixel, in device pixels of the drawing
    // area; nothing when p lies outside the area or is not finite.
    std::optional<QPoint> DevicePixel(QPointF p) const { return mapping_.Pixel(p); }
    // Where LineTo from `from` to `to` draws, in device pixels of the
    // drawing area: the ends of the line, cut close around the area;
    // nothing when no part of it can fall inside or a coordinate is not
    // finite.
    std::optional<QLine> DeviceLine(QPointF from, QPointF to) const
    {
        return mapping_.Line(from, to);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Tell(Changes changes);
    void GeometryChanged();

    // The rest of what the writers see of the panel.
    PanelView& View() { return *this; }
    WId NativeWindow() const override;
    QWindow* WindowHandle() const override { return window()->windowHandle(); }
    QBackingStore* BackingStore() const override { return window()->backingStore(); }
    bool InWindowStore() const override
    {
        return !internalWinId() && nativeParentWidget() == window();
    }
    void Repaint(const QRect& logical) override
    {
        repaint(logical.translated(-mapTo(window(), QPoint())));
    }

    // The native widget the panel is painted in: itself or its nearest
    // native parent; none before the window is created.
    const QWidget* PaintedIn() const;
    // Makes the images fit the drawing area at the current device pixel
    // ratio and place.
    void EnsureImages();
    // Takes the scheme's background and trace colour; when they changed,
    // the shown image is made anew from the drawing, and true.
    bool TakeColours();
    QRgb ShownPixel(QRgb drawn) const;
    // Draws the line into the drawing and the shown image and puts its
    // pixels on the screen.
    void Draw(const QLine& line, Rgb colour);
    // Puts an operation on the screen through the first writer that
    // reaches it.
    template <typename Operation>
    void Put(Operation operation);

    float twipsPerUnitX_;
    float twipsPerUnitY_;
    double scale_ = 1;  // of the window's layout (SetOuter)
    QWindow* followed_ = nullptr;  // the native window whose screen is followed
    QPointF currentPoint_;
    QRect deviceArea_;
    DeviceMapping mapping_;
    QImage drawing_;
    QImage shown_;
    QColor background_;
    QColor traceColour_;
    std::vector<QPoint> lit_;

    // The X11 writer where the application runs on X11, the Wayland writer
    // where it runs on Wayland; the QBackingStore writer, which reaches
    // every other screen, where that one cannot.
    std::unique_ptr<ScreenWriter> nativeWriter_;
    std::unique_ptr<ScreenWriter> storeWriter_;
    bool wroteNatively_ = false;
    // What the native writer put on the screen is not yet in the toolkit's
    // copy of the window.
    bool copyOutdated_ = false;
};

}  // namespace spiketrace
