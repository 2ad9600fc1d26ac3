#include "text/ReadableText.h"

#include <QList>
#include <QStringView>
#include <algorithm>
#include <iterator>
#include <vector>

namespace spiketrace {

namespace {

// Below U+00A0, the first character with a compatibility form, and U+00AD,
// the first format character, every character is read as it stands: a text
// of 10 MB of ASCII passes on a comparison per character, and is not copied.
constexpr char16_t FirstSpecial = 0xA0;

struct CodePoint {
    char32_t value;
    qsizetype length;  // in UTF-16 units
};

CodePoint At(const QChar* chars, qsizetype size, qsizetype i)
{
    const char16_t unit = chars[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < size && chars[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, chars[i + 1].unicode()), 2};
    return {unit, 1};
}

bool IsFormat(char32_t c) { return c >= 0xAD && QChar::category(c) == QChar::Other_Format; }
bool IsDirectionControl(char32_t c) { return c >= 0x202A && c <= 0x202E; }
bool OpensIsolate(char32_t c) { return c >= 0x2066 && c <= 0x2068; }
constexpr char32_t ClosesIsolate = 0x2069;

// The variants that show the same character in another width, font or
// position, read as it: the full-width, half-width, small and vertical
// forms, the mathematical letters and digits, the no-break forms and the
// Arabic presentation forms.
bool ShowsTheSame(QChar::Decomposition tag)
{
    switch (tag) {
    case QChar::Font: case QChar::NoBreak: case QChar::Initial: case QChar::Medial:
    case QChar::Final: case QChar::Isolated: case QChar::Vertical: case QChar::Wide:
    case QChar::Narrow: case QChar::Small:
        return true;
    default:
        return false;
    }
}

// The refusal a compatibility form that changes what it means earns, or
// None where the character is read as its plain form (or is none). A
// compatibility form of one character (U+2024 ONE DOT LEADER, the Unicode
// spaces) shows that character; one of several (⑴, ⒈) does not.
Refusal RefusalOf(QChar::Decomposition tag, char32_t c)
{
    switch (tag) {
    case QChar::Super: return Refusal::Superscript;
    case QChar::Sub: return Refusal::Subscript;
    case QChar::Fraction: return Refusal::Fraction;
    case QChar::Circle: return Refusal::Circled;
    case QChar::Square: return Refusal::Squared;
    case QChar::Compat:
        return QChar::decomposition(c).toUcs4().size() > 1 ? Refusal::NumberForm : Refusal::None;
    default: return Refusal::None;
    }
}

// Whether a form's plain text holds something of a number: a digit, a
// sign, a separator or an exponent. "1ª" is no number either, but for no
// reason worth a sentence.
bool StandsForNumber(char32_t c)
{
    const QString form = QStringView(QChar::fromUcs4(c)).toString();
    for (const char32_t p : form.normalized(QString::NormalizationForm_KC).toUcs4())
        if (QChar::isDigit(p) || p == '+' || p == '-' || p == 0x2212 || p == '.' || p == ',' ||
            p == 'e' || p == 'E')
            return true;
    return false;
}

// Whether the character is read as the one it shows.
bool Folds(char32_t c)
{
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    return ShowsTheSame(tag) || (tag == QChar::Compat && RefusalOf(tag, c) == Refusal::None);
}

// The character a variant shows: one level of decomposition at a time,
// since a variant may be one of another.
char32_t Plain(char32_t c)
{
    for (int level = 0; level < 4 && Folds(c); ++level) {
        const QList<uint> plain = QChar::decomposition(c).toUcs4();
        if (plain.size() != 1) break;
        c = plain.first();
    }
    return c;
}

// Plain, remembered for the characters met last: a text of variants (a
// pasted line of full-width digits) repeats few characters, and
// QChar::decomposition makes a string for each.
class PlainForms {
public:
    char32_t operator()(char32_t c)
    {
        Entry& entry = entries_[c % std::size(entries_)];
        if (entry.variant != c) entry = {c, Plain(c)};
        return entry.plain;
    }

private:
    struct Entry {
        char32_t variant = 0xFFFFFFFF;
        char32_t plain = 0;
    };
    Entry entries_[64];
};

}  // namespace

Reading ReadField(const QString& text)
{
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    if (std::all_of(chars, chars + size, [](QChar c) { return c.unicode() < FirstSpecial; }))
        return {text};

    // The number runs from the first to the last character that is neither
    // a blank nor a format character; the isolates are matched as the
    // bidirectional algorithm matches them, each U+2069 closing the last
    // one still open.
    qsizetype first = size, end = 0;
    std::vector<qsizetype> unclosed;  // the isolates still open, in ascending order
    for (qsizetype i = 0; i < size;) {
        const CodePoint c = At(chars, size, i);
        if (OpensIsolate(c.value)) {
            unclosed.push_back(i);
        } else if (c.value == ClosesIsolate) {
            if (!unclosed.empty()) unclosed.pop_back();
        } else if (!IsFormat(c.value) && !QChar::isSpace(c.value)) {
            if (first == size) first = i;
            end = i + c.length;
        }
        i += c.length;
    }

    // The text is copied in the spans between the characters it drops or
    // reads as others, and only where there are any.
    Reading reading;
    qsizetype copied = 0;  // the first character not yet copied
    bool replaced = false;
    const auto replace = [&](qsizetype at, qsizetype length, QStringView with) {
        if (!replaced) reading.text.reserve(size);
        replaced = true;
        reading.text.append(QStringView(chars + copied, chars + at)).append(with);
        copied = at + length;
    };
    const auto refuse = [&reading](Refusal why, char32_t c) {
        if (reading.refusal != Refusal::None) return;
        reading.refusal = why;
        reading.character = c;
    };
    PlainForms plainForm;
    auto nextUnclosed = unclosed.cbegin();
    for (qsizetype i = 0; i < size;) {
        if (chars[i].unicode() < FirstSpecial) {
            ++i;
            continue;
        }
        const CodePoint c = At(chars, size, i);
        const qsizetype at = i;
        i += c.length;
        if (IsFormat(c.value)) {
            const bool unclosedHere = nextUnclosed != unclosed.cend() && *nextUnclosed == at;
            if (unclosedHere) ++nextUnclosed;
            const bool around = at < first || at >= end;
            if (IsDirectionControl(c.value))
                refuse(Refusal::DirectionControl, c.value);
            else if (unclosedHere)
                refuse(Refusal::UnclosedIsolate, c.value);
            else if (!around)
                refuse(Refusal::InvisibleInside, c.value);
            else
                replace(at, c.length, {});
            continue;
        }
        const QChar::Decomposition tag = QChar::decompositionTag(c.value);
        if (tag == QChar::NoDecomposition || tag == QChar::Canonical) continue;
        if (const Refusal why = RefusalOf(tag, c.value); why != Refusal::None) {
            if (reading.refusal == Refusal::None && StandsForNumber(c.value)) refuse(why, c.value);
        } else if (const char32_t plain = plainForm(c.value); plain != c.value) {
            replace(at, c.length, QChar::fromUcs4(plain));
        }
    }
    if (!replaced) {
        reading.text = text;
        return reading;
    }
    reading.text.append(QStringView(chars + copied, chars + size));
    return reading;
}

QString ReadableText(const QString& text) { return ReadField(text).text; }

}  // namespace spiketrace
