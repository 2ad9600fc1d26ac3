// Another X client destroys the real program's window, as a session
// manager or `xdotool windowclose` can, while the program is idle or going
// from run to run: the program ends as if the window had been closed, with
// exit code 0, instead of living on without a window.

#include <QtTest>

#include "RealProgram.h"

using namespace spiketrace;

class TestWindowGone : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT("Xvfb", "xdotool"); }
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
    real::OnXServer x11;
    // A few runs queued: the window goes during the first.
    const QString error = x11.Start(running ? 2 : 0);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    xcb_destroy_window(x11.x.get(), x11.window);
    xcb_flush(x11.x.get());
    real::Program& program = *x11.program;
    QVERIFY2(program.Ended(), "the program lives on without its window");
    const QString errors = program.Errors();
    QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit, qPrintable(errors));
    QVERIFY2(program.Process().exitCode() == 0, qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestWindowGone)
#include "tst_windowgone.moc"
