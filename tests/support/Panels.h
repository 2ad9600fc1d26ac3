#pragma once

// The window's two trace panels and its four parameter fields as the
// tests and the benchmark find them, and the part of the window around a
// panel in device pixels.

#include <QLineEdit>
#include <QRect>
#include <QRectF>
#include <QStringList>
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

// The parameter fields a, b, c and d, in that order.
inline const QStringList Fields = {"A", "B", "C", "D"};

// A parameter field by its name; a missing one ends the test.
inline QLineEdit* Field(const Form1& form, const QString& name)
{
    auto* field = form.findChild<QLineEdit*>(name, Qt::FindDirectChildrenOnly);
    if (!field) qFatal("no field %s", qPrintable(name));
    return field;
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
