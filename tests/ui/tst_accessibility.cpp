// What assistive tools are told about the window: the roles, names and
// descriptions of its parts, the raised "2" left out of the tree, and the
// notification each run shows with its summary, before any message about
// it. Through Qt's accessibility interfaces, on the offscreen platform;
// tests/app/atspi reads the same through the desktop's bus.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "Controls.h"
#include "support/MessageCloser.h"
#include "support/Reference.h"
#include "panel/TracePanel.h"
#include "window/Form1.h"

using namespace spiketrace;
using namespace spiketrace::reference;

namespace {

QAccessibleInterface* Interface(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QWidget* Announcer(const Form1& form) { return Find(form, "RunAnnouncement"); }

QString Description(QObject* object) { return Interface(object)->text(QAccessible::Description); }

// What the notification says, as assistive tools read it: it has no name,
// and one label, its text.
QString Said(const Form1& form)
{
    QAccessibleInterface* notification = Interface(Announcer(form));
    if (!notification->text(QAccessible::Name).isEmpty() || notification->childCount() != 1)
        return QStringLiteral("a notification with a name, or not one label");
    QAccessibleInterface* label = notification->child(0);
    return label->role() == QAccessible::StaticText ? label->text(QAccessible::Name)
                                                    : QStringLiteral("no label");
}

// Each showing of the announcer, as the accessibility bridge tells it on
// (Qt sends its ObjectShow when the widget is shown): what it says then,
// the potential panel's description then, and whether a message box was
// open.
class Showings : public QObject {
public:
    struct Showing {
        QString name;
        QString potential;
        bool underMessage;
    };
    explicit Showings(const Form1& form) : form_(form) { Announcer(form)->installEventFilter(this); }
    QList<Showing> showings;
    QStringList Names() const
    {
        QStringList names;
        for (const Showing& s : showings) names << s.name;
        return names;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            showings.append({Said(form_),
                             Description(Find(form_, "V_MAP")),
                             QApplication::activeModalWidget() != nullptr});
        return false;
    }

private:
    const Form1& form_;
};

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void tree();
    void descriptions_data();
    void descriptions();
    void runsAnnounced();
    void chartItems();
    void chartItemsWithTheWindowGrown();
    void reset_data();
    void reset();
    void unusableText_data();
    void unusableText();
    void divergence_data();
    void divergence();
};

// The window is a frame, the panels charts, the announcer a notification
// that takes no room and no focus; the raised "2" is not among the
// window's children, the equations are named as they are read, the spike
// rule in words, and the field names without the arrow.
void TestAccessibility::tree()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QAccessibleInterface* window = Interface(&form);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Tessaroy (Quandrel, 2003)"));
    for (const char* name : {"V_MAP", "I_MAP"}) QCOMPARE(Interface(Find(form, name))->role(), QAccessible::Chart);
    QCOMPARE(Interface(Find(form, "V_MAP"))->text(QAccessible::Name), QStringLiteral("Membrane potential trace"));
    QCOMPARE(Interface(Find(form, "I_MAP"))->text(QAccessible::Name), QStringLiteral("Input current trace"));
    QCOMPARE(Interface(Announcer(form))->role(), QAccessible::Notification);
    QCOMPARE(Announcer(form)->focusPolicy(), Qt::NoFocus);
    QCOMPARE(Announcer(form)->size(), QSize(0, 0));

    QList<QObject*> children;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        QCOMPARE(window->indexOfChild(child), i);
        children << child->object();
    }
    QVERIFY(!children.contains(Find(form, "Label3")));
    QCOMPARE(window->indexOfChild(Interface(Find(form, "Label3"))), -1);
    for (const char* name : {"Label1", "Label2", "Label4", "Label7", "V_MAP", "A", "DCdep", "Reset"})
        QVERIFY2(children.contains(Find(form, name)), name);
    QCOMPARE(Interface(Find(form, "Label1"))->text(QAccessible::Name), QStringLiteral("a: b: c: d: Simulate"));
    QCOMPARE(Interface(Find(form, "Label2"))->text(QAccessible::Name),
             QStringLiteral("dv/dt = 0.04 v squared + 5 v + 140 \u2212 u + I"));
    QCOMPARE(Interface(Find(form, "Label4"))->text(QAccessible::Name), QStringLiteral("du/dt = a (b v \u2212 u)"));
    QCOMPARE(Interface(Find(form, "Label5"))->text(QAccessible::Name),
             QStringLiteral("If v is greater than 30 mV, then v becomes c and u becomes u plus d"));
    // On the screen the labels stay as they are.
    QCOMPARE(Find<QLabel>(form, "Label1")->text(),
             QStringLiteral("a:          b:          c:          d:              Simulate ->"));
    QCOMPARE(Find<QLabel>(form, "Label2")->text(), QStringLiteral("dv/dt = 0.04 v   + 5 v + 140 - u + I "));
    QCOMPARE(Find<QLabel>(form, "Label3")->text(), QStringLiteral("2"));
    QCOMPARE(Find<QLabel>(form, "Label4")->text(), QStringLiteral("du/dt = a ( b v - u )"));
    QCOMPARE(Find<QLabel>(form, "Label5")->text(), QStringLiteral("If v > 30 mV,   then v = c,  u = u + d "));
    QVERIFY(Find(form, "Label3")->isVisible());
}

void TestAccessibility::descriptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("DC") << "DCdep" << "DC" << "Input current 0 until 50 ms, then 10 until 300 ms";
    QTest::newRow("Pulses") << "Pulses" << "Pulses"
        << "Input current 0, with pulses of 5 from 50 to 54 ms, 5 from 57 to 61 ms, 5 from 64 to 68 ms, "
           "5 from 71 to 75 ms, -10 from 200 to 204 ms and 5 from 210 to 214 ms";
    QTest::newRow("Graded") << "Graded" << "Graded" << "Input current rising from 0 at 0 ms to 30 at 300 ms";
    QTest::newRow("HyperP") << "HyperP" << "HyperP"
        << "Input current 0, with pulses of -20 from 50 to 54 ms and -20 from 200 to 209 ms";
    QTest::newRow("a") << "A" << "Parameter a" << "a: recovery time scale";
    QTest::newRow("b") << "B" << "Parameter b" << "b: sensitivity of the recovery variable u to v";
    QTest::newRow("c") << "C" << "Parameter c" << "c: the value v is reset to after a spike, mV";
    QTest::newRow("d") << "D" << "Parameter d" << "d: what a spike adds to the recovery variable u";
}

// Each control keeps its caption as its name and says what it does.
void TestAccessibility::descriptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    Form1 form;
    QCOMPARE(Interface(Find(form, control))->text(QAccessible::Name), name);
    QCOMPARE(Description(Find(form, control)), description);
}

// Before the first run the panels say so; every run, the same one again
// too, shows the notification anew with its summary, after the panels are
// described.
void TestAccessibility::runsAnnounced()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(Description(Find(form, "V_MAP")), QStringLiteral("No run yet"));
    QCOMPARE(Description(Find(form, "I_MAP")), QStringLiteral("No run yet"));
    QVERIFY(!Announcer(form)->isVisible());
    const Showings watch(form);

    const QString dc = QStringLiteral("DC: adapting firing, 7 spikes, the first at %1 ms; intervals from "
                                      "%2 ms to %3 ms, from 52 to 22 Hz.")
                           .arg(TimeOfStep(DcCrossings[0]), 0, 'f', 1)
                           .arg(TimeOfStep(DcCrossings[1] - DcCrossings[0]), 0, 'f', 1)
                           .arg(TimeOfStep(DcCrossings[6] - DcCrossings[5]), 0, 'f', 1);
    ExpectDcReference(form);
    ExpectDcReference(form);
    QCOMPARE(watch.Names(), (QStringList{dc, dc}));
    QVERIFY(Announcer(form)->isVisible());
    const QString potential = Description(Find(form, "V_MAP"));
    QVERIFY2(potential.startsWith("DC, a = 0.02, b = 0.2, c = -65, d = 8. 7 spikes, at 54.3, "),
             qPrintable(potential));
    QCOMPARE(Description(Find(form, "I_MAP")), QStringLiteral("DC: 0 until 50.5 ms, then 10 until 300 ms."));
    // The panel was described before the notification was shown.
    QCOMPARE(watch.showings.last().potential, potential);

    QCOMPARE(Click(form, "HyperP"), QStringList());
    QCOMPARE(watch.Names().last(), QStringLiteral("HyperP: silent; v stayed between -86.1 and -65.0 mV."));
}

// The names of a chart's children, checking that each knows its place in
// the tree and where it is, on the chart.
QStringList ChildNames(QAccessibleInterface* chart)
{
    QStringList names;
    for (int k = 0; k < chart->childCount(); ++k) {
        QAccessibleInterface* child = chart->child(k);
        if (child->parent() != chart || chart->indexOfChild(child) != k ||
            !chart->rect().contains(child->rect()) ||
            child->role() != QAccessible::ListItem || child->state().focusable ||
            chart->childAt(child->rect().center().x(), child->rect().center().y()) != child)
            return {QStringLiteral("child %1 out of place").arg(k)};
        names << child->text(QAccessible::Name);
    }
    return names;
}

// The panels' children are what the last run drew: the spikes, or the
// extremes of v where there was none, and the current's parts; nothing
// before a run, or after a run that drew nothing.
void TestAccessibility::chartItems()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QAccessibleInterface* potential = Interface(Find(form, "V_MAP"));
    QAccessibleInterface* current = Interface(Find(form, "I_MAP"));
    QCOMPARE(potential->childCount(), 0);

    ExpectDcReference(form);
    const QStringList spikes = ChildNames(potential);
    QCOMPARE(spikes.size(), DcCrossings.size());
    QCOMPARE(spikes[2], QStringLiteral("spike 3 of 7, at 118.9 ms, 45.2 ms after the last, 22 Hz"));
    // Where the stroke is, in the panel.
    const QRect third = potential->child(2)->rect().translated(-potential->rect().topLeft());
    QCOMPARE(third, QRect(1 + ColumnOf(118.9), 1 + CrossingRow, 1, ResetRow - CrossingRow + 1));

    QCOMPARE(Click(form, "HyperP"), QStringList());
    QCOMPARE(ChildNames(potential),
             (QStringList{"highest v -65.0 mV, at 0.0 ms", "lowest v -86.1 mV, at 54.0 ms"}));
    QCOMPARE(ChildNames(current),
             (QStringList{"part 1 of 5, 0 from 0 to 50.5 ms", "part 2 of 5, -20 from 50.5 to 54.5 ms",
                          "part 3 of 5, 0 from 54.5 to 200.5 ms", "part 4 of 5, -20 from 200.5 to 209.4 ms",
                          "part 5 of 5, 0 from 209.4 to 300 ms"}));

    // Graded's current leaves the panel at its top: its part stays on it.
    QCOMPARE(Click(form, "Graded"), QStringList());
    QCOMPARE(ChildNames(current), QStringList{"part 1 of 1, rising from 0 at 0 ms to 30 at 300 ms"});

    Field(form, "B")->setText(QStringLiteral("x"));
    QCOMPARE(Click(form, "DCdep").size(), 1);
    QCOMPARE(potential->childCount(), 0);
    QCOMPARE(current->childCount(), 0);
}

// Where a large desktop font grows the window and its panels, each spike
// is still where its stroke is drawn: from the top of the stroke at the
// threshold down to the reset.
void TestAccessibility::chartItemsWithTheWindowGrown()
{
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QFont large = before;
    large.setPointSizeF(20);
    QApplication::setFont(large);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* const vMap = Find<TracePanel>(form, "V_MAP");
    QVERIFY(vMap->LayoutScale() > 1);
    QCOMPARE(Click(form, "DCdep"), QStringList());

    QAccessibleInterface* potential = Interface(vMap);
    QCOMPARE(potential->childCount(), int(DcCrossings.size()));
    const QImage& drawn = vMap->Drawing();
    const QPoint drawingArea = vMap->mapToGlobal(vMap->DrawingArea().topLeft());
    for (int k = 0; k < potential->childCount(); ++k) {
        const QRect spike = potential->child(k)->rect().translated(-drawingArea);
        for (const QPoint end : {spike.topLeft(), spike.bottomLeft()})
            QVERIFY2(drawn.rect().contains(end) && qAlpha(drawn.pixel(end)) != 0,
                     qPrintable(QStringLiteral("spike %1 at (%2, %3), where nothing is drawn")
                                    .arg(k + 1).arg(end.x()).arg(end.y())));
    }
}

void TestAccessibility::reset_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("said");
    QTest::newRow("C") << "C" << "Defaults: a 0.02, b 0.2, c -65, d 8.";
    QTest::newRow("German") << "de_DE" << "Defaults: a 0,02, b 0,2, c -65, d 8.";
    QTest::newRow("Swedish") << "sv_SE" << "Defaults: a 0,02, b 0,2, c \u221265, d 8.";
}

// Reset tells the defaults it wrote, in the locale's forms, and again
// where they stood already.
void TestAccessibility::reset()
{
    QFETCH(QString, locale);
    QFETCH(QString, said);
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(locale));
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Field(form, "C")->setText(QStringLiteral("-50"));
    const Showings watch(form);
    QCOMPARE(Click(form, "Reset"), QStringList());
    QCOMPARE(Click(form, "Reset"), QStringList());
    QCOMPARE(watch.Names(), (QStringList{said, said}));
}

void TestAccessibility::unusableText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("a, read at the first step") << "A" << "abc";
    QTest::newRow("b, read at the start") << "B" << "x";
    QTest::newRow("c, read at the first crossing") << "C" << "x";
}

// A run that finds a text unusable shows no notification: the message
// says it all. After it the field has the focus, its text selected.
void TestAccessibility::unusableText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    Field(form, field)->setText(text);
    const Showings watch(form);
    QCOMPARE(Click(form, "DCdep").size(), 1);
    QCOMPARE(watch.Names(), QStringList());
    QTRY_COMPARE(QApplication::focusWidget(), Field(form, field));
    QCOMPARE(Field(form, field)->selectedText(), text);
}

void TestAccessibility::divergence_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<QString>("named");  // the field the message names first
    QTest::newRow("a = 30") << QStringList{"30", "0.2", "-65", "8"}
        << "DC: diverged at 51.2 ms, v out of range from 13.5 ms on; 248 spikes drawn before." << "A";
    QTest::newRow("b = 1e307, at the start") << QStringList{"0.02", "1e307", "-65", "8"}
        << "DC: diverged at its start, nothing drawn." << "B";
    QTest::newRow("c = -1e300") << QStringList{"0.02", "0.2", "-1e300", "8"} << QString() << "C";
    QTest::newRow("d = 1e300") << QStringList{"0.02", "0.2", "-65", "1e300"} << QString() << "D";
}

// A diverged run is announced before its message; once the message is
// closed, the field it names first has the focus, its text selected.
void TestAccessibility::divergence()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, announcement);
    QFETCH(QString, named);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (qsizetype k = 0; k < 4; ++k) Field(form, Fields[k])->setText(texts[k]);
    const Showings watch(form);
    const QStringList messages = Click(form, "DCdep");
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith("The simulation diverged"), qPrintable(messages[0]));
    QCOMPARE(watch.showings.size(), 1);
    QVERIFY2(watch.showings[0].name.startsWith("DC: diverged at "), qPrintable(watch.showings[0].name));
    if (!announcement.isNull()) QCOMPARE(watch.showings[0].name, announcement);
    QVERIFY(!watch.showings[0].underMessage);
    QTRY_COMPARE(QApplication::focusWidget(), Field(form, named));
    QCOMPARE(Field(form, named)->selectedText(), Field(form, named)->text());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
