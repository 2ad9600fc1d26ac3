#pragma once

#include <string_view>

#include "NumberFormat.h"

enum class Conversion { Ok, TypeMismatch, Overflow };

struct Converted {
    Conversion status;
    double value;  // meaningful only when status is Ok; always finite then
};

// Reads a field's whole text as a decimal number: blanks (spaces, tabs)
// around it, an optional sign, digits with at most one decimal separator and
// an optional exponent (E or e, optional sign, digits). The result is the
// double nearest to the number written. The locale's separator, signs and
// digits are read besides the ASCII ones; the point is accepted as a
// decimal separator under every locale, since grouping never is.
Converted TextToNumber(std::string_view text, const NumberFormat& format);
