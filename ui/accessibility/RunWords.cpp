/*
 * Puts a run into words from its recorded steps, spikes and extremes of v. Announcement gives one
 * sentence: it hands a diverged run to Divergence and a completed one to SpikeClause, which picks
 * the firing pattern with AllRebound, SpikeGroups and TrendOf. PotentialDescription and
 * CurrentDescription give the details panel by panel, and also cover runs that stopped early.
 * Places in a run stay whole step numbers until TimeOf turns them into ms, and times and
 * potentials are written through the given locale. Nothing is kept between calls.
 */
#include "accessibility/RunWords.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "accessibility/CurrentWords.h"
#include "accessibility/FiringPattern.h"
#include "sim/RunRecord.h"
#include "sim/Simulation.h"

namespace spiketrace {

double TimeOf(int step) { return step * StepMs; }

QString Ms(double t, const QLocale& locale) { return locale.toString(t, 'f', 1); }

QString MilliVolts(double v, const QLocale& locale)
{
    // Fixed notation would spell out every digit of a huge value, so from 1e6 on either side of
    // zero, and for NaN, the text switches to three significant digits.
    return std::abs(v) < 1e6 ? locale.toString(v, 'f', 1) : locale.toString(v, 'g', 3);
}

// Halves round away from zero, so 52.5 gives 53; x must be finite and fit a long.
QString Whole(double x, const QLocale& locale) { return locale.toString(qint64(std::lround(x))); }

namespace {

// A field's text as the description shows it: long texts are cut short.
QString Shown(const QString& text)
{
    constexpr int Shown = 40;
    return text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text;
}

// Step 0 counts as drawn; only a negative lastStep means that nothing was.
bool SomethingDrawn(const RunRecord& r) { return r.lastStep >= 0; }

// Where a failed run stopped, and how far its trace reached: "stopped at
// 51.2 ms, v out of range from 13.5 ms on; drawn until 51.0 ms".
QString Stop(const RunAccount& run, const QLocale& locale)
{
    // The caller must have checked that stoppedAt holds a step, as it is dereferenced here
    // unasked.
    const RunRecord& r = run.record;
    if (*run.stoppedAt == 0 && !SomethingDrawn(r)) return QStringLiteral("stopped at its start, nothing drawn");
    QString s = QStringLiteral("stopped at %1 ms").arg(Ms(TimeOf(*run.stoppedAt), locale));
    // outOfRange is a step number too, with 0 standing for a v that stayed in range.
    if (r.outOfRange)
        s += QStringLiteral(", v out of range from %1 ms on").arg(Ms(TimeOf(r.outOfRange), locale));
    return s + QStringLiteral("; drawn until %1 ms").arg(Ms(TimeOf(r.lastStep), locale));
}

QString Spikes(int n)
{
    return n == 1 ? QStringLiteral("1 spike") : QStringLiteral("%1 spikes").arg(n);
}

// Takes the interval in steps, which must not be 0: one that lasts 19.4 ms gives 1000 / 19.4 =
// 51.5, written as 52.
QString Hz(int steps, const QLocale& locale) { return Whole(1000 / TimeOf(steps), locale); }

// The sizes of bursts: "of 4 spikes", "of 3 to 7 spikes".
QString Sizes(const std::vector<std::vector<int>>& bursts)
{
    // Needs at least one burst, since the first one sets both bounds.
    std::size_t fewest = bursts.front().size(), most = fewest;
    for (const auto& burst : bursts) {
        fewest = std::min(fewest, burst.size());
        most = std::max(most, burst.size());
    }
    return fewest == most ? QStringLiteral("of %1 spikes").arg(fewest)
                          : QStringLiteral("of %1 to %2 spikes").arg(fewest).arg(most);
}

// The groups of spikes as the trace shows them, where there are bursts:
// "5 bursts of 3 to 7 spikes, about every 60 ms"; "a burst of 3 spikes,
// then 7 single spikes about every 32 ms".
QString GroupsInWords(const std::vector<std::vector<int>>& groups, const QLocale& locale)
{
    std::vector<std::vector<int>> bursts;
    std::vector<int> singles;
    for (const auto& group : groups) {
        if (group.size() > 1)
            bursts.push_back(group);
        else
            singles.push_back(group.front());
    }
    // The mean distance between neighbours, from the first and last step alone: five bursts that
    // start between 54 and 294 ms give 240 / 4 = 60. The count must be at least 2, or the division
    // is by zero.
    const auto every = [&](int first, int last, std::size_t count) {
        return Whole(TimeOf(last - first) / double(count - 1), locale);
    };
    // SpikeClause calls this with two groups or more, so without singles there are at least two
    // bursts to take a spacing from. It is measured between their first spikes, not across the
    // pauses.
    if (singles.empty())
        return QStringLiteral("%1 bursts %2, about every %3 ms")
            .arg(bursts.size())
            .arg(Sizes(bursts), every(bursts.front().front(), bursts.back().front(), bursts.size()));
    const QString burst = bursts.size() == 1
        ? QStringLiteral("a burst %1").arg(Sizes(bursts))
        : QStringLiteral("%1 bursts %2").arg(bursts.size()).arg(Sizes(bursts));
    // Only a lone burst at the very start lets the words say "then". In any other mix the kinds
    // may alternate, so they are just counted, with no spacing given.
    if (bursts.size() == 1 && groups.front().size() > 1) {
        // A lone single spike has to leave here, because it has no neighbour to measure a spacing
        // to.
        if (singles.size() == 1) return burst + QStringLiteral(", then a single spike");
        return burst + QStringLiteral(", then %1 single spikes about every %2 ms")
                           .arg(singles.size())
                           .arg(every(singles.front(), singles.back(), singles.size()));
    }
    return burst + (singles.size() == 1 ? QStringLiteral(" and a single spike")
                                        : QStringLiteral(" and %1 single spikes").arg(singles.size()));
}

// The spikes in a clause: first what the trace looks like, silent, a
// single spike, tonic, adapting or accelerating firing, or bursts; then the
// first spike, the current at it where that tells something, and how the
// intervals went.
QString SpikeClause(const RunRecord& r, const QLocale& locale)
{
    const auto& s = r.spikes;
    const int n = int(s.size());
    // Leaving here keeps the reads of s.front() below valid.
    if (n == 0)
        return QStringLiteral("silent; v stayed between %1 and %2 mV")
            .arg(MilliVolts(r.lowestV, locale), MilliVolts(r.highestV, locale));

    const QString first = Ms(TimeOf(s.front()), locale);
    // Rebound is asked first, so such a run is told without its current, groups or intervals.
    if (AllRebound(r)) {
        if (n == 1) return QStringLiteral("a single rebound spike after negative current, at %1 ms").arg(first);
        return QStringLiteral("%1 rebound spikes after negative current, the first at %2 ms").arg(n).arg(first);
    }
    QString current;
    // Starting from n > 1 makes a single spike always name its current; with several, it is named
    // only when some spike had a current other than the first one's.
    bool sameCurrent = n > 1;
    for (int step : s) sameCurrent = sameCurrent && r.CurrentAt(step) == r.CurrentAt(s.front());
    if (!sameCurrent) current = QStringLiteral(", at I = %1").arg(Amount(r.CurrentAt(s.front()), locale));
    if (n == 1) return QStringLiteral("a single spike, at %1 ms").arg(first) + current;

    const QString spikes = QStringLiteral("%1, the first at %2 ms").arg(Spikes(n), first) + current;
    const std::vector<std::vector<int>> groups = SpikeGroups(s);
    // With more than one group the grouping stands in for the trend, so no intervals are listed.
    if (groups.size() > 1) return GroupsInWords(groups, locale) + QStringLiteral("; ") + spikes;

    const int firstSteps = s[1] - s[0];
    const int lastSteps = s[n - 1] - s[n - 2];
    // Subtracted as times, the way PotentialDescription does it, so that both texts round an
    // interval to the same tenth.
    const QString a = Ms(TimeOf(s[1]) - TimeOf(s[0]), locale);
    const QString b = Ms(TimeOf(s[n - 1]) - TimeOf(s[n - 2]), locale);
    // With two spikes the first and last interval are the same one, which shows no trend.
    if (n == 2) return spikes + QStringLiteral("; one interval of %1 ms").arg(a);
    switch (TrendOf(s)) {
    case Trend::Adapting:
        return QStringLiteral("adapting firing, ") + spikes +
               QStringLiteral("; intervals from %1 ms to %2 ms, from %3 to %4 Hz")
                   .arg(a, b, Hz(firstSteps, locale), Hz(lastSteps, locale));
    case Trend::Accelerating:
        return QStringLiteral("accelerating firing, ") + spikes +
               QStringLiteral("; intervals from %1 ms down to %2 ms").arg(a, b);
    case Trend::Tonic: break;
    }
    std::vector<int> intervals;
    for (int k = 1; k < n; ++k) intervals.push_back(s[k] - s[k - 1]);
    // The median keeps one odd interval from shifting the rate. For an even number it is the upper
    // of the middle two: of 190, 194, 196 and 200 steps it takes 196. At least three spikes get
    // this far, so there are two intervals or more.
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    const QString hz = Hz(intervals[intervals.size() / 2], locale);
    // Compares the rounded texts, so 19.38 and 19.42 ms both read "19.4" and count as equal; the
    // intervals between the first and last are not looked at.
    if (a == b)
        return QStringLiteral("tonic firing, ") + spikes +
               QStringLiteral("; intervals of %1 ms, at %2 Hz").arg(a, hz);
    return QStringLiteral("tonic firing, ") + spikes +
           QStringLiteral("; intervals from %1 ms to %2 ms, about %3 Hz").arg(a, b, hz);
}

}  // namespace

QString Caption(StimulusProtocol protocol)
{
    switch (protocol) {
    case StimulusProtocol::DCdep: return QStringLiteral("DC");
    case StimulusProtocol::Pulses: return QStringLiteral("Pulses");
    case StimulusProtocol::Graded: return QStringLiteral("Graded");
    // Leaves the switch for the return below it, so that every path returns a caption.
    case StimulusProtocol::HyperP: break;
    }
    return QStringLiteral("HyperP");
}

// The spikes a diverged run drew came more and more from the blow-up
// itself, so they are counted, not described.
QString Divergence(const RunAccount& run, const QLocale& locale)
{
    const RunRecord& r = run.record;
    // Either condition is enough here, whereas Stop asks for both: a time is given only if the run
    // got past its start and drew something.
    if (*run.stoppedAt == 0 || !SomethingDrawn(r)) return QStringLiteral("diverged at its start, nothing drawn");
    QString s = QStringLiteral("diverged at %1 ms").arg(Ms(TimeOf(*run.stoppedAt), locale));
    if (r.outOfRange)
        s += QStringLiteral(", v out of range from %1 ms on").arg(Ms(TimeOf(r.outOfRange), locale));
    const int n = int(r.spikes.size());
    return s + (n == 0 ? QStringLiteral("; no spike drawn before")
                       : QStringLiteral("; %1 drawn before").arg(Spikes(n)));
}

QString Announcement(const RunAccount& run, const QLocale& locale)
{
    // Has to come before the caption is added, or a run stopped by an unusable text would still be
    // announced.
    if (run.stoppedAt && !run.diverged) return QString();
    const QString s = Caption(run.protocol) + QStringLiteral(": ");
    if (run.stoppedAt) return s + Divergence(run, locale) + QLatin1Char('.');
    return s + SpikeClause(run.record, locale) + QLatin1Char('.');
}

QString PotentialDescription(const RunAccount& run, const QLocale& locale)
{
    const RunRecord& r = run.record;
    // All five texts go into one arg call, which fills the places in a single pass; with chained
    // calls a "%1" inside a parameter's text would be filled in as well.
    QString s = QStringLiteral("%1, a = %2, b = %3, c = %4, d = %5.")
                    .arg(Caption(run.protocol), Shown(run.parameters[0]), Shown(run.parameters[1]),
                         Shown(run.parameters[2]), Shown(run.parameters[3]));
    if (run.stoppedAt) {
        QString stop = Stop(run, locale);
        // Stop's text is never empty, so its first letter can be raised to begin a sentence.
        stop[0] = stop[0].toUpper();
        s += QLatin1Char(' ') + stop + QLatin1Char('.');
        // Without a drawn step there are no extremes to report, so the text ends before them.
        if (!SomethingDrawn(r)) return s;
    }
    const int n = int(r.spikes.size());
    if (n == 0) {
        s += QStringLiteral(" No spike.");
    } else {
        QStringList times, intervals;
        for (int k = 0; k < n; ++k) {
            times << Ms(TimeOf(r.spikes[k]), locale);
            // Each interval belongs to the later of its two spikes, so n spikes give n - 1
            // intervals.
            if (k > 0) intervals << Ms(TimeOf(r.spikes[k]) - TimeOf(r.spikes[k - 1]), locale);
        }
        s += QStringLiteral(" %1, at %2 ms.").arg(Spikes(n), Listed(times));
        if (n > 1)
            s += QStringLiteral(" %1 %2 ms.")
                     .arg(n == 2 ? QStringLiteral("Interval") : QStringLiteral("Intervals"),
                          Listed(intervals));
    }
    s += QStringLiteral(" Lowest v %1 mV, at %2 ms.")
             .arg(MilliVolts(r.lowestV, locale), Ms(TimeOf(r.lowestStep), locale));
    if (n == 0)
        s += QStringLiteral(" Highest v %1 mV, at %2 ms.")
                 .arg(MilliVolts(r.highestV, locale), Ms(TimeOf(r.highestStep), locale));
    return s;
}

QString CurrentDescription(const RunAccount& run, const QLocale& locale)
{
    const RunRecord& r = run.record;
    QString s = Caption(run.protocol);
    if (run.stoppedAt) {
        // An empty current has no last sample, and the line below would name the time of step -1.
        if (r.current.empty()) return s + QStringLiteral(": nothing drawn.");
        // Samples count from step 0, so the last of 301 lies at step 300.
        s += QStringLiteral(", drawn until %1 ms").arg(Ms(TimeOf(int(r.current.size()) - 1), locale));
    }
    return s + QStringLiteral(": ") + CurrentInWords(r.current, StepMs, locale) + QLatin1Char('.');
}

}  // namespace spiketrace
