#pragma once

// Watching a run's operations reach the screen: a drawing target that
// passes each operation on to a panel and then compares what the screen
// holds of the panel with what the panel must show.

#include <QImage>
#include <QStringList>
#include <functional>
#include <string_view>

#include "panel/TracePanel.h"
#include "sim/ParameterSource.h"
#include "support/Fakes.h"
#include "support/PanelRelay.h"

namespace spiketrace {

// What the panel must show: its drawing over its background, black in the
// scheme's trace colour.
inline QImage Shown(const TracePanel& panel)
{
    QImage shown(panel.Drawing().size(), QImage::Format_RGB32);
    shown.fill(panel.palette().color(QPalette::Base));
    const QImage& drawing = panel.Drawing();
    for (int y = 0; y < drawing.height(); ++y)
        for (int x = 0; x < drawing.width(); ++x)
            if (qAlpha(drawing.pixel(x, y)) == 255)
                shown.setPixel(x, y, (drawing.pixel(x, y) & 0xFFFFFF) == 0
                                         ? panel.TraceColour().rgb()
                                         : drawing.pixel(x, y));
    return shown;
}

// Where two images of a panel first differ.
inline QString FirstDifference(const QImage& held, const QImage& expected)
{
    if (held.size() != expected.size()) return QStringLiteral("nothing read");
    for (int y = 0; y < held.height(); ++y)
        for (int x = 0; x < held.width(); ++x)
            if ((held.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                return QStringLiteral("pixel (%1,%2) is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(held.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return {};
}

// Passes a run's operations on to a panel and, after each of the first
// `checked` operations of the run (counted over all watched panels), asks
// `screen` whether the screen shows the panel as it must be.
class Watched : public PanelRelay {
public:
    // Whether the screen shows `expected`; otherwise where it does not.
    using Screen = std::function<QString(const TracePanel& panel, const QImage& expected)>;

    Watched(TracePanel& panel, Screen screen, int& operations, int checked,
            QStringList& failures, int& changes)
        : PanelRelay(panel), screen_(std::move(screen)), operations_(operations),
          checked_(checked), failures_(failures), changes_(changes)
    {
    }

private:
    void Around(const Step& step, const std::function<void()>& operation) override
    {
        // After a few failures the rest would only repeat them.
        const bool checked = ++operations_ <= checked_ && failures_.size() < 5;
        const QImage before = checked ? Shown(panel_) : QImage();
        operation();
        if (!checked) return;
        const QImage expected = Shown(panel_);
        if (expected != before) ++changes_;
        const QString where = screen_(panel_, expected);
        if (!where.isEmpty())
            failures_ << QStringLiteral("operation %1, %2 on %3: %4")
                             .arg(operations_)
                             .arg(What(step), panel_.objectName(), where);
    }

    static QString What(const Step& step)
    {
        if (step.kind == Step::Clear) return QStringLiteral("Clear");
        return QStringLiteral("%1(%2, %3)")
            .arg(QLatin1String(step.kind == Step::Point ? "SetPoint" : "LineTo"))
            .arg(step.to.x())
            .arg(step.to.y());
    }

    Screen screen_;
    int& operations_;
    const int checked_;
    QStringList& failures_;
    int& changes_;
};

}  // namespace spiketrace
