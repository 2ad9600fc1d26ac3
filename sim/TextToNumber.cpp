#include "sim/TextToNumber.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace spiketrace {

namespace {

// The grammar reads the text rewritten in ASCII (InAscii): every blank is
// a space there, and this byte stands for a character it has no place for.
constexpr char Other = '\x01';

bool IsBlank(char c) { return c == ' '; }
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

struct CodePoint {
    char32_t value;
    std::size_t length;
};

// The code point that starts at text[pos], in UTF-8. Standard C++ has no
// UTF-8 decoder of its own (codecvt is deprecated); a malformed or
// overlong sequence, or a surrogate, reads as one byte that is no character.
CodePoint Decode(std::string_view text, std::size_t pos)
{
    constexpr CodePoint malformed{0xFFFFFFFF, 1};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || pos + length > text.size()) return malformed;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return malformed;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return malformed;
    return {value, length};
}

bool IsAsciiBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Unicode's white space beyond ASCII: the next line, the no-break and the
// other Unicode spaces, and the line and paragraph separators. Written out,
// since standard C++ has no Unicode tables; the set is that of Unicode 15.
bool IsUnicodeBlank(char32_t c)
{
    switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
        return true;
    }
    return c >= 0x2000 && c <= 0x200A;
}

// The zero of the script c is a digit of, 0 when it is none of the
// format's scripts.
char32_t ZeroOf(char32_t c, const std::vector<char32_t>& zeros)
{
    const auto after = std::upper_bound(zeros.begin(), zeros.end(), c);
    if (after == zeros.begin()) return 0;
    const char32_t zero = *(after - 1);
    return c - zero < 10 ? zero : 0;
}

// The text in the grammar's ASCII: the locale's separator as the point, its
// signs, the hyphen-minus and U+2212 MINUS SIGN as '-' and '+', every blank
// as a space, the digits of every script as ASCII digits and anything else
// as itself or Other. Empty where the digits come from more than one script,
// which makes no number.
std::optional<std::string> InAscii(std::string_view text, const NumberFormat& format)
{
    const std::pair<std::string_view, char> own[] = {{format.decimalSeparator, '.'},
                                                     {format.negativeSign, '-'},
                                                     {format.positiveSign, '+'}};
    std::string ascii;
    ascii.reserve(text.size());
    char32_t script = 0;  // the zero of the digits so far
    const auto digit = [&](char32_t zero, char32_t c) {
        if (script != zero && script != 0) return false;
        script = zero;
        ascii += static_cast<char>('0' + (c - zero));
        return true;
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const char byte = text[pos];
        const auto match = std::find_if(std::begin(own), std::end(own), [&](const auto& o) {
            return !o.first.empty() && o.first[0] == byte &&
                   text.substr(pos, o.first.size()) == o.first;
        });
        if (match != std::end(own)) {
            ascii += match->second;
            pos += match->first.size();
        } else if (static_cast<unsigned char>(byte) < 0x80) {
            if (IsDigit(byte)) {
                if (!digit(U'0', static_cast<char32_t>(byte))) return std::nullopt;
            } else {
                ascii += IsAsciiBlank(static_cast<unsigned char>(byte)) ? ' ' : byte;
            }
            ++pos;
        } else {
            const CodePoint c = Decode(text, pos);
            pos += c.length;
            if (c.value == 0x2212)
                ascii += '-';
            else if (IsUnicodeBlank(c.value))
                ascii += ' ';
            else if (const char32_t zero = ZeroOf(c.value, format.scriptZeros)) {
                if (!digit(zero, c.value)) return std::nullopt;
            } else
                ascii += Other;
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
    const std::optional<std::string> text = InAscii(localText, format);
    if (!text) return mismatch;
    Scanner in(*text);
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
