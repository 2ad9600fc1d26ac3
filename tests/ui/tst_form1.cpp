// The main window: its controls, their stacking and focus order, the
// buttons' runs, Reset, the reports of unusable parameters, and the
// parameter texts under other locales.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QtTest>
#include <algorithm>
#include <qpa/qwindowsysteminterface.h>

#include "Controls.h"

using namespace spiketrace;
using namespace spiketrace::reference;

namespace {

// The ends of the messages for a text that is no number and one too large.
const QString NotANumber =
    QStringLiteral("is not a number. Type a decimal number such as ⟨0.2⟩ or ⟨-6.5e1⟩.");
const QString TooLarge =
    QStringLiteral("is too large. Type a number between ⟨-1e308⟩ and ⟨1e308⟩.");

bool ShowActive(Form1& form)
{
    form.show();
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
}

}  // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void startUp();
    void window();
    void controls_data();
    void controls();
    void stacking_data();
    void stacking();
    void tabOrder();
    void buttons();
    void keysInField_data();
    void keysInField();
    void accessibleNames_data();
    void accessibleNames();
    void fieldLength();
    void reset_data();
    void reset();
    void protocols_data();
    void protocols();
    void badParameters_data();
    void badParameters();
    void locales_data();
    void locales();
    void localeMessages_data();
    void localeMessages();
    void eventsDuringRun();
    void closeDuringRun_data();
    void closeDuringRun();

private:
    QLocale locale_;
};

void TestForm1::initTestCase()
{
    locale_ = QLocale();
}

void TestForm1::cleanup()
{
    QLocale::setDefault(locale_);
}

void TestForm1::startUp()
{
    Form1 form;
    QVERIFY(ShowActive(form));
    QCOMPARE(Texts(form), StartTextList());
    QVERIFY(Blank(Panel(form, "V_MAP")->Drawing()));
    QVERIFY(Blank(Panel(form, "I_MAP")->Drawing()));
    QVERIFY(AllZero(form.Current()));
    // The panels take no focus: it starts on the first field.
    QCOMPARE(QApplication::focusWidget(), Field(form, "A"));
}

void TestForm1::window()
{
    Form1 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tessaroy (Quandrel, 2003)"));
    QCOMPARE(form.minimumSize(), QSize(546, 330));
    QCOMPARE(form.maximumSize(), QSize(546, 330));
    QVERIFY(ShowActive(form));
    QCOMPARE(form.size(), QSize(546, 330));
    form.resize(700, 500);
    QCOMPARE(form.size(), QSize(546, 330));
    QCOMPARE(form.palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Button));

    // The icon: 32 x 32 in the classic sixteen colours on a transparent
    // ground, with the yellow figure and the magenta heart.
    const QImage icon = form.windowIcon().pixmap(32, 32).toImage().convertToFormat(
        QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(32, 32));
    QSet<QRgb> classic;
    for (int r : {0, 128, 255})
        for (int g : {0, 128, 255})
            for (int b : {0, 128, 255}) classic.insert(qRgb(r, g, b));
    classic.insert(qRgb(192, 192, 192));
    int yellow = 0, magenta = 0, clear = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                ++clear;
                continue;
            }
            QCOMPARE(qAlpha(pixel), 255);
            QVERIFY2(classic.contains(pixel | 0xFF000000u),
                     qPrintable(QColor(pixel).name()));
            yellow += pixel == qRgb(255, 255, 0);
            magenta += pixel == qRgb(255, 0, 255);
        }
    }
    QVERIFY(clear > 0 && yellow > 0 && magenta > 0);
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
}

// The eighteen controls, in pixels at 96 dpi (twips / 15, rounded).
void TestForm1::controls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");  // of a label's text

    const QColor blue(0, 0, 255);
    const QPalette system = QApplication::palette();
    const QString label1 = QStringLiteral("a:%1b:%1c:%1d:%2Simulate ->")
                               .arg(QString(10, QLatin1Char(' ')), QString(14, QLatin1Char(' ')));
    const QString label2 = QStringLiteral("dv/dt = 0.04 v%1+ 5 v + 140 - u + I ")
                               .arg(QString(3, QLatin1Char(' ')));
    const QString label5 = QStringLiteral("If v > 30 mV,%1then v = c,%2u = u + d ")
                               .arg(QString(3, QLatin1Char(' ')), QString(2, QLatin1Char(' ')));
    QCOMPARE(label1.size(), 63);
    QCOMPARE(label2.size(), 37);
    QCOMPARE(label5.size(), 39);

    const auto row = [](const char* name, const char* kind, QRect geometry, QString text,
                        QColor colour = QColor()) {
        QTest::newRow(name) << QString::fromLatin1(kind) << geometry << text << colour;
    };
    row("V_MAP", "panel", QRect(8, 8, 529, 209), "");
    row("I_MAP", "panel", QRect(8, 224, 529, 41), "");
    row("A", "field", QRect(16, 272, 33, 18), "0.02");
    row("B", "field", QRect(64, 272, 33, 18), "0.2");
    row("C", "field", QRect(112, 272, 33, 18), "-65");
    row("D", "field", QRect(160, 272, 33, 18), "8");
    row("DCdep", "button", QRect(280, 272, 49, 17), "DC");
    row("Pulses", "button", QRect(328, 272, 49, 17), "Pulses");
    row("Graded", "button", QRect(376, 272, 57, 17), "Graded");
    row("HyperP", "button", QRect(432, 272, 49, 17), "HyperP");
    row("Reset", "button", QRect(496, 272, 41, 17), "Reset");
    row("Label1", "label", QRect(8, 275, 289, 17), label1, system.color(QPalette::ButtonText));
    row("Label2", "label", QRect(8, 296, 409, 17), label2, blue);
    row("Label3", "label", QRect(83, 293, 9, 17), "2", blue);
    row("Label4", "label", QRect(8, 312, 169, 17), "du/dt = a ( b v - u )", blue);
    row("Label5", "label", QRect(144, 312, 209, 17), label5, blue);
    // Their greys are fainter than the equations but reach 4.5:1 (tst_labels).
    row("Label6", "label", QRect(440, 296, 137, 17), "Window = 300 msec");
    row("Label7", "label", QRect(440, 312, 137, 17), "Step = 0.1 msec");
}

void TestForm1::controls()
{
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QColor, colour);

    Form1 form;
    QWidget* control = Find(form, QString::fromLatin1(QTest::currentDataTag()));
    if (control->objectName() == "Label3") {
        // The raised "2" keeps its row and size; it moves to the end of the
        // v in the window font (tst_labels).
        QCOMPARE(control->size(), geometry.size());
        QCOMPARE(control->y(), geometry.y());
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    QVERIFY(control->isVisibleTo(&form));
    if (kind == "panel") {
        QVERIFY(qobject_cast<TracePanel*>(control));
    } else if (kind == "field") {
        auto* field = qobject_cast<QLineEdit*>(control);
        QVERIFY(field);
        QCOMPARE(field->text(), text);
        QVERIFY(!field->isReadOnly());
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
    } else if (kind == "button") {
        auto* button = qobject_cast<QPushButton*>(control);
        QVERIFY(button);
        QCOMPARE(button->text(), text);
    } else {
        auto* label = qobject_cast<QLabel*>(control);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        if (colour.isValid()) QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        // A label first paints its rectangle in the window's background.
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(label->backgroundRole()),
                 form.palette().color(QPalette::Window));
    }
}

// Which control shows where two overlap: the later button over the one on
// its left, every other control over the labels, label over label.
void TestForm1::stacking_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("shown");

    QTest::newRow("Pulses over DC") << QPoint(328, 280) << "Pulses";
    QTest::newRow("Graded over Pulses") << QPoint(376, 280) << "Graded";
    QTest::newRow("HyperP over Graded") << QPoint(432, 280) << "HyperP";
    QTest::newRow("DC itself") << QPoint(327, 280) << "DCdep";
    QTest::newRow("A over Label1") << QPoint(20, 280) << "A";
    QTest::newRow("B over Label1") << QPoint(70, 285) << "B";
    QTest::newRow("DC over Label1") << QPoint(290, 285) << "DCdep";
    QTest::newRow("Label1 in the gap") << QPoint(10, 285) << "Label1";
    QTest::newRow("Label5 over Label4") << QPoint(150, 315) << "Label5";
    QTest::newRow("Label4 left of Label5") << QPoint(140, 315) << "Label4";
}

void TestForm1::stacking()
{
    QFETCH(QPoint, at);
    QFETCH(QString, shown);

    Form1 form;
    QWidget* child = form.childAt(at);
    while (child && child->parentWidget() != &form) child = child->parentWidget();
    QVERIFY(child);
    QCOMPARE(child->objectName(), shown);

    // Labels lie beneath every other control: first in the stacking order.
    QList<QWidget*> stack;
    for (QObject* object : form.children())
        if (auto* widget = qobject_cast<QWidget*>(object)) stack.append(widget);
    const auto firstControl = std::find_if(stack.begin(), stack.end(), [](QWidget* w) {
        return !qobject_cast<QLabel*>(w);
    });
    QVERIFY(std::none_of(firstControl, stack.end(),
                         [](QWidget* w) { return qobject_cast<QLabel*>(w) != nullptr; }));
    QCOMPARE(firstControl - stack.begin(), 7);
}

// Tab and Shift+Tab go round the fields and buttons by tab index: "DC"
// comes between b and c, "Reset" after d.
void TestForm1::tabOrder()
{
    Form1 form;
    QVERIFY(ShowActive(form));
    const QStringList cycle = {"A", "B", "DCdep", "C", "D", "Reset", "Graded", "HyperP", "Pulses"};
    QCOMPARE(QApplication::focusWidget()->objectName(), cycle.first());
    for (int i = 1; i <= cycle.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), cycle[i % cycle.size()]);
    }
    for (int i = cycle.size() - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget()->objectName(), cycle[i]);
    }
}

// No button is the default or cancel button, and none has an access key.
void TestForm1::buttons()
{
    Form1 form;
    const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 5);
    for (QPushButton* button : buttons) {
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
        QVERIFY(!button->text().contains(QLatin1Char('&')));
        QVERIFY(button->shortcut().isEmpty());
    }
}

// Enter and Escape in a field activate nothing; the keyboard activation of
// a focused button runs its protocol.
void TestForm1::keysInField_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("runs");

    QTest::newRow("Return in A") << "A" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter in B") << "B" << int(Qt::Key_Enter) << false;
    QTest::newRow("Escape in C") << "C" << int(Qt::Key_Escape) << false;
    QTest::newRow("Return in D") << "D" << int(Qt::Key_Return) << false;
    QTest::newRow("Escape in D") << "D" << int(Qt::Key_Escape) << false;
    QTest::newRow("Space on DC") << "DCdep" << int(Qt::Key_Space) << true;
}

void TestForm1::keysInField()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, runs);

    Form1 form;
    QVERIFY(ShowActive(form));
    QWidget* target = Find(form, control);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    MessageCloser catcher;
    QTest::keyClick(target, Qt::Key(key));
    QCoreApplication::processEvents();
    QVERIFY(catcher.messages.isEmpty());
    QVERIFY(form.isVisible());
    QCOMPARE(Texts(form), StartTextList());
    QCOMPARE(Strokes(form), runs ? StrokeColumns(DcCrossings) : QList<int>());
    QCOMPARE(Blank(Panel(form, "I_MAP")->Drawing()), !runs);
    QVERIFY(AllZero(form.Current()));
}

// What a screen reader announces.
void TestForm1::accessibleNames_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("A") << "Parameter a";
    QTest::newRow("B") << "Parameter b";
    QTest::newRow("C") << "Parameter c";
    QTest::newRow("D") << "Parameter d";
    QTest::newRow("V_MAP") << "Membrane potential trace";
    QTest::newRow("I_MAP") << "Input current trace";
    QTest::newRow("DCdep") << "DC";
    QTest::newRow("Pulses") << "Pulses";
    QTest::newRow("Graded") << "Graded";
    QTest::newRow("HyperP") << "HyperP";
    QTest::newRow("Reset") << "Reset";
}

void TestForm1::accessibleNames()
{
    QFETCH(QString, name);

    Form1 form;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(Find(form, QTest::currentDataTag()));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// A field takes text of any length; the toolkit's usual limit is lifted.
void TestForm1::fieldLength()
{
    Form1 form;
    for (const QString& name : Fields) {
        QLineEdit* field = Field(form, name);
        QVERIFY(field->maxLength() >= 100000);
        const QString text(100000, QLatin1Char('7'));
        field->setText(text);
        QCOMPARE(field->text(), text);
        field->end(false);
        QTest::keyClick(field, Qt::Key_8);
        QCOMPARE(field->text().size(), 100001);
    }
}

// Reset writes the default texts and does nothing else: no run, the
// panels as they were, I left at zero.
void TestForm1::reset_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("runBefore");

    QTest::newRow("after edits and a run") << QStringList{"1", "abc", "", "4.5e3"} << true;
    QTest::newRow("after edits") << QStringList{"0.1", "0.25", "-50", "2"} << false;
    QTest::newRow("defaults standing") << StartTextList() << false;
}

void TestForm1::reset()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, runBefore);

    Form1 form;
    QVERIFY(ShowActive(form));
    // HyperP draws what no run from these texts could: a run would show.
    if (runBefore) QCOMPARE(Click(form, "HyperP"), QStringList());
    for (int i = 0; i < Fields.size(); ++i) {
        QLineEdit* field = Field(form, Fields[i]);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, typed[i]);
    }
    QCOMPARE(Texts(form), typed);
    const QImage potential = Panel(form, "V_MAP")->Drawing().copy();
    const QImage current = Panel(form, "I_MAP")->Drawing().copy();

    QCOMPARE(Click(form, "Reset"), QStringList());
    QCOMPARE(Texts(form), StartTextList());
    QCOMPARE(Panel(form, "V_MAP")->Drawing(), potential);
    QCOMPARE(Panel(form, "I_MAP")->Drawing(), current);
    QCOMPARE(Blank(potential), !runBefore);
    QVERIFY(AllZero(form.Current()));

    // The handler itself leaves the focus where it was.
    Field(form, "C")->setFocus();
    form.Reset_Click();
    QCOMPARE(QApplication::focusWidget(), Field(form, "C"));
    QCOMPARE(Texts(form), StartTextList());
}

// Each stimulus button runs its protocol: the crossing strokes where the
// reference run has them, the current at its level, I zero afterwards.
void TestForm1::protocols_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("crossings");
    QTest::addColumn<QPoint>("current");  // a pixel of the current trace
    QTest::addColumn<int>("currentTo");   // its rightmost column

    // Rows of I_MAP: 10 on row 11, 5 on row 14, -20 on row 33, 0 on row 18.
    // Graded's ramp leaves the panel at the top edge after 250.5 ms.
    QTest::newRow("DC") << "DCdep" << DcCrossings << QPoint(ColumnOf(200), 11) << 526;
    QTest::newRow("Pulses") << "Pulses" << PulsesCrossings << QPoint(ColumnOf(52), 14) << 526;
    QTest::newRow("Graded") << "Graded" << GradedCrossings << QPoint(ColumnOf(245), 0)
                            << ColumnOf(250.5);
    QTest::newRow("HyperP") << "HyperP" << QList<int>() << QPoint(ColumnOf(205), 33) << 526;
}

void TestForm1::protocols()
{
    QFETCH(QString, button);
    QFETCH(QList<int>, crossings);
    QFETCH(QPoint, current);
    QFETCH(int, currentTo);

    Form1 form;
    QVERIFY(ShowActive(form));
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(Click(form, button), QStringList());
        QCOMPARE(Strokes(form), StrokeColumns(crossings));
        const QImage& potential = Panel(form, "V_MAP")->Drawing();
        for (int column : StrokeColumns(crossings))
            for (int row = CrossingRow; row <= 157; ++row) QVERIFY(Drawn(potential, column, row));
        // The trace starts at -65 mV and runs to the right edge.
        QVERIFY(Drawn(potential, 0, 157));
        QCOMPARE(RightmostColumn(potential), 526);
        const QImage& currentTrace = Panel(form, "I_MAP")->Drawing();
        QVERIFY(Drawn(currentTrace, 0, 18));
        QVERIFY(Drawn(currentTrace, current.x(), current.y()));
        QCOMPARE(RightmostColumn(currentTrace), currentTo);
        QVERIFY(AllZero(form.Current()));
    }
    QCOMPARE(Texts(form), StartTextList());
}

// An unusable parameter, or parameters that make the model diverge, are
// reported in a message; the panels keep what the run drew up to there, I
// is zero, the texts stand, and the next run is clean. A bad b shows before
// anything is drawn, a bad c or d only at the first crossing.
void TestForm1::badParameters_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The rightmost columns drawn; -1: the panels are left as they were,
    // -2: a diverging trace, not looked at.
    QTest::addColumn<int>("potentialTo");
    QTest::addColumn<int>("currentTo");

    const int firstCrossing = ColumnOf(TimeOfStep(DcCrossings.first() - 1));
    for (const QString& field : Fields) {
        const QString name = field.toLower();
        int potentialTo = -1, currentTo = -1;
        if (field == "A") potentialTo = 0, currentTo = 1;  // step 1 is drawn
        if (field == "C" || field == "D") potentialTo = currentTo = firstCrossing;
        for (const char* text : {"abc", "", "1e400"}) {
            const QString why = QString::fromLatin1(text) == "1e400" ? TooLarge : NotANumber;
            QTest::addRow("%s \"%s\"", qPrintable(name), text)
                << "DCdep" << field << text
                << QStringLiteral("%1: \"⟨%2⟩\" %3").arg(name, QLatin1String(text), why)
                << potentialTo << currentTo;
        }
    }
    // A field takes any amount of text; the message shows its start.
    QTest::newRow("b, a long word")
        << "DCdep" << "B" << QString(1000, QLatin1Char('x'))
        << QStringLiteral("b: \"⟨%1⟩\" followed by 960 more characters %2")
               .arg(QString(40, QLatin1Char('x')), NotANumber)
        << -1 << -1;
    QTest::newRow("c \"abc\", HyperP reaches no crossing")
        << "HyperP" << "C" << "abc" << "" << 526 << 526;
    QTest::newRow("a \"30\" diverges")
        << "DCdep" << "A" << "30"
        << "The simulation diverged at t = 51.2 ms (step 512): a value exceeded the range of "
           "double precision. A run reads a, b, c and d; try smaller values of a or b."
        << -2 << ColumnOf(TimeOfStep(511));
}

void TestForm1::badParameters()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, potentialTo);
    QFETCH(int, currentTo);

    Form1 form;
    QVERIFY(ShowActive(form));
    ExpectDcReference(form);
    if (QTest::currentTestFailed()) return;
    const QImage potentialBefore = Panel(form, "V_MAP")->Drawing().copy();
    const QImage currentBefore = Panel(form, "I_MAP")->Drawing().copy();

    Field(form, field)->setText(text);
    MessageCloser catcher;
    QTest::mouseClick(Find<QPushButton>(form, button), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(catcher.Texts(), message.isEmpty() ? QStringList() : QStringList{Isolates(message)});
    if (!message.isEmpty()) {
        const MessageCloser::Message& shown = catcher.messages.first();
        // The style's critical icon, at the size a message box gives it.
        QStyle* const style = form.style();
        const int iconSize = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
        QCOMPARE(shown.icon, style->standardIcon(QStyle::SP_MessageBoxCritical)
                                 .pixmap(QSize(iconSize, iconSize), form.devicePixelRatio())
                                 .toImage());
        QCOMPARE(shown.parent, &form);
        // Titled as an error, for a listener; the window keeps its caption.
        QCOMPARE(shown.title, QStringLiteral("Cannot run"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessaroy (Quandrel, 2003)"));
        // After the message the field it is about, or after a divergence
        // the one it names first (here the field changed), has the focus,
        // its text selected for retyping.
        QTRY_COMPARE(QApplication::focusWidget(), Field(form, field));
        QCOMPARE(Field(form, field)->selectedText(), text);
    }

    // The program goes on.
    QVERIFY(form.isVisible());
    QVERIFY(AllZero(form.Current()));
    QCOMPARE(Field(form, field)->text(), text);
    const QImage& potential = Panel(form, "V_MAP")->Drawing();
    if (potentialTo == -1) {
        QCOMPARE(potential, potentialBefore);
        QCOMPARE(Panel(form, "I_MAP")->Drawing(), currentBefore);
    } else {
        if (potentialTo >= 0) {
            QCOMPARE(RightmostColumn(potential), potentialTo);
            // The value that crossed the threshold is never drawn.
            QCOMPARE(Strokes(form), QList<int>());
        }
        QCOMPARE(RightmostColumn(Panel(form, "I_MAP")->Drawing()), currentTo);
    }

    Field(form, field)->setText(StartTextList()[Fields.indexOf(field)]);
    ExpectDcReference(form);
}

// The start-up texts are fixed and read under every locale; Reset writes the
// defaults in the locale's own way, and they read back the same.
void TestForm1::locales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("resetTexts");

    QTest::newRow("en_US") << "en_US" << StartTextList();
    QTest::newRow("de_DE") << "de_DE" << QStringList{"0,02", "0,2", "-65", "8"};
    QTest::newRow("fr_FR") << "fr_FR" << QStringList{"0,02", "0,2", "-65", "8"};
    QTest::newRow("sv_SE, minus sign") << "sv_SE" << QStringList{"0,02", "0,2", "\u221265", "8"};
    QTest::newRow("ar_EG, own digits")
        << "ar_EG" << QStringList{"\u0660\u066B\u0660\u0662", "\u0660\u066B\u0662",
                                  "\u061C-\u0666\u0665", "\u0668"};
}

void TestForm1::locales()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, resetTexts);

    QLocale::setDefault(QLocale(locale));
    Form1 form;
    QVERIFY(ShowActive(form));
    QCOMPARE(Texts(form), StartTextList());
    ExpectDcReference(form);
    if (QTest::currentTestFailed()) return;

    form.Reset_Click();
    QCOMPARE(Texts(form), resetTexts);
    ExpectDcReference(form);
    if (QTest::currentTestFailed()) return;
    // The other protocols read the texts as well.
    QCOMPARE(Click(form, "Graded"), QStringList());
    QCOMPARE(Strokes(form), StrokeColumns(GradedCrossings));
}

// The messages write their examples the locale's way; where the locale
// groups thousands with the point, a point before three digits is refused
// with both readings, and other texts with a point read as decimals.
void TestForm1::localeMessages_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // empty: the DC reference run

    QTest::newRow("de_DE, a word")
        << "de_DE" << "B" << "abc"
        << "b: \"⟨abc⟩\" is not a number. Type a decimal number such as ⟨0,2⟩ or ⟨-6,5e1⟩.";
    QTest::newRow("de_DE, one or a thousand")
        << "de_DE" << "A" << "1.000"
        << "a: \"⟨1.000⟩\" is ambiguous. Type ⟨1⟩ or ⟨1000⟩, whichever you mean.";
    QTest::newRow("de_DE, a decimal reading with a fraction")
        << "de_DE" << "B" << "1.500"
        << "b: \"⟨1.500⟩\" is ambiguous. Type ⟨1,5⟩ or ⟨1500⟩, whichever you mean.";
    QTest::newRow("de_DE, signed, read at the first crossing")
        << "de_DE" << "C" << "-65.000"
        << "c: \"⟨-65.000⟩\" is ambiguous. Type ⟨-65⟩ or ⟨-65000⟩, whichever you mean.";
    QTest::newRow("de_DE, a lone 0 before the point") << "de_DE" << "A" << "0.020" << "";
    QTest::newRow("de_DE, four digits after the point") << "de_DE" << "D" << "8.0000" << "";
    QTest::newRow("en_US, no grouping point") << "en_US" << "D" << "8.000" << "";
    // Reset's texts in right-to-left locales: their own digits, separator,
    // and minus with its mark.
    for (const char* locale : {"ar_EG", "fa_IR", "he_IL"}) {
        const QLocale l{QLatin1String(locale)};
        QTest::addRow("%s, Reset's a", locale)
            << locale << "A" << l.toString(0.02, 'g', QLocale::FloatingPointShortest) << "";
        QTest::addRow("%s, Reset's c", locale) << locale << "C" << l.toString(qint16(-65)) << "";
    }
    QTest::newRow("sv_SE, too large")
        << "sv_SE" << "B" << "1e400"
        << "b: \"⟨1e400⟩\" is too large. Type a number between ⟨\u22121e308⟩ and ⟨1e308⟩.";
}

void TestForm1::localeMessages()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);

    QLocale::setDefault(QLocale(locale));
    Form1 form;
    QVERIFY(ShowActive(form));
    Field(form, field)->setText(text);
    if (message.isEmpty())
        ExpectDcReference(form);
    else
        QCOMPARE(Click(form, "DCdep"), QStringList{Isolates(message)});
}

// Notes the input and close events that reach the window while a run is in
// progress; paint events may pass, since every operation repaints at once.
class RunWatcher : public QObject {
public:
    bool running = false;
    QList<QEvent::Type> seenDuringRun;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Close:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
            if (running) seenDuringRun << event->type();
            break;
        default: break;
        }
        return false;
    }
};

// A run is synchronous: a click, a key and a close request that arrive
// while it runs wait until it has ended, and then the close ends the window.
void TestForm1::eventsDuringRun()
{
    Form1 form;
    QVERIFY(ShowActive(form));
    RunWatcher watcher;
    qApp->installEventFilter(&watcher);
    auto* graded = Find<QPushButton>(form, "Graded");
    QCoreApplication::postEvent(graded, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                        graded->mapToGlobal(QPointF(5, 5)),
                                                        Qt::LeftButton, Qt::LeftButton,
                                                        Qt::NoModifier));
    QCoreApplication::postEvent(Field(form, "A"),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9"));
    // As the window system delivers a request to close: to the native window.
    QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);

    watcher.running = true;
    form.DCdep_Click();
    watcher.running = false;
    QCOMPARE(watcher.seenDuringRun, QList<QEvent::Type>());
    QCOMPARE(Strokes(form), StrokeColumns(DcCrossings));

    QCoreApplication::processEvents();
    qApp->removeEventFilter(&watcher);
    QVERIFY(!form.isVisible());
    QCOMPARE(Field(form, "A")->text(), QStringLiteral("0.029"));
}

// A close request from the window system that comes while a run is in
// progress closes the window once the run has ended, whether the run
// succeeds or fails; a failed run then shows no message.
void TestForm1::closeDuringRun_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("successful run") << "A" << "0.02";
    QTest::newRow("b no number, nothing drawn") << "B" << "abc";
    QTest::newRow("d no number, at the first crossing") << "D" << "abc";
    QTest::newRow("a diverges") << "A" << "30";
}

void TestForm1::closeDuringRun()
{
    QFETCH(QString, field);
    QFETCH(QString, text);

    Form1 form;
    QVERIFY(ShowActive(form));
    Field(form, field)->setText(text);
    MessageCloser catcher;
    // Queued as the window system delivers it; it is handled when the
    // program next looks at its events.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        form.windowHandle());
    form.DCdep_Click();
    QCoreApplication::processEvents();
    QCOMPARE(catcher.Texts(), QStringList());
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
