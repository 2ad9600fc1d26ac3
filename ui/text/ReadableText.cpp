#include "text/ReadableText.h"

#include <QList>
#include <QStringView>
#include <vector>

namespace spiketrace {

namespace {

// Below U+00A0, the first character with a compatibility form, and U+00AD,
// the first format character, every character is read as it stands: a text
// of 10 MB of ASCII passes on a comparison per character.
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
void AppendPlain(QString& to, char32_t c)
{
    for (int level = 0; level < 4 && Folds(c); ++level) {
        const QList<uint> plain = QChar::decomposition(c).toUcs4();
        if (plain.size() != 1) break;
        c = plain.first();
    }
    to += QChar::fromUcs4(c);
}

}  // namespace

Reading ReadField(const QString& text)
{
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();

    // The number runs from the first to the last character that is neither
    // a blank nor a format character; the isolates are matched as the
    // bidirectional algorithm matches them, each U+2069 closing the last
    // one still open.
    qsizetype first = size, end = 0;
    std::vector<qsizetype> open;
    bool special = false;
    for (qsizetype i = 0; i < size;) {
        const CodePoint c = At(chars, size, i);
        special = special || c.value >= FirstSpecial;
        if (OpensIsolate(c.value)) {
            open.push_back(i);
        } else if (c.value == ClosesIsolate) {
            if (!open.empty()) open.pop_back();
        } else if (!IsFormat(c.value) && !QChar::isSpace(c.value)) {
            if (first == size) first = i;
            end = i + c.length;
        }
        i += c.length;
    }
    if (!special) return {text};
    const std::vector<qsizetype>& unclosed = open;  // in ascending order

    Reading reading;
    reading.text.reserve(size);
    const auto refuse = [&reading](Refusal why, char32_t c) {
        if (reading.refusal != Refusal::None) return;
        reading.refusal = why;
        reading.character = c;
    };
    auto nextUnclosed = unclosed.begin();
    for (qsizetype i = 0; i < size;) {
        const CodePoint c = At(chars, size, i);
        const qsizetype at = i;
        i += c.length;
        if (c.value < FirstSpecial) {
            reading.text += chars[at];
            continue;
        }
        if (IsFormat(c.value)) {
            const bool unclosedHere = nextUnclosed != unclosed.end() && *nextUnclosed == at;
            if (unclosedHere) ++nextUnclosed;
            const bool around = at < first || at >= end;
            if (IsDirectionControl(c.value))
                refuse(Refusal::DirectionControl, c.value);
            else if (unclosedHere)
                refuse(Refusal::UnclosedIsolate, c.value);
            else if (!around)
                refuse(Refusal::InvisibleInside, c.value);
            else
                continue;
            reading.text.append(QStringView(chars + at, c.length));
            continue;
        }
        const QChar::Decomposition tag = QChar::decompositionTag(c.value);
        if (tag == QChar::NoDecomposition || tag == QChar::Canonical) {
            reading.text.append(QStringView(chars + at, c.length));
        } else if (const Refusal why = RefusalOf(tag, c.value); why != Refusal::None) {
            if (reading.refusal == Refusal::None && StandsForNumber(c.value)) refuse(why, c.value);
            reading.text.append(QStringView(chars + at, c.length));
        } else {
            AppendPlain(reading.text, c.value);
        }
    }
    return reading;
}

QString ReadableText(const QString& text) { return ReadField(text).text; }

}  // namespace spiketrace
