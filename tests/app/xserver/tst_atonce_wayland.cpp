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
// The test runs on a headless Weston of its own (with --debug so that
// weston-screenshooter may read the output), started before the
// application connects: with the pixman renderer, which reads the panel's
// buffer when it paints and keeps it, or with SPIKETRACE_WESTON_RENDERER=gl
// with the GL renderer, which copies the buffer at its repaint and
// releases it at once.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <optional>
#include <tuple>

#include "Watched.h"
#include "kit/PrivateWeston.h"
#include "kit/Screenshot.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Panels.h"
#include "support/qtest/Needs.h"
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

// Where `expected` is on the compositor's output, searched for a while:
// the window is placed by the shell, and comes on the screen some time
// after it is shown. The event loop runs meanwhile: after hide() and
// show(), Qt 6.8 and later paint the window only from it.
std::optional<QPoint> Locate(const QImage& expected)
{
    std::optional<QPoint> at;
    if (QTest::qWaitFor([&] { return (at = Find(Screenshot(), expected)).has_value(); }, 5000))
        return at;
    return std::nullopt;
}

// Whether the compositor's output shows `expected` at `at`. The
// compositor handles the screenshooter's request and the panel's, already
// flushed, in its own order, so it asks again for a while; requests that
// the panel only queued would never arrive, since nothing in this process
// sends them while the run is stopped here.
QString OnCompositor(QPoint at, const QImage& expected)
{
    QElapsedTimer waited;
    waited.start();
    QImage held;
    do {
        const QImage shot = Screenshot();
        if (shot.isNull()) return QStringLiteral("no screenshot");
        held = shot.copy(QRect(at, expected.size()));
        if (held == expected) return {};
    } while (waited.elapsed() < 1000);
    return FirstDifference(held, expected);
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
    void failedRunReported();
    void cleanupTestCase();

private:
    void Run(StimulusProtocol protocol, DrawingTarget& v, DrawingTarget& i);
    // Finds where the shell has put the panels' drawing areas, by their
    // frames and traces; false where they are not on the output.
    bool LocatePanels();
    // Whether the compositor shows the panel's drawing area as it must.
    QString Shows(const TracePanel& panel, const QImage& expected) const
    {
        return OnCompositor(panel.objectName() == QLatin1String("V_MAP") ? at_[0] : at_[1],
                            expected);
    }
    QString ShowsFramed(const TracePanel& panel) const
    {
        const QImage framed = ShownFramed(panel);
        const int frame = (framed.width() - panel.DeviceArea().width()) / 2;
        const QPoint at = panel.objectName() == QLatin1String("V_MAP") ? at_[0] : at_[1];
        return OnCompositor(at - QPoint(frame, frame), framed);
    }

    std::unique_ptr<Form1> form_;
    TracePanel* vMap_ = nullptr;
    TracePanel* iMap_ = nullptr;
    // The drawing areas' places on the output.
    QPoint at_[2];
};

void TestAtOnceWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    std::tie(vMap_, iMap_) = Panels(*form_);
    // Traces to find the panels by; at ratio 1 with Qt's frame around them.
    // (After an expose Qt paints them itself, and the next run's
    // subsurfaces must show where Qt has put the panels.)
    Run(StimulusProtocol::Pulses, *vMap_, *iMap_);
    QVERIFY2(LocatePanels(), "the panels are not on the compositor's output");
}

bool TestAtOnceWayland::LocatePanels()
{
    for (int k = 0; k < 2; ++k) {
        const TracePanel& panel = k == 0 ? *vMap_ : *iMap_;
        const QImage framed = ShownFramed(panel);
        const auto at = Locate(framed);
        if (!at) return false;
        const int frame = (framed.width() - panel.DeviceArea().width()) / 2;
        at_[k] = *at + QPoint(frame, frame);
    }
    return true;
}

// A run as the window makes it: the panels know that a run draws.
void TestAtOnceWayland::Run(StimulusProtocol protocol, DrawingTarget& v, DrawingTarget& i)
{
    InputCurrent I{};
    Fill(protocol, I);
    const TracePanel::Running drawing({vMap_, iMap_});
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

    // At other ratios than 1 the subsurface's place is what may differ:
    // the first operations on each panel show it.
    const int checked = vMap_->Ratio() == 1 ? 24 : 8;
    int operations = 0, changes = 0;
    QStringList failures;
    const auto onCompositor = [this](const TracePanel& panel, const QImage& expected) {
        return Shows(panel, expected);
    };
    Watched v(*vMap_, onCompositor, operations, checked, failures, changes);
    Watched i(*iMap_, onCompositor, operations, checked, failures, changes);
    Run(protocol, v, i);

    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    QVERIFY(vMap_->WroteNatively() && iMap_->WroteNatively());
    QVERIFY(operations > 6000);
    QVERIFY2(changes >= checked / 4, qPrintable(QString::number(changes)));
    // And the last operation of the run, too.
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(Shows(*panel, Shown(*panel)), QString());
}

// Hidden and shown, the window gets a new surface, which the shell may
// place elsewhere: the panel's frame and traces come back from Qt's
// painting, and the next run finds the new surface.
void TestAtOnceWayland::framesAndTracesAfterAnExpose()
{
    Run(StimulusProtocol::Pulses, *vMap_, *iMap_);
    form_->hide();
    QTest::qWait(50);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QVERIFY2(LocatePanels(), "the frames and traces did not come back");

    Run(StimulusProtocol::DCdep, *vMap_, *iMap_);
    QVERIFY(vMap_->WroteNatively() && iMap_->WroteNatively());
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(Shows(*panel, Shown(*panel)), QString());
    QTest::qWait(100);
    for (const TracePanel* panel : {vMap_, iMap_}) QCOMPARE(ShowsFramed(*panel), QString());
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
        QCOMPARE(Shows(*panel, Shown(*panel)), QString());
    Run(StimulusProtocol::DCdep, *vMap_, *iMap_);
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(Shows(*panel, Shown(*panel)), QString());
    form_->setPalette(QPalette());
    QCoreApplication::processEvents();
}

// A run that fails is reported in a message box, which Qt puts on the
// compositor only once the run has given the connection back to it; the
// window then runs on as before.
void TestAtOnceWayland::failedRunReported()
{
    QLineEdit* const a = Field(*form_, QStringLiteral("A"));
    const QString before = a->text();
    a->setText(QStringLiteral("30"));
    // The box is closed once the compositor has shown it, or has not for
    // 5 s.
    bool exposed = false, shown = false;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        look.stop();
        shown = true;
        exposed = QTest::qWaitForWindowExposed(box);
        box->reject();
    });
    look.start(0);
    form_->DCdep_Click();
    QVERIFY(shown);
    QVERIFY2(exposed, "the message box did not reach the compositor");
    // The box leaves the compositor's screen some time after it closes,
    // once Qt has sent that from its event loop; at ratio 2 it covers part
    // of a panel.
    for (const TracePanel* panel : {vMap_, iMap_})
        QTRY_COMPARE_WITH_TIMEOUT(Shows(*panel, Shown(*panel)), QString(), 5000);
    a->setText(before);
    form_->DCdep_Click();
    QVERIFY(vMap_->WroteNatively() && iMap_->WroteNatively());
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(Shows(*panel, Shown(*panel)), QString());
}

void TestAtOnceWayland::cleanupTestCase() { form_.reset(); }

int main(int argc, char* argv[])
{
    if (const QString missing = Missing({"weston", "weston-screenshooter"}); !missing.isEmpty())
        return Skip(missing);
    // An output a little larger than the window (546 × 330 at ratio 1)
    // and the shell's panel: the fewer pixels it has, the sooner each
    // screenshot is taken and read.
    const double ratio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1;
    PrivateWeston::Options options;
    options.width = int(std::ceil(546 * ratio)) + 64;
    options.height = int(std::ceil(330 * ratio)) + 96;
    options.debug = true;
    options.gl = qEnvironmentVariable("SPIKETRACE_WESTON_RENDERER") == QLatin1String("gl");
    const PrivateWeston weston(options);
    if (!weston.Export()) return 1;
    QApplication app(argc, argv);
    TestAtOnceWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atonce_wayland.moc"
