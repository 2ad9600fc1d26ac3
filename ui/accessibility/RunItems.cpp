/*
 * Turns a run's record into the named boxes a listener explores on the two trace panels. The
 * potential gives one item for each spike or, without spikes, the two extremes of v; the current
 * gives one for each piece that CurrentPieces finds. Boxes are in the run's user coordinates,
 * where y grows downwards: 50 - v for the potential, 25 less the current for the other.
 */
#include "accessibility/RunItems.h"

#include <QLocale>
#include <algorithm>

#include "accessibility/CurrentWords.h"
#include "accessibility/RunWords.h"
#include "sim/RunRecord.h"
#include "sim/Simulation.h"

namespace spiketrace {

namespace {

// Where the run drew a step: its time in single precision, as handed to
// the panel.
double X(int step) { return double(float(TimeOf(step))); }

// A y far beyond the panel stays far beyond it, and finite.
double Y(double y) { return std::clamp(y, -1e6, 1e6); }

}  // namespace

std::vector<ChartItem> PotentialItems(const RunRecord& r, const QLocale& locale)
{
    std::vector<ChartItem> items;
    const int n = int(r.spikes.size());
    for (int k = 0; k < n; ++k) {
        const int step = r.spikes[std::size_t(k)];
        QString name = QStringLiteral("spike %1 of %2, at %3 ms").arg(k + 1).arg(n).arg(Ms(TimeOf(step), locale));
        // The first spike has no interval to tell; after that, 20 ms reads as 50 Hz.
        if (k > 0) {
            const int before = r.spikes[std::size_t(k - 1)];
            name += QStringLiteral(", %1 ms after the last, %2 Hz")
                        .arg(Ms(TimeOf(step) - TimeOf(before), locale),
                             Whole(1000 / TimeOf(step - before), locale));
        }
        // The box runs from y 20, where v is 30, to the reset: -65 gives 115. A spike with no
        // reset recorded gets a box of no height.
        const double reset = k < int(r.resets.size()) ? 50 - r.resets[std::size_t(k)] : 20;
        // A reset above 30 lies over y 20; normalized() then turns the negative height round.
        items.push_back({name, QRectF(QPointF(X(step), 20), QPointF(X(step), Y(reset))).normalized()});
    }
    if (n > 0 || r.lastStep < 0) return items;

    const auto extreme = [&](const char* which, double v, int step) {
        return ChartItem{QStringLiteral("%1 v %2 mV, at %3 ms")
                             .arg(QLatin1String(which), MilliVolts(v, locale), Ms(TimeOf(step), locale)),
                         QRectF(X(step), Y(50 - v), 0, 0)};
    };
    items.push_back(extreme("lowest", r.lowestV, r.lowestStep));
    items.push_back(extreme("highest", r.highestV, r.highestStep));
    // The items go in order of time; at the same step the lowest stays first.
    if (r.highestStep < r.lowestStep) std::swap(items[0], items[1]);
    return items;
}

std::vector<ChartItem> CurrentItems(const RunRecord& r, const QLocale& locale)
{
    const std::vector<CurrentPiece> pieces = CurrentPieces(r.current);
    const auto time = [&](std::size_t index) { return Amount(double(index) * StepMs, locale); };
    std::vector<ChartItem> items;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const CurrentPiece& p = pieces[k];
        // A box starts where the piece before ended, so that neighbours meet without a gap; a
        // ramp's name still tells its own first step.
        const std::size_t from = k == 0 ? 0 : pieces[k - 1].last;
        QString name = QStringLiteral("part %1 of %2, ").arg(k + 1).arg(pieces.size());
        if (p.ramp)
            name += QStringLiteral("%1 from %2 at %3 ms to %4 at %5 ms")
                        .arg(p.to > p.from ? QStringLiteral("rising") : QStringLiteral("falling"),
                             Amount(p.from, locale), time(p.first), Amount(p.to, locale), time(p.last));
        else
            name += QStringLiteral("%1 from %2 to %3 ms").arg(Amount(p.from, locale), time(from), time(p.last));
        const QPointF start(X(int(from)), Y(25 - p.from)), end(X(int(p.last)), Y(25 - p.to));
        items.push_back({name, QRectF(start, end).normalized()});
    }
    return items;
}

}  // namespace spiketrace
