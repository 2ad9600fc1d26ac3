/*
 * Records where the drawing operations of one DC run land in the window, then replays them as
 * plain X requests into a second window to time them. RecordRun puts a Recorder before each panel,
 * and both append to one log, so the operations of the two panels stay in the order they came.
 * XFloor takes that log when constructed and derives the pen's width and the clip areas from it;
 * Draw only replays it. Construction and drawing need the application's X connection and throw
 * without one.
 */
#include "Floor.h"

#include <QApplication>
#include <optional>
#include <stdexcept>
#include <xcb/xcb.h>

#include "Seconds.h"
#include "kit/XRequests.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"
#include "support/PanelRelay.h"
#include "support/Panels.h"
#include "window/Form1.h"

namespace spiketrace {

namespace {

// Passes a run's operations on to a panel and records where each lands.
class Recorder : public PanelRelay {
public:
    Recorder(TracePanel& panel, int index, std::vector<Operation>& log)
        : PanelRelay(panel), index_(index), log_(log)
    {
    }

private:
    // Takes the positions before the operation is passed on, the area and the pen width after it.
    // A line or point for which the panel gives no position is still passed on but not logged.
    void Around(const Step& step, const std::function<void()>& operation) override
    {
        const std::optional<QLine> line =
            step.kind == Step::Line ? panel_.DeviceLine(step.from, step.to) : std::nullopt;
        const std::optional<QPoint> pixel =
            step.kind == Step::Point ? panel_.DevicePixel(step.to) : std::nullopt;
        operation();
        const QRect area = panel_.DeviceArea();
        const int width = panel_.PenWidth();
        // Positions count from the drawing area's corner and are moved by it: pixel (3, 4) in an
        // area at (10, 20) is logged as (13, 24). A Clear logs the area's corners as they are.
        if (step.kind == Step::Clear)
            log_.push_back({Operation::Clear, QLine(area.topLeft(), area.bottomRight()), index_});
        else if (pixel)
            log_.push_back({Operation::Point, QLine(*pixel, *pixel).translated(area.topLeft()),
                            index_, width});
        else if (line)
            log_.push_back({Operation::Line, line->translated(area.topLeft()), index_, width});
    }

    const int index_;
    std::vector<Operation>& log_;
};

xcb_connection_t* Connection()
{
    xcb_connection_t* c = ApplicationConnection();
    if (!c) throw std::runtime_error("the X11 floor needs the xcb platform");
    return c;
}

}  // namespace

std::vector<Operation> RecordRun(Form1& window)
{
    const auto [vMap, iMap] = Panels(window);
    std::vector<Operation> operations;
    // Both recorders hold a reference to the one list, which therefore has to outlive them.
    Recorder v(*vMap, 0, operations), i(*iMap, 1, operations);
    InputCurrent I{};
    Fill(StimulusProtocol::DCdep, I);
    Simulate({I, FixedParameters(), NumberFormat(), v, i});
    return operations;
}

XFloor::XFloor(Form1& window) : operations_(RecordRun(window))
{
    xcb_connection_t* c = Connection();
    const double ratio = window.devicePixelRatioF();
    // Qt's sizes are in logical units and X's in device pixels: at a ratio of 1.5, a width of 400
    // becomes 600.
    const QSize size = (QSizeF(window.size()) * ratio).toSize();
    const QPoint at = (QPointF(window.x() + window.width() + 40, window.y()) * ratio).toPoint();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window_ = xcb_generate_id(c);
    // The values must follow the order of the mask's bits. The 1 is override-redirect, which keeps
    // a window manager from placing or framing the window.
    const std::uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(at.x()),
                      std::int16_t(at.y()), std::uint16_t(size.width()),
                      std::uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    pen_ = xcb_generate_id(c);
    // X's thin line (width 0) where the panels draw one pixel wide; wider,
    // a wide line with square caps, as the panels cap theirs.
    width_ = operations_.empty() ? 1 : operations_.back().width;
    const std::uint32_t penValues[] = {screen->black_pixel,
                                       std::uint32_t(width_ > 1 ? width_ : 0),
                                       XCB_CAP_STYLE_PROJECTING, 0};
    xcb_create_gc(c, pen_, window_,
                  XCB_GC_FOREGROUND | XCB_GC_LINE_WIDTH | XCB_GC_CAP_STYLE |
                      XCB_GC_GRAPHICS_EXPOSURES,
                  penValues);
    background_ = xcb_generate_id(c);
    const std::uint32_t backgroundValues[] = {screen->white_pixel, 0};
    xcb_create_gc(c, background_, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  backgroundValues);
    // Lines are cut to the two drawing areas, as the panels cut them.
    std::vector<xcb_rectangle_t> areas;
    for (const Operation& op : operations_) {
        if (op.kind != Operation::Clear) continue;
        // Both corners belong to the area, which is how QRect reads two points: 10 to 109 is 100
        // wide.
        const QRect r(op.where.p1(), op.where.p2());
        areas.push_back({std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()),
                         std::uint16_t(r.height())});
    }
    // Only the pen is clipped. With no Clear in the log the list is empty, and X then draws
    // nothing with it.
    xcb_set_clip_rectangles(c, XCB_CLIP_ORDERING_UNSORTED, pen_, 0, 0,
                            std::uint32_t(areas.size()), areas.data());
    xcb_map_window(c, window_);
    // Keeps the cost of setting up out of the first Draw.
    RoundTrip(c);
}

XFloor::~XFloor()
{
    // Connection() would throw here, and an exception leaving a destructor ends the program.
    xcb_connection_t* c = ApplicationConnection();
    if (!c) return;
    xcb_free_gc(c, pen_);
    xcb_free_gc(c, background_);
    xcb_destroy_window(c, window_);
    xcb_flush(c);
}

double XFloor::Draw()
{
    xcb_connection_t* c = Connection();
    // Earlier requests are settled before the clock starts.
    RoundTrip(c);
    return SecondsOf([&] {
    for (const Operation& op : operations_) {
        const auto x0 = std::int16_t(op.where.x1()), y0 = std::int16_t(op.where.y1());
        const auto x1 = std::int16_t(op.where.x2()), y1 = std::int16_t(op.where.y2());
        switch (op.kind) {
        case Operation::Clear: {
            // The corners are inclusive, hence the + 1.
            const xcb_rectangle_t r{x0, y0, std::uint16_t(x1 - x0 + 1), std::uint16_t(y1 - y0 + 1)};
            xcb_poly_fill_rectangle(c, window_, background_, 1, &r);
            break;
        }
        case Operation::Point: {
            if (width_ > 1) {
                // The square starts at the point and grows right and down: at width 3 it covers x0
                // to x0 + 2.
                const xcb_rectangle_t r{x0, y0, std::uint16_t(width_), std::uint16_t(width_)};
                xcb_poly_fill_rectangle(c, window_, pen_, 1, &r);
            } else {
                const xcb_point_t p{x0, y0};
                xcb_poly_point(c, XCB_COORD_MODE_ORIGIN, window_, pen_, 1, &p);
            }
            break;
        }
        case Operation::Line: {
            const xcb_point_t p[2] = {{x0, y0}, {x1, y1}};
            xcb_poly_line(c, XCB_COORD_MODE_ORIGIN, window_, pen_, 2, p);
            break;
        }
        }
        // Without this xcb would gather requests and send many together, and the time would no
        // longer be that of operations sent one by one.
        xcb_flush(c);
    }
    // Inside the timed work, so that the server's share counts too.
    RoundTrip(c);
    });
}

}  // namespace spiketrace
