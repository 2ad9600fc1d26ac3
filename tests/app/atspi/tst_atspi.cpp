// The real program as a screen reader meets it: through the desktop's
// accessibility bus (AT-SPI, on the private D-Bus session the test runs
// in), with the program on an Xvfb of the test's own. Each protocol
// button is pressed through AT-SPI; the notification the run shows and
// the panels' descriptions are read back and checked against the
// reference crossing steps; a diverging run (a = 30) tells what it drew,
// and its message box is closed through AT-SPI too.

#include <atspi/atspi.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "kit/PrivateXServer.h"
#include "sim/InputCurrent.h"
#include "sim/RunError.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"
#include "support/Reference.h"

using namespace spiketrace;
using namespace spiketrace::reference;

namespace {

constexpr int TimeoutMs = 20000;
std::string display;

// An AT-SPI object, released at the end of its scope.
struct Object {
    AtspiAccessible* a = nullptr;
    Object() = default;
    explicit Object(AtspiAccessible* adopted) : a(adopted) {}
    Object(const Object& o) : a(o.a ? static_cast<AtspiAccessible*>(g_object_ref(o.a)) : nullptr) {}
    Object& operator=(Object o)
    {
        std::swap(a, o.a);
        return *this;
    }
    ~Object()
    {
        if (a) g_object_unref(a);
    }
    explicit operator bool() const { return a != nullptr; }
};

// A string AT-SPI hands over, taken into a QString and freed.
QString Take(gchar* text)
{
    const QString s = QString::fromUtf8(text ? text : "");
    g_free(text);
    return s;
}

QString Name(const Object& o)
{
    atspi_accessible_clear_cache(o.a);
    return Take(atspi_accessible_get_name(o.a, nullptr));
}
QString Description(const Object& o)
{
    atspi_accessible_clear_cache(o.a);
    return Take(atspi_accessible_get_description(o.a, nullptr));
}
AtspiRole Role(const Object& o) { return atspi_accessible_get_role(o.a, nullptr); }
bool Focused(const Object& o)
{
    atspi_accessible_clear_cache(o.a);
    AtspiStateSet* states = atspi_accessible_get_state_set(o.a);
    const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    if (states) g_object_unref(states);
    return focused;
}

// The first object under `root` (itself included) for which `match` holds.
Object Find(const Object& root, const std::function<bool(const Object&)>& match)
{
    if (match(root)) return root;
    const int n = atspi_accessible_get_child_count(root.a, nullptr);
    for (int i = 0; i < n; ++i) {
        const Object child(atspi_accessible_get_child_at_index(root.a, i, nullptr));
        if (!child) continue;
        if (Object found = Find(child, match)) return found;
    }
    return {};
}
Object Find(const Object& root, AtspiRole role, const QString& name = QString())
{
    return Find(root, [&](const Object& o) {
        return Role(o) == role && (name.isNull() || Name(o) == name);
    });
}

// What a notification says as a screen reader takes it, speech, braille
// and history alike: the text of the labels in it, where the notification
// has no name that holds it. It has one label.
QString Said(const Object& notification)
{
    if (!Name(notification).isEmpty()) return QStringLiteral("a notification with a name");
    if (atspi_accessible_get_child_count(notification.a, nullptr) != 1) return QStringLiteral("not one label");
    const Object label(atspi_accessible_get_child_at_index(notification.a, 0, nullptr));
    if (!label || Role(label) != ATSPI_ROLE_LABEL) return QStringLiteral("no label");
    AtspiStateSet* states = atspi_accessible_get_state_set(label.a);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states) g_object_unref(states);
    return showing ? Name(label) : QStringLiteral("a label not showing");
}

// What the notifications shown (state showing set) said, in order.
QStringList announcements;

// The listener owns the event it is handed.
void OnShowing(AtspiEvent* event, void*)
{
    if (event->detail1 == 1 && event->source &&
        atspi_accessible_get_role(event->source, nullptr) == ATSPI_ROLE_NOTIFICATION) {
        atspi_accessible_clear_cache(event->source);
        announcements << Said(Object(static_cast<AtspiAccessible*>(g_object_ref(event->source))));
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

QString Ms(double t) { return QString::number(t, 'f', 1); }

// "a", "a and b", "a, b and c".
QString Listed(const QStringList& items)
{
    if (items.size() < 2) return items.join(QString());
    return items.mid(0, items.size() - 1).join(", ") + " and " + items.back();
}

}  // namespace

class TestAtSpi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void tree();
    void protocols_data();
    void protocols();
    void spikesExplored_data();
    void spikesExplored();
    void divergingRun();

private:
    // Types the text into the parameter's field through AT-SPI.
    bool SetText(const QString& field, const QString& text);
    // Presses the button through AT-SPI and waits for the run's notification.
    QString Press(const QString& caption);

    QTemporaryDir runtime_;
    QProcess program_;
    AtspiEventListener* listener_ = nullptr;
    Object window_;
};

void TestAtSpi::initTestCase()
{
    listener_ = atspi_event_listener_new(OnShowing, nullptr, nullptr);
    QVERIFY(atspi_event_listener_register(listener_, "object:state-changed:showing", nullptr));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        environment.remove(QLatin1String(name));
    environment.insert("DISPLAY", QString::fromStdString(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    program_.setProcessEnvironment(environment);
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_.start(QStringLiteral(SPIKETRACE_PROGRAM), {});
    QVERIFY(program_.waitForStarted(TimeoutMs));

    // The program's frame on the desktop, once its widgets are there.
    const QString name = QFileInfo(QStringLiteral(SPIKETRACE_PROGRAM)).fileName();
    const QDeadlineTimer deadline(TimeoutMs);
    while (!deadline.hasExpired() && program_.state() == QProcess::Running) {
        const Object desktop(atspi_get_desktop(0));
        for (int i = 0, n = atspi_accessible_get_child_count(desktop.a, nullptr); i < n; ++i) {
            const Object app(atspi_accessible_get_child_at_index(desktop.a, i, nullptr));
            if (app && Name(app) == name) window_ = Find(app, ATSPI_ROLE_FRAME);
        }
        if (window_ && Find(window_, ATSPI_ROLE_PUSH_BUTTON, "HyperP")) break;
        QTest::qWait(50);
    }
    QVERIFY2(window_, "the program's frame did not appear on the accessibility bus");
}

void TestAtSpi::cleanupTestCase()
{
    if (listener_) {
        atspi_event_listener_deregister(listener_, "object:state-changed:showing", nullptr);
        g_object_unref(listener_);
    }
    program_.kill();
    program_.waitForFinished(TimeoutMs);
}

// The window is a frame with its caption; the panels are charts that say
// there was no run yet; the equations are named as they are read, the
// spike rule in words, the field names without the arrow, and no label "2"
// is left in the tree.
void TestAtSpi::tree()
{
    QCOMPARE(Name(window_), QStringLiteral("Tessaroy (Quandrel, 2003)"));
    for (const char* chart : {"Membrane potential trace", "Input current trace"}) {
        const Object panel = Find(window_, ATSPI_ROLE_CHART, chart);
        QVERIFY2(panel, chart);
        QCOMPARE(Description(panel), QStringLiteral("No run yet"));
    }
    QVERIFY(Find(window_, ATSPI_ROLE_LABEL, "dv/dt = 0.04 v squared + 5 v + 140 \u2212 u + I"));
    QVERIFY(Find(window_, ATSPI_ROLE_LABEL, "If v is greater than 30 mV, then v becomes c and u becomes u plus d"));
    QVERIFY(Find(window_, ATSPI_ROLE_LABEL, "a: b: c: d: Simulate"));
    QVERIFY(!Find(window_, ATSPI_ROLE_LABEL, "2"));
    QVERIFY(Find(window_, ATSPI_ROLE_NOTIFICATION));
    QCOMPARE(Description(Find(window_, ATSPI_ROLE_PUSH_BUTTON, "DC")),
             QStringLiteral("Input current 0 until 50 ms, then 10 until 300 ms"));
}

QString TestAtSpi::Press(const QString& caption)
{
    const Object button = Find(window_, ATSPI_ROLE_PUSH_BUTTON, caption);
    if (!button) return QStringLiteral("no button ") + caption;
    const qsizetype before = announcements.size();
    AtspiAction* action = atspi_accessible_get_action_iface(button.a);
    const bool pressed = action && atspi_action_do_action(action, 0, nullptr);
    if (action) g_object_unref(action);
    if (!pressed) return QStringLiteral("could not press ") + caption;
    const QDeadlineTimer deadline(TimeoutMs);
    while (announcements.size() == before && !deadline.hasExpired()) QTest::qWait(20);
    return announcements.size() > before ? announcements.back() : QStringLiteral("nothing announced");
}

void TestAtSpi::protocols_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<int>>("crossings");
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<QString>("current");
    const QList<int>& dc = DcCrossings;
    const QList<int>& graded = GradedCrossings;
    QTest::newRow("DC") << "DC" << dc
        << QStringLiteral("DC: adapting firing, %1 spikes, the first at %2 ms; intervals from %3 ms to "
                          "%4 ms, from 52 to 22 Hz.")
               .arg(dc.size()).arg(Ms(TimeOfStep(dc[0])), Ms(TimeOfStep(dc[1]) - TimeOfStep(dc[0])),
                                   Ms(TimeOfStep(dc[6]) - TimeOfStep(dc[5])))
        << "DC: 0 until 50.5 ms, then 10 until 300 ms.";
    QTest::newRow("Pulses") << "Pulses" << PulsesCrossings
        << QStringLiteral("Pulses: a single spike, at %1 ms, at I = 5.").arg(Ms(TimeOfStep(PulsesCrossings[0])))
        << "Pulses: 0, with pulses of 5 from 50.5 to 54.5 ms, 5 from 57.4 to 61.4 ms, 5 from 64.5 to "
           "68.5 ms, 5 from 71.4 to 75.4 ms, -10 from 200.5 to 204.5 ms and 5 from 210.5 to 214.5 ms.";
    QTest::newRow("Graded") << "Graded" << graded
        << QStringLiteral("Graded: accelerating firing, %1 spikes, the first at %2 ms, at I = 4.5; intervals "
                          "from %3 ms down to %4 ms.")
               .arg(graded.size()).arg(Ms(TimeOfStep(graded[0])), Ms(TimeOfStep(graded[1]) - TimeOfStep(graded[0])),
                                       Ms(TimeOfStep(graded[12]) - TimeOfStep(graded[11])))
        << "Graded: rising from 0 at 0 ms to 30 at 300 ms.";
    QTest::newRow("HyperP") << "HyperP" << HyperPCrossings
        << "HyperP: silent; v stayed between -86.1 and -65.0 mV."
        << "HyperP: 0, with pulses of -20 from 50.5 to 54.5 ms and -20 from 200.5 to 209.4 ms.";
}

// Each protocol's run is announced, and the panels describe it: the
// protocol and the texts, every spike time and every interval.
void TestAtSpi::protocols()
{
    QFETCH(QString, caption);
    QFETCH(QList<int>, crossings);
    QFETCH(QString, announcement);
    QFETCH(QString, current);
    QCOMPARE(Press(caption), announcement);

    const QString potential = Description(Find(window_, ATSPI_ROLE_CHART, "Membrane potential trace"));
    QVERIFY2(potential.startsWith(caption + ", a = 0.02, b = 0.2, c = -65, d = 8."), qPrintable(potential));
    if (crossings.isEmpty()) {
        QVERIFY2(potential.contains(" No spike. Lowest v "), qPrintable(potential));
    } else {
        QStringList times, intervals;
        for (qsizetype k = 0; k < crossings.size(); ++k) {
            times << Ms(TimeOfStep(crossings[k]));
            if (k > 0) intervals << Ms(TimeOfStep(crossings[k]) - TimeOfStep(crossings[k - 1]));
        }
        const QString spikes = crossings.size() == 1 ? QStringLiteral(" 1 spike, at %1 ms.").arg(times[0])
                                                     : QStringLiteral(" %1 spikes, at %2 ms.")
                                                           .arg(crossings.size())
                                                           .arg(Listed(times));
        QVERIFY2(potential.contains(spikes), qPrintable(potential));
        if (!intervals.isEmpty())
            QVERIFY2(potential.contains(QStringLiteral(" ms. %1 %2 ms.")
                                            .arg(intervals.size() == 1 ? "Interval" : "Intervals",
                                                 Listed(intervals))),
                     qPrintable(potential));
    }
    QVERIFY2(potential.contains(" Lowest v -"), qPrintable(potential));
    QCOMPARE(Description(Find(window_, ATSPI_ROLE_CHART, "Input current trace")), current);

    // The same run again is announced again.
    QCOMPARE(Press(caption), announcement);
}

bool TestAtSpi::SetText(const QString& field, const QString& text)
{
    const Object o = Find(window_, ATSPI_ROLE_TEXT, "Parameter " + field);
    AtspiEditableText* editable = o ? atspi_accessible_get_editable_text_iface(o.a) : nullptr;
    if (!editable) return false;
    const bool set = atspi_editable_text_set_text_contents(editable, text.toUtf8().constData(), nullptr);
    g_object_unref(editable);
    return set;
}

// A chart's children, as a screen reader's review meets them, from left to
// right by their extents on the screen, relative to the chart's.
struct Child {
    QString name;
    QRect place;
    AtspiRole role;
    bool focusable;
};
QList<Child> Children(const Object& chart)
{
    const auto extents = [](const Object& o) {
        AtspiComponent* component = atspi_accessible_get_component_iface(o.a);
        if (!component) return QRect();
        AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        g_object_unref(component);
        if (!r) return QRect();
        const QRect rect(r->x, r->y, r->width, r->height);
        g_free(r);
        return rect;
    };
    atspi_accessible_clear_cache(chart.a);
    const QPoint origin = extents(chart).topLeft();
    QList<Child> children;
    for (int i = 0, n = atspi_accessible_get_child_count(chart.a, nullptr); i < n; ++i) {
        const Object child(atspi_accessible_get_child_at_index(chart.a, i, nullptr));
        if (!child) continue;
        AtspiStateSet* states = atspi_accessible_get_state_set(child.a);
        const bool focusable = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
        if (states) g_object_unref(states);
        children << Child{Name(child), extents(child).translated(-origin), Role(child), focusable};
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.place.x() < b.place.x(); });
    return children;
}

void TestAtSpi::spikesExplored_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("crossings");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("start-up texts") << StartTextList() << DcCrossings << "DC: adapting firing, 7 spikes";
    QStringList chattering;
    for (const std::string_view text : ChatteringTexts)
        chattering << QString::fromLatin1(text.data(), qsizetype(text.size()));
    QTest::newRow("chattering") << chattering << ChatteringCrossings << "DC: 5 bursts of ";
}

// After a DC run the potential panel's children are its spikes: stepped
// through from left to right by their extents, each stands where its
// stroke is drawn, from 30 mV down, and is named with its time, its
// interval and its rate, as the reference crossings give them. The current
// panel's children are the current's two parts. None takes the focus.
void TestAtSpi::spikesExplored()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, crossings);
    QFETCH(QString, pattern);
    // The tests after this one start from the start-up texts.
    const auto restore = qScopeGuard([this] {
        if (QTest::currentTestFailed()) Press("Reset");
    });
    for (qsizetype k = 0; k < 4; ++k) QVERIFY(SetText(QString(QChar(char16_t(u'a' + k))), texts[k]));
    const QString said = Press("DC");
    QVERIFY2(said.startsWith(pattern), qPrintable(said));

    const QList<Child> spikes = Children(Find(window_, ATSPI_ROLE_CHART, "Membrane potential trace"));
    QCOMPARE(spikes.size(), crossings.size());
    const qsizetype n = crossings.size();
    for (qsizetype k = 0; k < n; ++k) {
        const Child& spike = spikes[k];
        const double t = TimeOfStep(crossings[k]);
        QString name = QStringLiteral("spike %1 of %2, at %3 ms").arg(k + 1).arg(n).arg(Ms(t));
        if (k > 0) {
            const double interval = t - TimeOfStep(crossings[k - 1]);
            name += QStringLiteral(", %1 ms after the last, %2 Hz")
                        .arg(Ms(interval), QString::number(std::lround(1000 / interval)));
        }
        QCOMPARE(spike.name, name);
        QCOMPARE(spike.role, ATSPI_ROLE_LIST_ITEM);
        QVERIFY(!spike.focusable);
        // The panel's frame is a pixel wide.
        QCOMPARE(spike.place.x(), 1 + ColumnOf(t));
        QCOMPARE(spike.place.width(), 1);
        QCOMPARE(spike.place.y(), 1 + CrossingRow);
        QCOMPARE(spike.place.bottom(), 1 + RowOf(50 - texts[2].toDouble(), reference::VMapTwipsPerUnitY));
    }

    const QList<Child> parts = Children(Find(window_, ATSPI_ROLE_CHART, "Input current trace"));
    QStringList names;
    for (const Child& part : parts) names << part.name;
    QCOMPARE(names, (QStringList{"part 1 of 2, 0 from 0 to 50.5 ms", "part 2 of 2, 10 from 50.5 to 300 ms"}));
    QCOMPARE(parts[1].place.x(), 1 + ColumnOf(50.5));

    QCOMPARE(Press("Reset"), QStringLiteral("Defaults: a 0.02, b 0.2, c -65, d 8."));
}

// With a = 30 the model diverges. The run says where, its own failing
// step as the simulation finds it, and how many spikes were drawn, with no
// rates; then the message box follows, titled as an error, and is closed
// through AT-SPI, and the field of a, which the message names first, has
// the focus.
void TestAtSpi::divergingRun()
{
    std::optional<int> failing;
    {
        InputCurrent I{};
        Fill(StimulusProtocol::DCdep, I);
        NullTarget v, i;
        try {
            Simulate({I, FixedParameters({"30", "0.2", "-65", "8"}), NumberFormat("."), v, i});
        } catch (const FloatingPointError& error) {
            failing = error.Step();
        }
    }
    QVERIFY(failing);

    const Object a = Find(window_, ATSPI_ROLE_TEXT, "Parameter a");
    QVERIFY(a);
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(a.a);
    QVERIFY(editable);
    const bool set = atspi_editable_text_set_text_contents(editable, "30", nullptr);
    g_object_unref(editable);
    QVERIFY(set);

    const QString stopped = QStringLiteral("stopped at %1 ms").arg(Ms(TimeOfStep(*failing)));
    const QString said = Press("DC");
    QVERIFY2(said.startsWith(QStringLiteral("DC: diverged at %1 ms").arg(Ms(TimeOfStep(*failing)))),
             qPrintable(said));
    QVERIFY2(said.endsWith(" spikes drawn before."), qPrintable(said));
    QVERIFY2(!said.contains("Hz"), qPrintable(said));
    const QString potential = Description(Find(window_, ATSPI_ROLE_CHART, "Membrane potential trace"));
    QVERIFY2(potential.startsWith("DC, a = 30, b = 0.2, c = -65, d = 8. S" + stopped.mid(1)), qPrintable(potential));
    const QString current = Description(Find(window_, ATSPI_ROLE_CHART, "Input current trace"));
    QVERIFY2(current.startsWith(QStringLiteral("DC, drawn until %1 ms: 0 until 50.5 ms, then 10 until")
                                    .arg(Ms(TimeOfStep(*failing - 1)))),
             qPrintable(current));

    // The message, an alert titled as an error; its OK closes it.
    Object app(atspi_accessible_get_application(window_.a, nullptr));
    Object alert;
    const QDeadlineTimer deadline(TimeoutMs);
    while (!(alert = Find(app, ATSPI_ROLE_ALERT)) && !deadline.hasExpired()) QTest::qWait(50);
    QVERIFY2(alert, "no message box");
    QCOMPARE(Name(alert), QStringLiteral("Cannot run"));
    const Object ok = Find(alert, ATSPI_ROLE_PUSH_BUTTON, "OK");
    QVERIFY(ok);
    AtspiAction* press = atspi_accessible_get_action_iface(ok.a);
    QVERIFY(press && atspi_action_do_action(press, 0, nullptr));
    g_object_unref(press);
    const QDeadlineTimer closed(TimeoutMs);
    while (Find(app, ATSPI_ROLE_ALERT) && !closed.hasExpired()) QTest::qWait(50);
    QVERIFY(!Find(app, ATSPI_ROLE_ALERT));
    QCOMPARE(program_.state(), QProcess::Running);
    // The message names a first: its field has the focus.
    const QDeadlineTimer focused(TimeoutMs);
    while (!Focused(a) && !focused.hasExpired()) QTest::qWait(50);
    QVERIFY(Focused(a));
}

// Reported skipped (77) where the private session bus, the accessibility
// bus or the X server cannot be had.
int main(int argc, char* argv[])
{
    const auto skip = [](const char* why) {
        std::printf("skipped: %s\n", why);
        return 77;
    };
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return skip("needs a private session bus: run it under dbus-run-session");
    if (!QFileInfo::exists("/usr/libexec/at-spi-bus-launcher"))
        return skip("needs the accessibility bus (at-spi2-core)");
    const PrivateXServer server(PrivateXServer::Options{1024, 768, 24, false});
    if (!server.Running()) return skip("needs Xvfb");
    display = server.Display();
    // The test's own process is a client of the bus, not an application on
    // it: no Qt GUI, no accessibility bridge of its own.
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    if (atspi_init() != 0) return skip("AT-SPI could not be initialised");
    QCoreApplication app(argc, argv);
    TestAtSpi test;
    const int result = QTest::qExec(&test, argc, argv);
    atspi_exit();
    return result;
}

#include "tst_atspi.moc"
