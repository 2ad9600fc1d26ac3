#pragma once

// A drawing target that passes a run's operations on to a panel, for the
// tests and the benchmark that watch them reach it: each operation goes
// through Around(), which does it and looks at what it did.

#include <QPointF>
#include <functional>

#include "panel/TracePanel.h"
#include "sim/DrawingTarget.h"

namespace spiketrace {

class PanelRelay : public DrawingTarget {
public:
    // An operation as the run asks for it; a line runs from the panel's
    // current point.
    struct Step {
        enum Kind { Clear, Point, Line } kind;
        QPointF from, to;
    };

    explicit PanelRelay(TracePanel& panel) : panel_(panel) {}

    void Clear() override { Around({Step::Clear, {}, {}}, [&] { panel_.Clear(); }); }
    void SetPoint(float x, float y, Rgb colour) override
    {
        Around({Step::Point, QPointF(x, y), QPointF(x, y)},
               [&] { panel_.SetPoint(x, y, colour); });
    }
    void LineTo(float x, float y, Rgb colour) override
    {
        Around({Step::Line, panel_.CurrentPoint(), QPointF(x, y)},
               [&] { panel_.LineTo(x, y, colour); });
    }

protected:
    // Does `operation` on the panel, and what the relay is for around it.
    virtual void Around(const Step& step, const std::function<void()>& operation) = 0;

    TracePanel& panel_;
};

}  // namespace spiketrace
