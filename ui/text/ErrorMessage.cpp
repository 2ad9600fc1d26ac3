#include "text/ErrorMessage.h"

#include <QLocale>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <optional>

#include "sim/RunError.h"
#include "sim/Simulation.h"
#include "sim/TextToNumber.h"
#include "text/LocaleNumberFormat.h"
#include "text/MessageText.h"
#include "text/ReadableText.h"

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

// The model is meant for a reset potential c of some tens of mV below zero
// and an increment d of u of a few units; a run that diverges with either
// beyond a thousand in size owes it to that one, and a or b are not to be
// blamed. The suggestions are the start-up values.
bool FarBeyond(std::optional<double> value) { return value && std::abs(*value) > 1000; }

QString Advice(const FloatingPointError& diverged, const QLocale& locale)
{
    const std::optional<double> c = diverged.Value(Parameter::C);
    const std::optional<double> d = diverged.Value(Parameter::D);
    const bool farC = FarBeyond(c);
    const bool farD = FarBeyond(d);
    if (farC && farD)
        return QStringLiteral(" c = %1 and d = %2 are far beyond the model's usual values; "
                              "try c = %3 and d = %4.")
            .arg(Typed(*c, locale), Typed(*d, locale), Typed(-65, locale), Typed(8, locale));
    if (farC)
        return QStringLiteral(" c = %1 is far beyond the usual reset potentials, some tens of "
                              "mV below zero; try c = %2.")
            .arg(Typed(*c, locale), Typed(-65, locale));
    if (farD)
        return QStringLiteral(" d = %1 is far beyond the usual increments of u at a spike, a "
                              "few units; try d = %2.")
            .arg(Typed(*d, locale), Typed(8, locale));
    return QStringLiteral(" A run reads a, b, c and d; try smaller values of a or b.");
}

// Why the reading refused a text that may look like a number, after "is not
// a number": the character at fault, as a quote shows it, and what it is.
// Empty where the grammar refused it.
QString Why(const QString& text)
{
    const Reading reading = ReadField(text);
    const QString c = Isolated(Visible(QStringView(QChar::fromUcs4(reading.character)).toString()));
    const QString plain = Isolated(QStringView(QChar::fromUcs4(reading.character))
                                       .toString()
                                       .normalized(QString::NormalizationForm_KC));
    const auto form = [&](const char* what) {
        return QStringLiteral(": %1 is %2, not %3").arg(c, QLatin1String(what), plain);
    };
    switch (reading.refusal) {
    case Refusal::None: break;
    case Refusal::DirectionControl:
        return QStringLiteral(": it holds %1, a direction control, which can show its "
                              "characters in another order than they are read in")
            .arg(c);
    case Refusal::UnclosedIsolate:
        return QStringLiteral(": it holds %1, an isolate that is not closed, which can show "
                              "its characters in another order than they are read in")
            .arg(c);
    case Refusal::InvisibleInside:
        return QStringLiteral(": %1, which shows nothing, stands between its characters").arg(c);
    case Refusal::Superscript: return form("a superscript");
    case Refusal::Subscript: return form("a subscript");
    case Refusal::Fraction: return form("a fraction");
    case Refusal::Circled: return form("a circled form");
    case Refusal::Squared: return form("a squared form");
    case Refusal::NumberForm: return form("one character");
    }
    return {};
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
        const QString text = QString::fromStdString(bad->Text());
        const bool mismatch = bad->ErrorKind() == ParameterError::Kind::TypeMismatch;
        return QStringLiteral("%1: %2 %3%4. %5")
            .arg(QLatin1String(NameOf(bad->Field())), Quoted(text, locale), QLatin1String(bad->Reason()),
                 mismatch ? Why(text) : QString(), Accepted(*bad, locale));
    }
    if (const auto* diverged = dynamic_cast<const FloatingPointError*>(&error)) {
        const QString advice = Advice(*diverged, locale);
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

// The start's message names b, in b × (−65); the advice names c, d, or a
// before b.
Parameter NamedFirst(const FloatingPointError& diverged)
{
    if (diverged.Step() == 0) return Parameter::B;
    if (FarBeyond(diverged.Value(Parameter::C))) return Parameter::C;
    if (FarBeyond(diverged.Value(Parameter::D))) return Parameter::D;
    return Parameter::A;
}

}  // namespace spiketrace
