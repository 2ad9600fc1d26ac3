#include "drawing/Rasteriser.h"

#include <algorithm>
#include <cstdlib>

namespace spiketrace {

// Hand-written because QPainter cannot tell which pixels it lit, and the
// screen writers need them; it steps as the raster paint engine does for a
// one-pixel pen: along the longer axis in 26.6 and 16.16 fixed point, from
// the upper or left end, so that a line and its reverse light the same
// pixels.
void Rasterise(QImage& image, const QLine& line, std::uint32_t pixel, std::vector<QPoint>& lit)
{
    const int w = image.width(), h = image.height();
    if (std::max(line.x1(), line.x2()) < 0 || std::min(line.x1(), line.x2()) >= w ||
        std::max(line.y1(), line.y2()) < 0 || std::min(line.y1(), line.y2()) >= h)
        return;
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const auto plot = [&](int x, int y) {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h)) {
            reinterpret_cast<std::uint32_t*>(bits + y * stride)[x] = pixel;
            lit.emplace_back(x, y);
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
        x1 -= 32, x2 += 32;  // the caps
        int x = (x1 + 32) >> 6;
        const int end = (x2 + 32) >> 6;
        y += ((x * 64) + (step > 0 ? 32 : 0) - x1) * step >> 6;
        for (; x < end; ++x, y += step) plot(x, y >> 16);
    }
}

}  // namespace spiketrace
