// libFuzzer target for reading a parameter field's text as a number, under
// the point and under the comma as the locale's decimal separator, and under
// the comma with the point as the grouping separator (ASCII digits), and as
// the window reads a field under Qt's locales.
//
// Every input is used twice under each separator:
//  - its bytes, as they stand, are a field's text. The outcome is a finite
//    double, a type mismatch or an overflow, nothing else, and it is the one
//    the standard library gives: std::from_chars in the general format on
//    the text with its blanks trimmed, the separator written as a point and
//    U+2212 as the hyphen. A text that from_chars reads in full is accepted,
//    unless it is one of the library's words for infinity and NaN, which are
//    refused; a text it does not read is refused. Under the grouping point,
//    a text of a sign, one to three digits (not a lone 0), the point and
//    three digits is ambiguous instead, with the value read with the point
//    as decimals.
//  - its bytes steer the writing of a text of the accepted grammar (blanks,
//    sign, digits with at most one separator, exponent), with runs of
//    hundreds of digits; that text must be accepted, with the same outcome.
//
// And once, as the window reads it (ReadableText, then the grammar under
// the number format of Qt's en_US, de_DE, fa_IR and sv_SE):
//  - a text that is accepted reads as the number its characters show: the
//    number that the plain grammar reads from its characters mapped one by
//    one to ASCII (a digit of any script to its digit, a width or font
//    variant to the character it shows, the locale's signs and separator
//    to the ASCII ones), with the marks around it (format characters
//    among the blanks before and after) removed. A character with no such
//    image (a format character between two of the number's, a
//    superscript) makes it none. It holds no direction override or
//    embedding and no isolate it does not close;
//  - an accepted text keeps its value when every format character
//    (Unicode's Cf) is removed from it, and when it is normalised (NFKC),
//    read by the run alone and by the window;
//  - a text of the grammar dressed as other scripts and input methods
//    write it (marks and isolates around it, digits of another script,
//    U+2212, full-width signs, Unicode blanks) reads as the plain one, and
//    is refused once spoiled: a mark put between two of its characters, a
//    digit written as a superscript or subscript, a direction control or
//    an isolate not closed put before it.
//
// A failed check prints the text and both outcomes and aborts, so that
// libFuzzer keeps the input as a crash.

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <vector>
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

#include <QChar>
#include <QList>
#include <QLocale>
#include <QString>

#include "sim/TextToNumber.h"
#include "text/LocaleNumberFormat.h"
#include "text/ReadableText.h"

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

// The blanks the reading takes around a number, in UTF-8: ASCII's, the next
// line, the Unicode spaces and the line and paragraph separators.
constexpr std::string_view Blanks[] = {
    " ", "\t", "\n", "\v", "\f", "\r", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};
constexpr std::string_view MinusSign = "\xE2\x88\x92";

void TrimBlanks(std::string_view& text)
{
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const std::string_view blank : Blanks) {
            if (text.substr(0, blank.size()) == blank) {
                text.remove_prefix(blank.size());
                trimmed = true;
            }
            if (text.size() >= blank.size() && text.substr(text.size() - blank.size()) == blank) {
                text.remove_suffix(blank.size());
                trimmed = true;
            }
        }
    }
}

Outcome Reference(std::string_view text, char separator, bool pointGroups)
{
    constexpr Outcome mismatch{Conversion::TypeMismatch, 0.0};
    TrimBlanks(text);
    std::string minus;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, MinusSign.size()) == MinusSign) {
            minus += '-';
            at += MinusSign.size();
        } else {
            minus += text[at++];
        }
    }
    text = minus;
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

// ---- the window's reading: format characters and compatibility forms ----

bool IsFormat(char32_t c) { return QChar::category(c) == QChar::Other_Format; }

QString WithoutFormat(const QString& text)
{
    QString without;
    for (const char32_t c : text.toUcs4())
        if (!IsFormat(c)) without += QChar::fromUcs4(c);
    return without;
}

QString Nfkc(const QString& text) { return text.normalized(QString::NormalizationForm_KC); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A field's text as the window reads it: ReadableText, then the run's grammar.
Outcome ReadAsTheWindow(const QString& text, const NumberFormat& format)
{
    return Convert(Utf8(ReadableText(text)), format);
}

// An accepted text must keep its value when its format characters are
// removed or it is normalised, read by the run alone and as the window
// reads it.
void CheckForms(const QString& text, const NumberFormat& format, const char* locale)
{
    const auto check = [&](const char* what, const Outcome& accepted, const Outcome& other,
                           const QString& otherText) {
        if (accepted.status != Conversion::Ok || Same(accepted, other)) return;
        std::fprintf(stderr, "\n*** %s, under %s; the other text:\n", what, locale);
        PrintText(Utf8(otherText));
        Fail(what, Utf8(text), format.decimalSeparator[0], other, &accepted);
    };
    const QString nfkc = Nfkc(text), without = WithoutFormat(text);
    const Outcome run = Convert(Utf8(text), format);
    check("NFKC changes the run's reading", run, Convert(Utf8(nfkc), format), nfkc);
    check("removing Cf changes the run's reading", run, Convert(Utf8(without), format), without);
    const Outcome window = ReadAsTheWindow(text, format);
    check("NFKC changes the window's reading", window, ReadAsTheWindow(nfkc, format), nfkc);
    check("removing Cf changes the window's reading", window, ReadAsTheWindow(without, format),
          without);
}

// ---- the number shown is the number read ----

bool IsBlank(char32_t c) { return QChar::isSpace(c); }

// The same character in another width, font or position: its
// compatibility decomposition under one of these tags.
bool SameCharacter(char32_t c)
{
    switch (QChar::decompositionTag(c)) {
    case QChar::Font: case QChar::NoBreak: case QChar::Vertical: case QChar::Wide:
    case QChar::Narrow: case QChar::Small:
        return true;
    default:
        return false;
    }
}

// The number a text's characters show, written in ASCII for the plain
// point format: the marks around it (format characters among the blanks
// before and after) removed, then each character mapped on its own, to
// itself where it is ASCII, a digit of any script to its ASCII digit, a
// blank to a space, U+2212 and the locale's minus to '-', its plus to '+',
// its decimal separator to the point, a width or font variant of an ASCII
// character to that character, and anything else (a format character
// among the number's characters, a superscript) to a byte the grammar
// refuses.
std::string ShownInAscii(const QString& text, const NumberFormat& format)
{
    const QList<uint> codes = text.toUcs4();
    qsizetype first = 0, end = codes.size();
    const auto around = [](char32_t c) { return IsFormat(c) || IsBlank(c); };
    while (first < end && around(codes[first])) ++first;
    while (end > first && around(codes[end - 1])) --end;
    const auto own = [](const std::string& s) {
        const QList<uint> c = QString::fromStdString(s).toUcs4();
        return c.size() == 1 ? char32_t(c.first()) : char32_t(0xFFFFFFFF);
    };
    const char32_t separator = own(format.decimalSeparator);
    const char32_t minus = own(format.negativeSign), plus = own(format.positiveSign);
    std::string ascii;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (i < first || i >= end) {
            if (!IsFormat(c)) ascii += ' ';
        } else if (c == separator) {
            ascii += '.';
        } else if (c == minus || c == 0x2212) {
            ascii += '-';
        } else if (c == plus) {
            ascii += '+';
        } else if (c < 0x80) {
            ascii += char(c);
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            ascii += char('0' + QChar::digitValue(c));
        } else if (IsBlank(c)) {
            ascii += ' ';
        } else if (const QString plain = QChar::decomposition(c);
                   SameCharacter(c) && plain.size() == 1 && plain[0].unicode() < 0x80) {
            ascii += char(plain[0].unicode());
        } else {
            ascii += '\x01';
        }
    }
    return ascii;
}

// Whether the text holds a direction override or embedding, or an isolate
// it does not close: what can show its characters in another order.
bool MayReorder(const QString& text)
{
    int open = 0;
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x202A && c <= 0x202E) return true;
        if (c >= 0x2066 && c <= 0x2068) ++open;
        if (c == 0x2069 && open > 0) --open;
    }
    return open > 0;
}

// A text the window accepts reads as the number its characters show,
// ShownInAscii read under the plain point format, and holds nothing that
// may reorder it.
void CheckShown(const QString& text, const NumberFormat& format, const char* locale)
{
    const Outcome read = ReadAsTheWindow(text, format);
    if (read.status != Conversion::Ok && read.status != Conversion::Ambiguous) return;
    if (MayReorder(text)) {
        std::fprintf(stderr, "\n*** under %s\n", locale);
        Fail("accepted with a direction control or an isolate not closed", Utf8(text), '.', read,
             nullptr);
    }
    const std::string shown = ShownInAscii(text, format);
    const Outcome expected = Convert(shown, NumberFormat("."));
    if (expected.status == Conversion::Ok && expected.value == read.value &&
        std::signbit(expected.value) == std::signbit(read.value))
        return;
    std::fprintf(stderr, "\n*** under %s; the characters shown, in ASCII:\n", locale);
    PrintText(shown);
    Fail("read as another number than its characters show", Utf8(text), '.', read, &expected);
}

// A text of the grammar as other scripts and input methods write it, from
// the ASCII one: format characters around it, the digits of one other
// script, the minus as U+2212 or full-width, the separator full-width, the
// blanks as Unicode spaces and line breaks. The window reads it as the ASCII
// one.
QString Dressed(FuzzedDataProvider& in, const std::string& ascii)
{
    static const char16_t marks[] = {u'\u200E', u'\u200F', u'\u061C', u'\u200B', u'\uFEFF',
                                     u'\u00AD', u'\u2060'};
    static const char32_t zeros[] = {U'0', 0x660, 0x6F0, 0x966, 0xFF10, 0x1D7CE, 0x1E950};
    static const char16_t blanks[] = {u' ', u'\n', u'\r', u'\u00A0', u'\u202F', u'\u2003',
                                      u'\u3000', u'\u2028'};
    const auto pick = [&](const auto& from) {
        return from[in.ConsumeIntegralInRange<std::size_t>(0, std::size(from) - 1)];
    };
    const auto putMarks = [&](QString& text) {
        for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) text += QChar(pick(marks));
        if (in.ConsumeBool()) text = QChar(0x2066) + text + QChar(0x2069);
    };
    const char32_t zero = pick(zeros);
    const bool fullWidthSigns = in.ConsumeBool();
    QString dressed;
    for (const char c : ascii) {
        if (c >= '0' && c <= '9')
            dressed += QStringView(QChar::fromUcs4(zero + (c - '0')));
        else if (c == '-')
            dressed += fullWidthSigns ? QChar(0xFF0D) : QChar(0x2212);
        else if (c == '+' && fullWidthSigns)
            dressed += QChar(0xFF0B);
        else if (c == '.' && fullWidthSigns)
            dressed += QChar(0xFF0E);
        else if (c == ' ' || c == '\t')
            dressed += QChar(pick(blanks));
        else
            dressed += QLatin1Char(c);
    }
    QString before, after;
    putMarks(before);
    putMarks(after);
    return before + dressed + after;
}

// The dressed text changed so that it shows another number than it reads:
// a format character between two of its characters, a digit as its
// superscript or subscript, a direction override or an isolate not
// closed. Null where the text has no two characters to put a mark between.
QString Spoiled(FuzzedDataProvider& in, const QString& dressed)
{
    const QList<uint> codes = dressed.toUcs4();
    std::vector<qsizetype> inner;  // characters of the number, not its first
    bool started = false;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (IsFormat(codes[i]) || IsBlank(codes[i])) continue;
        if (started) inner.push_back(i);
        started = true;
    }
    const auto at = [&](qsizetype i) {
        QString text;
        for (qsizetype j = 0; j < codes.size(); ++j) {
            if (j == i) {
                static const char16_t marks[] = {u'\u200E', u'\u200F', u'\u2062', u'\u200B',
                                                 u'\u2060', u'\u00AD'};
                text += QChar(marks[in.ConsumeIntegralInRange<std::size_t>(0, 5)]);
            }
            text += QStringView(QChar::fromUcs4(codes[j]));
        }
        return text;
    };
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        if (inner.empty()) return {};
        return at(inner[in.ConsumeIntegralInRange<std::size_t>(0, inner.size() - 1)]);
    case 1: {
        static const char16_t superscripts[] = {u'\u2070', u'\u00B9', u'\u00B2', u'\u00B3',
                                                u'\u2074', u'\u2075', u'\u2076', u'\u2077',
                                                u'\u2078', u'\u2079'};
        QString text;
        bool replaced = false;
        for (const char32_t c : codes) {
            const int digit = QChar::digitValue(c);
            if (!replaced && digit >= 0) {
                text += QChar(in.ConsumeBool() ? superscripts[digit] : char16_t(0x2080 + digit));
                replaced = true;
            } else {
                text += QStringView(QChar::fromUcs4(c));
            }
        }
        return text;
    }
    case 2: return QChar(char16_t(in.ConsumeIntegralInRange(0x202A, 0x202E))) + dressed;
    default: return QChar(char16_t(in.ConsumeIntegralInRange(0x2066, 0x2068))) + dressed;
    }
}

void CheckWindowReading(const std::uint8_t* data, std::size_t size)
{
    struct Locale {
        const char* name;
        NumberFormat format;
    };
    static const Locale locales[] = {{"en_US", LocaleNumberFormat(QLocale("en_US"))},
                                     {"de_DE", LocaleNumberFormat(QLocale("de_DE"))},
                                     {"fa_IR", LocaleNumberFormat(QLocale("fa_IR"))},
                                     {"sv_SE", LocaleNumberFormat(QLocale("sv_SE"))}};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const Locale& locale : locales) {
        CheckForms(text, locale.format, locale.name);
        CheckShown(text, locale.format, locale.name);
    }

    FuzzedDataProvider in(data, size);
    const std::string ascii = GrammarText(in, '.');
    const QString dressed = Dressed(in, ascii);
    const Locale& english = locales[0];
    const Outcome plain = ReadAsTheWindow(QString::fromStdString(ascii), english.format);
    const Outcome read = ReadAsTheWindow(dressed, english.format);
    if (!Same(plain, read)) {
        std::fprintf(stderr, "\n*** dressed differently, read differently; the plain text:\n");
        PrintText(ascii);
        Fail("a dressed text of the grammar", Utf8(dressed), '.', read, &plain);
    }
    CheckForms(dressed, english.format, english.name);
    CheckShown(dressed, english.format, english.name);
    const QString spoiled = Spoiled(in, dressed);
    if (spoiled.isNull()) return;
    const Outcome refused = ReadAsTheWindow(spoiled, english.format);
    if (refused.status != Conversion::TypeMismatch) {
        std::fprintf(stderr, "\n*** spoiled, yet read; the dressed text:\n");
        PrintText(Utf8(dressed));
        Fail("a text that shows another number than it reads was read", Utf8(spoiled), '.',
             refused, nullptr);
    }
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
    CheckWindowReading(data, size);
    return 0;
}
