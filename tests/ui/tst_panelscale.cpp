// At every device pixel ratio, whole or fractional, the window shows its
// panels as Qt paints a framed, filled rectangle there: the frame lines and
// the drawing area where Qt puts them, with no seam between the panel's
// own pixels and Qt's, after a run and after the window has been painted
// again. The ratio comes from QT_SCALE_FACTOR (see CMakeLists.txt).

#include <QBackingStore>
#include <QPainter>
#include <QtTest>

#include "Pixels.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"
#include "support/Panels.h"
#include "window/Form1.h"

using namespace spiketrace;

namespace {

// A rectangle framed and filled as plainly as QPainter does it.
class PlainPanel : public QWidget {
public:
    explicit PlainPanel(const QRect& outer, QWidget* parent) : QWidget(parent)
    {
        setGeometry(outer);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Base));
    }
};

// The offscreen platform's screen is the windows' flushed QBackingStore
// images. QScreen::grabWindow() would cut them to the window's logical
// size at a fractional ratio.
QImage OnScreen(QWidget& window)
{
    QPaintDevice* const store = window.backingStore()->paintDevice();
    if (!store || store->devType() != QInternal::Image) return {};
    return static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32);
}

// Where the window's pixels around the panel differ from the plain
// rectangle's, with the panel's shown image inside its device area.
QString Difference(const QImage& screen, const QImage& plain, const TracePanel& panel)
{
    const QRect area = panel.DeviceArea();
    const QRect around = AroundPanel(panel);
    const QRgb base = panel.palette().color(QPalette::Base).rgb();
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            const bool inside = area.contains(x, y);
            if (inside && plain.pixel(x, y) != base)
                return QStringLiteral("Qt does not fill (%1,%2)").arg(x).arg(y);
            const QRgb expected =
                inside ? panel.Shown().pixel(x - area.x(), y - area.y()) : plain.pixel(x, y);
            if (screen.pixel(x, y) != expected)
                return QStringLiteral("%1: pixel (%2,%3) is %4, not %5")
                    .arg(panel.objectName())
                    .arg(x)
                    .arg(y)
                    .arg(screen.pixel(x, y), 8, 16)
                    .arg(expected, 8, 16);
        }
    }
    return {};
}

}  // namespace

class TestPanelScale : public QObject {
    Q_OBJECT

private slots:
    void framesAndTracesWhole();
};

void TestPanelScale::framesAndTracesWhole()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto [vMap, iMap] = Panels(form);
    QCOMPARE(vMap->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());

    QWidget plainWindow;
    plainWindow.setPalette(form.palette());
    plainWindow.setAutoFillBackground(true);
    plainWindow.setFixedSize(form.size());
    for (const TracePanel* panel : {vMap, iMap}) new PlainPanel(panel->geometry(), &plainWindow);
    plainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plainWindow));
    QTest::qWait(20);
    const QImage plain = OnScreen(plainWindow);

    InputCurrent I{};
    for (const StimulusProtocol protocol : {StimulusProtocol::HyperP, StimulusProtocol::DCdep}) {
        Fill(protocol, I);
        Simulate({I, FixedParameters(), NumberFormat(), *vMap, *iMap});
        QVERIFY(!Blank(vMap->Drawing()));
        // At once, before the event loop has run; once it has; and when the
        // whole window is painted again, as after an expose.
        for (const char* when : {"after the run", "after the event loop", "painted whole"}) {
            const QImage screen = OnScreen(form);
            for (const TracePanel* panel : {vMap, iMap}) {
                const QString difference = Difference(screen, plain, *panel);
                QVERIFY2(difference.isEmpty(), qPrintable(difference + QLatin1String(", ") + when));
            }
            if (QByteArray(when) == "after the run")
                QTest::qWait(20);
            else
                form.repaint();
        }
    }
}

QTEST_MAIN(TestPanelScale)
#include "tst_panelscale.moc"
