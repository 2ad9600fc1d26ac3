#pragma once

#include <string>
#include <vector>

namespace spiketrace {

// How the user's locale writes a number, as UTF-8 texts: its decimal
// separator, its digit grouping separator and its signs, and the scripts
// whose digits are read besides the ASCII ones. Swedish writes "−65" with a
// minus sign, Egyptian Arabic "٠٫٠٢" with its own digits.
struct NumberFormat {
    std::string decimalSeparator = ".";
    std::string groupSeparator;  // empty: the locale's grouping is not looked at
    std::string negativeSign = "-";
    std::string positiveSign = "+";
    // The zero of each script besides ASCII whose digits are read, in
    // ascending order: a script's digits one to nine follow its zero in
    // Unicode. Empty: ASCII digits alone.
    std::vector<char32_t> scriptZeros;

    NumberFormat() = default;
    // The common case: ASCII digits and signs, a locale's decimal separator.
    NumberFormat(std::string separator) : decimalSeparator(std::move(separator)) {}
    NumberFormat(const char* separator) : decimalSeparator(separator) {}
};

}  // namespace spiketrace
