// Another X client destroys the real program's window, as a session
// manager or `xdotool windowclose` can, while the program is idle or going
// from run to run: the program ends as if the window had been closed, with
// exit code 0, instead of living on without a window. The run that is
// drawing ends; the runs queued behind it never start, since a run into a
// window that is gone only costs time.

#include <QFile>
#include <QtTest>
#include <unistd.h>

#include "RealProgram.h"

using namespace spiketrace;

namespace {

// The processor time a process has used so far, in seconds; negative once
// it is gone.
double ProcessorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    // After the command's name, in parentheses, which may hold spaces:
    // utime and stime are the 12th and 13th fields.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

class TestWindowGone : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT("Xvfb", "xdotool"); }
    void programEnds_data();
    void programEnds();
};

void TestWindowGone::programEnds_data()
{
    QTest::addColumn<int>("clicks");  // clicks on "DC" queued before the window goes
    QTest::newRow("idle") << 0;
    QTest::newRow("during runs") << 2;
    // Some 5 s of runs queued, drawn into the window if it were there.
    QTest::newRow("many runs queued") << 150;
}

void TestWindowGone::programEnds()
{
    QFETCH(int, clicks);
    real::OnXServer x11;
    // The window goes during the first run.
    const QString error = x11.Start(clicks);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    real::Program& program = *x11.program;
    const qint64 pid = program.Process().processId();
    const double before = ProcessorSeconds(pid);

    xcb_destroy_window(x11.x.get(), x11.window);
    xcb_flush(x11.x.get());
    // The processor time it used after the window went, as last seen
    // before it ended.
    double after = before;
    const QDeadlineTimer deadline(real::TimeoutMs);
    while (program.Process().state() != QProcess::NotRunning && !deadline.hasExpired()) {
        after = std::max(after, ProcessorSeconds(pid));
        program.Process().waitForFinished(10);
    }
    QVERIFY2(program.Process().state() == QProcess::NotRunning,
             "the program lives on without its window");
    const QString errors = program.Errors();
    QVERIFY2(program.Process().exitStatus() == QProcess::NormalExit, qPrintable(errors));
    QVERIFY2(program.Process().exitCode() == 0, qPrintable(errors));
    // A run takes some 20 ms of processor time, one into a window that is
    // gone some 50: the rest of the first run and the end take a small
    // part of what the queued runs would.
    if (clicks > 100)
        QVERIFY2(after - before < 0.5,
                 qPrintable(QStringLiteral("%1 s of processor time after the window went")
                                .arg(after - before)));
}

QTEST_GUILESS_MAIN(TestWindowGone)
#include "tst_windowgone.moc"
