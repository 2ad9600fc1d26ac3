// The drawing core: where user points fall in device pixels, how lines
// from far away are cut, which pixels a line lights compared with
// QPainter's, where QPainter fills a rectangle at a fractional ratio, and
// which colour a trace takes on a scheme's background.

#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

#include "drawing/DeviceMapping.h"
#include "drawing/Rasteriser.h"
#include "drawing/TraceColour.h"
#include "support/Reference.h"

using namespace spiketrace;

namespace {

// The potential panel's drawing area at 96 dpi and its place in the
// window.
const QRect Area(1, 1, 527, 207);
const QPoint PanelInWindow(8, 8);

DeviceMapping Potential(double ratio)
{
    const QRect device = DeviceRect(Area, QPointF(PanelInWindow) * ratio, ratio);
    return DeviceMapping(reference::TwipsPerUnitX, reference::VMapTwipsPerUnitY, ratio,
                         device.size());
}

QImage Blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

class TestDrawingCore : public QObject {
    Q_OBJECT

private slots:
    void lineFromFarAway_data();
    void lineFromFarAway();
    void sameAsQPainter_data();
    void sameAsQPainter();
    void wideLines_data();
    void wideLines();
    void filledLikeQPainter_data();
    void filledLikeQPainter();
    void traceColour_data();
    void traceColour();
};

// One end far outside, the other inside or near: the pixels drawn follow
// the true line, which is worked out here in long double from the user
// coordinates, across the whole drawing area.
void TestDrawingCore::lineFromFarAway_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");

    QTest::newRow("from far below left, rising to (8, 68)")
        << QPointF(-1e30, -1e30) << QPointF(5, 50);
    QTest::newRow("the same, reversed") << QPointF(5, 50) << QPointF(-1e30, -1e30);
    QTest::newRow("from far above right") << QPointF(1e30, -1e30) << QPointF(150, 100);
    QTest::newRow("shallow, from far left") << QPointF(-1e30, 3e29) << QPointF(200, 80);
    QTest::newRow("steep, from far below") << QPointF(1e29, 1e30) << QPointF(100, 50);
    QTest::newRow("steep, to far above") << QPointF(150, 140) << QPointF(1e30, -3e30);
    QTest::newRow("from 1e20 through the corner") << QPointF(1e20, 1e20) << QPointF(10, 10);
    QTest::newRow("both ends a million areas away")
        << QPointF(-3e8, -1.51463e8) << QPointF(3e8, 1.51463e8);
}

void TestDrawingCore::lineFromFarAway()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);

    const DeviceMapping mapping = Potential(1);
    const auto line = mapping.Line(QPointF(float(from.x()), float(from.y())),
                                   QPointF(float(to.x()), float(to.y())));
    QVERIFY(line);
    QImage image = Blank(mapping.Device());
    std::vector<QPoint> lit;
    Rasterise(image, *line, 0xFF000000u, lit);

    using Real = long double;
    const auto device = [](double user, float twips) {
        return Real(float(user)) * Real(twips) / Real(reference::TwipsPerPixel);
    };
    const Real x0 = device(from.x(), reference::TwipsPerUnitX);
    const Real y0 = device(from.y(), reference::VMapTwipsPerUnitY);
    const Real x1 = device(to.x(), reference::TwipsPerUnitX);
    const Real y1 = device(to.y(), reference::VMapTwipsPerUnitY);
    // Measured along the longer axis: a and b are the coordinates across
    // and along it.
    const bool acrossX = std::abs(x1 - x0) >= std::abs(y1 - y0);
    const Real a0 = acrossX ? x0 : y0, a1 = acrossX ? x1 : y1;
    const Real b0 = acrossX ? y0 : x0, b1 = acrossX ? y1 : x1;
    const int along = acrossX ? image.width() : image.height();
    const int sideways = acrossX ? image.height() : image.width();
    // From the nearer end: from one 1e30 away even long double loses it.
    const bool nearStart = std::abs(a0) + std::abs(b0) < std::abs(a1) + std::abs(b1);
    const auto trueAt = [&](Real a) {
        return nearStart ? b0 + (b1 - b0) * (a - a0) / (a1 - a0)
                         : b1 + (b1 - b0) * (a - a1) / (a1 - a0);
    };

    QVector<int> hits(along, 0);
    for (const QPoint& p : lit) {
        const int a = acrossX ? p.x() : p.y(), b = acrossX ? p.y() : p.x();
        ++hits[a];
        const Real off = std::abs(b + Real(0.5) - trueAt(a + Real(0.5)));
        QVERIFY2(off <= 1.5, qPrintable(QStringLiteral("pixel (%1,%2) lies %3 off the line")
                                            .arg(p.x())
                                            .arg(p.y())
                                            .arg(double(off))));
    }
    int covered = 0;
    for (int a = 0; a < along; ++a) {
        const Real b = trueAt(a + Real(0.5));
        const bool onSegment = a + 1 > std::min(a0, a1) + 1 && a < std::max(a0, a1) - 1;
        if (!onSegment || b < 1 || b > sideways - 1) continue;
        ++covered;
        QVERIFY2(hits[a] == 1, qPrintable(QStringLiteral("%1 pixels at %2 %3")
                                              .arg(hits[a])
                                              .arg(acrossX ? "column" : "row")
                                              .arg(a)));
    }
    QVERIFY(covered > 5);
}

// Random lines inside the drawing area light exactly the pixels QPainter
// lights with a one-pixel pen and square caps between the same ends, at
// the ratios of common displays.
void TestDrawingCore::sameAsQPainter_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("125 %") << 1.25;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("200 %") << 2.0;
}

void TestDrawingCore::sameAsQPainter()
{
    QFETCH(double, ratio);

    const DeviceMapping mapping = Potential(ratio);
    QImage ours = Blank(mapping.Device());
    QImage painted = Blank(mapping.Device());
    QPainter painter(&painted);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap));
    QRandomGenerator random(20261218);
    std::vector<QPoint> lit;
    int differing = 0;
    QString first;
    for (int n = 0; n < 3000; ++n) {
        // Mostly short lines, as a run draws, and some across the area.
        const QPointF a(random.bounded(300.0), random.bounded(151.4));
        const double reach = n % 4 == 0 ? 300 : 3;
        const QPointF b(std::clamp(a.x() + random.bounded(2 * reach) - reach, 0.0, 299.9),
                        std::clamp(a.y() + random.bounded(2 * reach) - reach, 0.0, 151.4));
        const auto line = mapping.Line(a, b);
        QVERIFY(line);
        lit.clear();
        Rasterise(ours, *line, 0xFF000000u, lit);
        painter.drawLine(*line);
        const QRect box = QRect(line->p1(), line->p2()).normalized().adjusted(-2, -2, 2, 2) &
                          ours.rect();
        if (ours.copy(box) != painted.copy(box) && ++differing == 1)
            first = QStringLiteral("(%1,%2)-(%3,%4)")
                        .arg(line->x1())
                        .arg(line->y1())
                        .arg(line->x2())
                        .arg(line->y2());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(box, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const QPoint& p : lit) ours.setPixel(p, 0);
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 lines differ, the first %2")
                                            .arg(differing)
                                            .arg(first)));
}

// A line drawn `width` pixels wide at a ratio lights, each once, the pixels
// that a width × width square covers when its top left corner is put
// (width - 1) / 2 pixels up and left of each pixel of the one-pixel line,
// cut to the image; the width is the ratio's, rounded.
void TestDrawingCore::wideLines_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("width");
    QTest::newRow("100 %") << 1.0 << 1;
    QTest::newRow("125 %") << 1.25 << 1;
    QTest::newRow("150 %") << 1.5 << 2;
    QTest::newRow("175 %") << 1.75 << 2;
    QTest::newRow("200 %") << 2.0 << 2;
    QTest::newRow("300 %") << 3.0 << 3;
    QTest::newRow("400 %") << 4.0 << 4;
}

void TestDrawingCore::wideLines()
{
    QFETCH(double, ratio);
    QFETCH(int, width);

    const DeviceMapping mapping = Potential(ratio);
    QCOMPARE(mapping.PenWidth(), width);
    QImage image = Blank(mapping.Device());
    QRandomGenerator random(20261219);
    std::vector<QPoint> thin, wide;
    const int before = (width - 1) / 2;
    for (int n = 0; n < 1500; ++n) {
        // Short lines and points, some across the area and some through
        // its edges, where the square reaches in from outside.
        const QPointF a(random.bounded(310.0) - 5, random.bounded(161.4) - 5);
        const double reach = n % 5 == 0 ? 300 : n % 5 == 1 ? 0 : 3;
        const QPointF b(a.x() + random.bounded(2 * reach + 1e-9) - reach,
                        a.y() + random.bounded(2 * reach + 1e-9) - reach);
        const auto line = mapping.Line(a, b);
        if (!line) continue;
        thin.clear();
        wide.clear();
        QImage unclipped(image.size() + QSize(2 * width, 2 * width), image.format());
        Rasterise(unclipped, line->translated(width, width), 0xFF000000u, thin);
        Rasterise(image, *line, 0xFF000000u, wide, width);
        QSet<QPair<int, int>> expected, got;
        for (const QPoint& p : thin)
            for (int dy = 0; dy < width; ++dy)
                for (int dx = 0; dx < width; ++dx) {
                    const QPoint q = p - QPoint(width, width) + QPoint(dx - before, dy - before);
                    if (image.rect().contains(q)) expected.insert({q.x(), q.y()});
                }
        for (const QPoint& p : wide) got.insert({p.x(), p.y()});
        QCOMPARE(int(wide.size()), int(got.size()));
        if (got != expected)
            QFAIL(qPrintable(QStringLiteral("(%1,%2)-(%3,%4): %5 pixels, not %6")
                                 .arg(line->x1()).arg(line->y1()).arg(line->x2()).arg(line->y2())
                                 .arg(got.size()).arg(expected.size())));
        for (const QPoint& p : wide) QCOMPARE(image.pixel(p), 0xFF000000u);
        image.fill(Qt::transparent);
    }
}

// Where QPainter fills the drawing area of a panel placed in its window,
// at ratios whose device pixels do not fall on logical ones.
void TestDrawingCore::filledLikeQPainter_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPoint>("panel");

    for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        for (const QPoint panel : {QPoint(8, 8), QPoint(8, 224), QPoint(3, 5)})
            QTest::addRow("%g at (%d,%d)", ratio, panel.x(), panel.y()) << ratio << panel;
    }
}

void TestDrawingCore::filledLikeQPainter()
{
    QFETCH(double, ratio);
    QFETCH(QPoint, panel);

    QImage window(QSize(560, 460) * ratio, QImage::Format_RGB32);
    window.setDevicePixelRatio(ratio);
    window.fill(Qt::white);
    {
        QPainter painter(&window);
        painter.translate(panel);
        painter.fillRect(Area, Qt::black);
    }
    QRect filled;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            if (window.pixel(x, y) == qRgb(0, 0, 0)) filled |= QRect(x, y, 1, 1);
    QCOMPARE(DeviceRect(Area, QPointF(panel) * ratio, ratio), filled);
}

void TestDrawingCore::traceColour_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("trace");

    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black) << QColor(Qt::black);
    QTest::newRow("light, whatever the text") << QColor(0xF0, 0xF0, 0xE8) << QColor(Qt::white)
                                              << QColor(Qt::black);
    QTest::newRow("mid grey, still light") << QColor(0x80, 0x80, 0x80) << QColor(Qt::white)
                                           << QColor(Qt::black);
    QTest::newRow("dark, its text") << QColor(0x2D, 0x2D, 0x2D) << QColor(0xEE, 0xEE, 0xEC)
                                    << QColor(0xEE, 0xEE, 0xEC);
    QTest::newRow("dark blue, its text")
        << QColor(0x10, 0x18, 0x40) << QColor(0xFF, 0xE0, 0x80) << QColor(0xFF, 0xE0, 0x80);
    QTest::newRow("dark, text too dim") << QColor(0x30, 0x30, 0x30) << QColor(0x77, 0x77, 0x77)
                                        << QColor(Qt::white);
    QTest::newRow("dark grey, text black") << QColor(0x55, 0x55, 0x55) << QColor(Qt::black)
                                           << QColor(Qt::white);
}

void TestDrawingCore::traceColour()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QColor, trace);

    QCOMPARE(TraceColour(base, text), trace);
    QVERIFY2(Contrast(trace, base) >= 4.5, qPrintable(QString::number(Contrast(trace, base))));
}

QTEST_GUILESS_MAIN(TestDrawingCore)
#include "tst_drawingcore.moc"
