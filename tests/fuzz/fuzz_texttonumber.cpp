// libFuzzer target for reading a parameter field's text as a number, under
// the point and under the comma as the locale's decimal separator, and under
// the comma with the point as the grouping separator (ASCII signs and
// digits).
//
// Every input is used twice under each separator:
//  - its bytes, as they stand, are a field's text. The outcome is a finite
//    double, a type mismatch or an overflow, nothing else, and it is the one
//    the standard library gives: std::from_chars in the general format on
//    the text with its blanks trimmed and the separator written as a point.
//    A text that from_chars reads in full is accepted, unless it is one of
//    the library's words for infinity and NaN, which are refused; a text it
//    does not read is refused. Under the grouping point, a text of a sign,
//    one to three digits (not a lone 0), the point and three digits is
//    ambiguous instead, with the value read with the point as decimals.
//  - its bytes steer the writing of a text of the accepted grammar (blanks,
//    sign, digits with at most one separator, exponent), with runs of
//    hundreds of digits; that text must be accepted, with the same outcome.
//
// A failed check prints the text and both outcomes and aborts, so that
// libFuzzer keeps the input as a crash.

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <regex>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <system_error>

#include "sim/TextToNumber.h"

using namespace spiketrace;

namespace {

struct Outcome {
    Conversion status;
    double value;  // when status is Ok
};

const char* Name(Conversion c)
{
    switch (c) {
    case Conversion::Ok: return "Ok";
    case Conversion::TypeMismatch: return "TypeMismatch";
    case Conversion::Overflow: return "Overflow";
    case Conversion::Ambiguous: return "Ambiguous";
    }
    return "(not a Conversion)";
}

bool Same(const Outcome& a, const Outcome& b)
{
    if (a.status != b.status) return false;
    if (a.status != Conversion::Ok && a.status != Conversion::Ambiguous) return true;
    std::uint64_t x, y;
    std::memcpy(&x, &a.value, sizeof x);
    std::memcpy(&y, &b.value, sizeof y);
    return x == y;
}

void PrintText(std::string_view text)
{
    std::fprintf(stderr, "text (%zu bytes): \"", text.size());
    const auto put = [](std::string_view part) {
        for (unsigned char c : part) {
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
                std::fputc(c, stderr);
            else
                std::fprintf(stderr, "\\x%02x", c);
        }
    };
    if (text.size() <= 200) {
        put(text);
    } else {
        put(text.substr(0, 100));
        std::fprintf(stderr, "\" ... \"");
        put(text.substr(text.size() - 100));
    }
    std::fprintf(stderr, "\"\n");
}

[[noreturn]] void Fail(const char* what, std::string_view text, char separator,
                       const Outcome& got, const Outcome* expected)
{
    std::fprintf(stderr, "\n*** %s, separator '%c'\n", what, separator);
    PrintText(text);
    std::fprintf(stderr, "TextToNumber: %s %.17g\n", Name(got.status), got.value);
    if (expected)
        std::fprintf(stderr, "reference:    %s %.17g\n", Name(expected->status), expected->value);
    std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The standard library's reading of the text, the separator written as a
// point. from_chars takes no blanks and no plus sign, so the blanks around
// the text are trimmed and one plus sign before a digit or point is
// dropped. Where from_chars reports the value out of range (leaving it
// unset), strtod in the C locale tells an overflow (infinity) from an
// underflow (the signed zero it rounds to).
Outcome Reference(std::string_view text, char separator, bool pointGroups)
{
    constexpr Outcome mismatch{Conversion::TypeMismatch, 0.0};
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    static const std::regex thousands("[+-]?(?!0\\.)[0-9]{1,3}\\.[0-9]{3}");
    const bool ambiguous = pointGroups && text.size() <= 8 &&
                           std::regex_match(text.begin(), text.end(), thousands);
    if (text.size() >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    std::string plain(text);
    for (char& c : plain)
        if (c == separator) c = '.';

    const char* first = plain.data();
    const char* last = first + plain.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end != last) return mismatch;
    if (error == std::errc{}) {
        if (!std::isfinite(value)) return mismatch;  // "inf", "nan" and the like
        return {ambiguous ? Conversion::Ambiguous : Conversion::Ok, value};
    }
    if (error != std::errc::result_out_of_range) return mismatch;

    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    const double rounded = strtod_l(plain.c_str(), nullptr, c);
    if (std::isinf(rounded)) return {Conversion::Overflow, 0.0};
    return {Conversion::Ok, rounded};
}

Outcome Convert(std::string_view text, const NumberFormat& format)
{
    const Converted result = TextToNumber(text, format);
    const Outcome got{result.status, result.value};
    switch (result.status) {
    case Conversion::Ok:
        if (!std::isfinite(result.value))
            Fail("accepted, but not finite", text, format.decimalSeparator[0], got, nullptr);
        break;
    case Conversion::TypeMismatch:
    case Conversion::Overflow:
        break;
    case Conversion::Ambiguous:
        if (format.groupSeparator != ".")
            Fail("ambiguous, but the locale does not group with the point", text,
                 format.decimalSeparator[0], got, nullptr);
        break;
    default:
        Fail("an outcome other than Ok, TypeMismatch, Overflow and Ambiguous", text,
             format.decimalSeparator[0], got, nullptr);
    }
    return got;
}

// Digits as the fuzz bytes choose them: a few pieces, each a single digit
// or a run of one digit, up to 1500 long: beyond the 767 significant
// digits that can matter for rounding to a double, after which a reader
// only has to notice whether any digit is not zero.
void AppendDigits(FuzzedDataProvider& in, std::string& text)
{
    const int pieces = in.ConsumeIntegralInRange(0, 6);
    for (int p = 0; p < pieces; ++p) {
        const char digit = static_cast<char>('0' + in.ConsumeIntegralInRange(0, 9));
        const bool run = in.ConsumeIntegralInRange(0, 7) == 0;
        text.append(run ? in.ConsumeIntegralInRange<std::size_t>(2, 1500) : 1, digit);
    }
}

void AppendBlanks(FuzzedDataProvider& in, std::string& text)
{
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) text += in.ConsumeBool() ? '\t' : ' ';
}

// A text of the accepted grammar: blanks, an optional sign, digits with at
// most one separator (at least one digit), an optional exponent with an
// optional sign and at least one digit, blanks. Under a separator other
// than the point, the point may stand for it.
std::string GrammarText(FuzzedDataProvider& in, char separator)
{
    std::string text;
    AppendBlanks(in, text);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 1: text += '+'; break;
    case 2: text += '-'; break;
    }
    const std::size_t mantissa = text.size();
    AppendDigits(in, text);
    if (in.ConsumeBool()) {
        text += (separator != '.' && in.ConsumeBool()) ? '.' : separator;
        AppendDigits(in, text);
    }
    if (text.find_first_of("0123456789", mantissa) == std::string::npos)
        text.insert(mantissa, 1, static_cast<char>('0' + in.ConsumeIntegralInRange(0, 9)));
    if (in.ConsumeBool()) {
        text += in.ConsumeBool() ? 'e' : 'E';
        switch (in.ConsumeIntegralInRange(0, 2)) {
        case 1: text += '+'; break;
        case 2: text += '-'; break;
        }
        const std::size_t exponent = text.size();
        AppendDigits(in, text);
        if (text.size() == exponent) text += static_cast<char>('0' + in.ConsumeIntegralInRange(0, 9));
    }
    AppendBlanks(in, text);
    return text;
}

void Check(const std::uint8_t* data, std::size_t size, const NumberFormat& format)
{
    const char separator = format.decimalSeparator[0];
    const bool pointGroups = format.groupSeparator == ".";

    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const Outcome got = Convert(raw, format);
    const Outcome expected = Reference(raw, separator, pointGroups);
    if (!Same(got, expected)) Fail("differs from the standard library", raw, separator, got, &expected);

    FuzzedDataProvider in(data, size);
    const std::string text = GrammarText(in, separator);
    const Outcome grammar = Convert(text, format);
    if (grammar.status == Conversion::TypeMismatch)
        Fail("a text of the accepted grammar was refused", text, separator, grammar, nullptr);
    const Outcome grammarExpected = Reference(text, separator, pointGroups);
    if (!Same(grammar, grammarExpected))
        Fail("differs from the standard library", text, separator, grammar, &grammarExpected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const NumberFormat point(".");
    static const NumberFormat comma(",");
    static const NumberFormat german = [] {
        NumberFormat format(",");
        format.groupSeparator = ".";
        return format;
    }();
    Check(data, size, point);
    Check(data, size, comma);
    Check(data, size, german);
    return 0;
}
