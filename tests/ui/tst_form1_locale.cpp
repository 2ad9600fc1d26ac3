// The window under a German user's locale, found from the environment
// (LANG and LC_ALL) as the program finds it: the fixed start-up texts with
// their points and Reset's texts with commas give the same run.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

#include "Form1.h"
#include "Pixels.h"
#include "TracePanel.h"

namespace {

const QList<int> DcCrossings = {543, 737, 1189, 1640, 2091, 2542, 2993};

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
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            messages << box->text();
            box->accept();
        }
    });
    closer.start(5);
    QTest::mouseClick(form.findChild<QPushButton*>("DCdep"), Qt::LeftButton);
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
    QCOMPARE(Texts(form), (QStringList{"0.02", "0.2", "-65", "8"}));
    QStringList messages;
    QCOMPARE(RunDc(form, messages), StrokeColumns(DcCrossings));
    QCOMPARE(messages, QStringList());

    QTest::mouseClick(form.findChild<QPushButton*>("Reset"), Qt::LeftButton);
    QCOMPARE(Texts(form), (QStringList{"0,02", "0,2", "-65", "8"}));
    QCOMPARE(RunDc(form, messages), StrokeColumns(DcCrossings));
    QCOMPARE(messages, QStringList());
    QVERIFY(std::all_of(form.Current().begin(), form.Current().end(),
                        [](double current) { return current == 0; }));
}

QTEST_MAIN(TestForm1Locale)
#include "tst_form1_locale.moc"
