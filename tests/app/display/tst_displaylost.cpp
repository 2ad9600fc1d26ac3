// The real program loses its display: the X server ends, or the server
// closes the program's connection (as xkill does), while the program is
// idle or going from run to run. It ends with exit code 1 and one line that
// says the display connection was lost, never by a signal such as SIGPIPE
// from a write into the dead connection.

#include <QtTest>

#include <QRandomGenerator>

#include "RealProgram.h"

class TestDisplayLost : public QObject {
    Q_OBJECT

private slots:
    void xServerEnds_data();
    void xServerEnds();
    void connectionClosed_data();
    void connectionClosed();

private:
    void CheckEnd(real::Program& program);
};

void TestDisplayLost::CheckEnd(real::Program& program)
{
    QVERIFY2(program.Ended(), "the program kept running without its display");
    const QString errors = program.Errors();
    QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit,
             qPrintable(QStringLiteral("ended by signal %1; it wrote: %2")
                            .arg(program.Process().exitCode())
                            .arg(errors)));
    QCOMPARE(program.Process().exitCode(), 1);
    QVERIFY2(real::LinesWith(errors, QStringLiteral("display connection was lost")).size() == 1,
             qPrintable(errors));
}

void TestDisplayLost::xServerEnds_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("tries");
    // While runs go on, the moment varies from try to try.
    QTest::newRow("idle") << false << 2;
    QTest::newRow("during runs") << true << 20;
}

void TestDisplayLost::xServerEnds()
{
    QFETCH(bool, running);
    QFETCH(int, tries);
    for (int i = 1; i <= tries; ++i) {
        real::XServer server;
        QVERIFY2(!server.Display().isEmpty(), "cannot start Xvfb (installed by tools/setup)");
        real::Connection x(xcb_connect(qPrintable(server.Display()), nullptr));
        QVERIFY(!xcb_connection_has_error(x.get()));
        real::Program program({{QStringLiteral("DISPLAY"), server.Display()}});
        const xcb_window_t window = program.Window(x.get());
        QVERIFY2(window, qPrintable(program.Errors()));
        if (running) {
            QVERIFY(program.StartRuns(server.Display(), window));
            QTest::qWait(QRandomGenerator::global()->bounded(200));
        }
        x.reset();
        server.Kill();
        CheckEnd(program);
        if (QTest::currentTestFailed()) qWarning("try %d of %d failed", i, tries);
        if (QTest::currentTestFailed()) return;
    }
}

void TestDisplayLost::connectionClosed_data()
{
    QTest::addColumn<bool>("running");
    QTest::newRow("idle") << false;
    QTest::newRow("during runs") << true;
}

void TestDisplayLost::connectionClosed()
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

    // As xkill does: the server closes the connection that made the window.
    xcb_kill_client(x.get(), window);
    xcb_flush(x.get());
    CheckEnd(program);
}

QTEST_GUILESS_MAIN(TestDisplayLost)
#include "tst_displaylost.moc"
