#include "drawing/Rasteriser.h"

#include <algorithm>
#include <cstdlib>

namespace spiketrace {

namespace {

// Calls plot(x, y) for each pixel of the one-pixel line, in order along
// its longer axis. Hand-written because QPainter cannot tell which pixels
// it lit, and the screen writers need them; it steps as the raster paint
// engine does for a one-pixel pen: in 26.6 and 16.16 fixed point, from the
// upper or left end, so that a line and its reverse light the same pixels.
template <typename Plot>
void Step(const QLine& line, Plot plot)
{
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
        return;
    }
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const int step = slope(y2 - y1, x2 - x1);
    int y = y1 * 1024 - (step >> 1);
    x1 -= 32, x2 += 32;  // the caps
    int x = (x1 + 32) >> 6;
    const int end = (x2 + 32) >> 6;
    y += ((x * 64) + (step > 0 ? 32 : 0) - x1) * step >> 6;
    for (; x < end; ++x, y += step) plot(x, y >> 16);
}

}  // namespace

void Rasterise(QImage& image, const QLine& line, std::uint32_t pixel, std::vector<QPoint>& lit,
               int width)
{
    const int w = image.width(), h = image.height();
    // The square's reach before and after each pixel of the one-pixel line.
    const int before = (width - 1) / 2, after = width - 1 - before;
    if (std::max(line.x1(), line.x2()) + after < 0 || std::min(line.x1(), line.x2()) - before >= w ||
        std::max(line.y1(), line.y2()) + after < 0 || std::min(line.y1(), line.y2()) - before >= h)
        return;
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto set = [&](int x, int y) {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h)) {
            reinterpret_cast<std::uint32_t*>(bits + y * stride)[x] = pixel;
            lit.emplace_back(x, y);
        }
    };
    if (width <= 1) {
        Step(line, set);
        return;
    }
    // The square swept along the line: for each place along the longer
    // axis, the span across it between the pixels of the one-pixel line
    // within the square's reach. A line is monotonic across, so those are
    // the first and last of them.
    const bool alongY = std::abs(line.dx()) < std::abs(line.dy());
    // Kept from line to line: a run draws thousands of them.
    thread_local std::vector<int> across;
    across.clear();
    int first = 0;
    Step(line, [&](int x, int y) {
        if (across.empty()) first = alongY ? y : x;
        across.push_back(alongY ? x : y);
    });
    const int n = int(across.size());
    for (int at = first - before; at < first + n + after; ++at) {
        const int from = std::max(0, at - after - first), to = std::min(n - 1, at + before - first);
        const int lo = std::min(across[std::size_t(from)], across[std::size_t(to)]) - before;
        const int hi = std::max(across[std::size_t(from)], across[std::size_t(to)]) + after;
        for (int a = lo; a <= hi; ++a) alongY ? set(a, at) : set(at, a);
    }
}

}  // namespace spiketrace
