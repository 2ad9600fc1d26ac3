#pragma once

#include <QLocale>
#include <QString>

namespace spiketrace {

// Text set into a message as a left-to-right isolate (U+2066 … U+2069), so
// that it reads in the order it is typed, within a right-to-left paragraph
// too: a number, an example, a quoted text.
QString Isolated(const QString& text);

// The text with its line breaks as ⏎ (CR LF as one) and the other
// characters that show nothing (the format and control characters but the
// tab, the variation selectors and the rest of Unicode's default ignorable
// characters) by their code, as <U+200F>.
QString Visible(const QString& text);

// A field's text as a message quotes it: in quotes, isolated, made visible
// (Visible), and cut where it is longer than `shown` graphemes of what it
// then shows, which counts <U+200D> as 8. The cut falls between two
// graphemes, never inside what one character shows; a grapheme too long
// to show (a digit under thousands of combining marks) shows its first
// character, so that no digit the text shows is left out of the quote
// before the cut. After the quote, what it left out: "0.02" followed by
// 128,000 combining marks, "xxx" followed by 960 more characters, the
// count written in the locale's way.
QString Quoted(const QString& text, const QLocale& locale = QLocale(), int shown = 40);

}  // namespace spiketrace
