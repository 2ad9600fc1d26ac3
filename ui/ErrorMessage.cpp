/*
 * Turns a run's error into one message by its dynamic type: a bad parameter gives field, shortened
 * text and reason, a divergence its time and step, anything else its own what().
 */
#include "ErrorMessage.h"

#include <QLocale>

#include "RunError.h"

namespace {

// A field may hold any amount of text; the message shows enough of it to
// recognise it by.
QString Quoted(const std::string& text)
{
    constexpr int Shown = 40;
    QString s = QString::fromStdString(text);
    if (s.size() > Shown) s = s.left(Shown) + QChar(0x2026);
    return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace

QString ErrorMessage(const RunError& error, const QLocale& locale)
{
    if (const auto* bad = dynamic_cast<const ParameterError*>(&error)) {
        // One arg() call fills all three places in a single pass, so a "%3" typed into the field
        // stays as typed.
        return QStringLiteral("%1: %2 %3")
            .arg(QLatin1String(NameOf(bad->field())), Quoted(bad->text()),
                 QLatin1String(bad->reason()));
    }
    if (const auto* diverged = dynamic_cast<const FloatingPointError*>(&error)) {
        if (diverged->step() == 0)
            return QStringLiteral("The simulation diverged at its start: b × (−65) exceeded "
                                  "the range of double precision.");
        // A step is 0.1 ms, so step 1234 reads 123.4, or 123,4 in a decimal-comma locale.
        return QStringLiteral("The simulation diverged at t = %1 ms (step %2): a value "
                              "exceeded the range of double precision.")
            .arg(locale.toString(diverged->step() * 0.1, 'f', 1))
            .arg(diverged->step());
    }
    return QString::fromStdString(error.what());
}
