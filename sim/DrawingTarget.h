#pragma once

#include <cstdint>

namespace spiketrace {

// A 24-bit colour, 0xRRGGBB.
using Rgb = std::uint32_t;
inline constexpr Rgb Black = 0x000000;

// A surface a run draws a trace on, in the surface's own user coordinates.
// Every line starts at the current point, which SetPoint and LineTo move and
// Clear resets to (0, 0).
class DrawingTarget {
public:
    virtual ~DrawingTarget() = default;
    virtual void Clear() = 0;
    virtual void SetPoint(float x, float y, Rgb colour) = 0;
    virtual void LineTo(float x, float y, Rgb colour) = 0;
};

}  // namespace spiketrace
