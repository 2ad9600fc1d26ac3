#include "panel/TracePanel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include "drawing/Rasteriser.h"
#include "drawing/TraceColour.h"
#include "panel/store/StoreWriter.h"
#ifdef SPIKETRACE_X11_WRITER
#include "panel/x11/X11Writer.h"
#endif
#ifdef SPIKETRACE_WAYLAND_WRITER
#include "panel/wayland/WaylandWriter.h"
#endif

namespace spiketrace {

namespace {

// An operation's colour as the drawing holds it: opaque, so that the
// pixels take it as given.
QRgb Opaque(Rgb colour) { return 0xFF000000u | (colour & 0xFFFFFFu); }

}  // namespace

TracePanel::TracePanel(const QRect& outer, float twipsPerUnitX, float twipsPerUnitY,
                       QWidget* parent, Writers writers)
    : QWidget(parent), twipsPerUnitX_(twipsPerUnitX), twipsPerUnitY_(twipsPerUnitY),
      storeWriter_(std::make_unique<StoreWriter>(View()))
{
    if (writers == Writers::Native) {
#ifdef SPIKETRACE_X11_WRITER
        nativeWriter_ = MakeX11Writer(View());
#endif
#ifdef SPIKETRACE_WAYLAND_WRITER
        if (!nativeWriter_) nativeWriter_ = MakeWaylandWriter(View());
#endif
    }
    setGeometry(outer);
    setFixedSize(outer.size());
    setFocusPolicy(Qt::NoFocus);
    // paintEvent covers every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    EnsureImages();
}

TracePanel::~TracePanel() = default;

void TracePanel::SetOuter(const QRect& outer, double scale)
{
    scale_ = scale;
    setFixedSize(outer.size());
    setGeometry(outer);
    EnsureImages();
}

QRect TracePanel::DrawingArea() const { return rect().adjusted(1, 1, -1, -1); }

const QWidget* TracePanel::PaintedIn() const
{
    return internalWinId() ? this : nativeParentWidget();
}

WId TracePanel::NativeWindow() const
{
    const QWidget* native = PaintedIn();
    return native ? native->internalWinId() : 0;
}

void TracePanel::EnsureImages()
{
    const QWidget* native = PaintedIn();
    if (!native) native = window();
    const QPoint offset = native == this ? QPoint() : mapTo(native, QPoint());
    const double ratio = devicePixelRatioF();
    deviceArea_ = DeviceRect(DrawingArea(), QPointF(offset) * ratio, ratio);
    const QSize device = deviceArea_.size();
    mapping_ = DeviceMapping(twipsPerUnitX_, twipsPerUnitY_, ratio, device, scale_);
    if (drawing_.size() == device) return;
    if (drawing_.isNull()) {
        drawing_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        drawing_.fill(Qt::transparent);
    } else {
        // The ratio changed: the traces drawn so far are kept, resampled,
        // until the next Clear.
        drawing_ = drawing_.scaled(device);
    }
    shown_ = QImage();
    TakeColours();
}

QRgb TracePanel::ShownPixel(QRgb drawn) const
{
    if (qAlpha(drawn) == 0) return background_.rgb();
    if ((drawn & 0xFFFFFFu) == Black) return traceColour_.rgb();
    return drawn;
}

bool TracePanel::TakeColours()
{
    const QColor background = palette().color(QPalette::Base);
    const QColor trace = spiketrace::TraceColour(background, palette().color(QPalette::Text));
    if (background == background_ && trace == traceColour_ && shown_.size() == drawing_.size())
        return false;
    background_ = background;
    traceColour_ = trace;
    shown_ = QImage(drawing_.size(), QImage::Format_RGB32);
    for (int y = 0; y < drawing_.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(drawing_.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(shown_.scanLine(y));
        for (int x = 0; x < drawing_.width(); ++x) to[x] = ShownPixel(from[x]);
    }
    update(DrawingArea());
    return true;
}

void TracePanel::Draw(const QLine& line, Rgb colour)
{
    lit_.clear();
    Rasterise(drawing_, line, Opaque(colour), lit_, mapping_.PenWidth());
    if (lit_.empty()) return;
    const QRgb pixel = ShownPixel(Opaque(colour));
    uchar* const bits = shown_.bits();
    const qsizetype stride = shown_.bytesPerLine();
    for (const QPoint& p : lit_) reinterpret_cast<QRgb*>(bits + p.y() * stride)[p.x()] = pixel;
    if (!isVisible()) return;
    Put([&](ScreenWriter& writer) { return writer.Write(lit_, pixel); });
}

TracePanel::Running::Running(std::initializer_list<TracePanel*> panels) : panels_(panels)
{
    for (TracePanel* panel : panels_)
        if (panel->nativeWriter_) panel->nativeWriter_->Running(true);
}

TracePanel::Running::~Running()
{
    for (TracePanel* panel : panels_)
        if (panel->nativeWriter_) panel->nativeWriter_->Running(false);
}

template <typename Operation>
void TracePanel::Put(Operation operation)
{
    const WriteResult result = nativeWriter_ ? operation(*nativeWriter_) : WriteResult::Unreachable;
    wroteNatively_ = result == WriteResult::Written;
    if (result == WriteResult::Unreachable) operation(*storeWriter_);
    if (!wroteNatively_) return;
    // The toolkit's copy of the window, under what the native writer put
    // on the screen, is brought up to date by a paint once the event loop
    // runs again (for when another window has covered the panel, or the
    // Wayland subsurface goes); update() is asked once until then.
    if (copyOutdated_) return;
    copyOutdated_ = true;
    update(DrawingArea());
}

void TracePanel::Clear()
{
    EnsureImages();
    drawing_.fill(Qt::transparent);
    shown_.fill(background_);
    currentPoint_ = QPointF(0, 0);
    if (!isVisible()) return;
    Put([&](ScreenWriter& writer) { return writer.WriteBackground(background_.rgb()); });
}

void TracePanel::SetPoint(float x, float y, Rgb colour)
{
    currentPoint_ = QPointF(x, y);
    if (const auto pixel = DevicePixel(currentPoint_)) Draw(QLine(*pixel, *pixel), colour);
}

void TracePanel::LineTo(float x, float y, Rgb colour)
{
    const QPointF from = currentPoint_;
    currentPoint_ = QPointF(x, y);
    if (const auto line = DeviceLine(from, currentPoint_)) Draw(*line, colour);
}

// What the writers may remember of the screen: each handler tells them
// when an event has made it untrue.
void TracePanel::Tell(Changes changes)
{
    if (nativeWriter_) nativeWriter_->Invalidate(changes);
    storeWriter_->Invalidate(changes);
}

// The device pixel ratio, or the panel's place on the device pixels.
void TracePanel::GeometryChanged()
{
    EnsureImages();
    Tell(Changed::Geometry);
}

void TracePanel::moveEvent(QMoveEvent* event)
{
    GeometryChanged();
    QWidget::moveEvent(event);
}

void TracePanel::resizeEvent(QResizeEvent* event)
{
    GeometryChanged();
    QWidget::resizeEvent(event);
}

// The native window exists from the first show on; the panel follows it
// to another screen, where the ratio may be another.
void TracePanel::showEvent(QShowEvent* event)
{
    if (QWindow* const native = window()->windowHandle(); native && native != followed_) {
        if (followed_) disconnect(followed_, &QWindow::screenChanged, this, nullptr);
        connect(native, &QWindow::screenChanged, this, [this] { GeometryChanged(); });
        followed_ = native;
    }
    GeometryChanged();
    QWidget::showEvent(event);
}

void TracePanel::hideEvent(QHideEvent* event)
{
    Tell(Changed::Visibility);
    QWidget::hideEvent(event);
}

void TracePanel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        GeometryChanged();
        break;
    // The scheme, or the colour group it is taken from, may have changed.
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
        if (TakeColours()) Tell(Changed::Palette);
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TracePanel::paintEvent(QPaintEvent* event)
{
    if (event->rect().contains(DrawingArea())) {
        Tell(Changed::Repainted);
        copyOutdated_ = false;
    }
    QPainter painter(this);
    // Qt has no window-frame colour role; the window text colour is what a
    // standard scheme draws frames in.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect area = DrawingArea();
    if (!event->rect().intersects(area)) return;
    // The shown image goes onto the device pixels that QPainter fills for
    // the drawing area, one to one, also at a fractional ratio, where
    // drawImage() into the logical area would resample it.
    const QTransform toDevice = painter.deviceTransform();
    const double ratio = toDevice.m11();
    const QPointF origin = toDevice.map(QPointF(0, 0));
    const QRect device = DeviceRect(area, origin, ratio);
    painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QPointF at = QPointF(device.topLeft()) - origin;
    if (device.size() == shown_.size())
        painter.drawImage(at, shown_);
    else
        painter.drawImage(QRectF(at, QSizeF(device.size())), shown_);
}

}  // namespace spiketrace
