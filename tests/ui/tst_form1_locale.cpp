// The window under a German user's locale, found from the environment
// (LANG and LC_ALL) as the program finds it: the fixed start-up texts with
// their points and Reset's texts with commas give the same run.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "Form1.h"
#include "MessageCloser.h"
#include "Pixels.h"
#include "TracePanel.h"

namespace {

QStringList Texts(const Form1& form)
{
    QStringList texts;
    for (const char* name : {"A", "B", "C", "D"})
        texts << form.findChild<QLineEdit*>(QLatin1String(name))->text();
    return texts;
}

// Clicks "DC", closing any message the run shows, and returns the columns
// of the crossing strokes on the potential panel.
QList<int> RunDc(Form1& form, QStringList& messages)
{
    MessageCloser closer;
    QTest::mouseClick(form.findChild<QPushButton*>("DCdep"), Qt::LeftButton);
    messages << closer.Texts();
    const auto* potential = dynamic_cast<TracePanel*>(form.findChild<QWidget*>("V_MAP"));
    return ColumnsOnRow(potential->Drawing(), CrossingRow);
}

}  // namespace

class TestForm1Locale : public QObject {
    Q_OBJECT

private slots:
    void germanFromTheEnvironment();
};

void TestForm1Locale::germanFromTheEnvironment()
{
    QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(Texts(form), StartTextList());
    QStringList messages;
    QCOMPARE(RunDc(form, messages), StrokeColumns(DcCrossings));
    QCOMPARE(messages, QStringList());

    QTest::mouseClick(form.findChild<QPushButton*>("Reset"), Qt::LeftButton);
    QCOMPARE(Texts(form), (QStringList{"0,02", "0,2", "-65", "8"}));
    QCOMPARE(RunDc(form, messages), StrokeColumns(DcCrossings));
    QCOMPARE(messages, QStringList());
    QVERIFY(AllZero(form.Current()));
}

QTEST_MAIN(TestForm1Locale)
#include "tst_form1_locale.moc"
