// The real program where no display can be reached: it ends with exit code
// 1 and its line about the desktop session it needs, by no signal (so with
// no core), and without Qt's advice to reinstall it. Where the program can
// tell by itself, before Qt tries its platforms, its line is all it says.
// An X server without DISPLAY's screen, and a platform Qt does not have,
// are said to be what they are, in a line of their own.

#include <QtTest>

#include "RealProgram.h"

using namespace spiketrace;

class TestNoDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT("Xvfb"); }
    void endsWithItsLine_data();
    void endsWithItsLine();
    void saysWhatIsMissing_data();
    void saysWhatIsMissing();
};

void TestNoDisplay::endsWithItsLine_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<bool>("aloneInItsLine");

    // An empty text: the variable is not set. No display server listens on
    // display 65531, and the program's runtime folder is empty, so no
    // Wayland socket is there.
    QTest::newRow("DISPLAY not set") << "" << "" << "" << "" << true;
    QTest::newRow("dead DISPLAY") << "" << ":65531" << "" << "" << true;
    QTest::newRow("dead WAYLAND_DISPLAY") << "" << "" << "spiketrace-none" << "" << true;
    QTest::newRow("Wayland session, both dead") << "" << ":65531" << "spiketrace-none"
                                                << "wayland" << true;
    QTest::newRow("the user chose wayland") << "wayland" << ":65531" << "" << "" << true;
    QTest::newRow("a missing platform after a dead one")
        << "xcb;nosuch" << ":65531" << "" << "" << true;
}

void TestNoDisplay::endsWithItsLine()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, sessionType);
    QFETCH(bool, aloneInItsLine);

    real::Program program({{QStringLiteral("QT_QPA_PLATFORM"), platform},
                           {QStringLiteral("DISPLAY"), display},
                           {QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay},
                           {QStringLiteral("XDG_SESSION_TYPE"), sessionType}});
    QVERIFY2(program.Ended(), "the program kept running");
    const QString errors = program.Errors();
    QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit, qPrintable(errors));
    QCOMPARE(program.Process().exitCode(), 1);
    const QStringList lines =
        real::LinesWith(errors, QStringLiteral("needs a graphical desktop session"));
    QVERIFY2(lines.size() == 1, qPrintable(errors));
    QVERIFY2(lines.first().contains(QLatin1String("DISPLAY")), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("Reinstalling")), qPrintable(errors));
    if (aloneInItsLine) QCOMPARE(errors.trimmed(), lines.first().trimmed());
}

void TestNoDisplay::saysWhatIsMissing_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("screen");  // after the running server's display
    QTest::addColumn<QString>("says");    // %1: the running server's display

    QTest::newRow("screen 5") << "" << ".5"
        << "spiketrace cannot show its window: DISPLAY=%1.5 names screen 5, which the X "
           "server on %1 does not have (it has only screen 0)";
    QTest::newRow("no such platform") << "bogus" << ""
        << "spiketrace cannot show its window: Qt has no platform named 'bogus'; it has: ";
}

void TestNoDisplay::saysWhatIsMissing()
{
    QFETCH(QString, platform);
    QFETCH(QString, screen);
    QFETCH(QString, says);

    PrivateXServer server;
    QVERIFY2(server.Running(), server.Error().c_str());
    const QString display = QString::fromStdString(server.Display());
    real::Program program({{QStringLiteral("QT_QPA_PLATFORM"), platform},
                           {QStringLiteral("DISPLAY"), display + screen}});
    QVERIFY2(program.Ended(), "the program kept running");
    const QString errors = program.Errors();
    QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit, qPrintable(errors));
    QCOMPARE(program.Process().exitCode(), 1);
    QVERIFY2(errors.startsWith(says.replace(QLatin1String("%1"), display)), qPrintable(errors));
    QCOMPARE(errors.count(QLatin1Char('\n')), 1);
    if (!platform.isEmpty()) {
        for (const char* has : {" offscreen", " xcb"})
            QVERIFY2(errors.contains(QLatin1String(has)), qPrintable(errors));
    }
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
