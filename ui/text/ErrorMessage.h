#pragma once

#include <QString>

class QLocale;

namespace spiketrace {

class RunError;

// What went wrong in a run, in the user's terms: which parameter, the text
// it held and why it is unusable, or when the model left the number range.
QString ErrorMessage(const RunError& error, const QLocale& locale);

}  // namespace spiketrace
