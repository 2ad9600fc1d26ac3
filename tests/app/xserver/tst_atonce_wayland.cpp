// On Wayland every operation is on the compositor's screen when it
// returns: after each of the first operations of a run, a screenshot that
// the compositor takes of its output already shows the panel's drawing
// area as the panel must show it, that operation's line included. Nothing
// may wait for a repaint, a frame callback or the end of the run. After the
// window has been hidden and shown again, the frames and the traces are
// there, and the next run's operations reach the screen as before; a new
// colour scheme is there as soon as the window has handled it. A dark
// scheme's trace colour is what reaches the compositor, not black.
//
// The test runs on a headless Weston of its own (pixman renderer, with
// --debug so that weston-screenshooter may read the output), started
// before the application connects.

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>
#include <optional>

#include "Watched.h"
#include "kit/PrivateWeston.h"
#include "kit/Screenshot.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Needs.h"
#include "window/Form1.h"

using namespace spiketrace;

namespace {

// What the panel must show, with its one-pixel frame at ratio 1; the
// drawing area alone at other ratios, where the frame's device pixels are
// Qt's to place (the X11 tests check them).
QImage ShownFramed(const TracePanel& panel)
{
    const QImage area = Shown(panel);
    if (panel.Ratio() != 1) return area;
    QImage framed(area.size() + QSize(2, 2), QImage::Format_RGB32);
    framed.fill(panel.palette().color(QPalette::WindowText));
    for (int y = 0; y < area.height(); ++y)
        memcpy(framed.scanLine(y + 1) + 4, area.constScanLine(y), area.width() * 4);
    return framed;
}

// Whether the compositor's output shows `expected` somewhere. The
// compositor handles the screenshooter's request and the panel's, already
// flushed, in its own order, so it asks again for a while; requests that
// the panel only queued would never arrive, since nothing in this process
// sends them while the run is stopped here.
QString OnCompositor(const QImage& expected)
{
    QElapsedTimer waited;
    waited.start();
    do {
        const QImage shot = Screenshot();
        if (shot.isNull()) return QStringLiteral("no screenshot");
        if (Find(shot, expected)) return {};
    } while (waited.elapsed() < 1000);
    return QStringLiteral("not on the compositor's output");
}

}  // namespace

class TestAtOnceWayland : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyOperationIsOnTheCompositorAtOnce_data();
    void everyOperationIsOnTheCompositorAtOnce();
    void framesAndTracesAfterAnExpose();
    void newSchemeAtOnce();
    void cleanupTestCase();

private:
    void Run(StimulusProtocol protocol, DrawingTarget& v, DrawingTarget& i);
    std::unique_ptr<Form1> form_;
    TracePanel* vMap_ = nullptr;
    TracePanel* iMap_ = nullptr;
};

void TestAtOnceWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    vMap_ = form_->findChild<TracePanel*>(QStringLiteral("V_MAP"));
    iMap_ = form_->findChild<TracePanel*>(QStringLiteral("I_MAP"));
    QVERIFY(vMap_ && iMap_);
}

void TestAtOnceWayland::Run(StimulusProtocol protocol, DrawingTarget& v, DrawingTarget& i)
{
    InputCurrent I{};
    Fill(protocol, I);
    Simulate({I, FixedParameters(), NumberFormat(), v, i});
}

void TestAtOnceWayland::everyOperationIsOnTheCompositorAtOnce_data()
{
    QTest::addColumn<StimulusProtocol>("before");
    QTest::addColumn<StimulusProtocol>("protocol");

    // The run before leaves traces that the checked run's Clear must take
    // off the screen.
    QTest::newRow("DC after HyperP") << StimulusProtocol::HyperP << StimulusProtocol::DCdep;
    QTest::newRow("Graded after DC") << StimulusProtocol::DCdep << StimulusProtocol::Graded;
}

void TestAtOnceWayland::everyOperationIsOnTheCompositorAtOnce()
{
    QFETCH(StimulusProtocol, before);
    QFETCH(StimulusProtocol, protocol);
    Run(before, *vMap_, *iMap_);
    QTest::qWait(50);

    int operations = 0, changes = 0;
    QStringList failures;
    const auto onCompositor = [](const TracePanel&, const QImage& expected) {
        return OnCompositor(expected);
    };
    Watched v(*vMap_, onCompositor, operations, 24, failures, changes);
    Watched i(*iMap_, onCompositor, operations, 24, failures, changes);
    Run(protocol, v, i);

    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    QVERIFY(vMap_->WroteNatively() && iMap_->WroteNatively());
    QVERIFY(operations > 6000);
    QVERIFY2(changes >= 6, qPrintable(QString::number(changes)));
    // And the last operation of the run, too.
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(OnCompositor(Shown(*panel)), QString());
}

// Hidden and shown, the window gets a new surface: the panel's frame and
// traces come back from Qt's painting, and the next run finds the new
// surface.
void TestAtOnceWayland::framesAndTracesAfterAnExpose()
{
    Run(StimulusProtocol::Pulses, *vMap_, *iMap_);
    form_->hide();
    QTest::qWait(50);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    for (const TracePanel* panel : {vMap_, iMap_})
        QTRY_COMPARE_WITH_TIMEOUT(OnCompositor(ShownFramed(*panel)), QString(), 5000);

    Run(StimulusProtocol::DCdep, *vMap_, *iMap_);
    QVERIFY(vMap_->WroteNatively() && iMap_->WroteNatively());
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(OnCompositor(Shown(*panel)), QString());
    QTest::qWait(100);
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(OnCompositor(ShownFramed(*panel)), QString());
}

// A new colour scheme shows on the drawing area with the traces kept, in
// the scheme's trace colour, as soon as the window has handled the change;
// and the next run draws in that colour.
void TestAtOnceWayland::newSchemeAtOnce()
{
    Run(StimulusProtocol::Graded, *vMap_, *iMap_);
    QPalette dark = form_->palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::Text, QColor(0xD0, 0xD0, 0xD0));
    dark.setColor(QPalette::WindowText, QColor(0xD0, 0xD0, 0xD0));
    form_->setPalette(dark);
    QCoreApplication::processEvents();
    QCOMPARE(vMap_->TraceColour(), QColor(0xD0, 0xD0, 0xD0));
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(OnCompositor(Shown(*panel)), QString());
    Run(StimulusProtocol::DCdep, *vMap_, *iMap_);
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(OnCompositor(Shown(*panel)), QString());
    form_->setPalette(QPalette());
    QCoreApplication::processEvents();
}

void TestAtOnceWayland::cleanupTestCase() { form_.reset(); }

int main(int argc, char* argv[])
{
    if (const QString missing = Missing({"weston", "weston-screenshooter"}); !missing.isEmpty())
        return Skip(missing);
    PrivateWeston::Options options;
    options.debug = true;
    const PrivateWeston weston(options);
    if (!weston.Export()) return 1;
    QApplication app(argc, argv);
    TestAtOnceWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atonce_wayland.moc"
