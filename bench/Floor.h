#pragma once

#include <QLine>
#include <cstdint>
#include <vector>

namespace spiketrace {

class Form1;

// One drawing operation of a run on the window's panels, in device pixels
// of the window: a Clear fills its panel's drawing area (the corners), a
// point lights p1, a line runs from p1 to p2, both ends included, `width`
// device pixels wide as the panel draws it. panel: 0 for V_MAP, 1 for I_MAP.
struct Operation {
    enum Kind { Clear, Point, Line } kind;
    QLine where;
    int panel;
    int width = 1;
};

// Does a DC run in the shown window and records where each of its
// operations lands, as the panels map it (TracePanel::DeviceArea(),
// DevicePixel() and DeviceLine()), at any device pixel ratio.
std::vector<Operation> RecordRun(Form1& window);

// The yardstick for a run on a display server: the same operations drawn
// with the least that server's protocol needs to put each on the screen
// at once.
class Floor {
public:
    virtual ~Floor() = default;
    // Draws the operations once; in seconds, until the server has them all.
    virtual double Draw() = 0;
};

// The X11 yardstick: a window of the same size beside the program's,
// through the program's own X connection, with one X request and one flush
// per operation: a line of the panel's width (X's thin line where that is
// one pixel), a point as a square of it.
class XFloor : public Floor {
public:
    explicit XFloor(Form1& window);
    ~XFloor() override;
    double Draw() override;

private:
    std::vector<Operation> operations_;
    std::uint32_t window_ = 0;
    std::uint32_t pen_ = 0;
    std::uint32_t background_ = 0;
    int width_ = 1;  // of the panels' lines, in device pixels
};

}  // namespace spiketrace
