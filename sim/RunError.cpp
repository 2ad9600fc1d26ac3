/*
 * Composes the messages of a run's errors: each constructor hands its finished text to the base
 * class, for what(), and keeps the parts for handlers to query.
 */
#include "sim/RunError.h"

#include <utility>

namespace spiketrace {

namespace {

const char* Reason(ParameterError::Kind kind)
{
    switch (kind) {
    // Shares the return below the switch with values outside the enum.
    case ParameterError::Kind::TypeMismatch: break;
    case ParameterError::Kind::Overflow: return "is too large";
    case ParameterError::Kind::Ambiguous: return "is ambiguous";
    }
    return "is not a number";
}

std::string Describe(ParameterError::Kind kind, Parameter field, const std::string& text)
{
    // Field b holding x gives: b: "x" is not a number.
    return std::string(NameOf(field)) + ": \"" + text + "\" " + Reason(kind);
}

const char* Describe(Statement statement)
{
    switch (statement) {
    case Statement::StartU: return "u = b * -65";
    case Statement::Derivative: return "dv/dt";
    case Statement::AdvanceV: return "v = v + dt * dv/dt";
    case Statement::SpikeU: return "u = d + u";
    case Statement::AdvanceU: return "u = u + dt * a * (b * v - u)";
    }
    return "";
}

}  // namespace

// The base is initialised first, so Describe reads the text before it is moved into text_.
ParameterError::ParameterError(Kind kind, Parameter field, std::string text)
    : RunError(Describe(kind, field, text)), kind_(kind), field_(field), text_(std::move(text))
{
}

// Qualified because the plain name would find this member, which takes no argument.
const char* ParameterError::Reason() const { return spiketrace::Reason(kind_); }

FloatingPointError::FloatingPointError(int step, Statement statement,
                                       const ParameterValues& values)
    : RunError("non-finite result of " + std::string(Describe(statement)) + " at step " +
               std::to_string(step)),
      step_(step),
      statement_(statement),
      values_(values)
{
}

}  // namespace spiketrace
