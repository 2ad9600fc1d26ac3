#pragma once

#include <QString>

namespace spiketrace {

// A field's text as a run reads it: without Unicode's format characters
// (general category Cf: the bidirectional marks Qt's own minus and a
// keyboard put in, the zero-width spaces and joiners), which the reading
// ignores wherever they stand, and then in Unicode's compatibility form
// (NFKC), so that full-width digits, signs and points and the Unicode
// spaces read as their plain forms. The grammar is the run's (TextToNumber).
QString ReadableText(const QString& text);

}  // namespace spiketrace
