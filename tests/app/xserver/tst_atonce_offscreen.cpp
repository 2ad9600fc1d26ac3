// Where no native writer can write (the offscreen platform, a drawing area
// between surface coordinates on Wayland, every platform without one)
// every operation goes through the window's backing store, and is on the
// screen when it returns all the same: after each of the first 50
// operations of a run, the screen's picture of the window shows everything
// drawn so far. The offscreen platform's screen is the windows' backing
// stores, which it reads whether flushed or not; tst_atonce_store sees the
// flushes reach a real X server.

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include "Watched.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Panels.h"
#include "window/Form1.h"

using namespace spiketrace;

namespace {

QString OnScreen(const TracePanel& panel, const QImage& expected)
{
    const QWidget* window = panel.window();
    const QRect area = panel.DeviceArea();
    const QImage held = window->screen()
                            ->grabWindow(window->winId(), area.x(), area.y(), area.width(),
                                         area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    return held == expected ? QString() : FirstDifference(held, expected);
}

}  // namespace

class TestAtOnceOffscreen : public QObject {
    Q_OBJECT

private slots:
    void everyOperationIsOnTheScreenAtOnce_data();
    void everyOperationIsOnTheScreenAtOnce();
};

void TestAtOnceOffscreen::everyOperationIsOnTheScreenAtOnce_data()
{
    QTest::addColumn<QColor>("base");

    QTest::newRow("light scheme") << QColor(Qt::white);
    // The background is the scheme's as it is when the run draws.
    QTest::newRow("dark scheme") << QColor(0x20, 0x20, 0x24);
}

void TestAtOnceOffscreen::everyOperationIsOnTheScreenAtOnce()
{
    QFETCH(QColor, base);

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto [vMap, iMap] = Panels(form);

    const FixedParameters parameters;
    InputCurrent I{};
    NumberFormat format;
    Fill(StimulusProtocol::HyperP, I);
    Simulate({I, parameters, format, *vMap, *iMap});
    // As between two runs in the program, the event loop handles what the
    // first left it; one pass takes every paint posted so far.
    QCoreApplication::processEvents();
    for (TracePanel* panel : {vMap, iMap}) {
        QPalette scheme = panel->palette();
        scheme.setColor(QPalette::Base, base);
        panel->setPalette(scheme);
    }

    int operations = 0, changes = 0;
    QStringList failures;
    Watched v(*vMap, OnScreen, operations, 50, failures, changes);
    Watched i(*iMap, OnScreen, operations, 50, failures, changes);
    Fill(StimulusProtocol::DCdep, I);
    Simulate({I, parameters, format, v, i});

    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QVERIFY2(changes >= 10, qPrintable(QString::number(changes)));
    // And the whole run is there at its end, before any event is handled.
    for (TracePanel* panel : {vMap, iMap})
        QVERIFY2(OnScreen(*panel, Shown(*panel)).isEmpty(), qPrintable(panel->objectName()));
}

QTEST_MAIN(TestAtOnceOffscreen)
#include "tst_atonce_offscreen.moc"
