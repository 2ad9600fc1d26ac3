#include "IntegrationFloor.h"

#include <stdexcept>

#include "Seconds.h"
#include "sim/InputCurrent.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "sim/TextToNumber.h"
#include "support/Fakes.h"

namespace spiketrace {

namespace {

struct Numbers {
    double a, b, c, d;
};

// The same nearest integer as the run's, for a t from 0 to 300.
int Nearest(double x)
{
    constexpr double shift = 0x1p52;
    return static_cast<int>((x + shift) - shift);
}

// Draws nothing: the bare loop.
struct NoLines {
    void Crossing(float) const {}
    void Step(float, double, double) const {}
};

// The lines a run draws, into targets the compiler cannot see through.
struct RunLines {
    DrawingTarget& vMap;
    DrawingTarget& iMap;
    void Crossing(float t) const { vMap.LineTo(t, 20, Black); }
    void Step(float t, double v, double current) const
    {
        vMap.LineTo(t, static_cast<float>(50 - v), Black);
        iMap.LineTo(t, static_cast<float>(25 - current), Black);
    }
};

// A call of its own, as Simulate is for the integration row.
template <typename Lines>
[[gnu::noinline]] RunSummary Integrate(const InputCurrent& I, const Numbers& p, Lines lines)
{
    const double dt = StepMs;
    int crossings = 0;
    double v = -65;
    double u = p.b * (-65);
    const int N = Nearest(300 / dt);
    for (int i = 1; i <= N; ++i) {
        const double t = i * dt;
        const int k = Nearest(t);
        const double r = ((((0.04 * (v * v)) + (5 * v)) + 140) - u) + I[k];
        v = v + (dt * r);
        if (v > 30) {
            ++crossings;
            v = p.c;
            u = p.d + u;
            lines.Crossing(static_cast<float>(t));
        }
        lines.Step(static_cast<float>(t), v, I[k]);
        u = u + ((dt * p.a) * ((p.b * v) - u));
    }
    return {v, u, crossings};
}

// The start-up texts' numbers, which the compiler does not know.
Numbers StartNumbers()
{
    const FixedParameters texts;
    const auto number = [&texts](Parameter p) {
        return TextToNumber(texts.Text(p), NumberFormat()).value;
    };
    return {number(Parameter::A), number(Parameter::B), number(Parameter::C),
            number(Parameter::D)};
}

template <typename Lines>
Sample Timed(Lines lines)
{
    static const Numbers numbers = StartNumbers();
    // What the run itself ends with, to the last bit.
    static const RunSummary run = [] {
        NullTarget none;
        InputCurrent I{};
        Fill(StimulusProtocol::DCdep, I);
        return Simulate({I, FixedParameters(), NumberFormat(), none, none});
    }();
    InputCurrent I{};
    RunSummary summary;
    const double seconds = SecondsOf([&] {
        Fill(StimulusProtocol::DCdep, I);
        summary = Integrate(I, numbers, lines);
    });
    if (summary.crossings != run.crossings || summary.v != run.v || summary.u != run.u)
        throw std::runtime_error("the bare loop does not end as the run does");
    return {1e6 * seconds};
}

}  // namespace

Sample IntegrationFloor(Bench&) { return Timed(NoLines()); }

Sample IntegrationFloorWithLines(Bench&)
{
    NullTarget vMap, iMap;
    // Read through pointers whose values the compiler cannot know, so that
    // each line is a call.
    DrawingTarget* volatile v = &vMap;
    DrawingTarget* volatile i = &iMap;
    return Timed(RunLines{*v, *i});
}

}  // namespace spiketrace
