#pragma once

#include <QString>

namespace spiketrace {

// Text set into a message as a left-to-right isolate (U+2066 … U+2069), so
// that it reads in the order it is typed, within a right-to-left paragraph
// too: a number, an example, a quoted text.
QString Isolated(const QString& text);

// The text with its line breaks as ⏎ (CR LF as one) and the other
// characters that show nothing (the format and control characters but the
// tab) by their code, as <U+200F>.
QString Visible(const QString& text);

// A field's text as a message quotes it: in quotes, isolated, the first
// `shown` graphemes of it and an ellipsis where it is longer (the cut
// between two graphemes, never through a surrogate pair or a combined
// character), with line breaks shown as ⏎ and invisible characters (the
// format and control characters) by their code, as <U+200F>.
QString Quoted(const QString& text, int shown = 40);

}  // namespace spiketrace
