#pragma once

#include <QImage>
#include <QLine>
#include <QPoint>
#include <cstdint>
#include <vector>

namespace spiketrace {

// Sets the pixels of a line `width` pixels wide that includes both ends, in
// a 32-bit image, to `pixel`, and appends each one set to `lit`, once.
//
// One pixel wide, the pixels are those QPainter lights with a one-pixel pen
// and square caps between the same whole-pixel ends. Wider, they are those
// a square of width × width pixels covers as it moves along that line, its
// top left corner (width - 1) / 2 pixels above and left of each pixel: at a
// device pixel ratio of 2 a line two pixels wide covers the logical pixels
// the one-pixel line passes through, as Qt's one-pixel pen does there.
//
// The whole line is stepped through and only its pixels inside the image
// are set, which clips it exactly as a whole segment: clipping the ends
// first would move the pixels of a slanted line.
void Rasterise(QImage& image, const QLine& line, std::uint32_t pixel, std::vector<QPoint>& lit,
               int width = 1);

}  // namespace spiketrace
