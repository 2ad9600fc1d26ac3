#include "sim/Simulation.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "sim/RunError.h"
#include "sim/TextToNumber.h"

namespace spiketrace {

namespace {

// Every completed or failed run leaves I all zero, so that the next
// protocol, which writes only its own elements, starts from a clean array.
class ZeroOnExit {
public:
    explicit ZeroOnExit(InputCurrent& I) : I_(I) {}
    ~ZeroOnExit() { I_.fill(0.0); }
    ZeroOnExit(const ZeroOnExit&) = delete;
    ZeroOnExit& operator=(const ZeroOnExit&) = delete;

private:
    InputCurrent& I_;
};

// The parameters of one run. Nothing else runs while a run does, so a
// field's text cannot change within it: each text is asked for and
// converted once, the first time the run needs its parameter, and its
// number serves every later read of the run. A text the run never needs
// is never asked for: a bad c or d goes unnoticed in a run that does not
// cross.
class RunParameters {
public:
    explicit RunParameters(const RunContext& run) : run_(run) {}

    double operator()(Parameter field)
    {
        const std::optional<double>& value = values_[static_cast<std::size_t>(field)];
        if (!value) [[unlikely]]
            return Convert(field);
        return *value;
    }

    // What the run has read so far, for a report of its failure.
    const ParameterValues& Values() const { return values_; }

private:
    [[gnu::noinline]] double Convert(Parameter field)
    {
        const std::string_view text = run_.parameters.Text(field);
        const Converted number = TextToNumber(text, run_.numberFormat);
        switch (number.status) {
        case Conversion::Ok: break;
        case Conversion::Overflow:
            throw ParameterError(ParameterError::Kind::Overflow, field, Written(field, text));
        case Conversion::TypeMismatch:
            throw ParameterError(ParameterError::Kind::TypeMismatch, field, Written(field, text));
        case Conversion::Ambiguous:
            throw ParameterError(ParameterError::Kind::Ambiguous, field, Written(field, text));
        }
        values_[static_cast<std::size_t>(field)] = number.value;
        return number.value;
    }

    std::string Written(Parameter field, std::string_view text) const
    {
        return std::string(run_.parameters.Written(field, text));
    }

    const RunContext& run_;
    ParameterValues values_;
};

double Checked(double result, int step, Statement statement)
{
    if (!std::isfinite(result)) throw FloatingPointError(step, statement);
    return result;
}

// The nearest integer, ties to even, of a t from 0 to 300: adding 2^52
// leaves no fraction bits, so the addition itself rounds, to nearest with
// ties to even, the program never leaving the default rounding mode. (A call
// of lrint or rint would cost more than the rest of a step.)
int Nearest(double x)
{
    constexpr double shift = 0x1p52;
    return static_cast<int>((x + shift) - shift);
}

// Coordinates are narrowed to single precision without a guard: under
// IEEE 754 a value beyond the single range becomes an infinity, which the
// drawing targets skip.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

// A function of its own: inlined into Simulate, beside the parameters and
// the handler that completes a divergence's report, v and u were kept in
// memory through every step; here they stay in registers between the
// drawing targets' calls (measured: a fifth of a run that draws nothing).
[[gnu::noinline]] RunSummary Integrate(const RunContext& run, RunParameters& Read)
{
    const double dt = StepMs;
    int crossings = 0;

    double v = -65;
    // b is read at the start, and the same number serves every step.
    const double b = Read(Parameter::B);
    double u = Checked(b * (-65), 0, Statement::StartU);

    run.vMap.Clear();
    run.vMap.SetPoint(0, 115, Black);
    run.iMap.Clear();
    run.iMap.SetPoint(1, 25, Black);

    const int N = Nearest(300 / dt);
    for (int i = 1; i <= N; ++i) {
        const double t = i * dt;
        const int k = Nearest(t);

        const double r = Checked(((((0.04 * (v * v)) + (5 * v)) + 140) - u) + run.I[k], i,
                                 Statement::Derivative);
        v = Checked(v + (dt * r), i, Statement::AdvanceV);

        if (v > 30) {
            ++crossings;
            v = Read(Parameter::C);
            u = Checked(Read(Parameter::D) + u, i, Statement::SpikeU);
            run.vMap.LineTo(static_cast<float>(t), 20, Black);
        }
        run.vMap.LineTo(static_cast<float>(t), static_cast<float>(50 - v), Black);
        run.iMap.LineTo(static_cast<float>(t), static_cast<float>(25 - run.I[k]), Black);

        const double a = Read(Parameter::A);
        u = Checked(u + ((dt * a) * ((b * v) - u)), i, Statement::AdvanceU);
    }
    return {v, u, crossings};
}

}  // namespace

RunSummary Simulate(const RunContext& run)
{
    ZeroOnExit zero(run.I);
    RunParameters Read(run);
    try {
        return Integrate(run, Read);
    } catch (const FloatingPointError& diverged) {
        // Told what the parameters were, the user can be told which to change.
        throw FloatingPointError(diverged.Step(), diverged.FailedStatement(), Read.Values());
    }
}

}  // namespace spiketrace
