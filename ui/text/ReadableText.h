#pragma once

#include <QString>

namespace spiketrace {

// Why a field's text is refused before the grammar reads it: where what the
// user sees and what a reading would take could differ.
enum class Refusal {
    None,
    // U+202A to U+202E, wherever they stand: they can show the characters
    // in another order than the one they are read in ("\u202E12" shows 21).
    DirectionControl,
    // U+2066 to U+2068 without their U+2069, for the same reason.
    UnclosedIsolate,
    // A format character (Cf) between two characters of the number, which
    // shows nothing there ("1\u20622").
    InvisibleInside,
    // Compatibility forms that stand for digits, signs or points but mean
    // something else: "10⁵" is no 105, "1²" no 12.
    Superscript,
    Subscript,
    Fraction,
    Circled,
    Squared,
    // A form that stands for several characters: ⑴ for "(1)", ⒈ for "1.".
    NumberForm,
};

// A field's text as a run reads it, and why it is refused, if it is.
struct Reading {
    QString text;
    Refusal refusal = Refusal::None;
    char32_t character = 0;  // the character the refusal is about
};

// A field's text read character by character, in time linear in its length:
// - Unicode's format characters (Cf: the bidirectional marks Qt's own minus
//   and a keyboard put in, the zero-width spaces and joiners) are removed
//   where they stand around the number, among the blanks before and after
//   it; between its characters they stay, and make it no number;
// - the direction controls U+202A to U+202E, and isolates not closed, stay
//   wherever they stand;
// - the width and font variants of a character (full-width "０．２", the
//   small and vertical forms, mathematical digits, the no-break forms) are
//   read as the character itself, each on its own; the superscripts,
//   subscripts, fractions and circled, squared and compound forms stay as
//   they are.
// Whatever stays is a character the grammar (TextToNumber) has no place
// for: a refused text never reads as a number. No normalisation of the
// whole text takes place, whose canonical ordering of a long run of
// combining marks costs time quadratic in its length.
Reading ReadField(const QString& text);

// The text of ReadField.
QString ReadableText(const QString& text);

}  // namespace spiketrace
