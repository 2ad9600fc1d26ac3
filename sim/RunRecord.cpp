/*
 * Turns a run's drawing calls back into model values while passing each on to the real panel. A
 * potential point waits one call, since only the next point tells a spike's peak from the trace;
 * Settle then counts it, and a run's last point needs a Settle of its own. StoppedAt combines what
 * both recorders noted to place a failure.
 */
#include "sim/RunRecord.h"

#include <algorithm>
#include <cmath>

#include "sim/RunError.h"
#include "sim/Simulation.h"

namespace spiketrace {

namespace {

// The step whose time t = step × StepMs the run handed over as x.
int StepOf(float x) { return static_cast<int>(std::lround(double(x) / StepMs)); }

}  // namespace

void PotentialRecorder::Clear()
{
    record_.spikes.clear();
    record_.resets.clear();
    // Also voids the extremes: while this is -1, Settle takes the next finite point as both lowest
    // and highest.
    record_.lastStep = -1;
    record_.outOfRange = 0;
    pendingStep_ = -1;
    panel_.Clear();
}

void PotentialRecorder::SetPoint(float x, float y, Rgb colour)
{
    panel_.SetPoint(x, y, colour);
    Note(StepOf(x), y);
}

void PotentialRecorder::LineTo(float x, float y, Rgb colour)
{
    panel_.LineTo(x, y, colour);
    const int step = StepOf(x);
    if (step == pendingStep_ && step > 0) {
        // The pending point was the peak of a spike, and this one its reset.
        record_.spikes.push_back(step);
        record_.resets.push_back(50 - double(y));
        // Drops the peak, whose y = 20 would otherwise enter the trace as v = 30. Points at x =
        // 50.5 with y = 20, then 115, give spike 505 and reset -65.
        pendingStep_ = -1;
    }
    Note(step, y);
}

void PotentialRecorder::Note(int step, float y)
{
    Settle();
    pendingStep_ = step;
    pendingY_ = y;
}

void PotentialRecorder::Settle()
{
    if (pendingStep_ < 0) return;
    if (!std::isfinite(pendingY_)) {
        if (record_.outOfRange == 0) record_.outOfRange = pendingStep_;
        pendingStep_ = -1;
        return;
    }
    const double v = 50 - double(pendingY_);
    if (record_.lastStep < 0 || v < record_.lowestV) {
        record_.lowestV = v;
        record_.lowestStep = pendingStep_;
    }
    if (record_.lastStep < 0 || v > record_.highestV) {
        record_.highestV = v;
        record_.highestStep = pendingStep_;
    }
    // Set after both tests above, which read -1 as the mark of a first point.
    record_.lastStep = pendingStep_;
    pendingStep_ = -1;
}

void CurrentRecorder::Clear()
{
    record_.current.clear();
    panel_.Clear();
}

// The start is drawn at x = 1, not at 0; it stands for the current before
// the first step.
void CurrentRecorder::SetPoint(float x, float y, Rgb colour)
{
    panel_.SetPoint(x, y, colour);
    record_.current.assign(1, 25 - double(y));
}

void CurrentRecorder::LineTo(float x, float y, Rgb colour)
{
    panel_.LineTo(x, y, colour);
    const auto step = static_cast<std::size_t>(StepOf(x));
    if (record_.current.size() <= step) record_.current.resize(step + 1, 0);
    record_.current[step] = 25 - double(y);
}

int StoppedAt(const RunError& error, const RunRecord& record)
{
    if (const auto* diverged = dynamic_cast<const FloatingPointError*>(&error))
        return diverged->Step();
    // lastStep can trail the current, as a point still pending or out of range does not advance
    // it.
    const int drawn = std::max(record.lastStep, static_cast<int>(record.current.size()) - 1);
    if (const auto* bad = dynamic_cast<const ParameterError*>(&error)) {
        if (drawn < 0) return 0;
        if (bad->Field() == Parameter::C || bad->Field() == Parameter::D) return drawn + 1;
    }
    return std::max(drawn, 0);
}

}  // namespace spiketrace
