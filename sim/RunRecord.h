#pragma once

#include <vector>

#include "sim/DrawingTarget.h"

namespace spiketrace {

// What a run has drawn, in the model's terms: the steps at which v crossed
// 30 mV and the v it was reset to, the lowest and highest v of the trace between the spikes and when,
// the input current at every step, and how far the run got. A run that
// fails leaves the record of what it drew up to the failure. Points whose
// v is beyond single precision reach the panel as infinite coordinates,
// which it skips: they are not drawn, and not counted.
struct RunRecord {
    std::vector<int> spikes;       // the crossing steps, 1 to 3000, in order
    std::vector<double> resets;    // resets[k]: v after spike k, where its stroke ends
    std::vector<double> current;   // current[step], for the steps drawn (0 for the start)
    int lastStep = -1;             // the last step drawn; -1 before the start is drawn
    int outOfRange = 0;            // the first step whose v was beyond single precision, or 0
    double lowestV = 0;
    int lowestStep = 0;
    double highestV = 0;           // the trace's, the peaks of the spikes left out
    int highestStep = 0;

    // Forgets every run before, keeping the room taken.
    void Reset()
    {
        spikes.clear();
        resets.clear();
        current.clear();
        lastStep = -1;
        outOfRange = 0;
    }
    // The current at a step that was drawn.
    double CurrentAt(int step) const { return current[static_cast<std::size_t>(step)]; }
};

class RunError;

// The step a failed run stopped at, 0 for its start. A run reads b at its
// start, a once the first step has drawn both panels, and c and d at the
// first crossing, before it draws. So a run that found a or b unusable
// stopped at the last step it drew, or at its start, and one that found c
// or d unusable at the step after.
int StoppedAt(const RunError& error, const RunRecord& record);

// Notes what a run draws on its potential panel into a record, and passes
// every operation on to the panel. The run draws the start at x = 0, then
// one point per step at x = t; a crossing draws the peak at y = 20 first
// and then the reset, at the same t. So a point followed by another of the
// same step is the peak of a spike, and every other point is v = 50 - y.
class PotentialRecorder : public DrawingTarget {
public:
    PotentialRecorder(DrawingTarget& panel, RunRecord& record) : panel_(panel), record_(record) {}
    ~PotentialRecorder() override { Settle(); }

    void Clear() override;
    void SetPoint(float x, float y, Rgb colour) override;
    void LineTo(float x, float y, Rgb colour) override;
    // Counts the last point drawn: a run's last point is never a peak.
    void Settle();

private:
    void Note(int step, float y);

    DrawingTarget& panel_;
    RunRecord& record_;
    int pendingStep_ = -1;  // the point not yet known to be a peak or not
    float pendingY_ = 0;
};

// Notes the current a run draws on its current panel, y = 25 - I at each
// step, and passes every operation on to the panel.
class CurrentRecorder : public DrawingTarget {
public:
    CurrentRecorder(DrawingTarget& panel, RunRecord& record) : panel_(panel), record_(record) {}

    void Clear() override;
    void SetPoint(float x, float y, Rgb colour) override;
    void LineTo(float x, float y, Rgb colour) override;

private:
    DrawingTarget& panel_;
    RunRecord& record_;
};

}  // namespace spiketrace
