#include "sim/Simulation.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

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

// Reads the parameters at the moments the run needs them. A run reads a and
// b at every step, 6000 times, texts that do not change while it runs; the
// number of a text depends on nothing else, so each field remembers its
// last text and number and converts only a text it has not just read. Where
// the source tells who a text is, that is all a read compares: a run then
// costs one conversion per field, however long its text.
class ParameterReader {
public:
    explicit ParameterReader(const RunContext& run) : run_(run) {}

    double operator()(Parameter field)
    {
        const std::string_view text = run_.parameters.Text(field);
        const std::uint64_t identity = run_.parameters.TextIdentity(field);
        const Last& last = last_[static_cast<int>(field)];
        if (identity != 0) {
            if (identity == last.identity) [[likely]]
                return last.number;
        } else if (!last.text.empty() && last.text == text) [[likely]] {
            // A text that was converted is never empty: the empty text is no
            // number, so an empty remembered text means none was remembered.
            return last.number;
        }
        return Convert(field, text, identity);
    }

    // What the run has read so far, for a report of its failure.
    ParameterValues Values() const
    {
        ParameterValues values;
        for (int p = 0; p < 4; ++p)
            if (last_[p].read) values[p] = last_[p].number;
        return values;
    }

private:
    [[gnu::noinline]] double Convert(Parameter field, std::string_view text,
                                     std::uint64_t identity)
    {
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
        Last& last = last_[static_cast<int>(field)];
        last.identity = identity;
        // A text with an identity is never compared: no copy of it is kept.
        if (identity != 0)
            last.text.clear();
        else
            last.text.assign(text);
        last.number = number.value;
        last.read = true;
        return number.value;
    }

    std::string Written(Parameter field, std::string_view text) const
    {
        return std::string(run_.parameters.Written(field, text));
    }

    struct Last {
        std::uint64_t identity = 0;
        std::string text;
        double number = 0;
        bool read = false;
    };

    const RunContext& run_;
    Last last_[4];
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

// Inlined into Simulate, where the reader is a local that no other code can
// reach, so that the drawing targets' calls need not make the compiler
// read its remembered numbers again (measured: a tenth of a run that draws
// nothing, when this was a call of its own).
[[gnu::always_inline]] inline RunSummary Integrate(const RunContext& run, ParameterReader& Read)
{
    const double dt = StepMs;
    int crossings = 0;

    double v = -65;
    double u = Checked(Read(Parameter::B) * (-65), 0, Statement::StartU);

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
        const double b = Read(Parameter::B);
        u = Checked(u + ((dt * a) * ((b * v) - u)), i, Statement::AdvanceU);
    }
    return {v, u, crossings};
}

}  // namespace

RunSummary Simulate(const RunContext& run)
{
    ZeroOnExit zero(run.I);
    ParameterReader Read(run);
    try {
        return Integrate(run, Read);
    } catch (const FloatingPointError& diverged) {
        // Told what the parameters were, the user can be told which to change.
        throw FloatingPointError(diverged.Step(), diverged.FailedStatement(), Read.Values());
    }
}

}  // namespace spiketrace
