// The trace panels: where a user point lands, how lines are clipped to the
// drawing area, what Clear resets, and what a paint shows.

#include <QPalette>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <limits>

#include "Pixels.h"
#include "panel/TracePanel.h"

using namespace spiketrace;
using namespace spiketrace::reference;

namespace {

// The two panels of the window, at 96 dpi: outer bounds with the frame,
// twips per unit down.
enum class Panel { V, I };

std::unique_ptr<TracePanel> Make(Panel panel, QWidget* parent = nullptr)
{
    if (panel == Panel::V)
        return std::make_unique<TracePanel>(QRect(8, 8, 529, 209), reference::TwipsPerUnitX,
                                            reference::VMapTwipsPerUnitY, parent);
    return std::make_unique<TracePanel>(QRect(8, 224, 529, 41), reference::TwipsPerUnitX,
                                        reference::IMapTwipsPerUnitY, parent);
}

constexpr Rgb Red = 0xFF0000;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Every pixel of the rectangle, row by row, as DrawnPixels lists them.
QList<QPoint> PixelsOf(const QRect& rect)
{
    QList<QPoint> pixels;
    for (int row = rect.top(); row <= rect.bottom(); ++row)
        for (int column = rect.left(); column <= rect.right(); ++column)
            pixels.append(QPoint(column, row));
    return pixels;
}

void CompareDrawing(const QImage& drawing, const QList<QPoint>& expected)
{
    const QList<QPoint> drawn = DrawnPixels(drawing);
    QVERIFY2(drawn == expected, qPrintable(QStringLiteral("drawn: %1\nexpected: %2")
                                               .arg(Describe(drawn), Describe(expected))));
}

// The drawing area as the screen holds it; on the offscreen platform that
// is the window's flushed QBackingStore.
QImage OnScreen(const TracePanel& panel)
{
    const QWidget* window = panel.window();
    const QRect area = panel.DeviceArea();
    return window->screen()
        ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The pixels of `shown` inside `box` that differ from `expected`.
int Differing(const QImage& shown, const QImage& expected, const QRect& box)
{
    int differing = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            differing += (shown.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF);
    return differing;
}

QPalette Scheme(const QPalette& from, QColor base, QColor text)
{
    QPalette scheme = from;
    scheme.setColor(QPalette::Base, base);
    scheme.setColor(QPalette::Text, text);
    return scheme;
}

// A window whose own background differs from the panel's.
struct ShownPanel {
    ShownPanel()
    {
        QPalette scheme = window.palette();
        scheme.setColor(QPalette::Window, QColor(0x40, 0x80, 0x40));
        window.setPalette(scheme);
        window.setAutoFillBackground(true);
        window.resize(545, 300);
        window.show();
    }
    QWidget window;
    std::unique_ptr<TracePanel> panel = Make(Panel::V, &window);
};

}  // namespace

class TestTracePanel : public QObject {
    Q_OBJECT

private slots:
    void geometry();
    void point_data();
    void point();
    void line_data();
    void line();
    void lineThroughFromFarAway();
    void nonFiniteCoordinates();
    void clearStartsAgainAtTopLeft();
    void clearLeavesTheOtherPanel();
    void paint_data();
    void paint();
    void panelLargerThanItsWindow();
    void operationAfterShowingAgain();
    void schemeChange_data();
    void schemeChange();
};

void TestTracePanel::geometry()
{
    const auto v = Make(Panel::V);
    const auto i = Make(Panel::I);
    QCOMPARE(v->geometry(), QRect(8, 8, 529, 209));
    QCOMPARE(i->geometry(), QRect(8, 224, 529, 41));
    QCOMPARE(v->Drawing().size(), QSize(527, 207));
    QCOMPARE(i->Drawing().size(), QSize(527, 39));
    QCOMPARE(v->DrawingArea(), QRect(1, 1, 527, 207));
    QVERIFY(Blank(v->Drawing()));
    QCOMPARE(v->CurrentPoint(), QPointF(0, 0));
    QCOMPARE(v->focusPolicy(), Qt::NoFocus);
}

// SetPoint lights the one pixel at the point, if it lies inside, and makes
// the point the current point either way.
void TestTracePanel::point_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QList<QPoint>>("pixels");

    using P = QList<QPoint>;
    QTest::newRow("V start of the potential trace") << Panel::V << QPointF(0, 115) << P{{0, 157}};
    QTest::newRow("V 30 mV level") << Panel::V << QPointF(54.3, 20) << P{{95, 27}};
    QTest::newRow("I start of the current trace") << Panel::I << QPointF(1, 25) << P{{1, 18}};
    QTest::newRow("I current 10") << Panel::I << QPointF(100, 15) << P{{175, 11}};
    QTest::newRow("I current -20") << Panel::I << QPointF(100, 45) << P{{175, 33}};
    QTest::newRow("V bottom-right corner") << Panel::V << QPointF(299.9, 151.4) << P{{526, 206}};
    QTest::newRow("V x = 300 past the right edge") << Panel::V << QPointF(300, 50) << P{};
    QTest::newRow("V above the top") << Panel::V << QPointF(10, -0.01) << P{};
    QTest::newRow("V left of the area") << Panel::V << QPointF(-0.01, 10) << P{};
    QTest::newRow("I below the bottom") << Panel::I << QPointF(10, 52.71) << P{};
    QTest::newRow("I Graded's top, y = -5") << Panel::I << QPointF(299.9, -5) << P{};
    QTest::newRow("V far away") << Panel::V << QPointF(-1e30, 1e30) << P{};
}

void TestTracePanel::point()
{
    QFETCH(Panel, panel);
    QFETCH(QPointF, at);
    QFETCH(QList<QPoint>, pixels);

    const auto p = Make(panel);
    p->SetPoint(float(at.x()), float(at.y()), Black);
    CompareDrawing(p->Drawing(), pixels);
    for (const QPoint& pixel : pixels) QCOMPARE(p->Drawing().pixel(pixel), qRgb(0, 0, 0));
    QCOMPARE(p->CurrentPoint(), QPointF(float(at.x()), float(at.y())));
}

// SetPoint at one point, LineTo the other: the pixels drawn are those of
// the full line that lie inside the drawing area.
void TestTracePanel::line_data()
{
    QTest::addColumn<Panel>("panel");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("pixels");

    QTest::newRow("crossing stroke down") << Panel::V << QPointF(54.3, 20) << QPointF(54.3, 115)
                                          << QRect(95, 27, 1, 131);
    QTest::newRow("crossing stroke up") << Panel::V << QPointF(54.3, 115) << QPointF(54.3, 20)
                                        << QRect(95, 27, 1, 131);
    QTest::newRow("right to left, first current line")
        << Panel::I << QPointF(1, 25) << QPointF(0.1f, 25) << QRect(0, 18, 2, 1);
    QTest::newRow("right to left") << Panel::V << QPointF(20, 10) << QPointF(10, 10)
                                   << QRect(17, 13, 19, 1);
    QTest::newRow("x = 300 cut at the right edge")
        << Panel::V << QPointF(290, 50) << QPointF(300, 50) << QRect(509, 68, 18, 1);
    QTest::newRow("Graded's current cut at the top")
        << Panel::I << QPointF(290, 5) << QPointF(290, -5) << QRect(509, 0, 1, 4);
    QTest::newRow("from a point above the area")
        << Panel::I << QPointF(5, -10) << QPointF(5, 10) << QRect(8, 0, 1, 8);
    QTest::newRow("from far above") << Panel::I << QPointF(5, -1e30) << QPointF(5, 10)
                                    << QRect(8, 0, 1, 8);
    QTest::newRow("from far below") << Panel::I << QPointF(5, 1e30) << QPointF(5, 10)
                                    << QRect(8, 7, 1, 32);
    QTest::newRow("to far right") << Panel::V << QPointF(290, 50) << QPointF(1e30, 50)
                                  << QRect(509, 68, 18, 1);
    QTest::newRow("across, both ends far outside")
        << Panel::V << QPointF(-1e30, 50) << QPointF(1e30, 50) << QRect(0, 68, 527, 1);
    QTest::newRow("down, both ends far outside")
        << Panel::V << QPointF(150, -1e30) << QPointF(150, 1e30) << QRect(263, 0, 1, 207);
    QTest::newRow("both ends outside, passing the corner")
        << Panel::V << QPointF(-10, 5) << QPointF(5, -10) << QRect();
    QTest::newRow("both ends far outside, missing")
        << Panel::I << QPointF(-1e30, -1e30) << QPointF(1e30, -1e30) << QRect();
}

void TestTracePanel::line()
{
    QFETCH(Panel, panel);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRect, pixels);

    const auto p = Make(panel);
    p->SetPoint(float(from.x()), float(from.y()), Red);
    p->LineTo(float(to.x()), float(to.y()), Black);
    // The start pixel, red, is drawn over in black where the line covers it.
    QList<QPoint> drawn = DrawnPixels(p->Drawing());
    CompareDrawing(p->Drawing(), PixelsOf(pixels));
    for (const QPoint& pixel : drawn) QCOMPARE(p->Drawing().pixel(pixel), qRgb(0, 0, 0));
    QCOMPARE(p->CurrentPoint(), QPointF(float(to.x()), float(to.y())));
}

// The diagonal of the drawing area, extended to both sides by a million
// times its length: every column shows the line where it belongs.
void TestTracePanel::lineThroughFromFarAway()
{
    const auto p = Make(Panel::V);
    const float far = 1e6f;
    p->SetPoint(-300 * far, -151.463f * far, Black);
    p->LineTo(300 * far, 151.463f * far, Black);

    const double slope = 207.0 / 527.0;
    const QList<QPoint> drawn = DrawnPixels(p->Drawing());
    for (const QPoint& pixel : drawn)
        QVERIFY2(std::abs(pixel.y() + 0.5 - slope * (pixel.x() + 0.5)) <= 1.5,
                 qPrintable(Describe({pixel})));
    for (int column = 0; column < 520; ++column)
        QVERIFY2(std::any_of(drawn.begin(), drawn.end(),
                             [&](const QPoint& pixel) { return pixel.x() == column; }),
                 qPrintable(QStringLiteral("column %1 empty").arg(column)));
}

// A coordinate that is not finite (a diverging run narrows its doubles to
// infinities) skips the operation; the panel goes on drawing.
void TestTracePanel::nonFiniteCoordinates()
{
    const auto p = Make(Panel::V);
    p->SetPoint(NaN, 5, Black);
    p->LineTo(10, 10, Black);  // from a point that is no point
    QVERIFY(Blank(p->Drawing()));

    p->SetPoint(10, 10, Black);
    p->LineTo(Inf, 10, Black);
    p->LineTo(20, -Inf, Black);
    p->LineTo(-Inf, -Inf, Black);
    p->LineTo(NaN, NaN, Black);
    p->LineTo(20, 10, Black);
    CompareDrawing(p->Drawing(), {{17, 13}});

    p->SetPoint(10, 10, Black);
    p->LineTo(20, 10, Black);
    CompareDrawing(p->Drawing(), PixelsOf(QRect(17, 13, 19, 1)));
}

// Clear empties the drawing area and sets the current point to (0, 0):
// a LineTo without SetPoint then starts at the top-left corner.
void TestTracePanel::clearStartsAgainAtTopLeft()
{
    const auto p = Make(Panel::V);
    p->SetPoint(0, 115, Black);
    p->LineTo(200, 100, Black);
    p->Clear();
    QVERIFY(Blank(p->Drawing()));
    QCOMPARE(p->CurrentPoint(), QPointF(0, 0));

    p->LineTo(10, 10, Black);
    const QList<QPoint> drawn = DrawnPixels(p->Drawing());
    QVERIFY(drawn.contains(QPoint(0, 0)));
    QVERIFY(drawn.contains(QPoint(17, 13)));
    for (int column = 0; column <= 17; ++column)
        QVERIFY(std::any_of(drawn.begin(), drawn.end(),
                            [&](const QPoint& pixel) { return pixel.x() == column; }));
    for (const QPoint& pixel : drawn) QVERIFY(QRect(0, 0, 18, 14).contains(pixel));
}

void TestTracePanel::clearLeavesTheOtherPanel()
{
    QWidget window;
    const auto v = Make(Panel::V, &window);
    const auto i = Make(Panel::I, &window);
    v->SetPoint(0, 115, Black);
    v->LineTo(50, 115, Black);
    i->SetPoint(1, 25, Black);
    i->LineTo(50, 25, Black);

    const QImage current = i->Drawing().copy();
    v->Clear();
    QVERIFY(Blank(v->Drawing()));
    QCOMPARE(i->Drawing(), current);
    QCOMPARE(i->CurrentPoint(), QPointF(50, 25));
    // The current trace goes on from where it was.
    i->LineTo(60, 25, Black);
    CompareDrawing(i->Drawing(), PixelsOf(QRect(1, 18, ColumnOf(60), 1)));

    const QImage potential = v->Drawing().copy();
    v->LineTo(10, 10, Black);
    const QImage drawnV = v->Drawing().copy();
    i->Clear();
    QVERIFY(Blank(i->Drawing()));
    QCOMPARE(v->Drawing(), drawnV);
    QCOMPARE(v->CurrentPoint(), QPointF(10, 10));
    QVERIFY(potential != drawnV);
}

// A paint shows the frame in the scheme's frame colour, the drawing area in
// its window-background colour, and the traces drawn black in the scheme's
// trace colour, all taken as the scheme is at paint time.
void TestTracePanel::paint_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("frame");
    QTest::addColumn<QColor>("trace");

    // A frame colour that is not black tells the traces from the frame.
    QTest::newRow("light scheme") << QColor(Qt::white) << QColor(0x30, 0x30, 0x30)
                                  << QColor(Qt::red) << QColor(Qt::black);
    QTest::newRow("dark scheme") << QColor(0x20, 0x20, 0x24) << QColor(0xDD, 0xDD, 0xDD)
                                 << QColor(0xDD, 0xDD, 0xDD) << QColor(0xDD, 0xDD, 0xDD);
    QTest::newRow("dark scheme, text too dim")
        << QColor(0x20, 0x20, 0x24) << QColor(0x70, 0x70, 0x70) << QColor(0xDD, 0xDD, 0xDD)
        << QColor(Qt::white);
}

void TestTracePanel::paint()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QColor, frame);
    QFETCH(QColor, trace);

    const auto p = Make(Panel::V);
    // Lines from beyond every edge: none reaches the frame.
    p->SetPoint(-1e4f, 50, Black);
    p->LineTo(1e4f, 50, Black);
    p->SetPoint(150, -1e4f, Black);
    p->LineTo(150, 1e4f, Black);
    p->SetPoint(290, 100, Black);
    p->LineTo(300, 100, Black);

    // The scheme changes after the drawing: a paint takes it as it is now.
    QPalette scheme = p->palette();
    scheme.setColor(QPalette::Base, base);
    scheme.setColor(QPalette::Text, text);
    scheme.setColor(QPalette::WindowText, frame);
    p->setPalette(scheme);

    const QImage shown = p->grab().toImage();
    QCOMPARE(shown.size(), QSize(529, 209));
    const QImage& drawing = p->Drawing();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool onFrame = x == 0 || y == 0 || x == 528 || y == 208;
            const QColor expected = onFrame                         ? frame
                                    : Drawn(drawing, x - 1, y - 1) ? trace
                                                                    : base;
            QVERIFY2(shown.pixelColor(x, y) == expected,
                     qPrintable(QStringLiteral("pixel (%1,%2) is %3, not %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(shown.pixelColor(x, y).name(), expected.name())));
        }
    }
    // What the traces are in the drawing.
    QCOMPARE(ColumnsOnRow(drawing, 68).size(), 527);
    QVERIFY(Drawn(drawing, 263, 0) && Drawn(drawing, 263, 206));
    QCOMPARE(ColumnsOnRow(drawing, 136).last(), 526);
}

// A panel that reaches beyond its window draws into its own image as ever
// and shows what the window has room for, without writing past the
// window's pixels (the sanitizer build watches for that).
void TestTracePanel::panelLargerThanItsWindow()
{
    QWidget window;
    window.resize(100, 60);
    const auto p = Make(Panel::V, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int pass = 0; pass < 2; ++pass) {
        p->Clear();
        p->SetPoint(0, 115, Black);
        p->LineTo(300, 0, Black);
        p->SetPoint(290, 150, Black);
        p->LineTo(300, 151, Black);
    }
    QVERIFY(Drawn(p->Drawing(), 0, 157));
    QVERIFY(Drawn(p->Drawing(), 526, 0));
    QVERIFY(Drawn(p->Drawing(), 509, 205));
}

// While the panel is hidden its window paints its own background over it;
// the first operation after it is shown again, before the event loop runs,
// paints its whole rectangle, not only the pixels it lit.
void TestTracePanel::operationAfterShowingAgain()
{
    ShownPanel shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    TracePanel& p = *shown.panel;
    const QRect whole = p.Shown().rect();
    // As a run starts: from here on the store holds what the panel shows.
    p.Clear();
    p.SetPoint(10, 10, Black);
    p.LineTo(100, 60, Black);
    QTRY_COMPARE(Differing(OnScreen(p), p.Shown(), whole), 0);
    p.hide();
    // Until the window has painted its own background where the panel was.
    QImage background(p.Shown().size(), QImage::Format_RGB32);
    background.fill(shown.window.palette().color(QPalette::Window));
    QTRY_COMPARE(Differing(OnScreen(p), background, whole), 0);
    p.show();
    p.SetPoint(120, 20, Black);
    p.LineTo(200, 100, Black);
    const QRect box(QPoint(*p.DevicePixel({120, 20})), QPoint(*p.DevicePixel({200, 100})));
    QCOMPARE(Differing(OnScreen(p), p.Shown(), box), 0);
}

// A change of scheme while the panel shows traces: the traces already drawn
// take the new trace colour and the background follows, the next operation
// shows both at once in its rectangle, and the whole area once the event
// loop has run. Then back again.
void TestTracePanel::schemeChange_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("trace");
    // Whether the scheme changes for the whole application, as when the
    // desktop's changes, or for the panel alone.
    QTest::addColumn<bool>("desktop");

    for (const bool desktop : {false, true}) {
        const char* where = desktop ? "desktop" : "panel";
        QTest::addRow("%s, light to dark", where)
            << QColor(0x24, 0x24, 0x24) << QColor(0xEE, 0xEE, 0xEC) << QColor(0xEE, 0xEE, 0xEC)
            << desktop;
        QTest::addRow("%s, light to light grey", where)
            << QColor(0xE0, 0xE0, 0xE0) << QColor(Qt::black) << QColor(Qt::black) << desktop;
    }
}

void TestTracePanel::schemeChange()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QColor, trace);
    QFETCH(bool, desktop);

    const QPalette original = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    ShownPanel shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    TracePanel& p = *shown.panel;
    const auto take = [&](const QPalette& scheme) {
        if (desktop) {
            // Qt hands it to the widgets through posted events.
            QApplication::setPalette(scheme);
            QCoreApplication::sendPostedEvents();
        } else
            p.setPalette(scheme);
    };
    const QPalette light = Scheme(original, Qt::white, Qt::black);
    take(light);
    p.Clear();
    p.SetPoint(0, 115, Black);
    p.LineTo(50, 100, Black);
    p.LineTo(100, 20, Red);
    const QRect whole = p.Shown().rect();
    QTRY_COMPARE(Differing(OnScreen(p), p.Shown(), whole), 0);

    for (const bool back : {false, true}) {
        take(back ? light : Scheme(light, base, text));
        const QColor nowTrace = back ? QColor(Qt::black) : trace;
        const QColor nowBase = back ? QColor(Qt::white) : base;
        QCOMPARE(p.TraceColour(), nowTrace);
        p.SetPoint(120, 20, Black);
        p.LineTo(200, 100, Black);
        const QRect box(QPoint(*p.DevicePixel({120, 20})), QPoint(*p.DevicePixel({200, 100})));
        QCOMPARE(Differing(OnScreen(p), p.Shown(), box), 0);
        // The paint the change asked for, once the event loop runs.
        QTRY_COMPARE(Differing(OnScreen(p), p.Shown(), whole), 0);
        const QImage screen = OnScreen(p);
        // What the shown image holds, from the drawing.
        for (const QPoint& pixel : DrawnPixels(p.Drawing())) {
            const QRgb drawn = p.Drawing().pixel(pixel) & 0xFFFFFF;
            QCOMPARE(QColor(screen.pixel(pixel)), drawn == 0 ? nowTrace : QColor(drawn));
        }
        QCOMPARE(QColor(screen.pixel(300, 150)), nowBase);
    }
}

QTEST_MAIN(TestTracePanel)
#include "tst_tracepanel.moc"
