#pragma once

#include "sim/DrawingTarget.h"
#include "sim/InputCurrent.h"
#include "sim/NumberFormat.h"
#include "sim/ParameterSource.h"

namespace spiketrace {

// What a run leaves behind besides its drawing.
struct RunSummary {
    double v;
    double u;
    int crossings;
};

// The run's step, in ms: step i of a run is at t = i × StepMs.
inline constexpr double StepMs = 0.1;

// Everything a run talks to.
struct RunContext {
    InputCurrent& I;
    const ParameterSource& parameters;
    NumberFormat numberFormat;     // the user's, for reading the field texts
    DrawingTarget& vMap;           // membrane potential: y = 50 - v
    DrawingTarget& iMap;           // input current: y = 25 - I
};

// Integrates the model over 300 ms in 3000 forward-Euler steps of 0.1 ms
// with the current in I, drawing both traces as it goes, and sets all of I
// to 0 at the end, whether the run completes or throws a RunError.
RunSummary Simulate(const RunContext& run);

}  // namespace spiketrace
