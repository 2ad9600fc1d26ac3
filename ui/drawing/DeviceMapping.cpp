#include "drawing/DeviceMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QtNumeric>

namespace spiketrace {

namespace {

constexpr double TwipsPerPixel = 15;

// Lines that reach far beyond the drawing area are first cut, in double
// precision, to this many pixels around it; the rasteriser clips the rest
// exactly.
constexpr double Reach = 4096;

struct Segment {
    double x0, y0, x1, y1;
};

// Cuts the segment to [lo, hi] in both coordinates (Liang-Barsky);
// nothing when it misses the box. Hand-written because QLineF offers no
// clipping to a rectangle.
//
// An end that is moved onto a side of the box takes that side's coordinate
// exactly. Its other coordinate is computed from the end of the segment
// nearer to the cut, with the fraction of the segment measured from that
// end: from an end 1e30 away every digit of it would be lost.
std::optional<Segment> ClipToBox(const Segment& s, double loX, double loY, double hiX,
                                 double hiY)
{
    const double dx = s.x1 - s.x0;
    const double dy = s.y1 - s.y0;
    // The fraction of the segment at which it crosses each side, measured
    // from the start (t) and from the end (u = 1 - t, computed on its own).
    const double d[4] = {dx, dx, dy, dy};
    const double side[4] = {loX, hiX, loY, hiY};
    const double start[4] = {s.x0, s.x0, s.y0, s.y0};
    const double end[4] = {s.x1, s.x1, s.y1, s.y1};
    struct Cut {
        double t, u;
        int side;
    };
    // Whether a lies before b on the segment: t holds every digit near the
    // start, u near the end, where t rounds to 1.
    const auto before = [](const Cut& a, const Cut& b) {
        return a.t > 0.5 && b.t > 0.5 ? a.u > b.u : a.t < b.t;
    };
    Cut enter{0, 1, -1}, leave{1, 0, -1};
    for (int k = 0; k < 4; ++k) {
        const bool low = k % 2 == 0;
        if (d[k] == 0) {
            if (low ? start[k] < side[k] : start[k] > side[k]) return std::nullopt;
            continue;
        }
        const Cut cut{(side[k] - start[k]) / d[k], (end[k] - side[k]) / d[k], k};
        // Entering through a low side when moving up, a high side when down.
        if (low == (d[k] > 0)) {
            if (before(enter, cut)) enter = cut;
        } else if (before(cut, leave)) {
            leave = cut;
        }
        if (before(leave, enter)) return std::nullopt;
    }
    const auto at = [&](const Cut& cut, bool x) {
        if (cut.side >= 0 && (cut.side < 2) == x) return side[cut.side];
        const double from0 = x ? s.x0 + cut.t * dx : s.y0 + cut.t * dy;
        const double from1 = x ? s.x1 - cut.u * dx : s.y1 - cut.u * dy;
        return cut.t <= 0.5 ? from0 : from1;
    };
    // Each end is moved only if it lay outside, so ends inside stay exact.
    Segment cut = s;
    if (enter.side >= 0) cut.x0 = at(enter, true), cut.y0 = at(enter, false);
    if (leave.side >= 0) cut.x1 = at(leave, true), cut.y1 = at(leave, false);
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

}  // namespace

int PenWidth(double ratio) { return std::max(1, qRound(ratio)); }

DeviceMapping::Position DeviceMapping::Place(QPointF user) const
{
    return {Floor(user.x() * twipsPerUnitX_ / TwipsPerPixel * pixels_),
            Floor(user.y() * twipsPerUnitY_ / TwipsPerPixel * pixels_)};
}

std::optional<QPoint> DeviceMapping::Pixel(QPointF user) const
{
    if (!IsFinite(user)) return std::nullopt;
    const Position p = Place(user);
    if (p.column < 0 || p.row < 0 || p.column >= device_.width() || p.row >= device_.height())
        return std::nullopt;
    return QPoint(int(p.column), int(p.row));
}

std::optional<QLine> DeviceMapping::Line(QPointF from, QPointF to) const
{
    if (!IsFinite(from) || !IsFinite(to)) return std::nullopt;
    const Position a = Place(from);
    const Position b = Place(to);
    const double hiX = device_.width() + Reach, hiY = device_.height() + Reach;
    const auto near = [&](const Position& p) {
        return p.column >= -Reach && p.column <= hiX && p.row >= -Reach && p.row <= hiY;
    };
    if (near(a) && near(b)) return QLine(int(a.column), int(a.row), int(b.column), int(b.row));
    const auto cut = ClipToBox({a.column, a.row, b.column, b.row}, -Reach, -Reach, hiX, hiY);
    if (!cut) return std::nullopt;
    return QLine(int(std::lround(cut->x0)), int(std::lround(cut->y0)), int(std::lround(cut->x1)),
                 int(std::lround(cut->y1)));
}

QRect DeviceRect(const QRect& logical, QPointF origin, double ratio)
{
    const auto edge = [&](double at, double offset) { return qRound(offset + at * ratio); };
    const int left = edge(logical.x(), origin.x());
    const int top = edge(logical.y(), origin.y());
    return QRect(left, top, edge(logical.x() + logical.width(), origin.x()) - left,
                 edge(logical.y() + logical.height(), origin.y()) - top);
}

}  // namespace spiketrace
