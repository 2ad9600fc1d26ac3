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

// A call of its own, as Simulate is for the integration row.
[[gnu::noinline]] RunSummary Integrate(const InputCurrent& I, const Numbers& p)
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
        }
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

}  // namespace

Sample IntegrationFloor(Bench&)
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
        summary = Integrate(I, numbers);
    });
    if (summary.crossings != run.crossings || summary.v != run.v || summary.u != run.u)
        throw std::runtime_error("the bare loop does not end as the run does");
    return {1e6 * seconds};
}

}  // namespace spiketrace
