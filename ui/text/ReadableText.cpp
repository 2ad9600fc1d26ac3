#include "text/ReadableText.h"

#include <QStringView>

namespace spiketrace {

QString ReadableText(const QString& text)
{
    // The text is copied in the spans between its format characters, and
    // only where it has any: a text of 10 MB passes on a comparison per
    // character, and a category lookup for those from U+00AD SOFT HYPHEN
    // on, the first format character. By code point, so that the format
    // characters beyond the Basic Multilingual Plane (the tags) go too.
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    QString kept;
    bool removed = false;
    qsizetype from = 0;  // the first character not yet copied
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = chars[i].unicode();
        if (unit < 0xAD) continue;
        char32_t c = unit;
        qsizetype length = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && chars[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, chars[i + 1].unicode());
            length = 2;
        }
        if (QChar::category(c) == QChar::Other_Format) {
            if (!removed) kept.reserve(size);
            removed = true;
            kept.append(QStringView(chars + from, chars + i));
            from = i + length;
        }
        i += length - 1;
    }
    if (!removed) return text.normalized(QString::NormalizationForm_KC);
    kept.append(QStringView(chars + from, chars + size));
    return kept.normalized(QString::NormalizationForm_KC);
}

}  // namespace spiketrace
