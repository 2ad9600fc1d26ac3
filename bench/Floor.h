#pragma once

#include <QLine>
#include <cstdint>
#include <vector>

class Form1;

// The yardstick for a run on the X server: the same operations that a run
// draws on the window's two panels, drawn on a window of the same size
// through the program's own X connection with the least the X protocol
// needs to put each on the screen at once, one request and one flush each.
class XFloor {
public:
    // Records one run's operations on the window's panels, in window
    // pixels, and opens the yardstick's window beside it.
    explicit XFloor(Form1& window);
    ~XFloor();

    // Draws the recorded operations; in seconds, until the X server has
    // handled them all.
    double Draw();

    std::size_t Operations() const { return operations_.size(); }

private:
    struct Operation {
        enum Kind { Clear, Point, Line } kind;
        QLine where;  // Clear: the area's corners; Point: p1
    };
    std::vector<Operation> operations_;
    std::uint32_t window_ = 0;
    std::uint32_t pen_ = 0;
    std::uint32_t background_ = 0;
};
