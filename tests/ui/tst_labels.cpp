// The labels in the platform's font, whatever its family and size: every
// text whole and clear of the controls that lie over its label, the field
// names in the gaps just left of their fields, "Simulate ->" before "DC",
// the raised "2" right after the v, and the start-up texts whole in their
// fields. Extents are measured with the toolkit's text layout, in the
// window's logical pixels; CTest runs this test at 100 % and at 200 %.
// And the labels' colours in light and dark schemes, and when the scheme
// changes while the window is shown.

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>
#include <QtTest>

#include "Controls.h"
#include "drawing/Contrast.h"
#ifdef SPIKETRACE_LABELS_ON_WESTON
#include <optional>

#include "kit/PrivateWeston.h"
#include "kit/Screenshot.h"
#include "support/qtest/Needs.h"
#endif

using namespace spiketrace;

namespace {

double Right(const QWidget* control) { return control->x() + control->width(); }

// Where a piece of the label's text puts ink, from the left to the right
// edge, in the window's coordinates; the last piece of that text by default.
struct Ink {
    double left, right;
};

Ink InkOf(const QLabel* label, const QString& piece, bool last = false)
{
    const QString text = label->text();
    const int at = last ? text.lastIndexOf(piece) : text.indexOf(piece);
    if (at < 0) qFatal("no \"%s\" in \"%s\"", qPrintable(piece), qPrintable(text));
    // Measured on the label, as it paints itself on its screen.
    QTextLayout layout(text, label->font(), label);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const double pen = label->x() + line.cursorToX(at);
    const QRectF ink = QFontMetricsF(label->font(), label).tightBoundingRect(piece);
    return {pen + ink.left(), pen + ink.right()};
}

QString Where(const char* what, const Ink& ink, double from, double to)
{
    return QStringLiteral("%1: ink %2 to %3, room %4 to %5")
        .arg(QLatin1String(what))
        .arg(ink.left)
        .arg(ink.right)
        .arg(from)
        .arg(to);
}

#define EXPECT_WITHIN(what, ink, from, to)                                                   \
    QVERIFY2((ink).left >= (from) && (ink).right <= (to),                                   \
             qPrintable(Where(what, ink, from, to)))

}  // namespace

class TestLabels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fit_data();
    void fit();
    void contrast_data();
    void contrast();
    void colours_data();
    void colours();
    void highContrast_data();
    void highContrast();
#ifdef SPIKETRACE_LABELS_ON_WESTON
    void onCompositor();
#endif

private:
    QFont font_;
    QPalette palette_;
};

void TestLabels::initTestCase()
{
    font_ = QApplication::font();
    palette_ = QApplication::palette();
}

void TestLabels::cleanup()
{
    QApplication::setFont(font_);
    QApplication::setPalette(palette_);
}

void TestLabels::fit_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("whileShown");  // the font changes after the start

    // The font the platform gives the application, as it gave it: on
    // Wayland made before the screen was known.
    QTest::newRow("the platform's own") << QString() << 0.0 << false;
    QTest::newRow("DejaVu Sans 9 pt") << "DejaVu Sans" << 9.0 << false;
    QTest::newRow("DejaVu Sans 11 pt") << "DejaVu Sans" << 11.0 << false;
    QTest::newRow("Liberation Sans 8 pt") << "Liberation Sans" << 8.0 << false;
    QTest::newRow("narrow: DejaVu Sans Condensed 7 pt") << "DejaVu Sans Condensed" << 7.0 << false;
    QTest::newRow("DejaVu Sans 9 to Liberation Sans 8 pt, shown")
        << "Liberation Sans" << 8.0 << true;
    // Large desktop fonts grow the window.
    QTest::newRow("DejaVu Sans 14 pt") << "DejaVu Sans" << 14.0 << false;
    QTest::newRow("DejaVu Sans 20 pt") << "DejaVu Sans" << 20.0 << false;
    QTest::newRow("DejaVu Sans 9 to 20 pt, shown") << "DejaVu Sans" << 20.0 << true;
}

void TestLabels::fit()
{
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, whileShown);

    QFont platform = font_;
    if (!family.isEmpty()) {
        platform = QFont(family);
        platform.setPointSizeF(points);
        QFont start = whileShown ? QFont(QStringLiteral("DejaVu Sans")) : platform;
        start.setPointSizeF(whileShown ? 9.0 : points);
        QApplication::setFont(start);
    } else {
        points = platform.pointSizeF() > 0 ? platform.pointSizeF() : QFontInfo(platform).pointSizeF();
    }
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (whileShown) {
        const QFont before = form.font();
        QApplication::setFont(platform);
        // The window hears of the change from the event loop.
        QTRY_VERIFY(form.font() != before);
    }

    // The platform's family: in the window of 546 × 330 no larger than its
    // size, shrunk by a quarter at most and not below 7 pt; in a window
    // grown for it, at its size. The window stays of a fixed size.
    const QFontInfo window(form.font());
    QCOMPARE(window.family(), QFontInfo(platform).family());
    const double size = form.font().pointSizeF();
    if (form.width() == 546)
        QVERIFY2(size <= points && size >= std::min(points, std::max(7.0, points * 0.75)),
                 qPrintable(QString::number(size)));
    else
        QCOMPARE(size, points);
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QTRY_COMPARE(form.size(), form.minimumSize());
    if (points >= 14) QVERIFY2(form.width() > 546, qPrintable(QString::number(form.width())));
    // Everything grows alike, the panels with the window.
    const double grown = form.width() / 546.0;
    QVERIFY(std::abs(form.height() - 330 * grown) < 1);
    QVERIFY(std::abs(Find(form, "V_MAP")->width() - 529 * grown) < 1);

    // Field names in the gaps between the controls over Label1, each just
    // left of its field, and "Simulate ->" in the half of its gap nearer "DC".
    const QLabel* names = Find<QLabel>(form, "Label1");
    QCOMPARE(names->text().size(), 63);
    // Its accessible name is the text read out, without the arrow.
    QCOMPARE(QAccessible::queryAccessibleInterface(const_cast<QLabel*>(names))
                 ->text(QAccessible::Name),
             names->text().simplified().chopped(3));
    const char* fields[] = {"A", "B", "C", "D"};
    double from = names->x();
    for (int i = 0; i < 4; ++i) {
        const QString piece = QStringLiteral("%1:").arg(QChar('a' + i));
        const QWidget* field = Find(form, fields[i]);
        const Ink ink = InkOf(names, piece);
        EXPECT_WITHIN(qPrintable(piece), ink, from, field->x());
        // Six pixels at most, grown with the window.
        QVERIFY2(ink.right >= field->x() - 6 * form.width() / 546.0,
                 qPrintable(Where("far from its field", ink, from, field->x())));
        from = Right(field);
    }
    const QWidget* dc = Find(form, "DCdep");
    const Ink simulate = InkOf(names, QStringLiteral("Simulate ->"));
    EXPECT_WITHIN("Simulate ->", simulate, from, dc->x());
    QVERIFY2(simulate.right >= (from + dc->x()) / 2,
             qPrintable(Where("Simulate -> far from DC", simulate, from, dc->x())));

    // The equations and constants whole, each clear of the next label and
    // of the window's edge.
    const QLabel* v = Find<QLabel>(form, "Label2");
    const QLabel* u = Find<QLabel>(form, "Label4");
    const QLabel* spike = Find<QLabel>(form, "Label5");
    const QLabel* window6 = Find<QLabel>(form, "Label6");
    const QLabel* step = Find<QLabel>(form, "Label7");
    EXPECT_WITHIN("Label2", InkOf(v, v->text()), v->x(), std::min(Right(v), double(window6->x())));
    EXPECT_WITHIN("Label4", InkOf(u, u->text()), u->x(), double(spike->x()));
    EXPECT_WITHIN("Label5", InkOf(spike, spike->text()), spike->x(), Right(spike));
    EXPECT_WITHIN("Label6", InkOf(window6, window6->text()), window6->x(), double(form.width()));
    EXPECT_WITHIN("Label7", InkOf(step, step->text()), step->x(), double(form.width()));
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"}) {
        const QLabel* label = Find<QLabel>(form, name);
        QVERIFY2(QFontMetricsF(label->font(), label).height() <= label->height(), name);
    }

    // The raised "2": in its own smaller face, its label right after the v
    // and before the "+" that follows, and its baseline above the v's.
    const QLabel* two = Find<QLabel>(form, "Label3");
    QCOMPARE(two->font().family(), QString::fromUtf8("ＭＳ Ｐゴシック"));
    QCOMPARE(two->font().weight(), QFont::Normal);
    QVERIFY(QFontInfo(two->font()).pixelSize() < QFontInfo(v->font()).pixelSize());
    const Ink vEnd = InkOf(v, QStringLiteral("dv/dt = 0.04 v"));
    const Ink plus = InkOf(v, QStringLiteral("+ 5"));
    const Ink square{double(two->x()), Right(two)};
    EXPECT_WITHIN("Label3", square, vEnd.right, plus.left);
    QVERIFY2(two->x() - vEnd.right <= 2, qPrintable(Where("2 far from v", vEnd, 0, two->x())));
    EXPECT_WITHIN("2", InkOf(two, QStringLiteral("2")), two->x(), Right(two));
    QVERIFY(two->y() + QFontMetricsF(two->font(), two).ascent() <
            v->y() + QFontMetricsF(v->font(), v).ascent());
    QCOMPARE(form.childAt(two->geometry().center()), two);

    // The start-up texts whole in their fields: shown from their start,
    // their end is as far from it as the text is wide.
    for (const char* name : fields) {
        auto* field = Field(form, name);
        field->home(false);
        const double start = field->inputMethodQuery(Qt::ImCursorRectangle).toRectF().left();
        field->end(false);
        const double end = field->inputMethodQuery(Qt::ImCursorRectangle).toRectF().left();
        const double width = QFontMetricsF(field->font(), field).horizontalAdvance(field->text());
        QVERIFY2(end - start >= width - 1, qPrintable(QStringLiteral("%1: %2 of %3 shown")
                                                          .arg(QLatin1String(name))
                                                          .arg(end - start)
                                                          .arg(width)));
        QVERIFY(QFontMetricsF(field->font(), field).height() <= field->height() - 4);
    }
}

void TestLabels::contrast_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("alike") << QColor(53, 53, 53) << QColor(53, 53, 53) << 1.0;
    QTest::newRow("blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << 8.592;
    QTest::newRow("grey 119 on white") << QColor(119, 119, 119) << QColor(Qt::white) << 4.478;
    QTest::newRow("blue on dark grey") << QColor(53, 53, 53) << QColor(0, 0, 255) << 1.428;
}

void TestLabels::contrast()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(Contrast(a, b) - ratio) < 0.002, qPrintable(QString::number(Contrast(a, b))));
    QCOMPARE(Contrast(b, a), Contrast(a, b));
}

// A light scheme (the button face of Qt's own palette) and a dark one (the
// face of a dark desktop theme), each at its start or after the other.
void TestLabels::colours_data()
{
    QTest::addColumn<QPalette>("first");
    QTest::addColumn<QPalette>("scheme");  // the scheme looked at

    const QPalette light(QColor(239, 239, 239));
    const QPalette dark(QColor(53, 53, 53));
    QTest::newRow("light") << light << light;
    QTest::newRow("dark") << dark << dark;
    QTest::newRow("light, then dark") << light << dark;
    QTest::newRow("dark, then light") << dark << light;
}

void TestLabels::colours()
{
    QFETCH(QPalette, first);
    QFETCH(QPalette, scheme);

    QApplication::setPalette(first);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setPalette(scheme);

    const QColor face = scheme.color(QPalette::Button);
    const QColor text = scheme.color(QPalette::ButtonText);
    // The window hears of the change from the event loop.
    QTRY_COMPARE(form.palette().color(QPalette::Window), face);
    const auto colour = [&](const char* name) {
        return Find<QLabel>(form, name)->palette().color(QPalette::WindowText);
    };
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"})
        QCOMPARE(Find<QLabel>(form, name)->palette().color(QPalette::Window), face);
    QCOMPARE(colour("Label1"), text);

    // The equations: blue (0, 0, 255) where it reads at 6:1, else a blue
    // that does.
    const QColor blue(0, 0, 255);
    const QColor equations = colour("Label2");
    if (Contrast(blue, face) >= 6) {
        QCOMPARE(equations, blue);
    } else {
        QVERIFY2(Contrast(equations, face) >= 6, qPrintable(equations.name()));
        QVERIFY2(equations.blue() > equations.red() + 64 && equations.blue() > equations.green() + 64,
                 qPrintable(equations.name()));
    }
    for (const char* name : {"Label3", "Label4", "Label5"}) QCOMPARE(colour(name), equations);

    // Every label reads at 4.5:1, the small grey constants at 5.5:1, so
    // that their smoothed pixels reach 4.5:1, and these stay fainter than
    // the equations; the grey of the layout stays where it reaches that.
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"})
        QVERIFY2(Contrast(colour(name), face) >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 at %3:1").arg(name, colour(name).name())
                                .arg(Contrast(colour(name), face))));
    for (const char* name : {"Label6", "Label7"}) {
        const double ratio = Contrast(colour(name), face);
        QVERIFY2(ratio >= 5.5 && ratio < Contrast(equations, face),
                 qPrintable(QStringLiteral("%1: %2 at %3:1").arg(name, colour(name).name()).arg(ratio)));
    }
    const QColor grey(128, 128, 128);
    if (Contrast(grey, face) >= 5.5 && Contrast(grey, face) < Contrast(equations, face))
        QCOMPARE(colour("Label6"), grey);

    // The fields and panels follow the scheme.
    auto* field = form.findChild<QWidget*>(QStringLiteral("A"));
    QCOMPARE(field->palette().color(QPalette::Base), scheme.color(QPalette::Base));
    QCOMPARE(field->palette().color(QPalette::Text), scheme.color(QPalette::Text));
    QCOMPARE(Find(form, "V_MAP")->palette().color(QPalette::Base), scheme.color(QPalette::Base));
}

// A scheme whose text stands out at 19:1 or more from its face is a
// high-contrast one: there every label takes the text colour. Qt's own
// light face (18.3:1) is not one.
void TestLabels::highContrast_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("face");
    QTest::addColumn<bool>("high");

    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << true;
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << true;
    QTest::newRow("yellow on black") << QColor(Qt::yellow) << QColor(Qt::black) << true;
    QTest::newRow("black on Qt's light face") << QColor(Qt::black) << QColor(239, 239, 239)
                                              << false;
}

void TestLabels::highContrast()
{
    QFETCH(QColor, text);
    QFETCH(QColor, face);
    QFETCH(bool, high);

    QPalette scheme(face);
    scheme.setColor(QPalette::ButtonText, text);
    scheme.setColor(QPalette::WindowText, text);
    QApplication::setPalette(scheme);
    Form1 form;
    for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7"}) {
        const QColor colour = Find<QLabel>(form, name)->palette().color(QPalette::WindowText);
        if (high || QByteArray(name) == "Label1")
            QCOMPARE(colour, text);
        else
            QVERIFY2(colour != text, name);
    }
}

#ifdef SPIKETRACE_LABELS_ON_WESTON
// What the compositor shows of the window, with the platform's own font:
// Label1's ink, read from the compositor's output, lies in the gaps
// between the controls over it, each name just left of its field ("Simulate
// ->" nearer "DC") and exactly as the label paints it, whole; the raised "2" between the v and
// the "+" after it. In device pixels, at the output's scale.
void TestLabels::onCompositor()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const double ratio = form.devicePixelRatioF();
    const auto image = [](QWidget* widget, const QRect& part) {
        return widget->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The window's lower part (no panel) is found in the compositor's output.
    const QRect lower(0, 268, form.width(), form.height() - 268);
    const QImage shown = image(&form, lower);
    QImage shot;
    std::optional<QPoint> at;
    for (int attempt = 0; attempt < 20 && !at; ++attempt, QTest::qWait(50))
        at = Find(shot = Screenshot(), shown);
    QVERIFY2(at, "the window is not on the compositor's output");
    const QPoint origin = *at - (QPointF(lower.topLeft()) * ratio).toPoint();
    const auto device = [&](double x) { return int(std::lround(x * ratio)); };
    const QRgb face = form.palette().color(QPalette::Window).rgb();
    // The columns of the compositor's output in which a label's rows show
    // ink, in device pixels of the window, from `from` to `to`.
    const auto inked = [&](const QLabel* label, int from, int to) {
        QList<int> columns;
        for (int x = from; x < to; ++x)
            for (int y = device(label->y()); y < device(label->y() + label->height()); ++y)
                if (shot.pixel(origin.x() + x, origin.y() + y) != face) {
                    columns << x;
                    break;
                }
        return columns;
    };

    // Label1 as it paints itself alone: all its ink in the gaps, and there
    // the compositor's pixels are the label's.
    const QLabel* names = Find<QLabel>(form, "Label1");
    const QImage own = image(const_cast<QLabel*>(names), names->rect());
    const QWidget* right[] = {Find(form, "A"), Find(form, "B"), Find(form, "C"), Find(form, "D"),
                              Find(form, "DCdep")};
    int from = device(names->x());
    for (const QWidget* control : right) {
        const int to = device(control->x());
        const QList<int> columns = inked(names, from, to);
        QVERIFY2(!columns.isEmpty(), control->objectName().toLatin1());
        // "Simulate ->" in the half of its gap nearer "DC".
        const int near = control == right[4] ? (from + to) / 2 : to - device(6);
        QVERIFY2(columns.last() >= near, qPrintable(QStringLiteral(
            "ink ends at %1, before %2 at %3").arg(columns.last()).arg(control->objectName()).arg(to)));
        for (int x = from; x < to; ++x)
            for (int y = 0; y < own.height(); ++y)
                QCOMPARE(shot.pixel(origin.x() + x, origin.y() + device(names->y()) + y),
                         own.pixel(x - device(names->x()), y));
        from = device(control->x() + control->width());
    }
    for (int x = 0; x < own.width(); ++x) {
        const int column = x + device(names->x());
        bool inGap = column < device(right[0]->x());
        for (int i = 0; i + 1 < int(std::size(right)); ++i)
            inGap = inGap || (column >= device(right[i]->x() + right[i]->width()) &&
                              column < device(right[i + 1]->x()));
        for (int y = 0; y < own.height() && !inGap; ++y)
            QVERIFY2(own.pixel(x, y) == face,
                     qPrintable(QStringLiteral("Label1's ink at %1 is under a control").arg(column)));
    }

    // The raised "2": its ink where Label3 stands, between the v's and the
    // "+"'s in the rows of Label2.
    const QLabel* equation = Find<QLabel>(form, "Label2");
    const QLabel* two = Find<QLabel>(form, "Label3");
    const QList<int> before = inked(equation, device(equation->x()), device(two->x()));
    const QList<int> square = inked(two, device(two->x()), device(two->x() + two->width()));
    const QList<int> after = inked(equation, device(two->x() + two->width()), device(equation->x() + 120));
    QVERIFY(!before.isEmpty() && !square.isEmpty() && !after.isEmpty());
    QVERIFY2(before.last() < square.first() && square.last() < after.first(),
             qPrintable(QStringLiteral("v ends at %1, 2 from %2 to %3, + from %4")
                            .arg(before.last()).arg(square.first()).arg(square.last())
                            .arg(after.first())));
}

int main(int argc, char* argv[])
{
    // Qt's generic theme, as a desktop without a platform theme of Qt's gets.
    unsetenv("QT_QPA_PLATFORMTHEME");
    unsetenv("XDG_CURRENT_DESKTOP");
    if (const QString missing = Missing({"weston"}); !missing.isEmpty()) return Skip(missing);
    PrivateWeston::Options options;
    options.debug = true;
    options.scale = std::max(1, qEnvironmentVariableIntValue("SPIKETRACE_WESTON_SCALE"));
    const PrivateWeston weston(options);
    if (!weston.Export()) return 1;
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    QApplication app(argc, argv);
    TestLabels test;
    return QTest::qExec(&test, argc, argv);
}
#else
QTEST_MAIN(TestLabels)
#endif
#include "tst_labels.moc"
