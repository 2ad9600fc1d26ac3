// Another X client destroys the real program's window, as a session
// manager or `xdotool windowclose` can, while the program is idle or going
// from run to run: the program ends as if the window had been closed, with
// exit code 0, instead of living on without a window.

#include <QtTest>

#include "RealProgram.h"

class TestWindowGone : public QObject {
    Q_OBJECT

private slots:
    void programEnds_data();
    void programEnds();
};

void TestWindowGone::programEnds_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("idle") << false;
    QTest::newRow("during runs") << true;
}

void TestWindowGone::programEnds()
{
    QFETCH(bool, running);
    real::XServer server;
    QVERIFY2(!server.Display().isEmpty(), "cannot start Xvfb (installed by tools/setup)");
    real::Connection x(xcb_connect(qPrintable(server.Display()), nullptr));
    QVERIFY(!xcb_connection_has_error(x.get()));
    real::Program program({{QStringLiteral("DISPLAY"), server.Display()}});
    const xcb_window_t window = program.Window(x.get());
    QVERIFY2(window, qPrintable(program.Errors()));
    if (running) QVERIFY(program.StartRuns(server.Display(), window));

    xcb_destroy_window(x.get(), window);
    xcb_flush(x.get());
    QVERIFY2(program.Ended(), "the program lives on without its window");
    const QString errors = program.Errors();
    QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit, qPrintable(errors));
    QVERIFY2(program.Process().exitCode() == 0, qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestWindowGone)
#include "tst_windowgone.moc"
