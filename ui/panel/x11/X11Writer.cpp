#include "panel/x11/X11Writer.h"

#include <QGuiApplication>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_aux.h>

namespace spiketrace {

// The toolkit's own way to the screen, painting the few pixels into the
// QBackingStore and flushing it, costs several times the X request and
// flush that carry them, and a run does it 6000 times. So on X11 the panel
// sets its pixels in the window itself, through the toolkit's own
// connection: one request with the pixels an operation lit and one flush.
// The panel has the toolkit's copy of the window brought up to date from
// the shown image by update(), once the event loop runs again; the screen
// shows those pixels already.

namespace {

// A reply of the X server, which libxcb leaves to be freed with free().
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// How a true-colour or direct-colour visual holds a colour: each channel
// at its mask, scaled to the mask's width as QImage converts 8-bit
// channels (cut to fewer bits, repeated to more). Where a pixel takes a
// 32-bit word, the bits outside the masks are set, as in the opaque
// images Qt puts into the window (RGB32, RGB30), so that Qt's pixels and
// the panel's are the same words.
class PixelFormat {
public:
    PixelFormat() = default;
    PixelFormat(std::uint32_t red, std::uint32_t green, std::uint32_t blue, int depth)
        : red_(red), green_(green), blue_(blue),
          rest_(depth > 16 ? ~(red | green | blue) : 0)
    {
    }
    std::uint32_t Pixel(QRgb colour) const
    {
        return Channel(qRed(colour), red_) | Channel(qGreen(colour), green_) |
               Channel(qBlue(colour), blue_) | rest_;
    }

private:
    static std::uint32_t Channel(std::uint32_t value, std::uint32_t mask)
    {
        const int width = std::popcount(mask);
        if (width == 0) return 0;
        std::uint32_t scaled = 0;
        // The 8 bits, from the top, repeated until the width is filled.
        for (int have = 0; have < width; have += 8)
            scaled |=
                width - have >= 8 ? value << (width - have - 8) : value >> (8 - (width - have));
        return (scaled << std::countr_zero(mask)) & mask;
    }
    std::uint32_t red_ = 0xFF0000u, green_ = 0xFF00u, blue_ = 0xFFu, rest_ = 0;
};

class X11Writer : public ScreenWriter {
public:
    X11Writer(PanelView& panel, xcb_connection_t* c) : panel_(panel), c_(c) {}
    ~X11Writer() override
    {
        if (gc_ && qApp && !xcb_connection_has_error(c_)) xcb_free_gc(c_, gc_);
    }

    void Invalidate(Changes changes) override
    {
        if (changes & Changed::Geometry) known_ = false;
    }

    WriteResult Write(const std::vector<QPoint>& lit, QRgb pixel) override
    {
        if (broken_) return WriteResult::Lost;
        if (!FindWindow()) return Sent(false);
        Foreground(pixel);
        // A request holds at most 2^16 words without the big-requests
        // extension; no line inside the area comes near that.
        constexpr std::size_t Most = 16000;
        for (std::size_t done = 0; done < lit.size(); done += Most) {
            const std::size_t n = std::min(Most, lit.size() - done);
            points_.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                points_[i] = {std::int16_t(origin_.x() + lit[done + i].x()),
                              std::int16_t(origin_.y() + lit[done + i].y())};
            xcb_poly_point(c_, XCB_COORD_MODE_ORIGIN, window_, gc_, std::uint32_t(n),
                           points_.data());
        }
        xcb_flush(c_);
        return Sent(true);
    }

    WriteResult WriteBackground(QRgb pixel) override
    {
        if (broken_) return WriteResult::Lost;
        if (!FindWindow()) return Sent(false);
        Foreground(pixel);
        const QSize size = panel_.Shown().size();
        const xcb_rectangle_t r{std::int16_t(origin_.x()), std::int16_t(origin_.y()),
                                std::uint16_t(size.width()), std::uint16_t(size.height())};
        xcb_poly_fill_rectangle(c_, window_, gc_, 1, &r);
        xcb_flush(c_);
        return Sent(true);
    }

private:
    // Finds the panel's native window and how its pixels hold a colour,
    // and makes a graphics context for it; false while the window does not
    // exist or is not true colour.
    bool FindWindow()
    {
        const WId native = panel_.NativeWindow();
        if (known_ && native == WId(window_)) return true;
        known_ = false;
        if (!native) return false;
        const auto window = xcb_window_t(native);
        if (window != window_ || !gc_) {
            if (!TrueColour(window)) return false;
            if (gc_) xcb_free_gc(c_, gc_);
            gc_ = xcb_generate_id(c_);
            foreground_ = format_.Pixel(qRgb(0, 0, 0));
            const std::uint32_t values[] = {foreground_, 0};
            xcb_create_gc(c_, gc_, window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
            window_ = window;
        }
        origin_ = panel_.DeviceArea().topLeft();
        known_ = true;
        return true;
    }

    bool TrueColour(xcb_window_t window)
    {
        const auto geometryCookie = xcb_get_geometry(c_, window);
        const auto attributesCookie = xcb_get_window_attributes(c_, window);
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c_, geometryCookie, nullptr), &std::free);
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c_, attributesCookie, nullptr), &std::free);
        if (!geometry || !attributes) return false;
        // The window's screen is the one of its root.
        for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c_)); s.rem; xcb_screen_next(&s)) {
            if (s.data->root != geometry->root) continue;
            const xcb_visualtype_t* v = xcb_aux_find_visual_by_id(s.data, attributes->visual);
            if (!v || (v->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                       v->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
                return false;
            format_ = PixelFormat(v->red_mask, v->green_mask, v->blue_mask, geometry->depth);
            return true;
        }
        return false;
    }

    void Foreground(QRgb colour)
    {
        const std::uint32_t pixel = format_.Pixel(colour);
        if (pixel == foreground_) return;
        xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &pixel);
        foreground_ = pixel;
    }

    // Whether the requests were `made` and sent, or the connection is
    // broken, and writing stops for good: Qt's own handling then ends the
    // program when the event loop runs.
    WriteResult Sent(bool made)
    {
        if (xcb_connection_has_error(c_)) broken_ = true;
        if (broken_) return WriteResult::Lost;
        return made ? WriteResult::Written : WriteResult::Unreachable;
    }

    PanelView& panel_;
    xcb_connection_t* const c_;
    bool broken_ = false;

    // Where the drawing area is in the native window, found anew whenever
    // the window or the panel's place in it may have changed.
    bool known_ = false;
    xcb_window_t window_ = 0;
    QPoint origin_;
    PixelFormat format_;
    xcb_gcontext_t gc_ = 0;
    std::uint32_t foreground_ = 0;
    std::vector<xcb_point_t> points_;
};

}  // namespace

std::unique_ptr<ScreenWriter> MakeX11Writer(PanelView& panel)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return nullptr;
    return std::make_unique<X11Writer>(panel, c);
}

}  // namespace spiketrace
