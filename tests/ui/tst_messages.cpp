// The messages about a failed run as a user reads and retypes them: a
// quoted text shortened between graphemes, with what shows nothing made
// visible; the advice after a divergence naming the parameter at fault;
// and each example, in right-to-left locales too, reading on the screen in
// the order it is typed, and accepted when typed so.

#include <QInputMethodEvent>
#include <QTextLayout>
#include <QtTest>

#include "Controls.h"
#include "sim/RunError.h"
#include "text/ErrorMessage.h"
#include "text/MessageText.h"

using namespace spiketrace;

namespace {

constexpr QChar Lri(0x2066), Pdi(0x2069);

// The texts of the message's isolates that are no quotation (those follow
// a quotation mark): the numbers it suggests.
QStringList Examples(const QString& message)
{
    QStringList examples;
    for (qsizetype at = message.indexOf(Lri); at >= 0; at = message.indexOf(Lri, at + 1)) {
        const qsizetype end = message.indexOf(Pdi, at);
        if (at == 0 || message[at - 1] != QLatin1Char('"'))
            examples << message.mid(at + 1, end - at - 1);
    }
    return examples;
}

// The example as a user types what the screen shows: its visible characters.
QString AsShown(const QString& example)
{
    QString shown;
    for (const char32_t c : example.toUcs4())
        if (QChar::category(c) != QChar::Other_Format) shown += QChar::fromUcs4(c);
    return shown;
}

// Whether each example's visible characters stand on the screen from left to
// right in the order they are typed, with the message laid out as one line
// of a paragraph in `direction`.
QString OutOfOrder(const QString& message, Qt::LayoutDirection direction)
{
    QTextLayout layout(message);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    for (qsizetype at = message.indexOf(Lri); at >= 0; at = message.indexOf(Lri, at + 1)) {
        qreal left = -1;
        for (qsizetype i = at + 1; message[i] != Pdi; ++i) {
            if (message[i].category() == QChar::Other_Format) continue;
            const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
            if (runs.isEmpty() || runs.first().positions().isEmpty()) continue;
            const qreal x = runs.first().positions().first().x();
            if (x <= left) return message.mid(at, message.indexOf(Pdi, at) - at + 1);
            left = x;
        }
    }
    return {};
}

// Types the text into the field as an input method commits it.
void Type(QLineEdit* field, const QString& text)
{
    field->clear();
    field->setFocus();
    for (const char32_t c : text.toUcs4()) {
        QInputMethodEvent event;
        event.setCommitString(QChar::fromUcs4(c).operator QStringView().toString());
        QCoreApplication::sendEvent(field, &event);
    }
}

}  // namespace

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void quoted_data();
    void quoted();
    void advice_data();
    void advice();
    void examplesTypedAsShown_data();
    void examplesTypedAsShown();
};

void TestMessages::quoted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");  // ⟨ and ⟩: the isolate's ends
    QTest::addColumn<QString>("locale");

    const QString en = QStringLiteral("en_US");
    const QString x39(39, QLatin1Char('x'));
    QTest::newRow("plain") << "abc" << "\"⟨abc⟩\"" << en;
    QTest::newRow("empty") << "" << "\"⟨⟩\"" << en;
    QTest::newRow("40 characters") << QString(40, QLatin1Char('x'))
                                   << "\"⟨" + QString(40, QLatin1Char('x')) + "⟩\"" << en;
    QTest::newRow("41 characters")
        << QString(41, QLatin1Char('x'))
        << "\"⟨" + QString(40, QLatin1Char('x')) + "⟩\" followed by 1 more character" << en;
    // A cut after 40 code units would fall inside the surrogate pair, the
    // skin tone or the combined accent.
    QTest::newRow("emoji at the cut") << x39 + "\U0001F44Dyz"
                                      << "\"⟨" + x39 + "\U0001F44D⟩\" followed by 2 more characters"
                                      << en;
    QTest::newRow("emoji with a skin tone")
        << x39 + "\U0001F44D\U0001F3FDyz"
        << "\"⟨" + x39 + "\U0001F44D\U0001F3FD⟩\" followed by 2 more characters" << en;
    QTest::newRow("combined accent") << x39 + "e\u0301z"
                                     << "\"⟨" + x39 + "e\u0301⟩\" followed by 1 more character"
                                     << en;
    QTest::newRow("41 snowmen") << QString(41, QChar(0x2603))
                                << "\"⟨" + QString(40, QChar(0x2603)) +
                                       "⟩\" followed by 1 more character"
                                << en;
    QTest::newRow("a very long text")
        << "1" + QString(10'000'000, QLatin1Char('0'))
        << "\"⟨1" + QString(39, QLatin1Char('0')) + "⟩\" followed by 9,999,961 more characters"
        << en;
    QTest::newRow("the count in the locale's way")
        << QString(1041, QLatin1Char('x'))
        << "\"⟨" + QString(40, QLatin1Char('x')) + "⟩\" followed by 1.001 more characters"
        << QStringLiteral("de_DE");
    // A grapheme too long to show shows its first character: no digit is
    // left out before the cut, and the quote reads as no other number.
    QString marked = QStringLiteral("0.02");
    for (int i = 0; i < 64'000; ++i) marked += QStringLiteral("\u0301\u0323");
    QTest::newRow("a digit under 128,000 marks")
        << marked << "\"⟨0.02⟩\" followed by 128,000 combining marks" << en;
    QTest::newRow("a first grapheme too long")
        << "e" + QString(100, QChar(0x0301)) << "\"⟨e⟩\" followed by 100 combining marks" << en;
    QTest::newRow("a long grapheme, then more")
        << "2" + QString(20, QChar(0x0308)) + "5" << "\"⟨2⟩\" followed by 21 more characters"
        << en;
    QTest::newRow("a long grapheme at the cut")
        << x39 + "2" + QString(20, QChar(0x0308))
        << "\"⟨" + x39 + "2⟩\" followed by 20 combining marks" << en;
    // The cut is counted in what the quote shows, <U+200D> as 8, and never
    // falls inside it.
    QString joined = QStringLiteral("\U0001F600");
    for (int i = 1; i < 40; ++i) joined += QStringLiteral("\u200D\U0001F600");
    QTest::newRow("40 emoji joined")
        << joined
        << "\"⟨😀<U+200D>😀<U+200D>😀<U+200D>😀<U+200D>😀⟩\" followed by 70 more characters" << en;
    QTest::newRow("40 zero-width spaces")
        << QString(40, QChar(0x200B))
        << "\"⟨<U+200B><U+200B><U+200B><U+200B><U+200B>⟩\" followed by 35 more characters" << en;
    QTest::newRow("a code across the cut")
        << QString(36, QLatin1Char('x')) + "\u200By"
        << "\"⟨" + QString(36, QLatin1Char('x')) + "⟩\" followed by 2 more characters" << en;
    // What shows nothing, or breaks the line.
    QTest::newRow("right-to-left mark") << "0.2\u200F" << "\"⟨0.2<U+200F>⟩\"" << en;
    QTest::newRow("marks and zero width")
        << "\u061C\u200B8\uFEFF" << "\"⟨<U+061C><U+200B>8<U+FEFF>⟩\"" << en;
    QTest::newRow("a tag beyond the BMP") << "8\U000E0041" << "\"⟨8<U+E0041>⟩\"" << en;
    QTest::newRow("variation selector") << "8\uFE0F" << "\"⟨8<U+FE0F>⟩\"" << en;
    QTest::newRow("combining grapheme joiner") << "0.\u034F2" << "\"⟨0.<U+034F>2⟩\"" << en;
    QTest::newRow("control character") << QStringLiteral("8\u0007") << "\"⟨8<U+0007>⟩\"" << en;
    QTest::newRow("newline") << "0.02\n" << "\"⟨0.02⏎⟩\"" << en;
    QTest::newRow("CR LF") << "0.02\r\n" << "\"⟨0.02⏎⟩\"" << en;
    QTest::newRow("line separator") << "1\u20282" << "\"⟨1⏎2⟩\"" << en;
    QTest::newRow("tab stays") << "\t8" << "\"⟨\t8⟩\"" << en;
}

void TestMessages::quoted()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QFETCH(QString, locale);
    QCOMPARE(Quoted(text, QLocale(locale)), Isolates(quoted));
}

// Where c or d is far beyond the values the model is meant for, the advice
// names it and suggests a value; otherwise it suggests smaller a or b.
void TestMessages::advice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QList<double>>("values");  // a to d; NaN: not read
    QTest::addColumn<QString>("advice");        // the message's last sentence

    const double none = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("c = 1e300")
        << "en_US" << QList<double>{0.02, 0.2, 1e300, 8}
        << "c = ⟨1e+300⟩ is far beyond the usual reset potentials, some tens of mV below zero; "
           "try c = ⟨-65⟩.";
    QTest::newRow("c = -1.5e200, ar_EG")
        << "ar_EG" << QList<double>{0.02, 0.2, -1.5e200, 8}
        << "c = ⟨-1٫5e+200⟩ is far beyond the usual reset potentials, some tens of mV below "
           "zero; try c = ⟨-65⟩.";
    QTest::newRow("d = 1e308")
        << "en_US" << QList<double>{0.02, 0.2, -65, 1e308}
        << "d = ⟨1e+308⟩ is far beyond the usual increments of u at a spike, a few units; try "
           "d = ⟨8⟩.";
    QTest::newRow("both")
        << "en_US" << QList<double>{0.02, 0.2, 1e300, -1e300}
        << "c = ⟨1e+300⟩ and d = ⟨-1e+300⟩ are far beyond the model's usual values; try c = "
           "⟨-65⟩ and d = ⟨8⟩.";
    QTest::newRow("a = 30") << "en_US" << QList<double>{30, 0.2, -65, 8}
                            << "A run reads a, b, c and d; try smaller values of a or b.";
    QTest::newRow("c = 1000, within reach")
        << "en_US" << QList<double>{30, 0.2, 1000, 8}
        << "A run reads a, b, c and d; try smaller values of a or b.";
    QTest::newRow("c and d not read") << "en_US" << QList<double>{none, 1e307, none, none}
                                      << "A run reads a, b, c and d; try smaller values of a or b.";
}

void TestMessages::advice()
{
    QFETCH(QString, locale);
    QFETCH(QList<double>, values);
    QFETCH(QString, advice);

    ParameterValues read;
    for (int p = 0; p < 4; ++p)
        if (!std::isnan(values[p])) read[p] = values[p];
    const QString message =
        ErrorMessage(FloatingPointError(544, Statement::Derivative, read), QLocale(locale));
    QVERIFY2(message.startsWith(QLatin1String("The simulation diverged at t = ")),
             qPrintable(message));
    QVERIFY2(message.endsWith(QLatin1String(". ") + Isolates(advice)), qPrintable(message));
}

// Each example a message suggests, typed as the screen shows it, is read:
// the message and its number stay in the order they are typed whichever
// way the paragraph runs.
void TestMessages::examplesTypedAsShown_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("examples");
    QTest::addColumn<QString>("retyped");  // the field the examples go into

    for (const char* locale : {"ar_EG", "fa_IR", "he_IL", "de_DE"}) {
        QTest::addRow("%s, not a number", locale) << locale << "B" << "abc" << 2 << "B";
        QTest::addRow("%s, too large", locale) << locale << "A" << "1e999" << 2 << "A";
        QTest::addRow("%s, c diverges", locale) << locale << "C" << "1e300" << 2 << "C";
        QTest::addRow("%s, d diverges", locale) << locale << "D" << "1e300" << 2 << "D";
    }
    QTest::newRow("de_DE, ambiguous") << "de_DE" << "B" << "1.500" << 2 << "B";
}

void TestMessages::examplesTypedAsShown()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, examples);
    QFETCH(QString, retyped);

    QLocale::setDefault(QLocale(locale));
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Field(form, field)->setText(text);
    const QStringList messages = Click(form, "DCdep");
    QCOMPARE(messages.size(), 1);
    const QString& message = messages.first();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QString reordered = OutOfOrder(message, direction);
        QVERIFY2(reordered.isEmpty(), qPrintable("reordered: " + reordered + " in " + message));
    }

    const QStringList suggested = Examples(message);
    QCOMPARE(suggested.size(), examples);
    for (const QString& example : suggested) {
        form.Reset_Click();
        Type(Field(form, retyped), AsShown(example));
        QCOMPARE(Field(form, retyped)->text(), AsShown(example));
        const QString name = retyped.toLower() + QLatin1String(": ");
        for (const QString& after : Click(form, "DCdep"))
            QVERIFY2(!after.startsWith(name), qPrintable(example + " refused: " + after));
    }
}

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
