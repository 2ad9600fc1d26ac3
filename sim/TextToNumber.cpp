#include "sim/TextToNumber.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace spiketrace {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Take(char c)
    {
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }
    void SkipBlanks()
    {
        while (IsBlank(Peek())) ++pos_;
    }
    std::string_view Digits()
    {
        const std::size_t start = pos_;
        while (IsDigit(Peek())) ++pos_;
        return text_.substr(start, pos_ - start);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Decimal exponent of the leading significant digit; only its sign matters,
// so the written exponent saturates far beyond any double.
std::int64_t LeadingExponent(std::string_view whole, std::string_view fraction,
                             bool exponentNegative, std::string_view exponent)
{
    constexpr std::int64_t limit = 1'000'000'000'000;
    std::int64_t e = 0;
    for (char c : exponent) {
        e = e * 10 + (c - '0');
        if (e > limit) { e = limit; break; }
    }
    if (exponentNegative) e = -e;
    const std::size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos)
        return e + static_cast<std::int64_t>(whole.size() - firstWhole) - 1;
    const std::size_t firstFraction = fraction.find_first_not_of('0');
    return e - static_cast<std::int64_t>(firstFraction) - 1;
}

// The text with the locale's own separator, signs and digits written as
// the ASCII ones; anything else is left as it stands.
std::string InAscii(std::string_view text, const NumberFormat& format)
{
    std::pair<std::string_view, char> own[13] = {{format.negativeSign, '-'},
                                                 {format.positiveSign, '+'},
                                                 {format.decimalSeparator, '.'}};
    for (int d = 0; d < 10; ++d) own[3 + d] = {format.digits[d], char('0' + d)};
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto match = std::find_if(std::begin(own), std::end(own), [&](const auto& o) {
            return !o.first.empty() && text.substr(pos, o.first.size()) == o.first;
        });
        if (match == std::end(own)) {
            ascii += text[pos++];
        } else {
            ascii += match->second;
            pos += match->first.size();
        }
    }
    return ascii;
}

// Whether a point in the text may be the locale's grouping separator: the
// locale groups with the point, and the text holds no decimal separator of
// the locale's own (which InAscii wrote as a point too).
bool PointMayGroup(std::string_view text, const NumberFormat& format)
{
    return format.groupSeparator == "." && format.decimalSeparator != "." &&
           text.find(format.decimalSeparator) == std::string_view::npos;
}

}  // namespace

Converted TextToNumber(std::string_view localText, const NumberFormat& format)
{
    constexpr Converted mismatch{Conversion::TypeMismatch, 0.0};
    const std::string text = InAscii(localText, format);
    Scanner in(text);
    in.SkipBlanks();
    const bool negative = in.Take('-');
    if (!negative) in.Take('+');
    const std::string_view whole = in.Digits();
    std::string_view fraction;
    const bool separated = in.Take('.');
    if (separated) fraction = in.Digits();
    if (whole.empty() && fraction.empty()) return mismatch;
    bool exponentNegative = false;
    std::string_view exponent;
    if (in.Take('e') || in.Take('E')) {
        exponentNegative = in.Take('-');
        if (!exponentNegative) in.Take('+');
        exponent = in.Digits();
        if (exponent.empty()) return mismatch;
    }
    in.SkipBlanks();
    if (!in.AtEnd()) return mismatch;

    // from_chars is locale-independent and correctly rounded; it is given
    // the number rewritten with a point, which it always understands.
    std::string plain;
    plain.reserve(whole.size() + fraction.size() + exponent.size() + 4);
    if (negative) plain += '-';
    plain.append(whole.empty() ? "0" : whole).append(".").append(fraction);
    if (!exponent.empty()) plain.append(exponentNegative ? "e-" : "e").append(exponent);

    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too small a magnitude is no error: the nearest double is zero.
        if (LeadingExponent(whole, fraction, exponentNegative, exponent) < 0)
            return {Conversion::Ok, negative ? -0.0 : 0.0};
        return {Conversion::Overflow, 0.0};
    }
    if (error != std::errc{} || end != plain.data() + plain.size()) return mismatch;
    const bool groupedThousand = separated && exponent.empty() && fraction.size() == 3 &&
                                 !whole.empty() && whole.size() <= 3 && whole != "0";
    if (groupedThousand && PointMayGroup(localText, format)) return {Conversion::Ambiguous, value};
    return {Conversion::Ok, value};
}

}  // namespace spiketrace
