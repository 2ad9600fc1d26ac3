#pragma once

#include <QString>
#include <array>
#include <optional>

#include "sim/StimulusProtocol.h"

class QLocale;

namespace spiketrace {

struct RunRecord;

// A run as the words about it need it: its protocol, the texts of a to d
// it ran with, what it drew, where it stopped if it failed (the step; 0 for
// its start), and whether it failed because the model diverged.
struct RunAccount {
    StimulusProtocol protocol;
    std::array<QString, 4> parameters;
    const RunRecord& record;
    std::optional<int> stoppedAt;
    bool diverged = false;
};

// The run's time of a step, as the run reckons it, in ms.
double TimeOf(int step);
// A time in ms to the tenth, as the words give it: "92.1".
QString Ms(double t, const QLocale& locale);
// A potential in mV to the tenth; one that left every sensible range keeps
// three digits.
QString MilliVolts(double v, const QLocale& locale);
// A number rounded to a whole one, as the locale writes it: "5,000".
QString Whole(double x, const QLocale& locale);

// The protocol's button caption: "DC", "Pulses", "Graded" or "HyperP".
QString Caption(StimulusProtocol protocol);

// The run in one sentence, for the listener after a run: first the firing
// pattern as the trace shows it (see FiringPattern.h), then the first
// spike and the intervals: "DC: adapting firing, 7 spikes, the first at
// 54.3 ms; intervals from 19.4 ms to 45.1 ms, from 52 to 22 Hz."; "DC: 5
// bursts of 3 to 7 spikes, about every 60 ms; 25 spikes, the first at
// 54.3 ms."; "HyperP: silent; v stayed between -86.1 and -65.0 mV."; for a
// run that diverged where, and how many spikes it drew before: "DC:
// diverged at 51.2 ms, v out of range from 13.5 ms on; 248 spikes drawn
// before." A run that found a text unusable has no sentence of its own
// (an empty text): its message says it all.
QString Announcement(const RunAccount& run, const QLocale& locale);

// The potential panel's description after the run: the protocol and the
// parameters, every spike time and interval, and the lowest v and when.
QString PotentialDescription(const RunAccount& run, const QLocale& locale);

// The current panel's description after the run: the current drawn, in words.
QString CurrentDescription(const RunAccount& run, const QLocale& locale);

}  // namespace spiketrace
