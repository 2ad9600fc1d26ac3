// The program's own default for the platform: a session that offers both
// Wayland and X11 gets the X path first, and a setting the user gave wins.

#include <QtTest>

#include "app/PlatformDefaults.h"

using namespace spiketrace;

class TestPlatformDefaults : public QObject {
    Q_OBJECT

private slots:
    void platform_data();
    void platform();
};

void TestPlatformDefaults::platform_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");

    // An empty text: the variable is not set. "-" given: set but empty.
    QTest::newRow("Wayland session with XWayland") << ":0" << "wayland-0" << "wayland" << ""
                                                   << "xcb;wayland";
    QTest::newRow("Wayland display alone") << ":1" << "wayland-1" << "" << "" << "xcb;wayland";
    QTest::newRow("Wayland session type alone") << ":0" << "" << "wayland" << "" << "xcb;wayland";
    QTest::newRow("Wayland without X11") << "" << "wayland-0" << "wayland" << "" << "";
    QTest::newRow("X11 session") << ":0" << "" << "x11" << "" << "";
    QTest::newRow("the user chose Wayland") << ":0" << "wayland-0" << "wayland" << "wayland"
                                            << "wayland";
    QTest::newRow("the user chose offscreen") << ":0" << "wayland-0" << "" << "offscreen"
                                              << "offscreen";
    QTest::newRow("the user set it empty") << ":0" << "wayland-0" << "wayland" << "-" << "-";
}

void TestPlatformDefaults::platform()
{
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, sessionType);
    QFETCH(QString, given);
    QFETCH(QString, expected);

    // The environment is handed in as a table: the process's own must not be
    // changed here, QtTest's watchdog thread reads it while a test runs.
    QHash<QByteArray, QByteArray> environment;
    const auto set = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            environment.insert(name, value == QLatin1String("-") ? QByteArray("") : value.toUtf8());
    };
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", waylandDisplay);
    set("XDG_SESSION_TYPE", sessionType);
    set("QT_QPA_PLATFORM", given);
    const auto variable = [&](const char* name) -> const char* {
        const auto found = environment.constFind(name);
        return found == environment.cend() ? nullptr : found->constData();
    };

    // What the program ends with: its default where it makes one, or else
    // what the user gave.
    const char* platform = DefaultPlatform(variable);
    if (!platform)
        platform = variable("QT_QPA_PLATFORM");
    const QString actual = !platform ? QString() : *platform ? QString::fromUtf8(platform)
                                                             : QStringLiteral("-");
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestPlatformDefaults)
#include "tst_platformdefaults.moc"
