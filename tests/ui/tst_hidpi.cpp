// The window on a display at twice the resolution (the environment sets a
// scale factor of 2): the window and its panels grow, the panels keep their
// user extents, and the traces are drawn one device pixel wide.

#include <QPushButton>
#include <QtTest>

#include "Pixels.h"
#include "panel/TracePanel.h"
#include "support/Panels.h"
#include "window/Form1.h"

using namespace spiketrace;

class TestHiDpi : public QObject {
    Q_OBJECT

private slots:
    void crossingStrokeInDevicePixels();
};

void TestHiDpi::crossingStrokeInDevicePixels()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.devicePixelRatio(), 2.0);
    QCOMPARE(form.size(), QSize(546, 330));

    const auto [potential, current] = Panels(form);
    QCOMPARE(potential->Drawing().size(), QSize(1054, 414));
    QCOMPARE(current->Drawing().size(), QSize(1054, 78));

    QTest::mouseClick(form.findChild<QPushButton*>("DCdep"), Qt::LeftButton);
    const QImage& drawing = potential->Drawing();

    // The first crossing, at x = 54.3, from y = 20 (device row 54) down to
    // y = 115 (device row 314), in one device column.
    const int column = ColumnOf(54.3, 2);
    QCOMPARE(column, 190);
    for (int row = 54; row <= 314; ++row)
        QVERIFY2(Drawn(drawing, column, row), qPrintable(QString::number(row)));
    QVERIFY(!Drawn(drawing, column, 53));
    // Nothing beside it: the next steps lie at the resting level, and the
    // rise before it reaches the column on its left only below device row
    // 130 (v = 2.24 mV at step 541) and above row 205 (step 538).
    for (int row = 54; row < 314; ++row) {
        QVERIFY2(!Drawn(drawing, column + 1, row), qPrintable(QString::number(row)));
        if (row <= 130 || row >= 205)
            QVERIFY2(!Drawn(drawing, column - 1, row), qPrintable(QString::number(row)));
    }
    // The seven crossings at their device columns.
    QCOMPARE(ColumnsOnRow(drawing, 54), StrokeColumns(DcCrossings, 2));

    // The start of the potential trace and DC's current of 10 (y = 15,
    // device row 22), one device pixel high.
    QVERIFY(Drawn(drawing, 0, 314));
    const QImage& currentDrawing = current->Drawing();
    const int late = ColumnOf(200, 2);
    QVERIFY(Drawn(currentDrawing, late, 22));
    QVERIFY(!Drawn(currentDrawing, late, 21));
    QVERIFY(!Drawn(currentDrawing, late, 23));
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
