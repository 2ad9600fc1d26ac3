// The QBackingStore writer, which every platform without a native writer
// relies on, puts every operation on a real screen at once: with the
// panels made without their native writers, after each of the first 50
// operations of a run the X server's own pixels, read through a connection
// of the test's own, already show everything drawn so far. A store that
// was painted but not flushed would show nothing new there.
//
// The test runs on its own virtual X server (Xvfb), started before the
// application connects.

#include <QApplication>
#include <QtTest>
#include <memory>

#include "OnServer.h"
#include "Watched.h"
#include "kit/PrivateXServer.h"
#include "kit/XRequests.h"
#include "panel/TracePanel.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Reference.h"
#include "support/qtest/Needs.h"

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
    constexpr auto storeOnly = TracePanel::Writers::StoreOnly;
    vMap_ = new TracePanel(QRect(8, 8, 529, 209), reference::TwipsPerUnitX,
                           reference::VMapTwipsPerUnitY, window_.get(), storeOnly);
    iMap_ = new TracePanel(QRect(8, 224, 529, 41), reference::TwipsPerUnitX,
                           reference::IMapTwipsPerUnitY, window_.get(), storeOnly);
    vMap_->setObjectName(QStringLiteral("V_MAP"));
    iMap_->setObjectName(QStringLiteral("I_MAP"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestAtOnceStore::everyOperationIsOnTheServerAtOnce_data() { WatchedRuns(); }

void TestAtOnceStore::everyOperationIsOnTheServerAtOnce()
{
    CheckRunOnServer(reader_.get(), *vMap_, *iMap_);
    QVERIFY(!vMap_->WroteNatively() && !iMap_->WroteNatively());
}

void TestAtOnceStore::cleanupTestCase()
{
    window_.reset();
    reader_.reset();
}

int main(int argc, char* argv[])
{
    if (const QString missing = Missing({"Xvfb"}); !missing.isEmpty()) return Skip(missing);
    const PrivateXServer server(ServerOfTestDepth());
    if (!server.Export()) return 1;
    QApplication app(argc, argv);
    TestAtOnceStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atonce_store.moc"
