// The QBackingStore writer, which every platform without a native writer
// relies on, puts every operation on a real screen at once: with the
// panels built without their native writers, after each of the first 50
// operations of a run the X server's own pixels, read through a connection
// of the test's own, already show everything drawn so far. A store that
// was painted but not flushed would show nothing new there.
//
// The test runs on its own virtual X server (Xvfb), started before the
// application connects.

#include <QApplication>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "app/PlatformDefaults.h"
#include "kit/PrivateXServer.h"
#include "kit/XRequests.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Reference.h"
#include "OnServer.h"
#include "Watched.h"

using namespace spiketrace;

class TestAtOnceStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyOperationIsOnTheServerAtOnce_data();
    void everyOperationIsOnTheServerAtOnce();
    void cleanupTestCase();

private:
    XConnection reader_;
    std::unique_ptr<QWidget> window_;
    // The window's two panels, where the window places them.
    TracePanel* vMap_ = nullptr;
    TracePanel* iMap_ = nullptr;
};

void TestAtOnceStore::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    reader_ = Connect(nullptr);
    QVERIFY(reader_);
    window_ = std::make_unique<QWidget>();
    window_->setFixedSize(546, 330);
    vMap_ = new TracePanel(QRect(8, 8, 529, 209), TwipsPerUnitX, VMapTwipsPerUnitY, window_.get());
    iMap_ = new TracePanel(QRect(8, 224, 529, 41), TwipsPerUnitX, IMapTwipsPerUnitY, window_.get());
    vMap_->setObjectName(QStringLiteral("V_MAP"));
    iMap_->setObjectName(QStringLiteral("I_MAP"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestAtOnceStore::everyOperationIsOnTheServerAtOnce_data()
{
    QTest::addColumn<StimulusProtocol>("before");
    QTest::addColumn<StimulusProtocol>("protocol");

    // The run before leaves traces that the checked run's Clear must take
    // off the screen.
    QTest::newRow("DC after HyperP") << StimulusProtocol::HyperP << StimulusProtocol::DCdep;
    QTest::newRow("Graded after DC") << StimulusProtocol::DCdep << StimulusProtocol::Graded;
}

void TestAtOnceStore::everyOperationIsOnTheServerAtOnce()
{
    QFETCH(StimulusProtocol, before);
    QFETCH(StimulusProtocol, protocol);

    const FixedParameters parameters;
    InputCurrent I{};
    NumberFormat format;
    Fill(before, I);
    Simulate({I, parameters, format, *vMap_, *iMap_});
    // The window's own repaints after a run come and go before the next.
    QTest::qWait(50);

    int operations = 0, changes = 0;
    QStringList failures;
    Watched v(*vMap_, OnServer(reader_.get()), operations, 50, failures, changes);
    Watched i(*iMap_, OnServer(reader_.get()), operations, 50, failures, changes);
    Fill(protocol, I);
    Simulate({I, parameters, format, v, i});

    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
    QVERIFY(!vMap_->WroteNatively() && !iMap_->WroteNatively());
    QVERIFY(operations > 6000);
    QVERIFY2(changes >= 10, qPrintable(QString::number(changes)));
    // And the last operation of the run, too.
    for (const TracePanel* panel : {vMap_, iMap_})
        QCOMPARE(OnServer(reader_.get())(*panel, Shown(*panel)), QString());
}

void TestAtOnceStore::cleanupTestCase()
{
    window_.reset();
    reader_.reset();
}

int main(int argc, char* argv[])
{
    PrivateXServer::Options options;
    if (const char* depth = std::getenv("SPIKETRACE_XVFB_DEPTH")) options.depth = std::atoi(depth);
    const PrivateXServer server(options);
    if (!server.Export()) return 1;
    SetPlatformDefaults();
    QApplication app(argc, argv);
    TestAtOnceStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atonce_store.moc"
