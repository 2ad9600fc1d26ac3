// The window under a German user's locale, found from the environment
// (LANG and LC_ALL) as the program finds it: the fixed start-up texts with
// their points and Reset's texts with commas give the same run.

#include <QApplication>
#include <QtTest>

#include "Controls.h"

using namespace spiketrace;
using namespace spiketrace::reference;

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
    ExpectDcReference(form);

    QTest::mouseClick(Find<QPushButton>(form, "Reset"), Qt::LeftButton);
    QCOMPARE(Texts(form), (QStringList{"0,02", "0,2", "-65", "8"}));
    ExpectDcReference(form);
}

QTEST_MAIN(TestForm1Locale)
#include "tst_form1_locale.moc"
