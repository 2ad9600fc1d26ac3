// The window on a display at twice the resolution (the environment sets a
// scale factor of 2): the window and its panels grow, the panels keep their
// user extents, and the traces are drawn two device pixels wide, as Qt
// draws its own one-pixel lines there.

#include <QPushButton>
#include <QtTest>

#include "Pixels.h"
#include "panel/TracePanel.h"
#include "support/Panels.h"
#include "window/Form1.h"

using namespace spiketrace;
using namespace spiketrace::reference;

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
    // y = 115 (device row 314), two device columns wide, as the logical
    // column 95 it covers at 100 %, and one row beyond each end.
    const int column = ColumnOf(54.3, 2);
    QCOMPARE(column, 190);
    QCOMPARE(potential->PenWidth(), 2);
    for (int row = 54; row <= 315; ++row)
        QVERIFY2(Drawn(drawing, column, row) && Drawn(drawing, column + 1, row),
                 qPrintable(QString::number(row)));
    QVERIFY(!Drawn(drawing, column, 53));
    // Nothing to its right: the next steps lie at the resting level. On its
    // left the rise before it, two columns wide as well, reaches the column
    // only between device rows 131 and 229, where its one-pixel line passes
    // through columns 188 and 189 (steps 537 to 541).
    for (int row = 54; row < 314; ++row) {
        QVERIFY2(!Drawn(drawing, column + 2, row), qPrintable(QString::number(row)));
        if (row <= 130 || row >= 230)
            QVERIFY2(!Drawn(drawing, column - 1, row), qPrintable(QString::number(row)));
    }
    // The seven crossings at their device columns, each two wide.
    QList<int> strokes;
    for (int c : StrokeColumns(DcCrossings, 2)) strokes << c << c + 1;
    QCOMPARE(ColumnsOnRow(drawing, 54), strokes);

    // The start of the potential trace and DC's current of 10 (y = 15,
    // device row 22), two device pixels high.
    QVERIFY(Drawn(drawing, 0, 314) && Drawn(drawing, 0, 315));
    const QImage& currentDrawing = current->Drawing();
    const int late = ColumnOf(200, 2);
    QVERIFY(Drawn(currentDrawing, late, 22));
    QVERIFY(Drawn(currentDrawing, late, 23));
    QVERIFY(!Drawn(currentDrawing, late, 21));
    QVERIFY(!Drawn(currentDrawing, late, 24));
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
