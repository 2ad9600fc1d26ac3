// A field's text read as the window reads it, under the locales of users
// who write other scripts or type with other input methods: the marks
// around the number and the width variants first (ReadableText), then the
// run's grammar with the locale's format (LocaleNumberFormat,
// TextToNumber); and the forms refused where what the user sees and what
// would be read could differ, each with the reason its message gives.

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstdint>

#include "sim/RunError.h"
#include "sim/TextToNumber.h"
#include "text/ErrorMessage.h"
#include "text/LocaleNumberFormat.h"
#include "text/ReadableText.h"

using namespace spiketrace;

Q_DECLARE_METATYPE(Conversion)
Q_DECLARE_METATYPE(Refusal)

namespace {

// Kashmiri writes its minus with a mark on either side: LRM, hyphen, LRM.
const char* const Locales[] = {"fa_IR", "ar_EG", "he_IL", "sv_SE", "ja_JP",
                               "fr_FR", "hi_IN", "de_DE", "en_US", "ks_IN"};

void Row(const char* locale, const char* name, const QString& text, Conversion status,
         double value = 0)
{
    QTest::addRow("%s, %s", locale, name) << QString::fromLatin1(locale) << text << status << value;
}

void Read(const char* locale, const char* name, const QString& text, double value)
{
    Row(locale, name, text, Conversion::Ok, value);
}

void Refused(const char* locale, const char* name, const QString& text)
{
    Row(locale, name, text, Conversion::TypeMismatch);
}

}  // namespace

class TestLocaleReading : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void shownAsRead_data();
    void shownAsRead();
};

void TestLocaleReading::read_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Conversion>("status");
    QTest::addColumn<double>("value");

    constexpr auto Ok = Conversion::Ok;
    const double start[] = {0.02, 0.2, -65, 8};
    for (const char* locale : Locales) {
        // The start-up texts, and Reset's texts in the locale's own way.
        const QLocale l{QLatin1String(locale)};
        const QString reset[] = {l.toString(0.02, 'g', QLocale::FloatingPointShortest),
                                 l.toString(0.2, 'g', QLocale::FloatingPointShortest),
                                 l.toString(qint16(-65)), l.toString(qint16(8))};
        const char* const startTexts[] = {"0.02", "0.2", "-65", "8"};
        for (int f = 0; f < 4; ++f) {
            QTest::addRow("%s, start-up %s", locale, startTexts[f])
                << QString::fromLatin1(locale) << QString::fromLatin1(startTexts[f]) << Ok
                << start[f];
            QTest::addRow("%s, Reset %s", locale, startTexts[f])
                << QString::fromLatin1(locale) << reset[f] << Ok << start[f];
        }
        // What is refused for good reasons stays refused.
        for (const char* refused : {"1e", "--1", "\u2212\u22121", "0x10", "inf", "-inf", "nan",
                                    "1 000", "8 mV", "", "\u200F"})
            Refused(locale, refused, QString::fromUtf8(refused));
        Row(locale, "1e309", QStringLiteral("1e309"), Conversion::Overflow);
        // Every minus, with the marks around it, and the plus.
        Read(locale, "U+2212", QStringLiteral("\u221265"), -65);
        Read(locale, "hyphen-minus", QStringLiteral("-65"), -65);
        Read(locale, "LRM minus", QStringLiteral("\u200E\u221265"), -65);
        Read(locale, "ALM hyphen", QStringLiteral("\u061C-65"), -65);
        Read(locale, "RLM plus", QStringLiteral("\u200F+8"), 8);
        // Invisible marks and blanks around, a pasted line break.
        for (const char16_t mark : {u'\u200F', u'\u200E', u'\u061C', u'\u200B', u'\uFEFF'})
            QTest::addRow("%s, U+%04X around", locale, unsigned(mark))
                << QString::fromLatin1(locale) << QChar(mark) + QStringLiteral("8") + QChar(mark)
                << Ok << 8.0;
        Read(locale, "isolates around", QStringLiteral("\u20668\u2069"), 8);
        Read(locale, "newline after", QStringLiteral("8\n"), 8);
        Read(locale, "CR LF after", QStringLiteral("8\r\n"), 8);
        Read(locale, "no-break space before", QStringLiteral("\u00A08"), 8);
        Read(locale, "full-width", QStringLiteral("\uFF0D\uFF16\uFF15"), -65);
        Refused(locale, "no-break space inside", QStringLiteral("1\u00A0000"));
        Refused(locale, "mixed scripts", QStringLiteral("\u0661\u06F2"));
    }

    // Persian: its own example as Qt writes it and as it looks, its digits.
    Read("fa_IR", "the message's example", QStringLiteral("\u22126\u066B5e1"), -65);
    Read("fa_IR", "Persian digits, minus as it looks", QStringLiteral("\u2212\u06F6\u06F5"), -65);
    Read("fa_IR", "Persian 0.02", QStringLiteral("\u06F0\u066B\u06F0\u06F2"), 0.02);
    Read("fa_IR", "Persian exponent", QStringLiteral("\u06F6\u066B\u06F5e\u06F1"), 65);
    Refused("fa_IR", "Persian and ASCII digits", QStringLiteral("\u06F12"));
    Refused("fa_IR", "Arabic grouping", QStringLiteral("\u06F1\u066C\u06F0\u06F0\u06F0"));
    // Egyptian Arabic: the minus as it looks; an example reordered on the
    // screen, typed as seen, is no number.
    Read("ar_EG", "minus sign", QStringLiteral("\u221265"), -65);
    Read("ar_EG", "Arabic-Indic -6.5e1", QStringLiteral("-\u0666\u066B\u0665e\u0661"), -65);
    Read("ar_EG", "Arabic-Indic 0.2 after RLM", QStringLiteral("\u200F\u0660\u066B\u0662"), 0.2);
    Refused("ar_EG", "6٫5-e1 as seen in a reordered message", QStringLiteral("6\u066B5-e1"));
    Refused("ar_EG", "comma", QStringLiteral("1,5"));
    // Hebrew: ASCII digits, its minus with a mark.
    Read("he_IL", "minus sign", QStringLiteral("\u221265"), -65);
    Read("he_IL", "Qt's minus", QStringLiteral("\u200E-65"), -65);
    Refused("he_IL", "grouping comma", QStringLiteral("1,000"));
    // Swedish: the minus sign, the comma, grouping with a no-break space.
    Read("sv_SE", "minus sign and comma", QStringLiteral("\u22126,5e\u22121"), -0.65);
    Read("sv_SE", "no-break space before", QStringLiteral("\u00A00,02"), 0.02);
    Refused("sv_SE", "its own grouping", QStringLiteral("1\u00A0000,5"));
    // Japanese full-width input.
    Read("ja_JP", "full-width 0.2", QStringLiteral("\uFF10\uFF0E\uFF12"), 0.2);
    Read("ja_JP", "full-width plus and exponent", QStringLiteral("\uFF0B\uFF11\uFF45\uFF13"), 1000);
    Read("ja_JP", "ideographic space", QStringLiteral("\u3000\uFF18\u3000"), 8);
    Refused("ja_JP", "full-width grouping", QStringLiteral("\uFF11\uFF0C\uFF10\uFF10\uFF10"));
    Refused("ja_JP", "full-width hexadecimal", QStringLiteral("\uFF10\uFF58\uFF11\uFF10"));
    // French: the no-break spaces of its keyboards around a number.
    Read("fr_FR", "no-break space before", QStringLiteral("\u00A00,02"), 0.02);
    Read("fr_FR", "narrow no-break space after", QStringLiteral("0,02\u202F"), 0.02);
    Refused("fr_FR", "its own grouping", QStringLiteral("1\u202F000"));
    // Hindi: Devanagari digits, though Qt writes Latin ones.
    Read("hi_IN", "Devanagari 0.02", QStringLiteral("\u0966.\u0966\u0968"), 0.02);
    Read("hi_IN", "Devanagari -65", QStringLiteral("-\u096C\u096B"), -65);
    Refused("hi_IN", "Devanagari and ASCII", QStringLiteral("\u0966.2"));
    // German: a point before three digits is either reading.
    Row("de_DE", "one or a thousand", QStringLiteral("1.000"), Conversion::Ambiguous, 1);
    Row("de_DE", "-65.000", QStringLiteral("\u2212" "65.000"), Conversion::Ambiguous, -65);
    Row("de_DE", "with a mark", QStringLiteral("1.000\u200F"), Conversion::Ambiguous, 1);
    Read("de_DE", "full-width comma", QStringLiteral("0\uFF0C02"), 0.02);
    Refused("de_DE", "both separators", QStringLiteral("1.000,5"));
    // Compatibility forms that are no digits stay no number.
    Refused("en_US", "vulgar fraction", QStringLiteral("\u00BD"));
    Read("en_US", "mathematical bold digits", QStringLiteral("\U0001D7D6"), 8);
}

void TestLocaleReading::read()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(Conversion, status);
    QFETCH(double, value);

    const NumberFormat format = LocaleNumberFormat(QLocale(locale));
    const Converted result = TextToNumber(ReadableText(text).toStdString(), format);
    QCOMPARE(result.status, status);
    if (status == Conversion::Ok || status == Conversion::Ambiguous)
        QCOMPARE(std::bit_cast<std::uint64_t>(result.value), std::bit_cast<std::uint64_t>(value));
}

// Each form that would read as a number other than the one shown is
// refused, and its message says why; beside them, the variants and marks
// that are read as the characters they show.
void TestLocaleReading::shownAsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<uint>("character");  // the one the refusal is about
    QTest::addColumn<QString>("why");     // after "is not a number"; ⟨⟩: the isolates
    QTest::addColumn<double>("value");    // when read

    const auto refused = [](const char* name, const QString& text, Refusal refusal, uint c,
                            const char* why) {
        QTest::newRow(name) << text << refusal << c << QString::fromUtf8(why) << std::nan("");
    };
    const auto read = [](const char* name, const QString& text, double value) {
        QTest::newRow(name) << text << Refusal::None << 0u << QString() << value;
    };

    // Compatibility forms that stand for digits and signs but mean another
    // number.
    refused("superscript five", "10\u2075", Refusal::Superscript, 0x2075,
            ": ⟨⁵⟩ is a superscript, not ⟨5⟩");
    refused("superscript two", "1\u00B2", Refusal::Superscript, 0xB2,
            ": ⟨²⟩ is a superscript, not ⟨2⟩");
    refused("superscript minus", "\u207B65", Refusal::Superscript, 0x207B,
            ": ⟨⁻⟩ is a superscript, not ⟨−⟩");
    refused("modifier letter e", "1\u1D495", Refusal::Superscript, 0x1D49,
            ": ⟨ᵉ⟩ is a superscript, not ⟨e⟩");
    refused("subscript", "1\u2080", Refusal::Subscript, 0x2080,
            ": ⟨₀⟩ is a subscript, not ⟨0⟩");
    refused("fraction", "1\u00BD", Refusal::Fraction, 0xBD,
            ": ⟨½⟩ is a fraction, not ⟨1⁄2⟩");
    refused("circled digit", "\u2460", Refusal::Circled, 0x2460,
            ": ⟨①⟩ is a circled form, not ⟨1⟩");
    refused("circled e", "1\u24D45", Refusal::Circled, 0x24D4,
            ": ⟨ⓔ⟩ is a circled form, not ⟨e⟩");
    refused("squared E", "1\U0001F1345", Refusal::Squared, 0x1F134,
            ": ⟨🄴⟩ is a squared form, not ⟨E⟩");
    refused("parenthesised digit", "\u2474", Refusal::NumberForm, 0x2474,
            ": ⟨⑴⟩ is one character, not ⟨(1)⟩");
    refused("digit with a full stop", "\u24885", Refusal::NumberForm, 0x2488,
            ": ⟨⒈⟩ is one character, not ⟨1.⟩");
    // Format characters between the number's characters.
    refused("invisible times", "1\u20622", Refusal::InvisibleInside, 0x2062,
            ": ⟨<U+2062>⟩, which shows nothing, stands between its characters");
    refused("zero-width space", "0.0\u200B2", Refusal::InvisibleInside, 0x200B,
            ": ⟨<U+200B>⟩, which shows nothing, stands between its characters");
    refused("mark after the minus", "-\u200E65", Refusal::InvisibleInside, 0x200E,
            ": ⟨<U+200E>⟩, which shows nothing, stands between its characters");
    refused("mark before the exponent", "1\u200Fe5", Refusal::InvisibleInside, 0x200F,
            ": ⟨<U+200F>⟩, which shows nothing, stands between its characters");
    refused("a closed isolate inside", "1\u2066\u20692", Refusal::InvisibleInside, 0x2066,
            ": ⟨<U+2066>⟩, which shows nothing, stands between its characters");
    // Overrides and embeddings anywhere, isolates not closed.
    refused("override before", "\u202E12", Refusal::DirectionControl, 0x202E,
            ": it holds ⟨<U+202E>⟩, a direction control, which can show its characters in "
            "another order than they are read in");
    refused("override around", "\u202D-65\u202C", Refusal::DirectionControl, 0x202D,
            ": it holds ⟨<U+202D>⟩, a direction control, which can show its characters in "
            "another order than they are read in");
    refused("embedding", "\u202B8", Refusal::DirectionControl, 0x202B,
            ": it holds ⟨<U+202B>⟩, a direction control, which can show its characters in "
            "another order than they are read in");
    refused("end of an embedding after", "12\u202C", Refusal::DirectionControl, 0x202C,
            ": it holds ⟨<U+202C>⟩, a direction control, which can show its characters in "
            "another order than they are read in");
    refused("isolate not closed", "\u2067-65", Refusal::UnclosedIsolate, 0x2067,
            ": it holds ⟨<U+2067>⟩, an isolate that is not closed, which can show its "
            "characters in another order than they are read in");
    refused("isolate opened after", "8\u2068", Refusal::UnclosedIsolate, 0x2068,
            ": it holds ⟨<U+2068>⟩, an isolate that is not closed, which can show its "
            "characters in another order than they are read in");
    refused("the outer of two isolates not closed", "\u2066\u2067 8 \u2069",
            Refusal::UnclosedIsolate, 0x2066,
            ": it holds ⟨<U+2066>⟩, an isolate that is not closed, which can show its "
            "characters in another order than they are read in");
    // Refused by the grammar alone: the message gives no reason of its own.
    refused("combining marks", "0.02\u0301\u0323", Refusal::None, 0, "");
    refused("a superscript letter", "1\u00AA", Refusal::None, 0, "");

    // Marks around the number, and closed isolates.
    read("marks around", "\u200F\u200E8\u061C", 8);
    read("blanks and marks around", " \u200B 8 \uFEFF\u00A0", 8);
    read("closed isolate around", "\u2066-65\u2069", -65);
    read("two closed isolates around", "\u2067\u2066 0.2\u2069\u2069", 0.2);
    read("a closing isolate alone", "\u2069-65", -65);
    read("Persian minus as Qt writes it", "\u200E\u221265", -65);
    // Width and font variants, each read as the character it shows.
    read("full-width", "\uFF0D\uFF16\uFF15", -65);
    read("full-width point and exponent", "\uFF11\uFF0E\uFF15\uFF45\uFF12", 150);
    read("full-width beside ASCII", "\uFF11" "2", 12);
    read("small forms", "\uFE631\uFE525", -1.5);
    read("mathematical digits", "\U0001D7D6\U0001D7CE", 80);
    read("mathematical e", "1\U0001D41E3", 1000);
    read("one dot leader", "1\u20245", 1.5);
}

void TestLocaleReading::shownAsRead()
{
    QFETCH(QString, text);
    QFETCH(Refusal, refusal);
    QFETCH(uint, character);
    QFETCH(QString, why);
    QFETCH(double, value);

    const QLocale english("en_US");
    const Reading reading = ReadField(text);
    QCOMPARE(reading.refusal, refusal);
    QCOMPARE(uint(reading.character), character);
    const Converted result = TextToNumber(reading.text.toStdString(), LocaleNumberFormat(english));
    if (!std::isnan(value)) {
        QCOMPARE(result.status, Conversion::Ok);
        QCOMPARE(std::bit_cast<std::uint64_t>(result.value), std::bit_cast<std::uint64_t>(value));
        return;
    }
    QCOMPARE(result.status, Conversion::TypeMismatch);
    const QString message = ErrorMessage(
        ParameterError(ParameterError::Kind::TypeMismatch, Parameter::D, text.toStdString()),
        english);
    const QString expected = QString(why).replace(QChar(0x27E8), QChar(0x2066))
                                 .replace(QChar(0x27E9), QChar(0x2069));
    QVERIFY2(message.contains(QStringLiteral("\" is not a number") + expected +
                              QStringLiteral(". Type a decimal number")),
             qPrintable(message));
}

QTEST_APPLESS_MAIN(TestLocaleReading)
#include "tst_localereading.moc"
