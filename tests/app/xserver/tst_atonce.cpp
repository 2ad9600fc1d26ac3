// Every operation of a run is on the screen when it returns: after each of
// the first 50 operations of a run in the window on a real X server, the
// panel's pixels as the X server holds them, read through a connection of
// the test's own, already show everything drawn so far, that operation's
// line included. Nothing may wait for a repaint, a timer or the end of the
// run.
//
// The test runs on its own virtual X server (Xvfb), started before the
// application connects, so that no desktop or other window covers the
// panels whose pixels it reads.

#include <QApplication>
#include <QtTest>
#include <csignal>
#include <memory>
#include <xcb/xcb.h>

#include "OnServer.h"
#include "Watched.h"
#include "app/PlatformDefaults.h"
#include "kit/PrivateXServer.h"
#include "kit/XRequests.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Panels.h"
#include "support/qtest/Needs.h"
#include "window/Form1.h"

using namespace spiketrace;

namespace {

// Another window covers the whole screen and goes again; the X server
// sends the windows below expose events.
void CoverAndUncover(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t cover = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, screen->root, 0, 0,
                      screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    RoundTrip(c);
    xcb_destroy_window(c, cover);
    RoundTrip(c);
}

}  // namespace

class TestAtOnce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyOperationIsOnTheServerAtOnce_data();
    void everyOperationIsOnTheServerAtOnce();
    void tracesSurviveBeingCovered();
    void framesWholeAfterARun();
    void cleanupTestCase();

private:
    std::unique_ptr<Form1> form_;
    XConnection reader_;
};

void TestAtOnce::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    reader_ = Connect(nullptr);
    QVERIFY(reader_);
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestAtOnce::everyOperationIsOnTheServerAtOnce_data() { WatchedRuns(); }

void TestAtOnce::everyOperationIsOnTheServerAtOnce()
{
    const auto [vMap, iMap] = Panels(*form_);
    CheckRunOnServer(reader_.get(), *vMap, *iMap);
}

// The traces went to the screen past the toolkit's own copy of the window;
// when another window has covered the panels, what comes back is the
// traces, not what the toolkit's copy held before the run.
void TestAtOnce::tracesSurviveBeingCovered()
{
    const auto [vMap, iMap] = Panels(*form_);
    BetweenRuns();
    const FixedParameters parameters;
    InputCurrent I{};
    Fill(StimulusProtocol::Pulses, I);
    Simulate({I, parameters, NumberFormat(), *vMap, *iMap});

    // Covered and uncovered before the window has handled any event.
    CoverAndUncover(reader_.get());

    for (TracePanel* panel : {vMap, iMap}) {
        const QRect area = panel->DeviceArea();
        const QImage expected = AtDepth(Shown(*panel), Depth(reader_.get()));
        QVERIFY(expected != QImage(expected.size(), QImage::Format_RGB32));
        QTRY_COMPARE_WITH_TIMEOUT(
            ServerPixels(reader_.get(), xcb_window_t(form_->winId()), area), expected, 5000);
    }
}

// What the server shows around the panels right after a run is what Qt
// shows there itself after an expose: the frames whole, no seam at the
// drawing area, and the panel's colours as Qt converts them to the
// server's depth; in a dark scheme, whose colours lose bits at depth 16.
void TestAtOnce::framesWholeAfterARun()
{
    const auto [vMap, iMap] = Panels(*form_);
    QPalette dark = vMap->palette();
    dark.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x31));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEC));
    for (TracePanel* panel : {vMap, iMap}) panel->setPalette(dark);
    BetweenRuns();
    InputCurrent I{};
    Fill(StimulusProtocol::DCdep, I);
    Simulate({I, FixedParameters(), NumberFormat(), *vMap, *iMap});
    RoundTrip(reader_.get());

    const auto window = xcb_window_t(form_->winId());
    QList<QRect> around;
    QList<QImage> afterRun;
    for (const TracePanel* panel : {vMap, iMap}) {
        around << AroundPanel(*panel);
        afterRun << ServerPixels(reader_.get(), window, around.last(), true);
        QVERIFY(!afterRun.last().isNull());
    }
    CoverAndUncover(reader_.get());
    // Until Qt has handled the expose and painted the window from its
    // QBackingStore, and the server has taken that; what the cover left
    // there differs from what Qt paints.
    for (int k = 0; k < 2; ++k)
        QTRY_COMPARE(ServerPixels(reader_.get(), window, around[k], true), afterRun[k]);
    for (TracePanel* panel : {vMap, iMap}) panel->setPalette(QPalette());
}

void TestAtOnce::cleanupTestCase()
{
    form_.reset();
    reader_.reset();
}

namespace {

// The X server closes the program's connection in the middle of the
// window's life, as it does when the server goes away: a run on the panels
// still returns, having stopped writing, with no panel saying that its
// pixels were written, and then Qt's own handling ends the program once
// the event loop runs. (The program itself ignores SIGPIPE; so does this.)
int RunOnALostConnection()
{
    std::signal(SIGPIPE, SIG_IGN);
    Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 2;
    const auto [vMap, iMap] = Panels(form);
    InputCurrent I{};
    Fill(StimulusProtocol::DCdep, I);
    Simulate({I, FixedParameters(), NumberFormat(), *vMap, *iMap});
    if (!vMap->WroteNatively() || !iMap->WroteNatively()) return 2;
    const XConnection killer = Connect(nullptr);
    if (!killer) return 2;
    xcb_kill_client(killer.get(), std::uint32_t(form.winId()));
    RoundTrip(killer.get());

    for (int run = 0; run < 3; ++run)
        Simulate({I, FixedParameters(), NumberFormat(), *vMap, *iMap});
    if (vMap->WroteNatively() || iMap->WroteNatively()) {
        std::fprintf(stderr, "a panel wrote natively on the lost connection\n");
        return 1;
    }
    std::fprintf(stderr, "the runs returned on the lost connection\n");
    return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (const QString missing = Missing({"Xvfb"}); !missing.isEmpty()) return Skip(missing);
    const PrivateXServer server(ServerOfTestDepth());
    if (!server.Export()) return 1;
    SetPlatformDefaults();
    QApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--lost-connection") return RunOnALostConnection();
    TestAtOnce test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atonce.moc"
