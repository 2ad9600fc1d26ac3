// Reading a parameter field's text as a number: the forms accepted, the
// exact double they give, the forms rejected and the magnitudes too large.

#include <QtTest>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "sim/TextToNumber.h"

using namespace spiketrace;

// Runs a table of texts through TextToNumber and checks the status and, where there is one, the
// exact double. The helpers Accepted, Rejected, Ambiguous and TooLarge each append one row of
// text, format, expected status and expected value; convert_data fills the table with them, and
// convert then runs once per row. The two metatype declarations let Conversion and NumberFormat
// travel through the table's columns. The formats are built here by hand, so the results do not
// depend on the locale of the machine.
Q_DECLARE_METATYPE(Conversion)
Q_DECLARE_METATYPE(NumberFormat)

namespace {

const NumberFormat point;
const NumberFormat comma(",");
const NumberFormat arabic("\xD9\xAB");  // U+066B ARABIC DECIMAL SEPARATOR

// German: the comma separates decimals, the point groups thousands.
NumberFormat German()
{
    NumberFormat format(",");
    // This is what makes "1.000" ambiguous: the plain comma format, which sets no group separator,
    // reads the same text as 1.
    format.groupSeparator = std::string(".");
    return format;
}

// A comma locale whose minus is U+2212 MINUS SIGN.
NumberFormat Swedish()
{
    NumberFormat format(",");
    // The format's own minus comes on top of the ASCII hyphen, which stays accepted under it.
    format.negativeSign = "\xE2\x88\x92";
    return format;
}

// The Arabic decimal separator and the Arabic-Indic digits U+0660 to U+0669.
NumberFormat ArabicIndic()
{
    NumberFormat format("\xD9\xAB");
    // A script is named by the code point of its zero, and its other digits follow in order:
    // U+0662 is 0x660 + 2, so it reads as 2.
    format.scriptZeros = {0x660};
    return format;
}

// Digits of several scripts, as the window reads them: Arabic-Indic,
// Extended Arabic-Indic (Persian), Devanagari, full-width and the
// mathematical bold digits beyond the Basic Multilingual Plane.
NumberFormat ManyScripts()
{
    NumberFormat format;
    format.scriptZeros = {0x660, 0x6F0, 0x966, 0xFF10, 0x1D7CE};
    return format;
}

// The value is compared bit for bit, so a row that expects -0.0 fails on 0.0.
void Accepted(const char* name, const QByteArray& text, const NumberFormat& format, double value)
{
    QTest::newRow(name) << text << format << Conversion::Ok << value;
}

// The 0.0 only fills the column; convert returns before it looks at the value of a rejected text.
void Rejected(const char* name, const QByteArray& text, const NumberFormat& format)
{
    QTest::newRow(name) << text << format << Conversion::TypeMismatch << 0.0;
}

// Always uses the German format. An ambiguous text still yields a value, the one with the point
// taken as decimal separator, and that value is checked too.
void Ambiguous(const char* name, const QByteArray& text, double decimalReading)
{
    QTest::newRow(name) << text << German() << Conversion::Ambiguous << decimalReading;
}

void TooLarge(const char* name, const QByteArray& text)
{
    QTest::newRow(name) << text << point << Conversion::Overflow << 0.0;
}

QByteArray Zeros(int n) { return QByteArray(n, '0'); }

// For failure messages: 17 significant digits tell any two different doubles apart, and the bit
// pattern, padded to 16 hex digits, shows 1.0 as 0x3ff0000000000000.
QString Bits(double x)
{
    return QString("%1 (0x%2)")
        .arg(x, 0, 'g', 17)
        .arg(std::bit_cast<std::uint64_t>(x), 16, 16, QChar('0'));
}

}  // namespace

// Qt Test pairs the two slots by name: it calls convert_data first and then convert for every row,
// so the _data suffix must stay.
class TestTextToNumber : public QObject {
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
};

void TestTextToNumber::convert_data()
{
    // The columns must exist before the first row is added, and their order and types must match
    // what the four helpers stream in.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<NumberFormat>("format");
    QTest::addColumn<Conversion>("status");
    QTest::addColumn<double>("value");

    constexpr double denormMin = std::numeric_limits<double>::denorm_min();
    constexpr double max = std::numeric_limits<double>::max();

    // The start-up texts and the plain written forms.
    Accepted("0.02", "0.02", point, 0.02);
    Accepted("0.2", "0.2", point, 0.2);
    Accepted("-65", "-65", point, -65);
    Accepted("8", "8", point, 8);
    Accepted("plus sign", "+8", point, 8);
    Accepted("blanks around", " \t 8 \t", point, 8);
    Accepted("blanks around sign and exponent", "  -1.5e2  ", point, -150);
    Accepted("leading zeros", "0000000001", point, 1);
    Accepted("no whole digits", ".5", point, 0.5);
    Accepted("no fraction digits", "5.", point, 5);
    Accepted("signed no whole digits", "-.25", point, -0.25);
    Accepted("exponent e", "1e3", point, 1000);
    Accepted("exponent E", "1E3", point, 1000);
    Accepted("exponent plus", "1e+3", point, 1000);
    Accepted("exponent minus", "2.5e-3", point, 0.0025);
    Accepted("fraction with exponent", "-6.5E1", point, -65);
    Accepted("zero", "0", point, 0.0);
    Accepted("negative zero", "-0", point, -0.0);
    Accepted("negative zero with point", "-0.0", point, -0.0);
    // A zero mantissa stays zero whatever the exponent, so this must not be reported as Overflow.
    Accepted("zero with huge exponent", "0e400", point, 0.0);
    // The exponent exceeds 64 bits as well, and the sign of the zero must still survive.
    Accepted("negative zero with huge exponent", "-0e99999999999999999999", point, -0.0);

    // Correct rounding to the nearest double.
    Accepted("0.1", "0.1", point, 0.1);
    Accepted("0.30000000000000004", "0.30000000000000004", point, 0.30000000000000004);
    // 2^53+1 lies exactly halfway between the doubles ending in 992 and 994; the tie goes to 992,
    // whose significand is even.
    Accepted("2^53+1 ties to even", "9007199254740993", point, 9007199254740992.0);
    Accepted("just above the tie", "9007199254740993.0000000001", point, 9007199254740994.0);
    Accepted("largest double", "1.7976931348623157e308", point, max);
    // The boundary is halfway between the largest double and 2^1024, about
    // 1.79769313486231581e308. This text lies just below it and rounds down to max; the one ending
    // in 159 among the TooLarge rows lies above.
    Accepted("below the overflow boundary", "1.7976931348623158e308", point, max);
    Accepted("smallest normal", "2.2250738585072014e-308", point,
             std::numeric_limits<double>::min());

    // Below the smallest subnormal the nearest double is 0 or the subnormal.
    Accepted("smallest subnormal", "4.9e-324", point, denormMin);
    // The smallest subnormal is about 4.94e-324 and half of it about 2.47e-324, so 2.5e-324 rounds
    // up and 2.4e-324 rounds down.
    Accepted("rounds up to the subnormal", "2.5e-324", point, denormMin);
    Accepted("rounds down to 0", "2.4e-324", point, 0.0);
    Accepted("negative rounds down to -0", "-2.4e-324", point, -0.0);
    Accepted("1e-400", "1e-400", point, 0.0);
    Accepted("-1e-400", "-1e-400", point, -0.0);
    // Too small is no error: the result is Ok with a zero, unlike the huge positive exponent,
    // which is Overflow.
    Accepted("huge negative exponent", "1e-99999999999999999999", point, 0.0);

    // Very long texts are read in full.
    Accepted("100000 zeros then exponent", "1" + Zeros(100000) + "e-100000", point, 1);
    // The digit 1 stands at fraction place 100001, so the text is 1e-100001 times 1e100001,
    // exactly 1. Judging the exponent without the digits' position would give Overflow.
    Accepted("100000 fraction zeros then exponent", "0." + Zeros(100000) + "1e100001", point, 1);
    Accepted("100000 fraction zeros", "0." + Zeros(99999) + "1", point, 0.0);
    Accepted("100000 threes", "0." + QByteArray(100000, '3'), point, 1.0 / 3.0);
    // Only the last digit lifts the text above the tie, so dropping digits after some length would
    // give the double ending in 992.
    Accepted("tie broken by digit 100000", "9007199254740993." + Zeros(100000) + "1", point,
             9007199254740994.0);
    // Leading zeros in an exponent have no weight: this is 1e1, however many digits it has.
    Accepted("exponent with 100000 digits", "1e" + Zeros(100000) + "1", point, 10);
    Accepted("negative exponent with 100000 digits", "1e-" + Zeros(100000) + "1", point, 0.1);
    Accepted("100000 zeros and huge negative exponent",
             "1" + Zeros(100000) + "e-99999999999999999999", point, 0.0);

    // Other decimal separators; the point is understood under all of them.
    Accepted("comma", "0,02", comma, 0.02);
    Accepted("point under comma", "0.02", comma, 0.02);
    Accepted("comma with exponent", "-6,5e1", comma, -65);
    Accepted("comma is no grouping", "1,000", comma, 1);
    Accepted("comma no whole digits", ",5", comma, 0.5);
    // The literal is split because a hex escape takes in every hex digit that follows: "\xAB5"
    // would be a single escape.
    Accepted("multi-byte separator", "1\xD9\xAB" "5", arabic, 1.5);
    Accepted("point under multi-byte", "1.5", arabic, 1.5);
    Accepted("multi-byte no whole digits", "-\xD9\xAB" "5", arabic, -0.5);

    // A locale's own signs and digits, besides the ASCII ones.
    Accepted("minus sign", "\xE2\x88\x92" "65", Swedish(), -65);
    Accepted("minus sign in exponent", "1e\xE2\x88\x92" "2", Swedish(), 0.01);
    Accepted("hyphen under minus-sign locale", "-0,02", Swedish(), -0.02);
    Accepted("Arabic-Indic digits", "\xD9\xA0\xD9\xAB\xD9\xA0\xD9\xA2", ArabicIndic(), 0.02);
    Accepted("Arabic-Indic 12", "\xD9\xA1\xD9\xA2", ArabicIndic(), 12);
    Accepted("ASCII under Arabic-Indic", "-65", ArabicIndic(), -65);
    Accepted("point under Arabic-Indic", "0.2", ArabicIndic(), 0.2);

    // Every minus and plus under every locale; Unicode's blanks around.
    Accepted("minus sign under hyphen locale", "\xE2\x88\x92" "65", point, -65);
    Accepted("minus sign under comma", "\xE2\x88\x92" "6,5e\xE2\x88\x92" "1", comma, -0.65);
    Accepted("hyphen, minus sign in exponent", "-1e\xE2\x88\x92" "1", Swedish(), -0.1);
    Accepted("newline after", "0.02\n", point, 0.02);
    Accepted("CR LF after", "0.02\r\n", point, 0.02);
    Accepted("line breaks around", "\n\v\f 8 \r\n", point, 8);
    Accepted("no-break space before", "\xC2\xA0" "0,02", comma, 0.02);
    Accepted("narrow no-break space after", "8\xE2\x80\xAF", point, 8);
    Accepted("U+2000 to U+200A", "\xE2\x80\x80\xE2\x80\x8A" "8\xE2\x80\x85", point, 8);
    Accepted("ideographic space", "\xE3\x80\x80" "8", point, 8);
    Accepted("line and paragraph separators", "\xE2\x80\xA8" "8\xE2\x80\xA9", point, 8);
    Accepted("next line", "8\xC2\x85", point, 8);

    // Digits of any one script the format names.
    Accepted("Persian digits", "\xE2\x88\x92\xDB\xB6\xDB\xB5", ManyScripts(), -65);
    Accepted("Devanagari digits", "\xE0\xA5\xA6.\xE0\xA5\xA8", ManyScripts(), 0.2);
    Accepted("full-width digits", "\xEF\xBC\x98", ManyScripts(), 8);
    Accepted("digits beyond the BMP", "\xF0\x9D\x9F\x8F\xF0\x9D\x9F\x8E", ManyScripts(), 10);
    // Reads as 1.5e1. The exponent's digits must come from the same script as the mantissa's; the
    // mixed forms are among the rejected rows.
    Accepted("one script across the exponent", "\xD9\xA1\xD9\xAB\xD9\xA5" "e\xD9\xA1",
             ArabicIndic(), 15);

    // Under a locale that groups with the point, a point before exactly
    // three digits may be a thousands separator.
    Ambiguous("one thousand or one", "1.000", 1);
    // The other reading would be -65000; the sign does not settle which one is meant.
    Ambiguous("signed", "-65.000", -65);
    Ambiguous("three digits before", " +999.999\t", 999.999);
    // No thousands group starts with a lone zero, so the point can only be the decimal separator.
    Accepted("lone zero before", "0.020", German(), 0.02);
    Accepted("start-up text a", "0.02", German(), 0.02);
    Accepted("start-up text b", "0.2", German(), 0.2);
    Accepted("one digit after", "8.5", German(), 8.5);
    Accepted("four digits after", "1.0000", German(), 1);
    // Grouping would leave at most three digits before the first point, so four of them settle the
    // reading as decimal.
    Accepted("four digits before", "1234.000", German(), 1234);
    // An exponent rules out the thousands reading: 1.000 times 10^3 is 1000, with status Ok.
    Accepted("with an exponent", "1.000e3", German(), 1000);
    Accepted("the locale's own separator", "1,000", German(), 1);
    Accepted("no grouping point under comma", "1.000", comma, 1);
    Accepted("no grouping point under point", "1.000", point, 1);
    // Group separators are not stripped, even where the grouping is well formed for the locale.
    Rejected("both separators", "1.000,5", German());

    Rejected("empty", "", point);
    Rejected("blank", " ", point);
    Rejected("tab", "\t", point);
    Rejected("sign only +", "+", point);
    Rejected("sign only -", "-", point);
    Rejected("separator only", ".", point);
    Rejected("sign and separator", "-.", point);
    Rejected("two signs", "+-1", point);
    Rejected("minus then plus", "-+1", point);
    Rejected("double minus", "--1", point);
    Rejected("exponent without digits", "1e", point);
    Rejected("exponent sign without digits", "1e+", point);
    Rejected("exponent without mantissa", "e5", point);
    Rejected("separator in exponent", "1e5.5", point);
    Rejected("blank in exponent", "1e 5", point);
    Rejected("hexadecimal", "0x10", point);
    Rejected("grouping", "1,000", point);
    Rejected("comma under point", "0,02", point);
    Rejected("two separators", "1.2.3", point);
    Rejected("two separators under comma", "1,2,5", comma);
    Rejected("point and comma", "1.000,5", comma);
    Rejected("comma under multi-byte", "1,5", arabic);
    // 0xD9 opens a two-byte sequence, and "5" is no continuation byte.
    Rejected("cut multi-byte separator", "1\xD9" "5", arabic);
    Rejected("cut multi-byte digit", "1\xD9", ArabicIndic());
    Rejected("nan", "nan", point);
    Rejected("NaN", "NaN", point);
    Rejected("inf", "inf", point);
    Rejected("-inf", "-inf", point);
    Rejected("infinity", "infinity", point);
    Rejected("trailing sign", "1-", point);
    Rejected("Arabic-Indic digits under ASCII digits", "\xD9\xA1\xD9\xA2", point);
    Rejected("currency", "$5", point);
    Rejected("grouping by blank", "1 000", point);
    Rejected("word", "word", point);
    Rejected("number then word", "8 mV", point);
    Rejected("blank inside", "0.0 2", point);
    Rejected("newline inside", "0.0\n2", point);
    Rejected("no-break space inside", "1\xC2\xA0" "000", point);
    Rejected("narrow no-break space inside", "1\xE2\x80\xAF" "000,5", comma);
    Rejected("ideographic space inside", "1\xE3\x80\x80" "5", point);
    Rejected("minus sign twice", "\xE2\x88\x92\xE2\x88\x92" "1", point);
    Rejected("hyphen and minus sign", "-\xE2\x88\x92" "1", Swedish());
    Rejected("minus sign after the digits", "65\xE2\x88\x92", point);
    Rejected("bidi mark, not ignored here", "\xE2\x80\x8F" "0.2", point);
    Rejected("full-width digit, not normalised here", "\xEF\xBC\x91", point);
    Rejected("Arabic-Indic and ASCII digits", "\xD9\xA1" "2", ArabicIndic());
    Rejected("ASCII and Arabic-Indic digits", "1\xD9\xA2", ArabicIndic());
    Rejected("mixed scripts across the exponent", "\xD9\xA1" "e2", ArabicIndic());
    Rejected("Arabic-Indic and Persian digits", "\xD9\xA1\xDB\xB2", ManyScripts());
    Rejected("a script the format does not read", "\xE0\xA5\xA7", ArabicIndic());
    Rejected("superscript two is no digit", "1\xC2\xB2", ManyScripts());
    // U+066A is 0x660 + 10, one past the script's nine, so a range check that is off by one would
    // show up here.
    Rejected("digit after a script's nine", "\xD9\xAA", ManyScripts());
    Rejected("malformed UTF-8", "1\xFF", point);
    // A lenient decoder would turn these two bytes into U+0031, the digit 1.
    Rejected("overlong UTF-8 of a digit", "\xC0\xB1", point);
    Rejected("surrogate in UTF-8", "\xED\xA0\x80" "1", point);
    Rejected("cut four-byte digit", "\xF0\x9D\x9F", ManyScripts());
    // The explicit length keeps the NUL in the text; without it the array would end at the 8 and
    // the row would be a valid number.
    Rejected("embedded NUL", QByteArray("8\0", 2), point);

    TooLarge("1e309", "1e309");
    TooLarge("-1e309", "-1e309");
    TooLarge("1e400", "1e400");
    TooLarge("above the overflow boundary", "1.7976931348623159e308");
    TooLarge("huge exponent", "1e99999999999999999999");
    TooLarge("100000 digits", "1" + Zeros(100000));
    TooLarge("100000 nines", QByteArray(100000, '9'));
    // The 100001 fraction places take next to nothing off an exponent of 20 nines, so the text is
    // still too large.
    TooLarge("fraction zeros and huge exponent", "0." + Zeros(100000) + "1e99999999999999999999");
}

void TestTextToNumber::convert()
{
    QFETCH(QByteArray, text);
    QFETCH(NumberFormat, format);
    QFETCH(Conversion, status);
    QFETCH(double, value);

    // The view gets the size explicitly, so an embedded NUL reaches the conversion instead of
    // ending the text.
    const Converted result = TextToNumber(std::string_view(text.constData(), text.size()), format);
    QCOMPARE(result.status, status);
    // Only these two statuses come with a value that the row specifies.
    if (status != Conversion::Ok && status != Conversion::Ambiguous) return;
    // Comparing bits tells -0.0 from 0.0, which == holds equal, and allows no tolerance, which
    // QCOMPARE on doubles would.
    QVERIFY2(std::bit_cast<std::uint64_t>(result.value) == std::bit_cast<std::uint64_t>(value),
             qPrintable("got " + Bits(result.value) + ", expected " + Bits(value)));
}

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestTextToNumber)
#include "tst_texttonumber.moc"
