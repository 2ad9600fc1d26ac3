// The real spiketrace program in a real X window: the test starts a
// private virtual display of its own (Xvfb), starts the program,
// clicks "DC" through the X test extension (xdotool), reads the traces back
// from screenshots of the display and closes the window as a window manager
// would; then it starts the program again and closes it during a run that
// fails. The display has no window manager, so the window's place is asked
// of the X server and nothing depends on decorations or focus.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kit/PrivateXServer.h"
#include "kit/XRequests.h"
#include "kit/Xdotool.h"
#include "support/Reference.h"
#include "support/qtest/Needs.h"

using namespace spiketrace;
using namespace spiketrace::reference;

namespace {

// Every wait is bounded; a slow machine gets this long for each of them.
constexpr int TimeoutMs = 30000;
constexpr int PollMs = 100;

constexpr char Caption[] = "Tessaroy (Quandrel, 2003)";
const QSize ClientSize(546, 330);

// The window's layout, in pixels of its client area (96 dpi, scale 1).
const QRect VMapOuter(8, 8, 529, 209);
const QRect VMapArea(9, 9, 527, 207);
const QRect IMapArea(9, 225, 527, 39);
const QPoint DcButtonCentre(280 + 49 / 2, 272 + 17 / 2);
const QPoint DFieldCentre(160 + 33 / 2, 272 + 18 / 2);
const QRect DFieldInside(162, 274, 29, 14);

// On the potential panel a threshold crossing at time x is a vertical
// stroke from y = 20 (the 30 mV level) to y = 115 (the reset to -65 mV) in
// the column of x.
const int StrokeTop = CrossingRow;
const int StrokeBottom = ResetRow;
// The DC run ends at 10 units of current (y = 15, row 11 of the current
// panel) and its last line reaches the last column, 526.
const QPoint LastCurrentPixel(526, 11);
const QList<int> DcCrossingColumns = StrokeColumns(DcCrossings);

bool IsBlack(const QImage& image, QPoint at) { return (image.pixel(at) & 0xFFFFFFu) == 0; }

bool IsFullStroke(const QImage& client, int column)
{
    for (int row = StrokeTop; row <= StrokeBottom; ++row)
        if (!IsBlack(client, VMapArea.topLeft() + QPoint(column, row))) return false;
    return true;
}

QList<int> FullStrokeColumns(const QImage& client)
{
    QList<int> columns;
    for (int column = 0; column < VMapArea.width(); ++column)
        if (IsFullStroke(client, column)) columns.push_back(column);
    return columns;
}

// Text is drawn smoothed: its ink is dark rather than black.
int DarkPixels(const QImage& client, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += qGray(client.pixel(x, y)) < 128;
    return count;
}

int BlackPixels(const QImage& client, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += IsBlack(client, {x, y});
    return count;
}

bool FrameIsDrawn(const QImage& client, const QRect& outer)
{
    for (int x = outer.left(); x <= outer.right(); ++x)
        if (!IsBlack(client, {x, outer.top()}) || !IsBlack(client, {x, outer.bottom()}))
            return false;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        if (!IsBlack(client, {outer.left(), y}) || !IsBlack(client, {outer.right(), y}))
            return false;
    return true;
}

QString Columns(const QList<int>& columns)
{
    QStringList texts;
    for (int c : columns) texts << QString::number(c);
    return texts.join(QLatin1String(", "));
}

bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > TimeoutMs) return false;
        QTest::qWait(PollMs);
    }
    return true;
}

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithBlankPanels();
    void dcRunFinishes();
    void dcCrossingStroke_data();
    void dcCrossingStroke();
    void nothingElseReachesThreshold();
    void closingTheWindowEndsTheProgram();
    void closingDuringAFailedRunEndsTheProgram();
    void cleanup();
    void cleanupTestCase();

private:
    void StartProgram();
    void SendClose();
    void SendClick(QPoint at);
    bool ReadClientPlace();
    QImage GrabClient() const;
    void KeepForDiagnosis(const QImage& image, const char* what) const;

    QProcess program_;
    XConnection x_;
    xcb_window_t window_ = 0;
    QRect client_;
    QImage afterDc_;
};

// The client area's place on the screen, from the X server itself.
bool TestEndToEnd::ReadClientPlace()
{
    xcb_connection_t* c = x_.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr), &free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_, root, 0, 0),
                                        nullptr),
        &free);
    if (!geometry || !origin) return false;
    client_ = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return true;
}

QImage TestEndToEnd::GrabClient() const
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, client_.x(), client_.y(), client_.width(), client_.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void TestEndToEnd::KeepForDiagnosis(const QImage& image, const char* what) const
{
    const QString file = QStringLiteral("tst_endtoend-%1.png").arg(QLatin1String(what));
    if (image.save(file)) qWarning("screenshot kept in %s", qPrintable(file));
}

void TestEndToEnd::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    x_ = Connect(nullptr);
    QVERIFY2(x_, "cannot connect to the X display");

    // Scale 1 and a fixed locale, whatever the caller's desktop uses.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_QPA_PLATFORMTHEME",
                             "QT_STYLE_OVERRIDE"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    program_.setProcessEnvironment(environment);
    program_.setProcessChannelMode(QProcess::MergedChannels);
    StartProgram();
}

// Starts the program and waits until its window shows the panels' frame.
void TestEndToEnd::StartProgram()
{
    program_.start(QStringLiteral(SPIKETRACE_PROGRAM), {});
    QVERIFY2(program_.waitForStarted(TimeoutMs), qPrintable(program_.errorString()));

    // The program's own visible window with the caption.
    const QStringList search = {QStringLiteral("search"),
                                QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"),
                                QString::number(program_.processId()),
                                QStringLiteral("--name"),
                                QLatin1Char('^') + QRegularExpression::escape(Caption) +
                                    QLatin1Char('$')};
    const bool found = WaitFor([&] {
        if (program_.state() != QProcess::Running) return true;
        const XdotoolResult searched = Xdotool(search);
        const QStringList ids = searched.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!searched.ok || ids.isEmpty()) return false;
        window_ = ids.first().toUInt();
        return window_ != 0;
    });
    QVERIFY2(program_.state() == QProcess::Running, "the program ended before it showed its window");
    QVERIFY2(found, "no visible window with the caption appeared");
    QVERIFY(ReadClientPlace());
    QCOMPARE(client_.size(), ClientSize);

    // Mapped is not yet painted: wait for the frame of the potential panel.
    QImage shot;
    const bool painted = WaitFor([&] {
        shot = GrabClient();
        return FrameIsDrawn(shot, VMapOuter);
    });
    if (!painted) KeepForDiagnosis(shot, "start");
    QVERIFY2(painted, "the window never showed the frame of the potential panel");
}

void TestEndToEnd::startsWithBlankPanels()
{
    const QImage shot = GrabClient();
    QCOMPARE(BlackPixels(shot, VMapArea), 0);
    QCOMPARE(BlackPixels(shot, IMapArea), 0);
}

void TestEndToEnd::dcRunFinishes()
{
    const QPoint at = client_.topLeft() + DcButtonCentre;
    const bool clicked =
        Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                 QStringLiteral("click"), QStringLiteral("1")})
            .ok;
    QVERIFY2(clicked, "xdotool could not click");

    // Each step draws on the potential panel first, so the run is over once
    // the current trace has reached the right edge; then nothing moves.
    QImage shot;
    const bool finished = WaitFor([&] {
        shot = GrabClient();
        return IsBlack(shot, IMapArea.topLeft() + LastCurrentPixel);
    });
    if (!finished) KeepForDiagnosis(shot, "dc-run");
    QVERIFY2(finished, "the DC run did not reach the end of its traces");
    const bool settled = WaitFor([&] {
        QTest::qWait(300);
        const QImage again = GrabClient();
        const bool same = again == shot;
        shot = again;
        return same;
    });
    QVERIFY2(settled, "the panels kept changing after the run");
    QVERIFY2(program_.state() == QProcess::Running, "the program ended during the run");
    afterDc_ = shot;
}

void TestEndToEnd::dcCrossingStroke_data()
{
    QTest::addColumn<int>("column");
    // Crossing times of the DC protocol with the default parameters.
    for (int step : DcCrossings)
        QTest::addRow("%.1f ms", TimeOfStep(step)) << ColumnOf(TimeOfStep(step));
}

void TestEndToEnd::dcCrossingStroke()
{
    QFETCH(int, column);
    QVERIFY2(!afterDc_.isNull(), "no DC run to look at");
    for (int row = StrokeTop; row <= StrokeBottom; ++row)
        QVERIFY2(IsBlack(afterDc_, VMapArea.topLeft() + QPoint(column, row)),
                 qPrintable(QStringLiteral("row %1 of the stroke is not drawn").arg(row)));
}

// The trace never rises above the 30 mV level, where each spike is reset,
// and only the crossings draw a line over the whole height of a stroke.
void TestEndToEnd::nothingElseReachesThreshold()
{
    QVERIFY2(!afterDc_.isNull(), "no DC run to look at");
    QCOMPARE(BlackPixels(afterDc_, QRect(VMapArea.left(), VMapArea.top(), VMapArea.width(),
                                         StrokeTop)),
             0);
    const QList<int> strokes = FullStrokeColumns(afterDc_);
    QVERIFY2(strokes == DcCrossingColumns,
             qPrintable(QStringLiteral("full strokes in columns %1").arg(Columns(strokes))));
    // Between two strokes the trace crosses a column in a few pixels only.
    for (qsizetype i = 1; i < DcCrossingColumns.size(); ++i) {
        const int between = (DcCrossingColumns[i - 1] + DcCrossingColumns[i]) / 2;
        QVERIFY(BlackPixels(afterDc_, QRect(VMapArea.left() + between, VMapArea.top(), 1,
                                            VMapArea.height())) < 10);
    }
}

// Asks the window to close, as a window manager's close box does.
void TestEndToEnd::SendClose()
{
    QVERIFY(RequestClose(x_.get(), window_));
}

// A press and release of the first button at a point of the client area,
// sent to the window like the close request, so that both reach the
// program together and in this order.
void TestEndToEnd::SendClick(QPoint at)
{
    xcb_connection_t* c = x_.get();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (const auto& [type, state] : {std::pair{XCB_BUTTON_PRESS, 0}, {XCB_BUTTON_RELEASE,
                                                                        XCB_BUTTON_MASK_1}}) {
        xcb_button_press_event_t button{};
        button.response_type = uint8_t(type);
        button.detail = 1;
        button.root = root;
        button.event = window_;
        button.root_x = int16_t(client_.x() + at.x());
        button.root_y = int16_t(client_.y() + at.y());
        button.event_x = int16_t(at.x());
        button.event_y = int16_t(at.y());
        button.state = uint16_t(state);
        button.same_screen = 1;
        xcb_send_event(c, 0, window_, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&button));
    }
}

void TestEndToEnd::closingTheWindowEndsTheProgram()
{
    SendClose();
    xcb_flush(x_.get());
    QVERIFY2(program_.waitForFinished(TimeoutMs), "the program did not end after the close");
    QCOMPARE(program_.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_.exitCode(), 0);
}

// A close request that comes during a run that fails ends the program once
// the run is over, without the message: d holds a word, so the DC run
// fails at its first crossing, after the close request has arrived.
void TestEndToEnd::closingDuringAFailedRunEndsTheProgram()
{
    // The close is sent right after the click, but the failed run is short
    // (it stops at the first spike, some 5 ms): on a loaded machine the
    // close may reach the program only once the message box is up, which
    // refuses it, as it refuses any close of the window it blocks. That is
    // the test's race, not the program's, and looks the same as the fault
    // this guards against (the close taken by the box); so the scenario is
    // tried a few times, and one clean end is enough, which the fault never
    // gives.
    constexpr int Attempts = 3;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        StartProgram();
        if (QTest::currentTestFailed()) return;
        const QPoint d = DFieldCentre + client_.topLeft();
        const int inkBefore = DarkPixels(GrabClient(), DFieldInside);
        const bool typed =
            Xdotool({QStringLiteral("mousemove"), QString::number(d.x()), QString::number(d.y()),
                     QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"),
                     QStringLiteral("ctrl+a"), QStringLiteral("type"), QStringLiteral("word")})
                .ok;
        QVERIFY2(typed, "xdotool could not type");
        // "word" has more ink than "8" and a cursor.
        QVERIFY2(WaitFor([&] { return DarkPixels(GrabClient(), DFieldInside) > inkBefore + 20; }),
                 "the word did not appear in d");

        SendClick(DcButtonCentre);
        SendClose();
        xcb_flush(x_.get());
        if (program_.waitForFinished(attempt < Attempts ? 5000 : TimeoutMs)) {
            QCOMPARE(program_.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program_.exitCode(), 0);
            return;
        }
        program_.kill();
        program_.waitForFinished(TimeoutMs);
    }
    QFAIL("the program did not end after the close during the failed run");
}

void TestEndToEnd::cleanup()
{
    if (QTest::currentTestFailed()) {
        const QByteArray output = program_.readAll();
        if (!output.isEmpty()) qWarning("the program wrote:\n%s", output.constData());
    }
}

void TestEndToEnd::cleanupTestCase()
{
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(TimeoutMs);
    }
    x_.reset();
}

int main(int argc, char* argv[])
{
    if (const QString missing = Missing({"Xvfb", "xdotool"}); !missing.isEmpty())
        return Skip(missing);
    // A display of its own, so that no desktop, window manager or other
    // window can interfere, whoever runs the test.
    const PrivateXServer server(PrivateXServer::Options{1024, 768, 24, false});
    if (!server.Export()) return 1;
    QGuiApplication app(argc, argv);
    TestEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endtoend.moc"
