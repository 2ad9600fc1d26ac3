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
#include <QElapsedTimer>
#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

#include "Form1.h"
#include "PlatformDefaults.h"
#include "PrivateXServer.h"
#include "Simulation.h"
#include "StimulusProtocol.h"
#include "TracePanel.h"
#include "Watched.h"
#include "XRequests.h"

namespace {

// What the X server holds of the panel's drawing area, 0xRRGGBB per pixel.
QImage ServerPixels(xcb_connection_t* c, xcb_window_t window, const QRect& area)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()),
                      std::uint16_t(area.height()), ~0u),
        nullptr);
    if (!reply) return {};
    QImage pixels;
    if (reply->depth == 24 &&
        xcb_get_image_data_length(reply) == area.width() * area.height() * 4)
        pixels = QImage(xcb_get_image_data(reply), area.width(), area.height(),
                        QImage::Format_RGB32)
                     .copy();
    free(reply);
    return pixels;
}

// Whether the X server, asked through the test's own connection, holds the
// panel's drawing area as expected. The server takes the requests of the
// two connections in its own order, so the test's request may be served
// before the panel's, already sent, are read: it asks again for a while.
// Requests that the panel only buffered would never arrive, since nothing
// in this process sends them while the run is stopped here.
Watched::Screen OnServer(xcb_connection_t* c)
{
    return [c](const TracePanel& panel, const QImage& expected) {
        const auto window = xcb_window_t(panel.window()->winId());
        const QRect area = DeviceArea(panel);
        QImage held;
        QElapsedTimer waited;
        waited.start();
        do {
            held = ServerPixels(c, window, area);
            if (held == expected) return QString();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (waited.elapsed() < 2000);
        return FirstDifference(held, expected);
    };
}

}  // namespace

class TestAtOnce : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyOperationIsOnTheServerAtOnce_data();
    void everyOperationIsOnTheServerAtOnce();
    void tracesSurviveBeingCovered();
    void cleanupTestCase();

private:
    std::unique_ptr<Form1> form_;
    xcb_connection_t* reader_ = nullptr;
};

void TestAtOnce::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    reader_ = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(reader_));
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestAtOnce::everyOperationIsOnTheServerAtOnce_data()
{
    QTest::addColumn<StimulusProtocol>("before");
    QTest::addColumn<StimulusProtocol>("protocol");

    // The run before leaves traces that the checked run's Clear must take
    // off the screen.
    QTest::newRow("DC after HyperP") << StimulusProtocol::HyperP << StimulusProtocol::DCdep;
    QTest::newRow("Graded after DC") << StimulusProtocol::DCdep << StimulusProtocol::Graded;
}

void TestAtOnce::everyOperationIsOnTheServerAtOnce()
{
    QFETCH(StimulusProtocol, before);
    QFETCH(StimulusProtocol, protocol);

    auto* vMap = form_->findChild<TracePanel*>(QStringLiteral("V_MAP"));
    auto* iMap = form_->findChild<TracePanel*>(QStringLiteral("I_MAP"));
    QVERIFY(vMap && iMap);

    const FixedParameters parameters;
    InputCurrent I{};
    NumberFormat format;
    Fill(before, I);
    Simulate({I, parameters, format, *vMap, *iMap});
    // The window's own repaints after a run come and go before the next.
    QTest::qWait(50);

    int operations = 0, changes = 0;
    QStringList failures;
    Watched v(*vMap, OnServer(reader_), operations, 50, failures, changes);
    Watched i(*iMap, OnServer(reader_), operations, 50, failures, changes);
    Fill(protocol, I);
    Simulate({I, parameters, format, v, i});

    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    QVERIFY(operations > 6000);
    // Both Clears, both start points and the lines that reach a new column
    // change what a panel shows: the check saw the screen follow.
    QVERIFY2(changes >= 10, qPrintable(QString::number(changes)));
}

// The traces went to the screen past the toolkit's own copy of the window;
// when another window has covered the panels, what comes back is the
// traces, not what the toolkit's copy held before the run.
void TestAtOnce::tracesSurviveBeingCovered()
{
    auto* vMap = form_->findChild<TracePanel*>(QStringLiteral("V_MAP"));
    auto* iMap = form_->findChild<TracePanel*>(QStringLiteral("I_MAP"));
    QVERIFY(vMap && iMap);
    QTest::qWait(50);
    const FixedParameters parameters;
    InputCurrent I{};
    Fill(StimulusProtocol::Pulses, I);
    Simulate({I, parameters, NumberFormat(), *vMap, *iMap});

    // Covered and uncovered before the window has handled any event.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(reader_)).data;
    const xcb_window_t cover = xcb_generate_id(reader_);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(reader_, XCB_COPY_FROM_PARENT, cover, screen->root, 0, 0,
                      screen->width_in_pixels, screen->height_in_pixels, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(reader_, cover);
    RoundTrip(reader_);
    xcb_destroy_window(reader_, cover);
    RoundTrip(reader_);

    for (TracePanel* panel : {vMap, iMap}) {
        const QRect area = DeviceArea(*panel);
        const QImage expected = Shown(*panel);
        QVERIFY(expected != QImage(expected.size(), QImage::Format_RGB32));
        QTRY_COMPARE_WITH_TIMEOUT(
            ServerPixels(reader_, xcb_window_t(form_->winId()), area), expected, 5000);
    }
}

void TestAtOnce::cleanupTestCase()
{
    form_.reset();
    if (reader_) xcb_disconnect(reader_);
}

int main(int argc, char* argv[])
{
    const PrivateXServer server;
    if (!server.Export()) return 1;
    SetPlatformDefaults();
    QApplication app(argc, argv);
    TestAtOnce test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atonce.moc"
