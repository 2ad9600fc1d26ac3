#include "window/ReadableText.h"

#include <QList>
#include <QStringView>

namespace spiketrace {

namespace {

bool IsFormat(char32_t c) { return QChar::category(c) == QChar::Other_Format; }

}  // namespace

QString ReadableText(const QString& text)
{
    // No character below U+00AD SOFT HYPHEN is a format character: a text
    // of ASCII digits, however long, passes on a comparison each.
    QString marked;
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const QChar* first = begin;
    while (first != end && first->unicode() < 0xAD) ++first;
    if (first == end) {
        marked = text;
    } else {
        marked.reserve(text.size());
        marked.append(QStringView(begin, first));
        // By code point, so that the format characters beyond the Basic
        // Multilingual Plane (the tags, U+E0001 on) go too.
        for (const char32_t c : QStringView(first, end).toUcs4())
            if (!IsFormat(c)) marked.append(QChar::fromUcs4(c));
    }
    return marked.normalized(QString::NormalizationForm_KC);
}

}  // namespace spiketrace
