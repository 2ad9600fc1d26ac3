// The check before Qt is asked for a platform: from the environment and the
// display servers that answer, whether the program can go on, and the line
// it ends with otherwise.

#include <QtTest>

#include "app/DisplayCheck.h"

using namespace spiketrace;

class TestDisplayCheck : public QObject {
    Q_OBJECT

private slots:
    void reachable_data();
    void reachable();
    void lineNamesTheVariables();
};

void TestDisplayCheck::reachable_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("answering");  // the servers that answer: "x", "w", "xw" or ""
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("asked");  // the servers tried, in order

    // An empty text: the variable is not set.
    QTest::newRow("X11 answers") << "" << ":0" << "" << "x11" << "x" << true << "x";
    QTest::newRow("DISPLAY not set") << "" << "" << "" << "" << "xw" << false << "";
    QTest::newRow("dead DISPLAY") << "" << ":99" << "" << "" << "" << false << "x";
    QTest::newRow("Wayland session, compositor answers")
        << "" << "" << "wayland-0" << "wayland" << "w" << true << "w";
    QTest::newRow("dead WAYLAND_DISPLAY, no X11")
        << "" << "" << "wayland-9" << "" << "" << false << "w";
    QTest::newRow("dead WAYLAND_DISPLAY, X11 answers")
        << "" << ":0" << "wayland-9" << "" << "x" << true << "wx";
    QTest::newRow("the X path first, X11 dead, Wayland answers")
        << "xcb;wayland" << ":0" << "wayland-0" << "wayland" << "w" << true << "xw";
    QTest::newRow("the X path first, nothing answers")
        << "xcb;wayland" << ":0" << "wayland-0" << "wayland" << "" << false << "xw";
    QTest::newRow("the X path first and answering")
        << "xcb;wayland" << ":0" << "wayland-0" << "wayland" << "xw" << true << "x";
    QTest::newRow("xcb with options") << "xcb:nomitshm" << ":0" << "" << "" << "x" << true << "x";
    QTest::newRow("wayland-egl, dead") << "wayland-egl" << ":0" << "wayland-0" << "" << "x"
                                       << false << "w";
    QTest::newRow("the user chose xcb, no DISPLAY")
        << "xcb" << "" << "wayland-0" << "wayland" << "w" << false << "";
    // Platforms that need no display server, or that Qt does not know,
    // are Qt's to judge.
    QTest::newRow("offscreen") << "offscreen" << "" << "" << "" << "" << true << "";
    QTest::newRow("a missing platform") << "nosuch" << ":99" << "" << "" << "" << true << "";
    QTest::newRow("a missing platform after a dead one")
        << "xcb;nosuch" << ":99" << "" << "" << "" << true << "x";
}

void TestDisplayCheck::reachable()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, sessionType);
    QFETCH(QString, answering);
    QFETCH(bool, reachable);
    QFETCH(QString, asked);

    QHash<QByteArray, QByteArray> environment;
    const auto set = [&](const char* name, const QString& value) {
        if (!value.isEmpty()) environment.insert(name, value.toUtf8());
    };
    set("QT_QPA_PLATFORM", platform);
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("XDG_SESSION_TYPE", sessionType);
    const auto variable = [&](const char* name) -> const char* {
        const auto found = environment.constFind(name);
        return found == environment.cend() ? nullptr : found->constData();
    };
    QString tried;
    const auto answers = [&](std::string_view kind) {
        const QChar server = kind == "xcb" ? QLatin1Char('x') : QLatin1Char('w');
        tried += server;
        return answering.contains(server);
    };

    QCOMPARE(DisplayReachable(variable, answers), reachable);
    QCOMPARE(tried, asked);
}

// A socket handed over in WAYLAND_SOCKET is not tried, it could be used
// only once; the line names every variable, set or not.
void TestDisplayCheck::lineNamesTheVariables()
{
    const auto handedOver = [](const char* name) -> const char* {
        const std::string_view n(name);
        return n == "WAYLAND_SOCKET" ? "5" : n == "QT_QPA_PLATFORM" ? "wayland" : nullptr;
    };
    bool tried = false;
    QVERIFY(DisplayReachable(handedOver, [&](std::string_view) { return tried = true, false; }));
    QVERIFY(!tried);

    const auto environment = [](const char* name) -> const char* {
        return std::string_view(name) == "DISPLAY" ? ":7" : nullptr;
    };
    const std::string line = NoDisplayLine(environment);
    QVERIFY2(line.find("graphical desktop session") != std::string::npos, line.c_str());
    QVERIFY2(line.find('\n') == std::string::npos, line.c_str());
    for (const char* named : {"QT_QPA_PLATFORM not set", "DISPLAY=:7", "WAYLAND_DISPLAY not set",
                              "XDG_RUNTIME_DIR not set"})
        QVERIFY2(line.find(named) != std::string::npos, line.c_str());
}

QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_displaycheck.moc"
