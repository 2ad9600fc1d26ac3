#include "accessibility/RunWords.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

#include "accessibility/CurrentWords.h"
#include "sim/RunRecord.h"
#include "sim/Simulation.h"

namespace spiketrace {

namespace {

// The run's time of a step, as the run reckons it.
double TimeOf(int step) { return step * StepMs; }

QString Ms(double t, const QLocale& locale) { return locale.toString(t, 'f', 1); }

// A potential; one that left every sensible range keeps three digits.
QString MilliVolts(double v, const QLocale& locale)
{
    return std::abs(v) < 1e6 ? locale.toString(v, 'f', 1) : locale.toString(v, 'g', 3);
}

// A field's text as the description shows it: long texts are cut short.
QString Shown(const QString& text)
{
    constexpr int Shown = 40;
    return text.size() > Shown ? text.left(Shown) + QChar(0x2026) : text;
}

bool SomethingDrawn(const RunRecord& r) { return r.lastStep >= 0; }

// Where a failed run stopped, and how far its trace reached: "stopped at
// 51.2 ms, v out of range from 13.5 ms on; drawn until 51.0 ms".
QString Stop(const RunAccount& run, const QLocale& locale)
{
    const RunRecord& r = run.record;
    if (*run.stoppedAt == 0 && !SomethingDrawn(r)) return QStringLiteral("stopped at its start, nothing drawn");
    QString s = QStringLiteral("stopped at %1 ms").arg(Ms(TimeOf(*run.stoppedAt), locale));
    if (r.outOfRange)
        s += QStringLiteral(", v out of range from %1 ms on").arg(Ms(TimeOf(r.outOfRange), locale));
    return s + QStringLiteral("; drawn until %1 ms").arg(Ms(TimeOf(r.lastStep), locale));
}

QString Spikes(int n)
{
    return n == 1 ? QStringLiteral("1 spike") : QStringLiteral("%1 spikes").arg(n);
}

// The spikes in a clause: the first, the current at it where that tells
// something, and how the intervals went.
QString SpikeClause(const RunRecord& r, const QLocale& locale)
{
    const auto& s = r.spikes;
    const int n = int(s.size());
    if (n == 0)
        return QStringLiteral("no spike; v stayed between %1 and %2 mV")
            .arg(MilliVolts(r.lowestV, locale), MilliVolts(r.highestV, locale));

    QString clause = QString::fromLatin1(n == 1 ? "%1, at %2 ms" : "%1, the first at %2 ms")
                         .arg(Spikes(n), Ms(TimeOf(s.front()), locale));
    bool sameCurrent = n > 1;
    for (int step : s) sameCurrent = sameCurrent && r.CurrentAt(step) == r.CurrentAt(s.front());
    if (!sameCurrent)
        clause += QStringLiteral(", at I = %1").arg(Amount(r.CurrentAt(s.front()), locale));
    if (n == 1) return clause;

    const double first = TimeOf(s[1]) - TimeOf(s[0]);
    const double last = TimeOf(s[n - 1]) - TimeOf(s[n - 2]);
    const auto hz = [&](double ms) { return locale.toString(qint64(std::lround(1000 / ms))); };
    if (n == 2) return clause + QStringLiteral("; one interval of %1 ms").arg(Ms(first, locale));
    const QString a = Ms(first, locale), b = Ms(last, locale);
    if (a == b)
        return clause + QStringLiteral("; intervals of %1 ms, at %2 Hz").arg(a, hz(first));
    if (last > first)
        return clause + QStringLiteral("; intervals from %1 ms to %2 ms, adapting from %3 to %4 Hz")
                            .arg(a, b, hz(first), hz(last));
    return clause + QStringLiteral("; intervals from %1 ms down to %2 ms").arg(a, b);
}

}  // namespace

QString Caption(StimulusProtocol protocol)
{
    switch (protocol) {
    case StimulusProtocol::DCdep: return QStringLiteral("DC");
    case StimulusProtocol::Pulses: return QStringLiteral("Pulses");
    case StimulusProtocol::Graded: return QStringLiteral("Graded");
    case StimulusProtocol::HyperP: break;
    }
    return QStringLiteral("HyperP");
}

QString Announcement(const RunAccount& run, const QLocale& locale)
{
    QString s = Caption(run.protocol) + QStringLiteral(": ");
    if (run.stoppedAt) {
        s += Stop(run, locale);
        if (!SomethingDrawn(run.record)) return s + QLatin1Char('.');
        s += QStringLiteral(": ");
    }
    return s + SpikeClause(run.record, locale) + QLatin1Char('.');
}

QString PotentialDescription(const RunAccount& run, const QLocale& locale)
{
    const RunRecord& r = run.record;
    QString s = QStringLiteral("%1, a = %2, b = %3, c = %4, d = %5.")
                    .arg(Caption(run.protocol), Shown(run.parameters[0]), Shown(run.parameters[1]),
                         Shown(run.parameters[2]), Shown(run.parameters[3]));
    if (run.stoppedAt) {
        QString stop = Stop(run, locale);
        stop[0] = stop[0].toUpper();
        s += QLatin1Char(' ') + stop + QLatin1Char('.');
        if (!SomethingDrawn(r)) return s;
    }
    const int n = int(r.spikes.size());
    if (n == 0) {
        s += QStringLiteral(" No spike.");
    } else {
        QStringList times, intervals;
        for (int k = 0; k < n; ++k) {
            times << Ms(TimeOf(r.spikes[k]), locale);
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
        if (r.current.empty()) return s + QStringLiteral(": nothing drawn.");
        s += QStringLiteral(", drawn until %1 ms").arg(Ms(TimeOf(int(r.current.size()) - 1), locale));
    }
    return s + QStringLiteral(": ") + CurrentInWords(r.current, StepMs, locale) + QLatin1Char('.');
}

}  // namespace spiketrace
