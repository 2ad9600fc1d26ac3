#include "TracePanel.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double TwipsPerPixel = 15;

// Lines that reach far beyond the drawing area are first cut, in double
// precision, to this many pixels around it, so that huge coordinates never
// reach an integer conversion; the painter clips the rest exactly.
constexpr double Reach = 4096;

struct Segment {
    double x0, y0, x1, y1;
};

// Cuts the segment to [lo, hi] in both coordinates (Liang-Barsky);
// nothing when it misses the box. Hand-written because QLineF offers
// no clipping to a rectangle.
std::optional<Segment> ClipToBox(Segment s, double loX, double loY, double hiX, double hiY)
{
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    double enter = 0, leave = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x0 - loX, hiX - s.x0, s.y0 - loY, hiY - s.y0};
    for (int side = 0; side < 4; ++side) {
        if (p[side] == 0) {
            if (q[side] < 0) return std::nullopt;
            continue;
        }
        const double r = q[side] / p[side];
        if (p[side] < 0)
            enter = std::max(enter, r);
        else
            leave = std::min(leave, r);
        if (enter > leave) return std::nullopt;
    }
    // Each end is moved only if it lay outside, so ends inside stay exact.
    Segment cut = s;
    if (enter > 0) cut.x0 = s.x0 + enter * dx, cut.y0 = s.y0 + enter * dy;
    if (leave < 1) cut.x1 = s.x0 + leave * dx, cut.y1 = s.y0 + leave * dy;
    return cut;
}

bool IsFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

QColor ToColor(Rgb colour) { return QColor::fromRgb(QRgb(0xFF000000u | colour)); }

}  // namespace

TracePanel::TracePanel(const QRect& outer, float twipsPerUnitX, float twipsPerUnitY,
                       QWidget* parent)
    : QWidget(parent), twipsPerUnitX_(twipsPerUnitX), twipsPerUnitY_(twipsPerUnitY)
{
    setGeometry(outer);
    setFixedSize(outer.size());
    setFocusPolicy(Qt::NoFocus);
    // paintEvent covers every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    EnsureDrawing();
}

TracePanel::~TracePanel() = default;

QRect TracePanel::DrawingArea() const { return rect().adjusted(1, 1, -1, -1); }

void TracePanel::EnsureDrawing()
{
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(DrawingArea().size()) * ratio).toSize();
    if (!drawing_.isNull() && drawing_.size() == device) return;
    painter_.reset();
    drawing_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
    drawing_.fill(Qt::transparent);
    painter_ = std::make_unique<QPainter>(&drawing_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    penColour_ = Black;
    painter_->setPen(QPen(ToColor(penColour_), 1, Qt::SolidLine, Qt::SquareCap));
}

QPainter& TracePanel::Painter(Rgb colour)
{
    if (colour != penColour_) {
        penColour_ = colour;
        painter_->setPen(QPen(ToColor(colour), 1, Qt::SolidLine, Qt::SquareCap));
    }
    return *painter_;
}

TracePanel::Pixel TracePanel::Position(QPointF user) const
{
    const double ratio = devicePixelRatioF();
    return {std::floor(user.x() * double(twipsPerUnitX_) / TwipsPerPixel * ratio),
            std::floor(user.y() * double(twipsPerUnitY_) / TwipsPerPixel * ratio)};
}

void TracePanel::ShowDevicePixels(const QRect& device)
{
    const QRect visible = device.intersected(drawing_.rect());
    if (visible.isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QRect logical = QRectF(visible.x() / ratio, visible.y() / ratio,
                                 visible.width() / ratio, visible.height() / ratio)
                              .toAlignedRect();
    repaint(logical.translated(DrawingArea().topLeft()));
}

void TracePanel::Clear()
{
    EnsureDrawing();
    QPainter& painter = *painter_;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(drawing_.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    currentPoint_ = QPointF(0, 0);
    repaint(DrawingArea());
}

void TracePanel::SetPoint(float x, float y, Rgb colour)
{
    currentPoint_ = QPointF(x, y);
    if (!IsFinite(currentPoint_)) return;
    const Pixel p = Position(currentPoint_);
    if (p.column < 0 || p.row < 0 || p.column >= drawing_.width() || p.row >= drawing_.height())
        return;
    const QPoint pixel(int(p.column), int(p.row));
    Painter(colour).drawPoint(pixel);
    ShowDevicePixels(QRect(pixel, QSize(1, 1)));
}

void TracePanel::LineTo(float x, float y, Rgb colour)
{
    const QPointF from = currentPoint_;
    currentPoint_ = QPointF(x, y);
    if (!IsFinite(from) || !IsFinite(currentPoint_)) return;

    const Pixel a = Position(from);
    const Pixel b = Position(currentPoint_);
    const auto cut = ClipToBox({a.column, a.row, b.column, b.row}, -Reach, -Reach,
                               drawing_.width() + Reach, drawing_.height() + Reach);
    if (!cut) return;
    const QPoint p0(int(std::lround(cut->x0)), int(std::lround(cut->y0)));
    const QPoint p1(int(std::lround(cut->x1)), int(std::lround(cut->y1)));
    Painter(colour).drawLine(p0, p1);
    ShowDevicePixels(QRect(p0, p1).normalized().adjusted(0, 0, 1, 1));
}

void TracePanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Qt has no window-frame colour role; the window text colour is what a
    // standard scheme draws frames in.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect area = DrawingArea();
    const QRect target = event->rect().intersected(area);
    if (target.isEmpty()) return;
    // The background is the scheme's window background (white in a
    // standard scheme, dark in a dark one), taken at every paint.
    painter.fillRect(target, palette().color(QPalette::Base));
    const qreal ratio = drawing_.width() / qreal(area.width());
    const QRectF source(QPointF(target.topLeft() - area.topLeft()) * ratio,
                        QSizeF(target.size()) * ratio);
    painter.drawImage(QRectF(target), drawing_, source);
}
