// The real program and the session bus. Started without one, with
// autolaunch:, with another user's bus or with a bus that never answers,
// it shows its window within 2 s and leaves no process and no file behind
// (libdbus would autolaunch a bus through dbus-launch, which outlives the
// program, and waits on a silent bus without end); so it does with an
// accessibility bus that never answers, wherever Qt's bridge would find
// it. Given a session bus, or finding the one the X display names, and
// given the accessibility bus in any of the bridge's ways, it still shows
// its window to assistive technology through the accessibility bus
// (AT-SPI), as a screen reader reads it.

#include <QDir>
#ifdef SPIKETRACE_QT_DBUS
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#endif
#include <QFileInfo>
#include <QLocalServer>
#include <QVersionNumber>
#include <QtTest>
#include <csignal>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

#include "RealProgram.h"

using namespace spiketrace;

namespace {

constexpr char DbusLaunch[] = "/usr/bin/dbus-launch";
constexpr char BusLauncher[] = "/usr/libexec/at-spi-bus-launcher";
constexpr char Python[] = "/usr/bin/python3";

// The names of the program's window and of everything in it, one a line,
// as the accessibility registry lists them; "none" where the application
// did not appear in time.
constexpr char ReadTree[] = R"(
import sys, time, pyatspi
def names(node):
    yield node.name
    for i in range(node.childCount):
        yield from names(node.getChildAtIndex(i))
deadline = time.time() + 15
while time.time() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == 'spiketrace' and app.childCount:
            print('\n'.join(names(app.getChildAtIndex(0))))
            sys.exit(0)
    time.sleep(0.2)
print('none')
)";

// The processes whose environment holds `entry` ("HOME=...").
QStringList ProcessesWith(const QByteArray& entry)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!pid.toInt() || !environ.open(QIODevice::ReadOnly)) continue;
        if (!environ.readAll().split('\0').contains(entry)) continue;
        // A process that has ended since is still named, by its id.
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
        found << pid + QLatin1Char(' ') + QString::fromLocal8Bit(QByteArray(line).replace('\0', ' '));
    }
    return found;
}

std::string MachineId()
{
    for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (in >> id) return id;
    }
    return {};
}

// How the program finds the session bus.
enum Found { Given, AtRuntime, OnDisplay };

// The buses that would stop the start or leave a bus behind, and where the
// program would find them.
enum Hostile {
    NoBus,             // none at all
    Autolaunch,        // DBUS_SESSION_BUS_ADDRESS=autolaunch:
    AutolaunchLast,    // a bus that is gone, then autolaunch:
    SilentGiven,       // a socket that accepts and never answers, named
    SilentAtRuntime,   // the same at $XDG_RUNTIME_DIR/bus
    OthersGiven,       // a socket of another user's, named
    OthersAtRuntime,   // the same at $XDG_RUNTIME_DIR/bus
    StalledService,    // a bus whose accessibility service never answers
    // An accessibility bus that accepts and never answers, where Qt's
    // bridge finds it:
    SilentA11yGiven,   // named by AT_SPI_BUS_ADDRESS
    SilentA11yOnRoot,  // on the X root window's AT_SPI_BUS
    SilentA11yServed,  // given by org.a11y.Bus, a screen reader on
    StalledAddress,    // org.a11y.Bus, a screen reader on, never gives one
    StalledRegistry,   // an accessibility bus whose registry never answers
};

// How the program is given the accessibility bus: as a desktop session
// does, by org.a11y.Bus on the session bus while a screen reader runs; or,
// with the screen reader off, by AT_SPI_BUS_ADDRESS or the X root window's
// AT_SPI_BUS, which Qt's bridge uses whatever the status says; or by the
// X root window while a screen reader runs.
enum A11yFound { FromService, FromVariable, FromRoot, FromRootReaderOn };

// Sets the X root window's AT_SPI_BUS, where Qt's bridge (and libatspi)
// read the accessibility bus's address.
void SetRootA11yBus(xcb_connection_t* c, const QString& address)
{
    const QByteArray value = address.toLatin1();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, InternAtom(c, "AT_SPI_BUS"),
                        XCB_ATOM_STRING, 8, value.size(), value.constData());
    RoundTrip(c);
}

#ifdef SPIKETRACE_QT_DBUS
// org.a11y.Bus as at-spi-bus-launcher offers it, with a screen reader on,
// on a connection of the test's own: its status, and an accessibility bus
// at `address`, or none given ever where `address` is empty.
class A11yStatus : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool ScreenReaderEnabled READ On)
    Q_PROPERTY(bool IsEnabled READ On)

public:
    explicit A11yStatus(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool On() const { return true; }
};

class A11yBusAddress : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    A11yBusAddress(QObject* parent, QString address)
        : QDBusAbstractAdaptor(parent), address_(std::move(address))
    {
    }

public slots:
    QString GetAddress(const QDBusMessage& call)
    {
        // No reply at all: the call stays open until the caller gives up.
        if (address_.isEmpty()) call.setDelayedReply(true);
        return address_;
    }

private:
    QString address_;
};

// The service answers on a thread of its own, as the test waits for the
// program's lines without an event loop.
struct A11yService {
    // What went wrong; empty when the service is on the bus at `bus`.
    QString Start(const QString& bus, const QString& address)
    {
        connection = QDBusConnection::connectToBus(bus, QStringLiteral("a11y service"));
        new A11yStatus(object);
        new A11yBusAddress(object, address);
        thread.start();
        object->moveToThread(&thread);
        if (!connection.registerObject(QStringLiteral("/org/a11y/bus"), object,
                                       QDBusConnection::ExportAdaptors) ||
            !connection.registerService(QStringLiteral("org.a11y.Bus")))
            return QStringLiteral("org.a11y.Bus not served: ") + connection.lastError().message();
        return {};
    }
    ~A11yService()
    {
        if (connection.isConnected()) {
            connection.unregisterObject(QStringLiteral("/org/a11y/bus"));
            connection.unregisterService(QStringLiteral("org.a11y.Bus"));
        }
        QDBusConnection::disconnectFromBus(connection.name());
        // Ended on its thread, which QtDBus's own bookkeeping expects.
        QMetaObject::invokeMethod(object, [this] { delete object; },
                                  thread.isRunning() ? Qt::BlockingQueuedConnection
                                                     : Qt::DirectConnection);
        thread.quit();
        thread.wait();
    }
    QObject* object = new QObject;
    QThread thread;
    QDBusConnection connection{QString()};
};
#endif

// A session bus of the test's own with the accessibility bus on it, as a
// desktop session starts them.
struct Buses {
    // The session bus with the accessibility bus's launcher on it, and a
    // screen reader said to run where `screenReader`. The session bus
    // listens where libdbus itself looks, at $XDG_RUNTIME_DIR/bus, where
    // `atRuntime`.
    QString Start(const QString& display, const QString& runtime, bool atRuntime,
                  bool screenReader = true)
    {
        if (const QString error = StartSession(display, runtime, atRuntime); !error.isEmpty())
            return error;
        QProcessEnvironment environment = session.processEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        // The launcher keeps its settings in memory, not in the user's.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        accessibility.setProcessEnvironment(environment);
        accessibility.start(QLatin1String(BusLauncher), {QStringLiteral("--launch-immediately")});
        if (!accessibility.waitForStarted()) return QStringLiteral("no at-spi-bus-launcher");
        // A screen reader says it runs before the program asks: Qt reads
        // the bus's status once, as it starts. at-spi2-core 2.46 has the
        // screen reader's ScreenReaderEnabled beside IsEnabled, 2.62 has
        // IsEnabled alone: each that the bus has is set, as Qt reads
        // either. The accessibility bus's address is read once it has one.
        const QDeadlineTimer deadline(real::TimeoutMs);
        while (!deadline.hasExpired()) {
            const QString properties = Status(environment, {QStringLiteral("GetAll")});
            a11yAddress = Call(environment, QStringLiteral("org.a11y.Bus.GetAddress"), {})
                              .section(QLatin1Char('"'), 1, 1);
            if (properties.isNull() || a11yAddress.isEmpty()) {
                QTest::qWait(50);
                continue;
            }
            if (!screenReader) return {};
            QStringList set;
            for (const char* property : {"ScreenReaderEnabled", "IsEnabled"}) {
                const QString name = QLatin1String(property);
                if (!properties.contains(QLatin1Char('"') + name + QLatin1Char('"'))) continue;
                if (Status(environment, {QStringLiteral("Set"), QStringLiteral("string:") + name,
                                         QStringLiteral("variant:boolean:true")})
                        .isNull())
                    return QStringLiteral("the accessibility bus refused %1").arg(name);
                set << name;
            }
            if (set.isEmpty())
                return QStringLiteral("the accessibility bus has no screen reader status: ") +
                       properties;
            return {};
        }
        return QStringLiteral("the accessibility bus did not answer");
    }
    // The session bus alone.
    QString StartSession(const QString& display, const QString& runtime, bool atRuntime)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        session.setProcessEnvironment(environment);
        QStringList arguments = {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                 QStringLiteral("--print-address=1")};
        if (atRuntime) arguments << QStringLiteral("--address=unix:path=%1/bus").arg(runtime);
        session.start(QStringLiteral("dbus-daemon"), arguments);
        if (!session.waitForReadyRead(real::TimeoutMs)) return QStringLiteral("no dbus-daemon");
        address = QString::fromLatin1(session.readLine().trimmed());
        return {};
    }
    // Calls `method` of org.freedesktop.DBus.Properties on org.a11y.Status
    // with the further arguments; its reply, or a null string where it failed.
    static QString Status(const QProcessEnvironment& environment, const QStringList& method)
    {
        return Call(environment,
                    QStringLiteral("org.freedesktop.DBus.Properties.") + method.first(),
                    QStringList{QStringLiteral("string:org.a11y.Status")} + method.mid(1));
    }
    // Calls `method` of org.a11y.Bus with `arguments`; as above.
    static QString Call(const QProcessEnvironment& environment, const QString& method,
                        const QStringList& arguments)
    {
        return Send(environment, QStringList{QStringLiteral("--session"),
                                             QStringLiteral("--dest=org.a11y.Bus"),
                                             QStringLiteral("/org/a11y/bus"), method} +
                                     arguments);
    }
    // dbus-send's reply with `arguments`, or a null string where it failed.
    static QString Send(const QProcessEnvironment& environment, const QStringList& arguments)
    {
        QProcess send;
        send.setProcessEnvironment(environment);
        send.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--print-reply")} +
                                                    arguments);
        if (!send.waitForFinished() || send.exitStatus() != QProcess::NormalExit ||
            send.exitCode() != 0)
            return {};
        return QString::fromUtf8(send.readAllStandardOutput());
    }
    // Starts the accessibility bus's registry, as a first call to it does,
    // and gives its process, or 0.
    qint64 StartRegistry() const
    {
        const QString bus = QStringLiteral("--bus=") + a11yAddress;
        const QProcessEnvironment environment = session.processEnvironment();
        if (Send(environment, {bus, QStringLiteral("--dest=org.a11y.atspi.Registry"),
                               QStringLiteral("/org/a11y/atspi/registry"),
                               QStringLiteral("org.freedesktop.DBus.Peer.Ping")})
                .isNull())
            return 0;
        const QString pid =
            Send(environment, {bus, QStringLiteral("--dest=org.freedesktop.DBus"),
                               QStringLiteral("/org/freedesktop/DBus"),
                               QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                               QStringLiteral("string:org.a11y.atspi.Registry")});
        return pid.section(QStringLiteral("uint32 "), 1).trimmed().toLongLong();
    }
    ~Buses()
    {
        for (QProcess* p : {&accessibility, &session}) {
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill(), p->waitForFinished();
        }
    }
    QProcess session, accessibility;
    QString address, a11yAddress;
};

}  // namespace

class TestSessionBus : public QObject {
    Q_OBJECT

private slots:
    // The buses here are dbus-daemons of the test's own.
    void initTestCase() { SKIP_WITHOUT("dbus-daemon"); }
    void nothingLeftBehind_data();
    void nothingLeftBehind();
    void accessible_data();
    void accessible();
};

void TestSessionBus::nothingLeftBehind_data()
{
    QTest::addColumn<int>("bus");
    // The line the program says it with, where the row checks it.
    QTest::addColumn<QString>("said");
    const QString silentA11y = QStringLiteral(
        "spiketrace: the accessibility bus or its registry did not answer in time "
        "\\(unix:path=.*\\); the window is shown without accessibility\n");
    QTest::newRow("no bus") << int(NoBus) << QString();
    QTest::newRow("autolaunch:") << int(Autolaunch) << QString();
    QTest::newRow("a bus that is gone, then autolaunch:") << int(AutolaunchLast) << QString();
    QTest::newRow("a silent bus, named") << int(SilentGiven) << QString();
    QTest::newRow("a silent bus at XDG_RUNTIME_DIR/bus") << int(SilentAtRuntime) << QString();
    QTest::newRow("another user's bus, named") << int(OthersGiven) << QString();
    QTest::newRow("another user's bus at XDG_RUNTIME_DIR/bus") << int(OthersAtRuntime) << QString();
    QTest::newRow("a bus whose accessibility service never answers")
        << int(StalledService) << QString();
    QTest::newRow("a silent accessibility bus, named") << int(SilentA11yGiven) << silentA11y;
    QTest::newRow("a silent accessibility bus on the X root window")
        << int(SilentA11yOnRoot) << silentA11y;
    QTest::newRow("a silent accessibility bus, given by its service")
        << int(SilentA11yServed) << silentA11y;
    QTest::newRow("an accessibility service that never gives its bus")
        << int(StalledAddress)
        << QStringLiteral("spiketrace: the accessibility service did not give its bus in time "
                          "\\(unix:path=.*\\); the window is shown without accessibility\n");
    // Qt's bridge asks the registry with calls of 25 s each, the window
    // shown, its event loop held.
    QTest::newRow("an accessibility bus whose registry never answers")
        << int(StalledRegistry) << silentA11y;
}

void TestSessionBus::nothingLeftBehind()
{
    QFETCH(int, bus);
    QFETCH(QString, said);
    const bool silentA11y = bus == SilentA11yGiven || bus == SilentA11yOnRoot ||
                            bus == SilentA11yServed;
    const bool served = bus == SilentA11yServed || bus == StalledAddress;
    const bool silent = bus == SilentGiven || bus == SilentAtRuntime || silentA11y;
    const bool foreign = bus == OthersGiven || bus == OthersAtRuntime;
    if (!QFileInfo::exists(QLatin1String(DbusLaunch)))
        QSKIP("needs dbus-launch (dbus-x11) to show that none is started");
    const passwd* nobody = getpwnam("nobody");
    if (foreign && (getuid() != 0 || !nobody))
        QSKIP("needs root and a user nobody, to give a socket to another user");
    if (bus == StalledService || bus == StalledRegistry)
        for (const char* tool : {"/usr/bin/dbus-daemon", BusLauncher})
            if (!QFileInfo::exists(QLatin1String(tool)))
                QSKIP(qPrintable(QStringLiteral("needs %1 (at-spi2-core)").arg(tool)));
#ifndef SPIKETRACE_QT_DBUS
    if (served) QSKIP("needs Qt's D-Bus module, to serve org.a11y.Bus");
#endif

    PrivateXServer server({.width = 1024, .height = 768});
    QVERIFY2(server.Running(), server.Error().c_str());
    const QString display = QString::fromStdString(server.Display());
    XConnection x = Connect(server.Display().c_str());
    QVERIFY(x);
    QTemporaryDir home, runtime, sockets;
    const QByteArray homeEntry = "HOME=" + home.path().toLocal8Bit();
    const bool atRuntime = bus == SilentAtRuntime || bus == OthersAtRuntime;
    QList<QPair<QString, QString>> environment = {
        {QStringLiteral("DISPLAY"), display},
        {QStringLiteral("HOME"), home.path()},
        {QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()}};

    // A socket that takes connections and never says a word; the program
    // finds it where the row says.
    QLocalServer socket;
    int connections = 0;
    connect(&socket, &QLocalServer::newConnection, this, [&] {
        while (socket.nextPendingConnection()) ++connections;
    });
    const QString path = (atRuntime ? runtime : sockets).filePath(QStringLiteral("bus"));
    if (silent || foreign) {
        QVERIFY2(socket.listen(path), qPrintable(socket.errorString()));
        if (foreign)
            QVERIFY(chown(QFile::encodeName(path).constData(), nobody->pw_uid, gid_t(-1)) == 0);
    }
    Buses buses;
    struct Continue {
        qint64 pid = 0;
        ~Continue()
        {
            if (pid) kill(pid_t(pid), SIGCONT);
        }
    } stalled;
    QString address;
    switch (bus) {
    case NoBus: break;
    case Autolaunch: address = QStringLiteral("autolaunch:"); break;
    case AutolaunchLast:
        address = QStringLiteral("unix:path=%1;autolaunch:")
                      .arg(runtime.filePath(QStringLiteral("gone")));
        break;
    case SilentGiven:
    case OthersGiven: address = QStringLiteral("unix:path=") + path; break;
    case StalledService: {
        const QString error = buses.Start(display, runtime.path(), false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        address = buses.address;
        stalled.pid = buses.accessibility.processId();
        QVERIFY(kill(pid_t(stalled.pid), SIGSTOP) == 0);
        break;
    }
    case StalledRegistry: {
        const QString error = buses.Start(display, runtime.path(), false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        address = buses.address;
        stalled.pid = buses.StartRegistry();
        QVERIFY2(stalled.pid > 0, "the accessibility registry did not start");
        QVERIFY(kill(pid_t(stalled.pid), SIGSTOP) == 0);
        break;
    }
    case SilentA11yGiven:
        environment.append(
            {QStringLiteral("AT_SPI_BUS_ADDRESS"), QStringLiteral("unix:path=") + path});
        break;
    case SilentA11yOnRoot:
    case SilentA11yServed:
    case StalledAddress: {
        // Qt's bridge reads the X root window and asks org.a11y.Bus only
        // on a session bus that it reaches.
        const QString error = buses.StartSession(display, runtime.path(), false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        address = buses.address;
        break;
    }
    }
    if (bus == SilentA11yOnRoot) SetRootA11yBus(x.get(), QStringLiteral("unix:path=") + path);
#ifdef SPIKETRACE_QT_DBUS
    A11yService service;
    if (served) {
        const QString error = service.Start(
            address, bus == StalledAddress ? QString() : QStringLiteral("unix:path=") + path);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
#endif
    environment.append({QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address});

    {
        QElapsedTimer start;
        start.start();
        real::Program program(environment);
        // The line comes before the window, and Errors() takes it.
        if (!said.isEmpty())
            QVERIFY2(program.Writes(QRegularExpression(QLatin1Char('^') + said,
                                                       QRegularExpression::MultilineOption)),
                     qPrintable(program.Errors()));
        QVERIFY2(program.Window(x.get()), qPrintable(program.Errors()));
        QVERIFY2(start.elapsed() < 2000,
                 qPrintable(QStringLiteral("the window appeared after %1 ms")
                                .arg(start.elapsed())));
        // Qt's bridge asks for the bus as the window is made; an autolaunch
        // would have run by now.
        QTest::qWait(1000);
        QStringList others = ProcessesWith(homeEntry);
        others.removeIf([&](const QString& p) {
            return p.startsWith(QString::number(program.Process().processId()) + QLatin1Char(' '));
        });
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QLatin1Char('\n'))));
    }
    // Another user's socket is not even tried; the silent one was.
    if (foreign) QCOMPARE(connections, 0);
    if (silent) QVERIFY(connections > 0);
    QVERIFY2(ProcessesWith(homeEntry).isEmpty(), qPrintable(ProcessesWith(homeEntry).join('\n')));
    QVERIFY(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty());
}

void TestSessionBus::accessible_data()
{
    QTest::addColumn<int>("found");  // how the program finds the session bus
    QTest::addColumn<int>("a11y");   // how it is given the accessibility bus
    QTest::newRow("DBUS_SESSION_BUS_ADDRESS") << int(Given) << int(FromService);
    QTest::newRow("the user's bus at XDG_RUNTIME_DIR/bus") << int(AtRuntime) << int(FromService);
    QTest::newRow("the bus the X display names") << int(OnDisplay) << int(FromService);
    QTest::newRow("AT_SPI_BUS_ADDRESS, no screen reader") << int(Given) << int(FromVariable);
    QTest::newRow("the X root window's AT_SPI_BUS, no screen reader")
        << int(Given) << int(FromRoot);
    QTest::newRow("the X root window's AT_SPI_BUS, a screen reader on")
        << int(Given) << int(FromRootReaderOn);
}

void TestSessionBus::accessible()
{
    QFETCH(int, found);
    QFETCH(int, a11y);
    // Qt's bridge before 6.8 sends its "enabled" signal for these two from
    // its constructor, before it listens, and turns accessibility on only
    // when org.a11y.Bus later gives an address.
    const QVersionNumber qt = QVersionNumber::fromString(QLatin1String(qVersion()));
    if ((a11y == FromVariable || a11y == FromRoot) && qt < QVersionNumber(6, 8))
        QSKIP("Qt's accessibility bridge turns on through AT_SPI_BUS_ADDRESS or the X root "
              "window's AT_SPI_BUS alone from Qt 6.8");
    const bool given = found == Given, atRuntime = found == AtRuntime;
    for (const char* tool : {"/usr/bin/dbus-daemon", BusLauncher, Python})
        if (!QFileInfo::exists(QLatin1String(tool)))
            QSKIP(qPrintable(QStringLiteral("needs %1 (at-spi2-core, python3-pyatspi)").arg(tool)));
    if (QProcess::execute(QLatin1String(Python), {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
        QSKIP("needs pyatspi (python3-pyatspi)");

    PrivateXServer server({.width = 1024, .height = 768, .noReset = true});
    QVERIFY2(server.Running(), server.Error().c_str());
    const QString display = QString::fromStdString(server.Display());
    XConnection x = Connect(server.Display().c_str());
    QVERIFY(x);
    QTemporaryDir runtime;
    Buses buses;
    const QString error = buses.Start(display, runtime.path(), atRuntime,
                                      a11y == FromService || a11y == FromRootReaderOn);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    if (a11y == FromRoot || a11y == FromRootReaderOn) SetRootA11yBus(x.get(), buses.a11yAddress);

    if (!given && !atRuntime) {
        // What dbus-launch leaves on the display for the user's next
        // program: a window owning the bus's selection, with its address.
        xcb_connection_t* c = x.get();
        const xcb_window_t owner = xcb_generate_id(c);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, 0, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray address = buses.address.toLatin1();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, owner,
                            InternAtom(c, "_DBUS_SESSION_BUS_ADDRESS"), XCB_ATOM_STRING, 8,
                            address.size(), address.constData());
        const std::string selection = "_DBUS_SESSION_BUS_SELECTION_" +
                                      std::string(getpwuid(getuid())->pw_name) + '_' + MachineId();
        xcb_set_selection_owner(c, owner, InternAtom(c, selection.c_str()), XCB_CURRENT_TIME);
        RoundTrip(c);
    }

    real::Program program({{QStringLiteral("DISPLAY"), display},
                           {QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()},
                           {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            given ? buses.address : QString()},
                           {QStringLiteral("AT_SPI_BUS_ADDRESS"),
                            a11y == FromVariable ? buses.a11yAddress : QString()}});
    QVERIFY2(program.Window(x.get()), qPrintable(program.Errors()));

    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address);
    reader.setProcessEnvironment(environment);
    reader.start(QLatin1String(Python), {QStringLiteral("-c"), QLatin1String(ReadTree)});
    QVERIFY(reader.waitForFinished(30000));
    const QStringList names = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    QCOMPARE(names.first(), QStringLiteral("Tessaroy (Quandrel, 2003)"));
    for (const char* name : {"DC", "Reset", "Parameter a", "Membrane potential trace"})
        QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(QLatin1String(", "))));
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
