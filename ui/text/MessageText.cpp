#include "text/MessageText.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

namespace spiketrace {

namespace {

// The text up to its `shown`-th grapheme boundary.
QString Shortened(const QString& text, int shown)
{
    // The finder works on the whole text it is given, however long: it is
    // given a head that holds the graphemes shown but for very long ones.
    const QString head = text.left(qsizetype(shown) * 16);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    qsizetype cut = 0;
    for (int n = 0; n < shown; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0 || next >= head.size()) {
            // The head's end is a boundary only where it is the text's.
            if (head.size() == text.size()) return text;
            break;
        }
        cut = next;
    }
    if (cut == text.size()) return text;
    return text.left(cut) + QChar(0x2026);
}

bool IsLineBreak(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

}  // namespace

QString Visible(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    const QList<uint> codes = QStringView(text).toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (IsLineBreak(c)) {
            if (c == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n') ++i;
            shown += QChar(0x23CE);
        } else if (c != '\t' && (QChar::category(c) == QChar::Other_Format ||
                                 QChar::category(c) == QChar::Other_Control)) {
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += QChar::fromUcs4(c);
        }
    }
    return shown;
}

QString Isolated(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

QString Quoted(const QString& text, int shown)
{
    return QLatin1Char('"') + Isolated(Visible(Shortened(text, shown))) + QLatin1Char('"');
}

}  // namespace spiketrace
