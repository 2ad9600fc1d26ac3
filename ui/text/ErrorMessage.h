#pragma once

#include <QString>

#include "sim/ParameterSource.h"

class QLocale;

namespace spiketrace {

class FloatingPointError;
class RunError;

// What went wrong in a run, in the user's terms: which parameter, the text
// it held and why it is unusable, or when the model left the number range.
QString ErrorMessage(const RunError& error, const QLocale& locale);

// The parameter the message about a divergence names first, whose field
// the user is likely to change.
Parameter NamedFirst(const FloatingPointError& diverged);

}  // namespace spiketrace
