// The window as a user with low vision sees it, read back from the screen
// of a virtual X server of the test's own: every text reaches 4.5:1 on its
// rendered pixels, the focused field or button has a ring at least two
// device pixels wide that changes 3:1 against its unfocused pixels, every
// field keeps a border under a high-contrast scheme, whose text colour every
// label takes, a trace is as many device pixels wide as the ratio, rounded,
// and a 20-point desktop font grows the window, kept at 20 pt, with every
// label whole. In
// light, dark and high-contrast schemes; CTest runs it at 100 % and 200 %.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "Controls.h"
#include "app/PlatformDefaults.h"
#include "drawing/Contrast.h"
#include "kit/PrivateXServer.h"
#include "support/qtest/Needs.h"
#include "window/Form1.h"

using namespace spiketrace;
using namespace spiketrace::reference;

namespace {

const char* const Labels[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"};
const char* const FieldNames[] = {"A", "B", "C", "D"};
const char* const Buttons[] = {"DCdep", "Pulses", "Graded", "HyperP", "Reset"};

// White on black, as desktops offer it for high contrast.
QPalette HighContrast()
{
    QPalette p(Qt::white, Qt::black, Qt::white, Qt::darkGray, Qt::gray, Qt::white, Qt::white,
               Qt::black, Qt::black);
    p.setColor(QPalette::Highlight, QColor(26, 235, 255));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(63, 242, 63));
    return p;
}

// What the X server shows, in device pixels, after the window has painted.
QImage Screen(QWidget& window)
{
    window.repaint();
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

double Ratio(const QWidget& w) { return w.devicePixelRatioF(); }

// A control's rectangle on the screen, in device pixels, cut to its window.
QRect OnScreen(const QWidget* control)
{
    const double r = Ratio(*control);
    const QRect shown = control->rect() & control->window()->rect().translated(
                                              -control->mapTo(control->window(), QPoint()));
    const QPoint at = control->mapToGlobal(shown.topLeft());
    return QRectF(QPointF(at) * r, QSizeF(shown.size()) * r).toAlignedRect();
}

QString TextOf(QWidget* control)
{
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* field = qobject_cast<QLineEdit*>(control)) return field->text();
    return static_cast<QPushButton*>(control)->text();
}

void SetTextOf(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control)) return label->setText(text);
    if (auto* field = qobject_cast<QLineEdit*>(control)) return field->setText(text);
    static_cast<QPushButton*>(control)->setText(text);
}

// The pixels of a control's text: where the screen differs with and without
// it, and the highest contrast of one of them against the same pixel
// without the text.
struct Ink {
    QRect bounds;
    double contrast = 1;
};

Ink InkOf(Form1& form, QWidget* control)
{
    const QString text = TextOf(control);
    const QImage with = Screen(form);
    SetTextOf(control, QString());
    const QImage without = Screen(form);
    SetTextOf(control, text);
    Ink ink;
    const QRect area = OnScreen(control);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ink.bounds |= QRect(x, y, 1, 1);
                ink.contrast = std::max(
                    ink.contrast, Contrast(QColor(with.pixel(x, y)), QColor(without.pixel(x, y))));
            }
    return ink;
}

// The longest run of pixels, from the edge inward along `step`, that
// changes 3:1 between the two images, among the first `depth`.
int RingRun(const QImage& focused, const QImage& unfocused, QPoint from, QPoint step, int depth)
{
    int best = 0, run = 0;
    for (int i = 0; i < depth; ++i, from += step) {
        const double c = Contrast(QColor(focused.pixel(from)), QColor(unfocused.pixel(from)));
        run = c >= 3 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

class TestLowVision : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void texts_data();
    void texts();
    void focusRing_data();
    void focusRing();
    void highContrastBorders();
    void traceWidth();

private:
    void Schemes();
    QFont font_;
    QPalette palette_;
};

void TestLowVision::initTestCase()
{
    font_ = QApplication::font();
    palette_ = QApplication::palette();
}

void TestLowVision::cleanup()
{
    QApplication::setFont(font_);
    QApplication::setPalette(palette_);
}

void TestLowVision::Schemes()
{
    QTest::addColumn<QPalette>("scheme");
    QTest::addColumn<double>("points");  // of the desktop font; 0: the platform's

    QTest::newRow("light") << palette_ << 0.0;
    QTest::newRow("dark") << QPalette(QColor(53, 53, 53)) << 0.0;
    QTest::newRow("high contrast") << HighContrast() << 0.0;
    QTest::newRow("light, 20 pt") << palette_ << 20.0;
    QTest::newRow("dark, 20 pt") << QPalette(QColor(53, 53, 53)) << 20.0;
}

namespace {

// The desktop's colour scheme, and its font at `points` where that is
// more than 0.
void UseDesktop(const QPalette& scheme, double points)
{
    QApplication::setPalette(scheme);
    if (points > 0) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
}

}  // namespace

void TestLowVision::texts_data() { Schemes(); }

// Every text at 4.5:1 at its most contrasting pixel, and whole: its ink
// inside its control, clear of the edges that would cut it, and of the
// window's edge.
void TestLowVision::texts()
{
    QFETCH(QPalette, scheme);
    QFETCH(double, points);
    UseDesktop(scheme, points);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (points > 0) {
        QCOMPARE(form.font().pointSizeF(), points);
        QVERIFY(form.width() > 546);
        QCOMPARE(form.minimumSize(), form.maximumSize());
        qInfo("%g pt: window %dx%d, its font %g pt", points, form.width(), form.height(),
              form.font().pointSizeF());
    }

    QStringList figures;
    QList<QWidget*> controls;
    for (const char* name : Labels) controls << Find(form, name);
    for (const char* name : FieldNames) controls << Find(form, name);
    for (const char* name : Buttons) controls << Find(form, name);
    const QRect window = OnScreen(&form);
    for (QWidget* control : controls) {
        const Ink ink = InkOf(form, control);
        const QString name = control->objectName();
        figures << QStringLiteral("%1 %2").arg(name).arg(ink.contrast, 0, 'f', 2);
        QVERIFY2(!ink.bounds.isEmpty(), qPrintable(name));
        QVERIFY2(ink.contrast >= 4.5, qPrintable(QStringLiteral("%1 at %2:1")
                                                     .arg(name)
                                                     .arg(ink.contrast)));
        const QRect area = OnScreen(control);
        if (qobject_cast<QLabel*>(control)) {
            QVERIFY2(ink.bounds.right() < std::min(area.right(), window.right()) &&
                         ink.bounds.bottom() < area.bottom(),
                     qPrintable(QStringLiteral("%1 cut: ink to (%2,%3) in (%4,%5)")
                                    .arg(name)
                                    .arg(ink.bounds.right())
                                    .arg(ink.bounds.bottom())
                                    .arg(area.right())
                                    .arg(area.bottom())));
        } else {
            QVERIFY2(area.adjusted(1, 1, -1, -1).contains(ink.bounds), qPrintable(name));
        }
        if (Contrast(scheme.color(QPalette::ButtonText), scheme.color(QPalette::Button)) >= 19 &&
            qobject_cast<QLabel*>(control))
            QCOMPARE(control->palette().color(QPalette::WindowText),
                     scheme.color(QPalette::ButtonText));
    }
    qInfo("%s", qPrintable(figures.join(QLatin1String(", "))));
}

void TestLowVision::focusRing_data() { Schemes(); }

// Each field and button focused by the keyboard against the same control
// unfocused: on the middle of each side, at least two device pixels side
// by side change 3:1.
void TestLowVision::focusRing()
{
    QFETCH(QPalette, scheme);
    QFETCH(double, points);
    UseDesktop(scheme, points);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QList<QWidget*> controls;
    for (const char* name : FieldNames) controls << Find(form, name);
    for (const char* name : Buttons) controls << Find(form, name);
    QStringList figures;
    for (QWidget* control : controls) {
        QWidget* other = control == controls.first() ? controls.last() : controls.first();
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(other->hasFocus());
        const QImage unfocused = Screen(form);
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        const QImage focused = Screen(form);
        const QRect area = OnScreen(control);
        const int depth = std::min(area.width(), area.height()) / 2;
        const QPoint middle = area.center();
        const int sides[] = {
            RingRun(focused, unfocused, {area.left(), middle.y()}, {1, 0}, depth),
            RingRun(focused, unfocused, {area.right(), middle.y()}, {-1, 0}, depth),
            RingRun(focused, unfocused, {middle.x(), area.top()}, {0, 1}, depth),
            RingRun(focused, unfocused, {middle.x(), area.bottom()}, {0, -1}, depth),
        };
        const int thinnest = *std::min_element(std::begin(sides), std::end(sides));
        figures << QStringLiteral("%1 %2 px").arg(control->objectName()).arg(thinnest);
        QVERIFY2(thinnest >= 2, qPrintable(QStringLiteral("%1: %2, %3, %4, %5 px")
                                               .arg(control->objectName())
                                               .arg(sides[0])
                                               .arg(sides[1])
                                               .arg(sides[2])
                                               .arg(sides[3])));
    }
    qInfo("rings: %s", qPrintable(figures.join(QLatin1String(", "))));
}

// Under white on black each field stands out from the window around it
// and from its own inside at 3:1, on every side.
void TestLowVision::highContrastBorders()
{
    QApplication::setPalette(HighContrast());
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Find(form, "DCdep")->setFocus();
    const QImage screen = Screen(form);
    const QColor window = form.palette().color(QPalette::Window);
    // The border is one logical pixel wide.
    const int in = qCeil(Ratio(form));
    for (const char* name : FieldNames) {
        const QRect area = OnScreen(Find(form, name));
        const QPoint middle = area.center();
        const QPoint edges[][2] = {
            // on the border, and just inside it
            {{area.left(), middle.y()}, {area.left() + in, middle.y()}},
            {{area.right(), middle.y()}, {area.right() - in, middle.y()}},
            {{middle.x(), area.top()}, {middle.x(), area.top() + in}},
            {{middle.x(), area.bottom()}, {middle.x(), area.bottom() - in}},
        };
        for (const auto& edge : edges) {
            const QColor border(screen.pixel(edge[0]));
            QVERIFY2(Contrast(border, window) >= 3 &&
                         Contrast(border, QColor(screen.pixel(edge[1]))) >= 3,
                     qPrintable(QStringLiteral("%1: border %2 at (%3,%4)")
                                    .arg(QLatin1String(name), border.name())
                                    .arg(edge[0].x())
                                    .arg(edge[0].y())));
        }
    }
}

// The first crossing stroke of a DC run, on the screen: as many device
// pixels wide as the ratio, rounded.
void TestLowVision::traceWidth()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(Find<QPushButton>(form, "DCdep"), Qt::LeftButton);
    const QImage screen = Screen(form);
    const TracePanel* panel = Panel(form, "V_MAP");
    const double ratio = Ratio(form);
    const QPoint area = OnScreen(&form).topLeft() + panel->DeviceArea().topLeft();
    // Near the top of the stroke, from y = 20 to y = 115, where the rise
    // before it is far off.
    const int row = area.y() + RowOf(30, reference::VMapTwipsPerUnitY, ratio);
    const int column = area.x() + ColumnOf(54.3, ratio);
    const QRgb trace = panel->TraceColour().rgb();
    int left = column, right = column;
    while (screen.pixel(left - 1, row) == trace) --left;
    while (screen.pixel(right + 1, row) == trace) ++right;
    QVERIFY(screen.pixel(column, row) == trace);
    qInfo("at %g: the stroke %d device pixels wide", ratio, right - left + 1);
    QCOMPARE(right - left + 1, qRound(ratio));
}

int main(int argc, char* argv[])
{
    if (const QString missing = Missing({"Xvfb"}); !missing.isEmpty()) return Skip(missing);
    // Room for the window at 200 % and a 20-point font.
    PrivateXServer::Options options;
    options.width = 3400;
    options.height = 2000;
    if (const char* depth = std::getenv("SPIKETRACE_XVFB_DEPTH")) options.depth = std::atoi(depth);
    const PrivateXServer server(options);
    if (!server.Export()) return 1;
    SetPlatformDefaults();
    // Qt's generic theme, whatever the caller's desktop uses.
    unsetenv("QT_QPA_PLATFORMTHEME");
    QApplication app(argc, argv);
    TestLowVision test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lowvision.moc"
