#pragma once

// The window's two trace panels as the tests that read their pixels find
// them, and the part of the window around a panel in device pixels.

#include <QRect>
#include <QRectF>
#include <utility>

#include "panel/TracePanel.h"
#include "window/Form1.h"

namespace spiketrace {

// The potential panel (V_MAP) and the current panel (I_MAP); a missing one
// ends the test.
inline std::pair<TracePanel*, TracePanel*> Panels(const Form1& form)
{
    auto* vMap = form.findChild<TracePanel*>(QStringLiteral("V_MAP"));
    auto* iMap = form.findChild<TracePanel*>(QStringLiteral("I_MAP"));
    if (!vMap || !iMap) qFatal("the window has no trace panels");
    return {vMap, iMap};
}

// The panel's frame in the window's device pixels, and two pixels beyond
// it on every side, where a seam would show.
inline QRect AroundPanel(const TracePanel& panel)
{
    const double ratio = panel.devicePixelRatioF();
    return QRectF(QPointF(panel.geometry().topLeft()) * ratio, QSizeF(panel.size()) * ratio)
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

}  // namespace spiketrace
