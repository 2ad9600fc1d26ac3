#pragma once

// What a real X server holds of a trace panel's drawing area, read through
// a connection of the test's own, a check of it after an operation, and
// the check of a whole run.

#include <QElapsedTimer>
#include <QImage>
#include <QtTest>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <xcb/xcb.h>

#include "Watched.h"
#include "kit/PrivateXServer.h"
#include "kit/XRequests.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"

namespace spiketrace {

// The test's X server: of the depth SPIKETRACE_XVFB_DEPTH names, 24 unless
// the test is told.
inline PrivateXServer::Options ServerOfTestDepth()
{
    PrivateXServer::Options options;
    if (const char* depth = std::getenv("SPIKETRACE_XVFB_DEPTH")) options.depth = std::atoi(depth);
    return options;
}

// How a window of the given depth holds 8-bit colours, as QImage converts
// them; nothing for depths without a 32-bit equivalent here.
inline QImage::Format ServerFormat(int depth)
{
    switch (depth) {
    case 16: return QImage::Format_RGB16;
    case 24: return QImage::Format_RGB32;
    case 30: return QImage::Format_RGB30;
    default: return QImage::Format_Invalid;
    }
}

// An image as a server of that depth can hold it.
inline QImage AtDepth(const QImage& image, int depth)
{
    return image.convertToFormat(ServerFormat(depth)).convertToFormat(QImage::Format_RGB32);
}

// What the X server holds of the panel's drawing area, 0xRRGGBB per pixel,
// or as the server holds it when `raw`.
inline QImage ServerPixels(xcb_connection_t* c, xcb_window_t window, const QRect& area,
                    bool raw = false)
{
    const Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(area.x()),
                          std::int16_t(area.y()), std::uint16_t(area.width()),
                          std::uint16_t(area.height()), ~0u),
            nullptr),
        &std::free);
    if (!reply) return {};
    QImage pixels;
    const QImage::Format format = ServerFormat(reply->depth);
    const int bytes = format == QImage::Format_RGB16 ? 2 : 4;
    // Rows are padded to 32 bits.
    const int stride = (area.width() * bytes + 3) / 4 * 4;
    if (format != QImage::Format_Invalid &&
        xcb_get_image_data_length(reply.get()) == stride * area.height())
        pixels = QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), stride,
                        format)
                     .copy();
    if (!raw) pixels = pixels.convertToFormat(QImage::Format_RGB32);
    return pixels;
}

inline int Depth(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root_depth;
}

// Whether the X server, asked through the test's own connection, holds the
// panel's drawing area as expected. The server takes the requests of the
// two connections in its own order, so the test's request may be served
// before the panel's, already sent, are read: it asks again for a while.
// Requests that the panel only buffered would never arrive, since nothing
// in this process sends them while the run is stopped here.
inline Watched::Screen OnServer(xcb_connection_t* c)
{
    return [c](const TracePanel& panel, const QImage& shown) {
        const auto window = xcb_window_t(panel.window()->winId());
        const QRect area = panel.DeviceArea();
        const QImage expected = AtDepth(shown, Depth(c));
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

// What the program does between two runs: the event loop handles what the
// last run and the user left it (the paint that brings Qt's copy of a
// panel up to date after a native write, the repaint of a new scheme),
// and the X server has what Qt sent for it. Widgets post their paints
// (QWidget::update()), so one pass of the loop takes every paint asked
// so far; the round trip is the server's answer to a request sent after
// them.
inline void BetweenRuns()
{
    QCoreApplication::processEvents();
    RoundTrip(ApplicationConnection());
}

// The runs watched, as QtTest data: each after a run that leaves traces
// the watched run's Clear must take off the screen.
inline void WatchedRuns()
{
    QTest::addColumn<StimulusProtocol>("before");
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::newRow("DC after HyperP") << StimulusProtocol::HyperP << StimulusProtocol::DCdep;
    QTest::newRow("Graded after DC") << StimulusProtocol::DCdep << StimulusProtocol::Graded;
}

// After a run of the data's `before`, each of the first 50 operations of
// a run of its `protocol` on the two panels is on the X server at once,
// and so is the run's last.
inline void CheckRunOnServer(xcb_connection_t* c, TracePanel& vMap, TracePanel& iMap)
{
    QFETCH(StimulusProtocol, before);
    QFETCH(StimulusProtocol, protocol);
    const FixedParameters parameters;
    InputCurrent I{};
    NumberFormat format;
    Fill(before, I);
    Simulate({I, parameters, format, vMap, iMap});
    BetweenRuns();

    int operations = 0, changes = 0;
    QStringList failures;
    Watched v(vMap, OnServer(c), operations, 50, failures, changes);
    Watched i(iMap, OnServer(c), operations, 50, failures, changes);
    Fill(protocol, I);
    Simulate({I, parameters, format, v, i});

    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    QVERIFY(operations > 6000);
    // Both Clears, both start points and the lines that reach a new column
    // change what a panel shows: the check saw the screen follow.
    QVERIFY2(changes >= 10, qPrintable(QString::number(changes)));
    for (const TracePanel* panel : {&vMap, &iMap})
        QCOMPARE(OnServer(c)(*panel, Shown(*panel)), QString());
}

}  // namespace spiketrace
