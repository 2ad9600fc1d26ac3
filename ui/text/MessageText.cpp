#include "text/MessageText.h"

#include <QList>
#include <QLocale>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>
#include <vector>

namespace spiketrace {

namespace {

bool IsLineBreak(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Unicode's default ignorable characters beyond the format characters:
// the combining grapheme joiner, the Hangul fillers, the Khmer inherent
// vowels, the Mongolian and the other variation selectors. Written out,
// since Qt gives no such property; the set is that of Unicode 15.
bool IsIgnorable(char32_t c)
{
    return c == 0x34F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFFA0 || (c >= 0xE0100 && c <= 0xE01EF);
}

bool ShowsNothing(char32_t c)
{
    if (c == '\t') return false;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Format || category == QChar::Other_Control || IsIgnorable(c);
}

bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// A grapheme of more code points than this is none a message can show: a
// letter under thousands of combining marks. Emoji with their modifiers,
// Hangul syllables of jamo and the clusters of the Indic scripts are
// shorter.
constexpr qsizetype LongestGrapheme = 8;

// The start of a text made visible (Visible), piece by piece: each piece
// what one character shows (a CR LF is one), and where it ends in the text
// made visible and in the text itself.
struct VisibleHead {
    QString text;
    std::vector<qsizetype> ends;          // in the text made visible
    std::vector<qsizetype> originalEnds;  // in the text itself
    bool whole = true;                    // whether it holds the whole text
};

VisibleHead MakeVisible(const QString& text, qsizetype atLeast)
{
    VisibleHead head;
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        if (head.text.size() >= atLeast) {
            head.whole = false;
            break;
        }
        char32_t c = chars[i].unicode();
        qsizetype length = 1;
        if (chars[i].isHighSurrogate() && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            length = 2;
        }
        if (IsLineBreak(c)) {
            if (c == '\r' && i + 1 < size && chars[i + 1] == QLatin1Char('\n')) length = 2;
            head.text += QChar(0x23CE);
        } else if (ShowsNothing(c)) {
            head.text += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            head.text += QStringView(chars + i, length);
        }
        i += length;
        head.ends.push_back(head.text.size());
        head.originalEnds.push_back(i);
    }
    return head;
}

qsizetype CodePoints(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) ++n;
    return n;
}

// What a quote left out of the text, from `from` on: how many characters,
// or how many combining marks where it is only those.
QString LeftOut(const QString& text, qsizetype from, const QLocale& locale)
{
    qsizetype characters = 0;
    bool marks = true;
    const QChar* const chars = text.constData();
    for (qsizetype i = from; i < text.size(); ++i) {
        char32_t c = chars[i].unicode();
        if (chars[i].isHighSurrogate() && i + 1 < text.size() && chars[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
            ++i;
        }
        ++characters;
        if (marks) marks = IsMark(c);
    }
    // Counts of thousands are grouped whatever the locale's options.
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString n = grouped.toString(qlonglong(characters));
    if (marks)
        return characters == 1 ? QStringLiteral(" followed by 1 combining mark")
                               : QStringLiteral(" followed by %1 combining marks").arg(n);
    return characters == 1 ? QStringLiteral(" followed by 1 more character")
                           : QStringLiteral(" followed by %1 more characters").arg(n);
}

}  // namespace

QString Visible(const QString& text)
{
    return MakeVisible(text, std::numeric_limits<qsizetype>::max()).text;
}

QString Isolated(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

QString Quoted(const QString& text, const QLocale& locale, int shown)
{
    // The head made visible holds the graphemes shown and one more, each of
    // at most LongestGrapheme code points (two UTF-16 units each), or a
    // longer one; the finder works on the whole text it is given.
    const VisibleHead head = MakeVisible(text, (qsizetype(shown) + 1) * 2 * LongestGrapheme + 16);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head.text);
    const auto pieceEnd = [&head](qsizetype at) {  // the end of the piece that holds `at`
        return *std::upper_bound(head.ends.begin(), head.ends.end(), at);
    };
    const auto isPieceEnd = [&head](qsizetype at) {
        return at == 0 || std::binary_search(head.ends.begin(), head.ends.end(), at);
    };

    // The cut falls at a grapheme boundary of the text made visible, never
    // inside what one character shows (<U+200D> is taken whole or not at
    // all). A grapheme too long to show shows its first character, and the
    // quote ends there.
    qsizetype cut = 0;
    int graphemes = 0;
    for (qsizetype from = 0; graphemes < shown;) {
        const qsizetype to = finder.toNextBoundary();
        if (to < 0 || to <= from) break;
        const bool complete = to < head.text.size() || head.whole;
        if (CodePoints(QStringView(head.text).mid(from, to - from)) > LongestGrapheme) {
            cut = pieceEnd(from);
            break;
        }
        if (!complete) break;
        ++graphemes;
        if (isPieceEnd(to)) cut = to;
        from = to;
    }

    const QString quote = QLatin1Char('"') + Isolated(head.text.left(cut)) + QLatin1Char('"');
    if (head.whole && cut == head.text.size()) return quote;
    const auto piece = std::lower_bound(head.ends.begin(), head.ends.end(), cut);
    const qsizetype original = cut == 0 ? 0 : head.originalEnds[piece - head.ends.begin()];
    return quote + LeftOut(text, original, locale);
}

}  // namespace spiketrace
