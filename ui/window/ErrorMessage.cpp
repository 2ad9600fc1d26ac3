#include "window/ErrorMessage.h"

#include <QLocale>
#include <algorithm>

#include "sim/RunError.h"
#include "sim/Simulation.h"
#include "sim/TextToNumber.h"
#include "window/LocaleNumberFormat.h"
#include "window/MessageText.h"
#include "window/ReadableText.h"

namespace spiketrace {

namespace {

// A number written with the point and the hyphen, ASCII digits and the
// exponent as e, set in the locale's own way: its separator and its minus
// (Qt would write the exponent of Arabic as "اس", which the reading does
// not take). The isolate, not the marks of the locale's minus, keeps it in
// order.
QString Example(const QString& text, const QLocale& locale)
{
    return Isolated(QString(text)
                        .replace(QLatin1Char('.'), locale.decimalPoint())
                        .replace(QLatin1Char('-'), ReadableText(locale.negativeSign())));
}

QString Example(const char* text, const QLocale& locale)
{
    return Example(QString::fromLatin1(text), locale);
}

// A number as the user would type it: the shortest text that reads as it,
// no grouping.
QString Typed(double x, const QLocale& locale)
{
    return Example(QString::number(x, 'g', QLocale::FloatingPointShortest), locale);
}

// What the field would accept instead: one sentence after the fault.
QString Accepted(const ParameterError& bad, const QLocale& locale)
{
    switch (bad.ErrorKind()) {
    case ParameterError::Kind::TypeMismatch: break;
    case ParameterError::Kind::Overflow:
        return QStringLiteral("Type a number between %1 and %2.")
            .arg(Example("-1e308", locale), Example("1e308", locale));
    case ParameterError::Kind::Ambiguous: {
        // The two readings: the point as the decimal separator, and the
        // point as the grouping of thousands, which leaves an integer.
        const NumberFormat format = LocaleNumberFormat(locale);
        const std::string text = ReadableText(QString::fromStdString(bad.Text())).toStdString();
        std::string joined = text;
        joined.erase(std::remove(joined.begin(), joined.end(), '.'), joined.end());
        const QString decimal = Typed(TextToNumber(text, format).value, locale);
        const QString grouped = Typed(TextToNumber(joined, format).value, locale);
        return QStringLiteral("Type %1 or %2, whichever you mean.").arg(decimal, grouped);
    }
    }
    return QStringLiteral("Type a decimal number such as %1 or %2.")
        .arg(Example("0.2", locale), Example("-6.5e1", locale));
}

}  // namespace

QString ErrorMessage(const RunError& error, const QLocale& locale)
{
    if (const auto* bad = dynamic_cast<const ParameterError*>(&error)) {
        return QStringLiteral("%1: %2 %3. %4")
            .arg(QLatin1String(NameOf(bad->Field())), Quoted(QString::fromStdString(bad->Text())),
                 QLatin1String(bad->Reason()), Accepted(*bad, locale));
    }
    if (const auto* diverged = dynamic_cast<const FloatingPointError*>(&error)) {
        const QString advice = QStringLiteral(
            " A run reads a, b, c and d; try smaller values of a or b.");
        if (diverged->Step() == 0)
            return QStringLiteral("The simulation diverged at its start: b × (−65) exceeded "
                                  "the range of double precision.") + advice;
        return QStringLiteral("The simulation diverged at t = %1 ms (step %2): a value "
                              "exceeded the range of double precision.")
                   .arg(locale.toString(diverged->Step() * StepMs, 'f', 1))
                   .arg(diverged->Step()) + advice;
    }
    return QString::fromStdString(error.what());
}

}  // namespace spiketrace
