// What a run's record notes of its drawing: the crossing steps, the
// current at each step, the lowest and highest v between the spikes, and
// where a failed run stopped and how far it drew.

#include <QtTest>

#include <cmath>
#include <optional>
#include <vector>

#include "sim/InputCurrent.h"
#include "sim/RunError.h"
#include "sim/RunRecord.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"
#include "support/Reference.h"

using namespace spiketrace;
using namespace spiketrace::reference;

Q_DECLARE_METATYPE(StimulusProtocol)

namespace {

// Keeps every point drawn on a panel, in order.
class PointList : public DrawingTarget {
public:
    struct Point {
        float x, y;
    };
    std::vector<Point> points;
    void Clear() override { points.clear(); }
    void SetPoint(float x, float y, Rgb) override { points.push_back({x, y}); }
    void LineTo(float x, float y, Rgb) override { points.push_back({x, y}); }
};

// A run of the protocol with the texts, recorded; its error if it failed.
struct Recorded {
    RunRecord record;
    PointList potential, current;
    std::optional<int> stoppedAt;
    std::optional<FloatingPointError> diverged;

    Recorded(StimulusProtocol protocol, const FixedParameters& texts)
    {
        InputCurrent I{};
        Fill(protocol, I);
        try {
            PotentialRecorder v(potential, record);
            CurrentRecorder i(current, record);
            try {
                Simulate({I, texts, NumberFormat("."), v, i});
            } catch (...) {
                v.Settle();
                throw;
            }
        } catch (const RunError& error) {
            stoppedAt = StoppedAt(error, record);
            if (const auto* d = dynamic_cast<const FloatingPointError*>(&error)) diverged = *d;
        }
    }
};

}  // namespace

class TestRunRecord : public QObject {
    Q_OBJECT

private slots:
    void completedRun_data();
    void completedRun();
    void failedRun_data();
    void failedRun();
    void divergedRunCountsWhatIsDrawn();
};

void TestRunRecord::completedRun_data()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<QList<int>>("crossings");
    QTest::newRow("DC") << StimulusProtocol::DCdep << DcCrossings;
    QTest::newRow("Pulses") << StimulusProtocol::Pulses << PulsesCrossings;
    QTest::newRow("Graded") << StimulusProtocol::Graded << GradedCrossings;
    QTest::newRow("HyperP") << StimulusProtocol::HyperP << HyperPCrossings;
}

// The record passes on every operation, finds the reference crossings and
// the resets to c, the current the protocol gives each step (element j for the steps that
// round to millisecond j), and the extremes of v among the points that
// are not peaks.
void TestRunRecord::completedRun()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(QList<int>, crossings);
    const Recorded run(protocol, FixedParameters());
    QVERIFY(!run.stoppedAt);
    const RunRecord& r = run.record;

    QCOMPARE(QList<int>(r.spikes.begin(), r.spikes.end()), crossings);
    // Each spike's stroke ends at c.
    QCOMPARE(r.resets, std::vector<double>(crossings.size(), -65.0));
    QCOMPARE(r.lastStep, 3000);
    QCOMPARE(r.outOfRange, 0);
    QCOMPARE(run.potential.points.size(), std::size_t(3001 + crossings.size()));
    QCOMPARE(run.current.points.size(), std::size_t(3001));

    InputCurrent I{};
    Fill(protocol, I);
    QCOMPARE(r.current.size(), std::size_t(3001));
    QCOMPARE(r.CurrentAt(0), 0.0);
    for (int step = 1; step <= 3000; ++step) {
        const double given = I[std::size_t(std::nearbyint(step * 0.1))];
        QVERIFY2(std::abs(r.CurrentAt(step) - given) < 1e-5,
                 qPrintable(QString("step %1: %2, not %3").arg(step).arg(r.CurrentAt(step)).arg(given)));
    }

    // The points in drawing order; the first of the two at a crossing step
    // is its peak.
    double lowest = INFINITY, highest = -INFINITY;
    int lowestStep = -1, highestStep = -1, at = 0;
    for (std::size_t k = 0; k < run.potential.points.size(); ++k) {
        const auto& p = run.potential.points[k];
        const int step = int(std::lround(double(p.x) * 10));
        const bool peak = k + 1 < run.potential.points.size() &&
                          run.potential.points[k + 1].x == p.x && crossings.contains(step);
        if (peak) {
            QCOMPARE(p.y, 20.0f);
            ++at;
            continue;
        }
        const double v = 50 - double(p.y);
        if (v < lowest) lowest = v, lowestStep = step;
        if (v > highest) highest = v, highestStep = step;
    }
    QCOMPARE(at, crossings.size());
    QCOMPARE(r.lowestV, lowest);
    QCOMPARE(r.lowestStep, lowestStep);
    QCOMPARE(r.highestV, highest);
    QCOMPARE(r.highestStep, highestStep);
    QVERIFY(r.highestV <= 30);
}

void TestRunRecord::failedRun_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("stoppedAt");
    QTest::addColumn<int>("lastStep");
    // b is read at the start, before anything is drawn; a after the first
    // step's lines; c at the first crossing, before its lines.
    QTest::newRow("b") << int(Parameter::B) << 0 << -1;
    QTest::newRow("a") << int(Parameter::A) << 1 << 1;
    QTest::newRow("c") << int(Parameter::C) << DcCrossings[0] << DcCrossings[0] - 1;
    QTest::newRow("d") << int(Parameter::D) << DcCrossings[0] << DcCrossings[0] - 1;
}

// A run that stops at an unusable text leaves the record of the steps it
// drew, and the step it stopped at.
void TestRunRecord::failedRun()
{
    QFETCH(int, field);
    QFETCH(int, stoppedAt);
    QFETCH(int, lastStep);
    std::array<std::string, 4> texts;
    for (int k = 0; k < 4; ++k) texts[std::size_t(k)] = k == field ? "x" : StartTexts[std::size_t(k)];
    const Recorded run(StimulusProtocol::DCdep, FixedParameters(texts));
    QCOMPARE(run.stoppedAt, std::optional<int>(stoppedAt));
    QCOMPARE(run.record.lastStep, lastStep);
    QVERIFY(run.record.spikes.empty());
}

// With a = 30, v leaves the single range at step 135 and the run fails at
// step 512. Between, v alternates: a step beyond the single range (not
// drawn, not counted), then a crossing and the reset to c, at every even
// step up to 510.
void TestRunRecord::divergedRunCountsWhatIsDrawn()
{
    const Recorded run(StimulusProtocol::DCdep, FixedParameters({"30", "0.2", "-65", "8"}));
    QVERIFY(run.diverged);
    QCOMPARE(run.stoppedAt, std::optional<int>(run.diverged->Step()));
    QCOMPARE(run.stoppedAt, std::optional<int>(512));
    QCOMPARE(run.record.lastStep, 510);
    QCOMPARE(run.record.outOfRange, 135);
    QCOMPARE(run.record.current.size(), std::size_t(512));
    QVERIFY(std::isfinite(run.record.lowestV));
    QVERIFY(std::isfinite(run.record.highestV));
    QCOMPARE(run.record.spikes.back(), 510);
    QCOMPARE(run.record.spikes[run.record.spikes.size() - 2], 508);
    for (std::size_t k = 1; k < run.record.spikes.size(); ++k)
        QVERIFY(run.record.spikes[k - 1] < run.record.spikes[k]);
}

QTEST_GUILESS_MAIN(TestRunRecord)
#include "tst_runrecord.moc"
