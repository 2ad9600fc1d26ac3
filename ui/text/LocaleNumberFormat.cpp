#include "text/LocaleNumberFormat.h"

#include <QLocale>
#include <QStringView>

#include "text/ReadableText.h"

namespace spiketrace {

namespace {

// The zero of every script of decimal digits (Unicode's Nd) Qt knows: each
// script's digits one to nine follow its zero.
std::vector<char32_t> ScriptZeros()
{
    std::vector<char32_t> zeros;
    for (char32_t c = 0x80; c <= QChar::LastValidCodePoint; ++c)
        if (QChar::category(c) == QChar::Number_DecimalDigit && QChar::digitValue(c) == 0)
            zeros.push_back(c);
    return zeros;
}

// A text of the locale's as a field's text reaches the run: without the
// format characters before it, which the reading removes at the start of a
// number, and each other character read on its own (the no-break space of
// French grouping as a space). A mark after a sign stays, part of the sign:
// Kashmiri writes its minus as LRM, hyphen, LRM.
std::string Readable(const QString& text)
{
    QString read;
    for (const char32_t c : text.toUcs4()) {
        const QString character = QStringView(QChar::fromUcs4(c)).toString();
        if (QChar::category(c) != QChar::Other_Format)
            read += ReadableText(character);
        else if (!read.isEmpty())
            read += character;
    }
    return read.toStdString();
}

}  // namespace

NumberFormat LocaleNumberFormat(const QLocale& locale)
{
    // The locale's separators and signs as a field's text reaches the run:
    // Qt writes the minus of Persian with a left-to-right mark before it,
    // which the reading removes from the start of the text.
    NumberFormat format(Readable(locale.decimalPoint()));
    format.groupSeparator = Readable(locale.groupSeparator());
    format.negativeSign = Readable(locale.negativeSign());
    format.positiveSign = Readable(locale.positiveSign());
    static const std::vector<char32_t> zeros = ScriptZeros();
    format.scriptZeros = zeros;
    return format;
}

}  // namespace spiketrace
