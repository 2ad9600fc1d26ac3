// The real program loses its display: the X server ends, or the server
// closes the program's connection (as xkill does), while the program is
// idle or going from run to run; or a Wayland compositor ends, under the
// program on Wayland or on the compositor's XWayland. It ends with exit code 1 and one line that
// says the display connection was lost, never by a signal such as SIGPIPE
// from a write into the dead connection.

#include <QtTest>

#include <QRandomGenerator>
#include <QRegularExpression>

#include "RealProgram.h"
#include "kit/PrivateWeston.h"

using namespace spiketrace;

// Runs queued by the clicks, more than the moments tried below take.
constexpr int Clicks = 20;

class TestDisplayLost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT("Xvfb", "xdotool", "weston", "Xwayland"); }
    void xServerEnds_data();
    void xServerEnds();
    void connectionClosed_data();
    void connectionClosed();
    void compositorEnds_data();
    void compositorEnds();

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
        real::OnXServer x11;
        const QString error = x11.Start(running ? Clicks : 0);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Anywhere in one of the first few runs.
        const int delay = running ? QRandomGenerator::global()->bounded(100) : 0;
        QTest::qWait(delay);
        x11.x.reset();
        x11.server.Stop();
        CheckEnd(*x11.program);
        if (QTest::currentTestFailed()) {
            qWarning("try %d of %d failed, the server ended %d ms after the clicks", i, tries,
                     delay);
            return;
        }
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
    real::OnXServer x11;
    const QString error = x11.Start(running ? Clicks : 0);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // As xkill does: the server closes the connection that made the window.
    xcb_kill_client(x11.x.get(), x11.window);
    xcb_flush(x11.x.get());
    CheckEnd(*x11.program);
}

void TestDisplayLost::compositorEnds_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("Wayland") << "wayland";
    QTest::newRow("XWayland") << "xcb";
}

void TestDisplayLost::compositorEnds()
{
    QFETCH(QString, platform);
    const bool x11 = platform == QLatin1String("xcb");
    PrivateWeston::Options options;
    options.xwayland = x11;
    PrivateWeston weston(options);
    QVERIFY2(weston.Running(), weston.Error().c_str());
    const QString display = QString::fromStdString(weston.XDisplay());
    real::Program program(
        {{QStringLiteral("QT_QPA_PLATFORM"), platform},
         {QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(weston.RuntimeDir())},
         {QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(PrivateWeston::Socket())},
         {QStringLiteral("DISPLAY"), display},
         // libwayland-client's log of each request, which shows the
         // window's first buffer.
         {QStringLiteral("WAYLAND_DEBUG"), x11 ? QString() : QStringLiteral("client")}});
    if (x11) {
        const XConnection x = Connect(qPrintable(display));
        QVERIFY(x);
        QVERIFY2(program.Window(x.get()), qPrintable(program.Errors()));
    } else {
        // Nothing outside the compositor sees a Wayland window; the program
        // says when it gives its window's surface a buffer. libwayland 1.23
        // and later write an object's id after "#", earlier ones after "@".
        QVERIFY2(program.Writes(QRegularExpression(
                     QStringLiteral("wl_surface[@#][0-9]+\\.attach\\(wl_buffer[@#]"))),
                 qPrintable(program.Errors()));
    }
    weston.Kill();
    CheckEnd(program);
}

QTEST_GUILESS_MAIN(TestDisplayLost)
#include "tst_displaylost.moc"
