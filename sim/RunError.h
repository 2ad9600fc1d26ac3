#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include "sim/ParameterSource.h"

namespace spiketrace {

// What can go wrong in a run. Each error leaves the run at the statement
// that failed; the run's input current is zeroed on the way out.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field whose text is not a usable number.
class ParameterError : public RunError {
public:
    enum class Kind { TypeMismatch, Overflow, Ambiguous };

    ParameterError(Kind kind, Parameter field, std::string text);

    Kind ErrorKind() const { return kind_; }
    // Why the text is unusable: "is not a number", "is too large" or "is
    // ambiguous".
    const char* Reason() const;
    Parameter Field() const { return field_; }
    const std::string& Text() const { return text_; }

private:
    Kind kind_;
    Parameter field_;
    std::string text_;
};

// The statements of a run whose result can leave the range of doubles.
enum class Statement { StartU, Derivative, AdvanceV, SpikeU, AdvanceU };

// The parameters a run had read when it failed, a to d; one it had not
// read yet has no value.
using ParameterValues = std::array<std::optional<double>, 4>;

// An arithmetic statement whose result was not finite: the model diverged.
class FloatingPointError : public RunError {
public:
    // step is 0 for the start of the run, 1 to 3000 for the steps.
    FloatingPointError(int step, Statement statement, const ParameterValues& values = {});

    int Step() const { return step_; }
    Statement FailedStatement() const { return statement_; }
    std::optional<double> Value(Parameter parameter) const
    {
        return values_[static_cast<std::size_t>(parameter)];
    }

private:
    int step_;
    Statement statement_;
    ParameterValues values_;
};

}  // namespace spiketrace
