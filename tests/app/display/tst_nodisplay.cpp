// The real program where no display can be reached: it ends with exit code
// 1 and its line about the desktop session it needs, by no signal (so with
// no core), and without Qt's advice to reinstall it. Where the program can
// tell by itself, before Qt tries its platforms, its line is all it says;
// a platform Qt does not know is Qt's to report, with its list of those it
// has.

#include <QtTest>

#include "RealProgram.h"

using namespace spiketrace;

class TestNoDisplay : public QObject {
    Q_OBJECT

private slots:
    void endsWithItsLine_data();
    void endsWithItsLine();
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
    QTest::newRow("a missing platform") << "nosuch" << ":65531" << "" << "" << false;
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

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
