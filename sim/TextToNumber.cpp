#include "TextToNumber.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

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
    bool Take(std::string_view s)
    {
        if (s.empty() || text_.substr(pos_, s.size()) != s) return false;
        pos_ += s.size();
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

}  // namespace

Converted TextToNumber(std::string_view text, std::string_view decimalSeparator)
{
    constexpr Converted mismatch{Conversion::TypeMismatch, 0.0};
    Scanner in(text);
    in.SkipBlanks();
    const bool negative = in.Take('-');
    if (!negative) in.Take('+');
    const std::string_view whole = in.Digits();
    std::string_view fraction;
    if (in.Take(decimalSeparator) || in.Take('.')) fraction = in.Digits();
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
    return {Conversion::Ok, value};
}
