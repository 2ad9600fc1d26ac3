#pragma once

#include <string_view>

#include "sim/NumberFormat.h"

namespace spiketrace {

enum class Conversion { Ok, TypeMismatch, Overflow, Ambiguous };

struct Converted {
    Conversion status;
    // When status is Ok, always finite. When Ambiguous, the reading with the
    // point as the decimal separator.
    double value;
};

// Reads a field's whole text as a decimal number: blanks around it, an
// optional sign, digits with at most one decimal separator and an optional
// exponent (E or e, optional sign, digits). The result is the double nearest
// to the number written.
//
// Blanks are Unicode's white space: spaces and tabs, line breaks, the
// no-break and the other Unicode spaces; inside a number they are refused,
// also where the locale groups digits with one. The signs are the ASCII ones,
// U+2212 MINUS SIGN and the locale's; the separator the point and the
// locale's, the point under every locale, since grouping never is. Digits are
// the ASCII ones and those of the format's scripts, all of one script in one
// number. Characters the text holds besides these make it no number: where
// invisible marks are to be ignored, or compatibility forms read as their
// plain ones, the caller removes them or reads them so first.
//
// Where the locale groups digits with the point and separates decimals with
// something else (German: 1.000,5), a text such as "1.000" or "-65.000" may
// mean a thousand as much as one: a point that is the text's only separator,
// with exactly three digits after it and one to three before it, other than
// a lone 0, makes the text Ambiguous. "0.020" and "8.5" read as decimals.
Converted TextToNumber(std::string_view text, const NumberFormat& format);

}  // namespace spiketrace
