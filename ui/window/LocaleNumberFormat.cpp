#include "window/LocaleNumberFormat.h"

#include <QLocale>

namespace spiketrace {

NumberFormat LocaleNumberFormat(const QLocale& locale)
{
    NumberFormat format(locale.decimalPoint().toStdString());
    format.groupSeparator = locale.groupSeparator().toStdString();
    format.negativeSign = locale.negativeSign().toStdString();
    format.positiveSign = locale.positiveSign().toStdString();
    // The locale's digits follow its zero in Unicode, as in every locale Qt
    // knows; zeroDigit() may be a surrogate pair, hence UCS-4.
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    if (zero.size() == 1 && zero.front() != '0') format.scriptZeros = {char32_t(zero.front())};
    return format;
}

}  // namespace spiketrace
