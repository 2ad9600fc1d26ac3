#include "TracePanel.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QtGui/qtguiglobal.h>
#if defined(SPIKETRACE_XCB) && QT_CONFIG(xcb)
#define TRACEPANEL_X11 1
#include <xcb/xcb.h>
#endif

namespace {

constexpr double TwipsPerPixel = 15;

// Lines that reach far beyond the drawing area are first cut, in double
// precision, to this many pixels around it, so that huge coordinates never
// reach an integer conversion; the rasterisation clips the rest exactly.
constexpr double Reach = 4096;

struct Segment {
    double x0, y0, x1, y1;
};

// Cuts the segment to [lo, hi] in both coordinates (Liang-Barsky);
// nothing when it misses the box. Hand-written because QLineF offers
// no clipping to a rectangle. An end that is moved onto a side of the box
// takes that side's coordinate exactly: computed from an end 1e30 away it
// would lose every digit.
std::optional<Segment> ClipToBox(Segment s, double loX, double loY, double hiX, double hiY)
{
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    double enter = 0, leave = 1;
    int enterSide = -1, leaveSide = -1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.x0 - loX, hiX - s.x0, s.y0 - loY, hiY - s.y0};
    const double side[4] = {loX, hiX, loY, hiY};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return std::nullopt;
            continue;
        }
        const double r = q[k] / p[k];
        if (p[k] < 0) {
            if (r > enter) enter = r, enterSide = k;
        } else {
            if (r < leave) leave = r, leaveSide = k;
        }
        if (enter > leave) return std::nullopt;
    }
    // Each end is moved only if it lay outside, so ends inside stay exact.
    Segment cut = s;
    if (enterSide >= 0) {
        cut.x0 = enterSide < 2 ? side[enterSide] : s.x0 + enter * dx;
        cut.y0 = enterSide >= 2 ? side[enterSide] : s.y0 + enter * dy;
    }
    if (leaveSide >= 0) {
        cut.x1 = leaveSide < 2 ? side[leaveSide] : s.x0 + leave * dx;
        cut.y1 = leaveSide >= 2 ? side[leaveSide] : s.y0 + leave * dy;
    }
    return cut;
}

// std::floor, without the library call it costs where the processor has
// no rounding instruction of its own: exact below 2^52, where every double
// converts to a 64-bit integer without rounding.
double Floor(double v)
{
    if (v > -4.5e15 && v < 4.5e15) {
        const double whole = double(std::int64_t(v));
        return whole > v ? whole - 1 : whole;
    }
    return std::floor(v);
}

bool IsFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// An operation's colour as the backing image holds it: opaque, so that
// the pixels take it as given.
std::uint32_t Opaque(Rgb colour) { return 0xFF000000u | (colour & 0xFFFFFFu); }

}  // namespace

// ---- X11 -------------------------------------------------------------------
//
// The toolkit's own way to the screen, a repaint of the few pixels followed
// by a flush of the window, costs several times the X request and flush
// that carry them, and a run does it 6000 times. So on X11 the panel sets
// its pixels in the window itself, through the toolkit's own connection:
// one request with the pixels an operation lit, in the operation's colour,
// and one flush. The toolkit's copy of the window is refreshed from the
// backing image by an ordinary repaint when the event loop runs again; the
// screen shows those pixels already.

#ifdef TRACEPANEL_X11

class TracePanel::X11Screen {
public:
    // The panel's native window and how to write into it; nothing when the
    // platform is not X11, the window does not exist yet, or its pixels are
    // not plain 24-bit true colour.
    static std::unique_ptr<X11Screen> Find(TracePanel& panel)
    {
        QWidget* native = panel.internalWinId() ? &panel : panel.nativeParentWidget();
        if (!native || !native->internalWinId()) return nullptr;
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c || xcb_connection_has_error(c)) return nullptr;
        const auto window = xcb_window_t(native->internalWinId());
        if (!PlainTrueColour(c, window)) return nullptr;
        return std::unique_ptr<X11Screen>(new X11Screen(c, window, native));
    }

    ~X11Screen()
    {
        if (qApp && !xcb_connection_has_error(c_)) xcb_free_gc(c_, gc_);
    }

    // Whether the window found is still the panel's.
    bool Current() const { return native_ && native_->internalWinId() == WId(window_); }

    // The drawing area's top-left corner in the window, in device pixels.
    void Place(const TracePanel& panel, double ratio)
    {
        const QPoint logical = native_ == &panel
                                   ? panel.DrawingArea().topLeft()
                                   : panel.mapTo(native_.data(), panel.DrawingArea().topLeft());
        origin_ = QPoint(int(logical.x() * ratio), int(logical.y() * ratio));
    }

    // Sets the pixels (device pixels of the drawing area) to the colour.
    void Points(const std::vector<QPoint>& pixels, Rgb colour)
    {
        Colour(colour);
        // A request holds at most 2^16 words without the big-requests
        // extension; no line inside the area comes near that.
        constexpr std::size_t Most = 16000;
        for (std::size_t done = 0; done < pixels.size(); done += Most) {
            const std::size_t n = std::min(Most, pixels.size() - done);
            points_.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                points_[i] = {std::int16_t(origin_.x() + pixels[done + i].x()),
                              std::int16_t(origin_.y() + pixels[done + i].y())};
            xcb_poly_point(c_, XCB_COORD_MODE_ORIGIN, window_, gc_, std::uint32_t(n),
                           points_.data());
        }
    }

    void Fill(const QRect& area, Rgb colour)
    {
        Colour(colour);
        const xcb_rectangle_t r{std::int16_t(origin_.x() + area.x()),
                                std::int16_t(origin_.y() + area.y()),
                                std::uint16_t(area.width()), std::uint16_t(area.height())};
        xcb_poly_fill_rectangle(c_, window_, gc_, 1, &r);
    }

    void Flush() { xcb_flush(c_); }

private:
    X11Screen(xcb_connection_t* c, xcb_window_t window, QWidget* native)
        : c_(c), window_(window), native_(native)
    {
        gc_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {foreground_, 0};
        xcb_create_gc(c_, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    }

    void Colour(Rgb colour)
    {
        // In plain true colour the pixel value is the colour itself.
        const std::uint32_t pixel = colour & 0xFFFFFFu;
        if (pixel == foreground_) return;
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &pixel);
        foreground_ = pixel;
    }

    static bool PlainTrueColour(xcb_connection_t* c, xcb_window_t window)
    {
        const auto geometryCookie = xcb_get_geometry(c, window);
        const auto attributesCookie = xcb_get_window_attributes(c, window);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
        bool plain = false;
        if (geometry && attributes && geometry->depth == 24) {
            for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
                for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
                    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                        if (v.data->visual_id == attributes->visual)
                            plain = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                    v.data->red_mask == 0xFF0000u &&
                                    v.data->green_mask == 0xFF00u && v.data->blue_mask == 0xFFu;
        }
        free(geometry);
        free(attributes);
        return plain;
    }

    xcb_connection_t* c_;
    xcb_window_t window_;
    QPointer<QWidget> native_;
    xcb_gcontext_t gc_ = 0;
    std::uint32_t foreground_ = 0;
    QPoint origin_;
    std::vector<xcb_point_t> points_;
};

#else

// Without X11 support every operation takes the toolkit's way.
class TracePanel::X11Screen {
public:
    static std::unique_ptr<X11Screen> Find(TracePanel&) { return nullptr; }
    bool Current() const { return false; }
    void Place(const TracePanel&, double) {}
    void Points(const std::vector<QPoint>&, Rgb) {}
    void Fill(const QRect&, Rgb) {}
    void Flush() {}
};

#endif

// ---- the panel ---------------------------------------------------------------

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
    const double ratio = devicePixelRatioF();
    if (ratio != ratio_) ForgetScreen();
    ratio_ = ratio;
    const QSize device = (QSizeF(DrawingArea().size()) * ratio_).toSize();
    if (!drawing_.isNull() && drawing_.size() == device) return;
    drawing_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
    drawing_.fill(Qt::transparent);
}

TracePanel::Pixel TracePanel::Position(QPointF user) const
{
    return {Floor(user.x() * double(twipsPerUnitX_) / TwipsPerPixel * ratio_),
            Floor(user.y() * double(twipsPerUnitY_) / TwipsPerPixel * ratio_)};
}

std::optional<QPoint> TracePanel::DevicePixel(QPointF point) const
{
    if (!IsFinite(point)) return std::nullopt;
    const Pixel p = Position(point);
    if (p.column < 0 || p.row < 0 || p.column >= drawing_.width() || p.row >= drawing_.height())
        return std::nullopt;
    return QPoint(int(p.column), int(p.row));
}

std::optional<QLine> TracePanel::DeviceLine(QPointF from, QPointF to) const
{
    if (!IsFinite(from) || !IsFinite(to)) return std::nullopt;
    const Pixel a = Position(from);
    const Pixel b = Position(to);
    const double hiX = drawing_.width() + Reach, hiY = drawing_.height() + Reach;
    const auto near = [&](const Pixel& p) {
        return p.column >= -Reach && p.column <= hiX && p.row >= -Reach && p.row <= hiY;
    };
    if (near(a) && near(b)) return QLine(int(a.column), int(a.row), int(b.column), int(b.row));
    const auto cut = ClipToBox({a.column, a.row, b.column, b.row}, -Reach, -Reach, hiX, hiY);
    if (!cut) return std::nullopt;
    return QLine(int(std::lround(cut->x0)), int(std::lround(cut->y0)), int(std::lround(cut->x1)),
                 int(std::lround(cut->y1)));
}

// A line one pixel wide that includes both ends, lit as the toolkit's
// painter lights a one-pixel pen with square caps between whole-pixel ends:
// stepped along its longer axis in 26.6 and 16.16 fixed point, from its
// upper or left end, so that a line and its reverse light the same pixels.
// The whole line is stepped through and only its pixels inside the image
// are set, which clips it exactly as a whole segment.
void TracePanel::Rasterise(const QLine& line, std::uint32_t argb)
{
    const int w = drawing_.width(), h = drawing_.height();
    if (std::max(line.x1(), line.x2()) < 0 || std::min(line.x1(), line.x2()) >= w ||
        std::max(line.y1(), line.y2()) < 0 || std::min(line.y1(), line.y2()) >= h)
        return;
    uchar* const bits = drawing_.bits();
    const qsizetype stride = drawing_.bytesPerLine();
    const auto plot = [&](int x, int y) {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h)) {
            reinterpret_cast<std::uint32_t*>(bits + y * stride)[x] = argb;
            drawn_.emplace_back(x, y);
        }
    };
    if (line.p1() == line.p2()) {
        plot(line.x1(), line.y1());
        return;
    }
    // 16.16 quotient of two 26.6 lengths.
    const auto slope = [](int minor, int major) {
        return int(std::int64_t(minor) * 65536 / major);
    };
    int x1 = line.x1() * 64, y1 = line.y1() * 64, x2 = line.x2() * 64, y2 = line.y2() * 64;
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const int step = slope(x2 - x1, y2 - y1);
        int x = x1 * 1024 - (step >> 1);
        y1 -= 32, y2 += 32;  // the caps: half a pixel beyond each end
        int y = (y1 + 32) >> 6;
        const int end = (y2 + 32) >> 6;
        x += ((y * 64) + (step > 0 ? 32 : 0) - y1) * step >> 6;
        for (; y < end; ++y, x += step) plot(x >> 16, y);
    } else {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const int step = slope(y2 - y1, x2 - x1);
        int y = y1 * 1024 - (step >> 1);
        x1 -= 32, x2 += 32;
        int x = (x1 + 32) >> 6;
        const int end = (x2 + 32) >> 6;
        y += ((x * 64) + (step > 0 ? 32 : 0) - x1) * step >> 6;
        for (; x < end; ++x, y += step) plot(x, y >> 16);
    }
}

TracePanel::X11Screen* TracePanel::Screen()
{
    if (screenKnown_ && screen_ && !screen_->Current()) screenKnown_ = false;
    if (!screenKnown_) {
        static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
        screen_ = x11 && ratio_ == std::floor(ratio_) ? X11Screen::Find(*this) : nullptr;
        // Until the window exists there is nothing to find yet.
        const QWidget* native = internalWinId() ? this : nativeParentWidget();
        screenKnown_ = screen_ || !x11 || (native && native->internalWinId());
        if (screen_) screen_->Place(*this, ratio_);
        background_ = palette().color(QPalette::Base).rgba();
    }
    return screen_.get();
}

void TracePanel::ShowDrawn(Rgb colour)
{
    if (drawn_.empty()) return;
    if (!isVisible()) {
        drawn_.clear();
        return;
    }
    if (X11Screen* const screen = Screen()) {
        screen->Points(drawn_, colour);
        screen->Flush();
        OutdateCopy();
    } else {
        int left = drawn_.front().x(), right = left, top = drawn_.front().y(), bottom = top;
        for (const QPoint& p : drawn_) {
            left = std::min(left, p.x()), right = std::max(right, p.x());
            top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
        }
        Repaint(QRect(left, top, right - left + 1, bottom - top + 1), colour);
    }
    drawn_.clear();
}

void TracePanel::OutdateCopy()
{
    if (copyOutdated_) return;
    copyOutdated_ = true;
    update(DrawingArea());
}

// The toolkit's way: the pixels go into the window's backing store and are
// flushed to the screen at once. The store is painted directly, not through
// repaint(), whose bookkeeping for a few pixels costs several times the
// painting; and once the store holds what the panel shows, an operation
// only sets the pixels it lit. Where the panel is not painted in its
// window's own surface, repaint() does it all.
void TracePanel::Repaint(const QRect& device, std::optional<Rgb> lit)
{
    // The pixels in the drawing area's own logical coordinates.
    const QRect logical = QRectF(device.x() / ratio_, device.y() / ratio_,
                                 device.width() / ratio_, device.height() / ratio_)
                              .toAlignedRect();
    QWidget* const top = window();
    QWindow* const handle = top->windowHandle();
    QBackingStore* const store = top->backingStore();
    if (!handle || !store || !handle->isExposed() || internalWinId() ||
        nativeParentWidget() != top) {
        repaint(logical.translated(DrawingArea().topLeft()));
        return;
    }
    const QPoint origin = mapTo(top, DrawingArea().topLeft());
    const QRect inWindow = logical.translated(origin);
    store->beginPaint(inWindow);
    QPaintDevice* const target = store->paintDevice();
    const auto* image = target && target->devType() == QInternal::Image
                            ? static_cast<const QImage*>(target)
                            : nullptr;
    const QPointF at = QPointF(origin) * ratio_;
    // Only an opaque store keeps its pixels through beginPaint(): one with an
    // alpha channel clears the rectangle, which must then be painted whole.
    if (lit && storeShowsPanel_ && image && image->devicePixelRatio() == ratio_ &&
        at == QPointF(at.toPoint()) && image->format() == QImage::Format_RGB32 &&
        image->rect().contains(QRect(at.toPoint(), drawing_.size()))) {
        // The store's own pixels, without taking a copy of them.
        uchar* const bits = const_cast<uchar*>(image->constBits());
        const qsizetype stride = image->bytesPerLine();
        const std::uint32_t pixel = Opaque(*lit);
        const QPoint offset = at.toPoint();
        for (const QPoint& p : drawn_)
            reinterpret_cast<std::uint32_t*>(bits + (offset.y() + p.y()) * stride)[offset.x() + p.x()] =
                pixel;
    } else {
        QPainter painter(target);
        painter.fillRect(inWindow, palette().color(QPalette::Base));
        painter.drawImage(QRectF(inWindow), drawing_,
                          QRectF(QPointF(logical.topLeft()) * ratio_, QSizeF(logical.size()) * ratio_));
        if (logical.contains(QRect(QPoint(), DrawingArea().size()))) storeShowsPanel_ = true;
    }
    store->endPaint();
    store->flush(inWindow, handle);
}

void TracePanel::Clear()
{
    EnsureDrawing();
    drawing_.fill(Qt::transparent);
    drawn_.clear();
    currentPoint_ = QPointF(0, 0);
    if (!isVisible()) return;
    if (X11Screen* const screen = Screen()) {
        screen->Fill(drawing_.rect(), background_ & 0xFFFFFFu);
        screen->Flush();
        OutdateCopy();
    } else {
        Repaint(drawing_.rect(), std::nullopt);
    }
}

void TracePanel::SetPoint(float x, float y, Rgb colour)
{
    currentPoint_ = QPointF(x, y);
    const auto pixel = DevicePixel(currentPoint_);
    if (!pixel) return;
    Rasterise(QLine(*pixel, *pixel), Opaque(colour));
    ShowDrawn(colour);
}

void TracePanel::LineTo(float x, float y, Rgb colour)
{
    const QPointF from = currentPoint_;
    currentPoint_ = QPointF(x, y);
    const auto line = DeviceLine(from, currentPoint_);
    if (!line) return;
    Rasterise(*line, Opaque(colour));
    ShowDrawn(colour);
}

void TracePanel::ForgetScreen()
{
    screenKnown_ = false;
    screen_.reset();
    storeShowsPanel_ = false;
}

bool TracePanel::event(QEvent* event)
{
    // What the X11 way keeps: the window and the panel's place in it, and
    // the background colour, which follows the palette and its colour group.
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::WinIdChange:
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::ScreenChangeInternal:
        ForgetScreen();
        break;
    case QEvent::Hide:
        storeShowsPanel_ = false;
        break;
    case QEvent::PaletteChange:
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
        background_ = palette().color(QPalette::Base).rgba();
        storeShowsPanel_ = false;
        break;
    default:
        break;
    }
    return QWidget::event(event);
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
    if (target == area) copyOutdated_ = false;
    // The background is the scheme's window background (white in a
    // standard scheme, dark in a dark one), taken at every paint.
    painter.fillRect(target, palette().color(QPalette::Base));
    const qreal ratio = drawing_.width() / qreal(area.width());
    const QRectF source(QPointF(target.topLeft() - area.topLeft()) * ratio,
                        QSizeF(target.size()) * ratio);
    painter.drawImage(QRectF(target), drawing_, source);
}
