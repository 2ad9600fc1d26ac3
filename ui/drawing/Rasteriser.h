#pragma once

#include <QImage>
#include <QLine>
#include <QPoint>
#include <cstdint>
#include <vector>

namespace spiketrace {

// Sets the pixels of a line one pixel wide that includes both ends, in a
// 32-bit image, to `pixel`, and appends each one set to `lit`. The pixels
// are those QPainter lights with a one-pixel pen and square caps between
// the same whole-pixel ends. The whole line is stepped through and only
// its pixels inside the image are set, which clips it exactly as a whole
// segment: clipping the ends first would move the pixels of a slanted line.
void Rasterise(QImage& image, const QLine& line, std::uint32_t pixel, std::vector<QPoint>& lit);

}  // namespace spiketrace
