#pragma once

#include <array>
#include <string>

namespace spiketrace {

// How the user's locale writes a number, as UTF-8 texts: its decimal
// separator, its digit grouping separator, its signs and its ten digits.
// Swedish writes "−65" with a minus sign, Egyptian Arabic "٠٫٠٢" with its
// own digits.
struct NumberFormat {
    std::string decimalSeparator = ".";
    std::string groupSeparator;  // empty: the locale's grouping is not looked at
    std::string negativeSign = "-";
    std::string positiveSign = "+";
    std::array<std::string, 10> digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

    NumberFormat() = default;
    // The common case: ASCII digits and signs, a locale's decimal separator.
    NumberFormat(std::string separator) : decimalSeparator(std::move(separator)) {}
    NumberFormat(const char* separator) : decimalSeparator(separator) {}
};

}  // namespace spiketrace
