// The run: the threshold crossings and drawing of each protocol with the
// default parameters, the order of parameter reads and drawing operations
// (each text read once, when the run first needs it), the moment each kind
// of failure stops a run, and the input current being zero after every run,
// completed or failed.

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sim/InputCurrent.h"
#include "sim/NumberFormat.h"
#include "sim/RunError.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"
#include "support/Reference.h"
#include "support/qtest/CompareExact.h"

using namespace spiketrace;
using namespace spiketrace::reference;

Q_DECLARE_METATYPE(StimulusProtocol)

namespace {

// One thing a run did, in the order it did it: a parameter read or a
// drawing operation on one of the two panels.
struct Entry {
    enum Kind { Read, Clear, SetPoint, LineTo } kind;
    char panel;       // 'V' (membrane potential) or 'I' (input current); 0 for a read
    Parameter field;  // for a read
    float x = 0;
    float y = 0;
    Rgb colour = Black;

    bool operator==(const Entry&) const = default;
};

using Journal = std::vector<Entry>;

class RecordingTarget : public DrawingTarget {
public:
    RecordingTarget(Journal& journal, char panel) : journal_(journal), panel_(panel) {}
    void Clear() override { journal_.push_back({Entry::Clear, panel_, Parameter::A}); }
    void SetPoint(float x, float y, Rgb colour) override
    {
        journal_.push_back({Entry::SetPoint, panel_, Parameter::A, x, y, colour});
    }
    void LineTo(float x, float y, Rgb colour) override
    {
        journal_.push_back({Entry::LineTo, panel_, Parameter::A, x, y, colour});
    }

private:
    Journal& journal_;
    char panel_;
};

// Hands out the text of each field and records every read.
class RecordingSource : public ParameterSource {
public:
    explicit RecordingSource(Journal& journal) : journal_(journal) {}

    void Set(Parameter field, std::string text)
    {
        texts_[static_cast<std::size_t>(field)] = std::move(text);
    }

    std::string_view Text(Parameter field) const override
    {
        journal_.push_back({Entry::Read, 0, field});
        return texts_[static_cast<std::size_t>(field)];
    }

private:
    Journal& journal_;
    std::array<std::string, 4> texts_{std::string(StartTexts[0]), std::string(StartTexts[1]),
                                      std::string(StartTexts[2]), std::string(StartTexts[3])};
};

// A run with recorders on both sides; the defaults are the start-up texts.
struct Run {
    Journal journal;
    RecordingSource source{journal};
    RecordingTarget vMap{journal, 'V'};
    RecordingTarget iMap{journal, 'I'};
    NumberFormat format;

    RunSummary operator()(InputCurrent& I) { return Simulate({I, source, format, vMap, iMap}); }
    RunSummary operator()(StimulusProtocol protocol)
    {
        InputCurrent I{};
        Fill(protocol, I);
        return (*this)(I);
    }
    // The error of type E the run on I ends with; nothing when it completes.
    template <typename E>
    std::optional<E> Failure(InputCurrent& I)
    {
        try {
            (*this)(I);
        } catch (const E& e) {
            return e;
        }
        return std::nullopt;
    }
};

// Compact spelling of a journal, e.g. "rB cV pV cI pI lV lI rA".
QString Tokens(const Journal& journal)
{
    QStringList tokens;
    for (const Entry& e : journal) {
        switch (e.kind) {
        case Entry::Read: tokens << QString("r") + QChar('A' + static_cast<int>(e.field)); break;
        case Entry::Clear: tokens << QString("c") + e.panel; break;
        case Entry::SetPoint: tokens << QString("p") + e.panel; break;
        case Entry::LineTo: tokens << QString("l") + e.panel; break;
        }
    }
    return tokens.join(' ');
}

int Count(const Journal& journal, Entry::Kind kind, char panel)
{
    return static_cast<int>(std::count_if(journal.begin(), journal.end(), [&](const Entry& e) {
        return e.kind == kind && e.panel == panel;
    }));
}

int DrawingOperations(const Journal& journal)
{
    return static_cast<int>(std::count_if(journal.begin(), journal.end(),
                                          [](const Entry& e) { return e.kind != Entry::Read; }));
}

// What one step drew.
struct Step {
    bool crossed;  // read c and d and drew the extra line to (t, 20)
    float x;
    float vY;  // the step's last point on the potential panel
    float iY;  // its point on the current panel
};

// Reads a journal as the shape every run must have:
//   read b; clear and prime the potential panel, then the current panel;
//   per step: [at the first crossing only: read c, read d], [at a crossing:
//   line to (t, 20)], line on the potential panel, line on the current
//   panel, [at step 1 only: read a].
// Each text is read once: the numbers serve the rest of the run. A crossing
// is the one step that draws two potential lines. Everything is black, and
// all lines of step i have x = single(i * 0.1).
// Parsing stops at the first entry that does not fit; `why` then says where.
// A journal that simply ends (a failed run) is cut short, not wrong.
struct Shape {
    std::vector<Step> steps;
    std::size_t parsed = 0;  // entries up to the end of the last whole step
    bool cut = false;
    QString why;  // empty unless an entry did not fit

    bool Complete(const Journal& journal) const
    {
        return !cut && why.isEmpty() && parsed == journal.size();
    }
};

Shape Parse(const Journal& journal)
{
    Shape shape;
    std::size_t at = 0;
    auto fail = [&](const QString& why) {
        if (at >= journal.size())
            shape.cut = true;
        else
            shape.why =
                QString("entry %1 (step %2): %3").arg(at).arg(shape.steps.size() + 1).arg(why);
        return shape;
    };
    auto is = [&](Entry::Kind kind, char panel, Parameter field = Parameter::A) {
        if (at >= journal.size()) return false;
        const Entry& e = journal[at];
        return e.kind == kind && e.panel == panel && (kind != Entry::Read || e.field == field);
    };
    auto isRead = [&](Parameter field) { return is(Entry::Read, 0, field); };

    if (!isRead(Parameter::B)) return fail("the run does not start by reading b");
    ++at;
    const Entry start[] = {{Entry::Clear, 'V', Parameter::A},
                           {Entry::SetPoint, 'V', Parameter::A, 0, 115, Black},
                           {Entry::Clear, 'I', Parameter::A},
                           {Entry::SetPoint, 'I', Parameter::A, 1, 25, Black}};
    for (const Entry& e : start) {
        if (at >= journal.size() || !(journal[at] == e))
            return fail("unexpected start of the drawing");
        ++at;
    }
    shape.parsed = at;

    bool crossedBefore = false;
    for (int i = 1; at < journal.size(); ++i) {
        const float x = static_cast<float>(i * 0.1);
        Step step{false, x, 0, 0};
        if (isRead(Parameter::C)) {
            if (crossedBefore) return fail("c is read again");
            ++at;
            if (!isRead(Parameter::D)) return fail("c is read without d");
            ++at;
            if (!is(Entry::LineTo, 'V')) return fail("no crossing line after reading c and d");
            step.crossed = true;
        } else if (is(Entry::LineTo, 'V') && at + 1 < journal.size() &&
                   journal[at + 1].kind == Entry::LineTo && journal[at + 1].panel == 'V') {
            if (!crossedBefore) return fail("the first crossing does not read c and d");
            step.crossed = true;
        }
        if (step.crossed) {
            if (journal[at].x != x || journal[at].y != 20 || journal[at].colour != Black)
                return fail("the crossing line does not go to (t, 20) in black");
            ++at;
            crossedBefore = true;
        }
        for (const char panel : {'V', 'I'}) {
            if (!is(Entry::LineTo, panel)) return fail(QString("expected a line on ") + panel);
            const Entry& e = journal[at];
            if (e.x != x) return fail(QString("x is %1, not single(t)").arg(e.x, 0, 'g', 9));
            if (e.colour != Black) return fail("a line is not black");
            (panel == 'V' ? step.vY : step.iY) = e.y;
            ++at;
        }
        if (i == 1) {
            if (!isRead(Parameter::A)) return fail("a is not read after the first lines");
            ++at;
        }
        shape.steps.push_back(step);
        shape.parsed = at;
    }
    return shape;
}

QList<int> CrossingSteps(const Shape& shape)
{
    QList<int> steps;
    for (std::size_t i = 0; i < shape.steps.size(); ++i)
        if (shape.steps[i].crossed) steps << static_cast<int>(i + 1);
    return steps;
}

const StimulusProtocol allProtocols[] = {StimulusProtocol::DCdep, StimulusProtocol::Pulses,
                                         StimulusProtocol::Graded, StimulusProtocol::HyperP};
const char* const protocolNames[] = {"DC", "Pulses", "Graded", "HyperP"};

const char* ProtocolName(StimulusProtocol protocol)
{
    return protocolNames[static_cast<int>(protocol)];
}

void AddProtocolColumn()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    for (const StimulusProtocol p : allProtocols) QTest::newRow(ProtocolName(p)) << p;
}

// A stretch of steps that sees one current.
struct Segment {
    int first;  // both included
    int last;
    double current;
};

}  // namespace

Q_DECLARE_METATYPE(Segment)

class TestSimulation : public QObject {
    Q_OBJECT

private slots:
    void defaultParameters_data();
    void defaultParameters();
    void firstStep_data() { AddProtocolColumn(); }
    void firstStep();
    void hyperpolarisationNeverCrosses();
    void indexMapping();
    void currentTimeCourse_data();
    void currentTimeCourse();
    void crossingDrawsFiftyMinusC_data();
    void crossingDrawsFiftyMinusC();
    void exactlyThirtyIsNoCrossing_data();
    void exactlyThirtyIsNoCrossing();
    void unreadFieldsGoUnnoticed();
    void parameterFailure_data();
    void parameterFailure();
    void divergence_data() { AddProtocolColumn(); }
    void divergence();
    void divergenceTellsWhatWasRead_data();
    void divergenceTellsWhatWasRead();
    void failureQuotesTheWrittenText();
    void nextRunSeesOnlyItsProtocol_data();
    void nextRunSeesOnlyItsProtocol();
};

// The reference figures of every protocol with the start-up texts, also
// under a comma locale, whose user may keep the point-written start-up texts.
void TestSimulation::defaultParameters_data()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QList<int>>("crossings");
    QTest::addColumn<int>("operations");
    // The final v and u, to the last bit; NaN: not checked.
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("u");

    const double unchecked = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("DC") << StimulusProtocol::DCdep << QByteArray(".") << QByteArray("0.02")
                        << QByteArray("0.2") << DcCrossings << DcOperations << DcFinalV
                        << DcFinalU;
    QTest::newRow("Pulses") << StimulusProtocol::Pulses << QByteArray(".") << QByteArray("0.02")
                            << QByteArray("0.2") << PulsesCrossings << PulsesOperations
                            << unchecked << unchecked;
    QTest::newRow("Graded") << StimulusProtocol::Graded << QByteArray(".") << QByteArray("0.02")
                            << QByteArray("0.2") << GradedCrossings << GradedOperations
                            << GradedFinalV << GradedFinalU;
    QTest::newRow("HyperP") << StimulusProtocol::HyperP << QByteArray(".") << QByteArray("0.02")
                            << QByteArray("0.2") << HyperPCrossings << HyperPOperations
                            << unchecked << unchecked;
    QTest::newRow("DC comma") << StimulusProtocol::DCdep << QByteArray(",") << QByteArray("0,02")
                              << QByteArray("0,2") << DcCrossings << DcOperations << DcFinalV
                              << DcFinalU;
    QTest::newRow("Graded point texts under comma")
        << StimulusProtocol::Graded << QByteArray(",") << QByteArray("0.02") << QByteArray("0.2")
        << GradedCrossings << GradedOperations << GradedFinalV << GradedFinalU;
}

void TestSimulation::defaultParameters()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QList<int>, crossings);
    QFETCH(int, operations);
    QFETCH(double, v);
    QFETCH(double, u);

    Run run;
    run.format = NumberFormat(separator.toStdString());
    run.source.Set(Parameter::A, a.toStdString());
    run.source.Set(Parameter::B, b.toStdString());
    InputCurrent I{};
    Fill(protocol, I);
    const RunSummary summary = run(I);

    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.Complete(run.journal), qPrintable(shape.why));
    QCOMPARE(static_cast<int>(shape.steps.size()), 3000);
    QCOMPARE(CrossingSteps(shape), crossings);
    QCOMPARE(summary.crossings, static_cast<int>(crossings.size()));
    QCOMPARE(DrawingOperations(run.journal), operations);

    // A crossing step draws (t, 20) and then (t, 50 - c): the value that
    // exceeded 30 is never drawn.
    for (int step : crossings) COMPARE_EXACT(shape.steps[step - 1].vY, 115.0f);
    COMPARE_EXACT(shape.steps.back().vY, static_cast<float>(50 - summary.v));
    COMPARE_EXACT(shape.steps.back().x, 300.0f);

    if (!std::isnan(v)) COMPARE_EXACT(summary.v, v);
    if (!std::isnan(u)) COMPARE_EXACT(summary.u, u);
    QVERIFY(AllZero(I));
}

// u starts at -13, so r = -3 and v becomes -65.3; the first line on the
// current panel runs backwards from the start point (1, 25) to x = 0.1.
void TestSimulation::firstStep()
{
    QFETCH(StimulusProtocol, protocol);
    Run run;
    run(protocol);
    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.Complete(run.journal), qPrintable(shape.why));
    const Step& first = shape.steps.front();
    QVERIFY(!first.crossed);
    COMPARE_EXACT(first.x, 0.1f);
    COMPARE_EXACT(first.vY, 115.3f);
    COMPARE_EXACT(first.iY, 25.0f);
}

// Under HyperP the potential stays between about -86.12 and -65.3 (y between
// 115.3 and 136.12), and c and d are never read.
void TestSimulation::hyperpolarisationNeverCrosses()
{
    Run run;
    run(StimulusProtocol::HyperP);
    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.Complete(run.journal), qPrintable(shape.why));
    float lowest = shape.steps.front().vY, highest = lowest;
    for (const Step& s : shape.steps) {
        lowest = std::min(lowest, s.vY);
        highest = std::max(highest, s.vY);
    }
    COMPARE_EXACT(lowest, 115.3f);
    QVERIFY2(highest > 136.11f && highest < 136.13f, qPrintable(QString::number(highest)));
    // b and a, once each (the shape says where); c and d never.
    QCOMPARE(Count(run.journal, Entry::Read, 0), 2);
}

// Step i uses element nearest(i * 0.1), ties going to the even element: the
// Graded staircase shows which element each step read.
void TestSimulation::indexMapping()
{
    std::array<int, 3001> element{};
    element.fill(-1);
    int assigned = 0;
    auto assign = [&](int j, int first, int last) {
        for (int i = first; i <= last; ++i, ++assigned) element[i] = j;
    };
    assign(0, 1, 5);
    for (int j = 1; j <= 299; ++j) {
        if (j % 2 == 0)
            assign(j, 10 * j - 5, 10 * j + 5);
        else
            assign(j, 10 * j - 4, 10 * j + 4);
    }
    assign(300, 2995, 3000);
    QCOMPARE(assigned, 3000);  // together with every step covered: a partition
    QCOMPARE(element[15], 2);
    QCOMPARE(element[25], 2);
    QCOMPARE(element[505], 50);
    QCOMPARE(element[506], 51);

    Run run;
    run(StimulusProtocol::Graded);
    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.Complete(run.journal), qPrintable(shape.why));
    for (int i = 1; i <= 3000; ++i) {
        QVERIFY(element[i] >= 0);
        const float expected = static_cast<float>(25 - static_cast<double>(element[i]) / 10);
        QVERIFY2(shape.steps[i - 1].iY == expected,
                 qPrintable(QString("step %1 drew y = %2, expected element %3 (y = %4)")
                                .arg(i)
                                .arg(shape.steps[i - 1].iY)
                                .arg(element[i])
                                .arg(expected)));
    }
    // The top of the staircase leaves the panel: coordinates are not clamped.
    COMPARE_EXACT(shape.steps.back().iY, -5.0f);
}

// Which steps see which current under the three piecewise-constant
// protocols; every other step draws the current line at y = 25.
void TestSimulation::currentTimeCourse_data()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<QList<Segment>>("segments");
    QTest::newRow("DC") << StimulusProtocol::DCdep << QList<Segment>{{506, 3000, 10}};
    QTest::newRow("Pulses") << StimulusProtocol::Pulses
                            << QList<Segment>{{506, 545, 5},
                                              {575, 614, 5},
                                              {646, 685, 5},
                                              {715, 754, 5},
                                              {2006, 2045, -10},
                                              {2106, 2145, 5}};
    QTest::newRow("HyperP") << StimulusProtocol::HyperP
                            << QList<Segment>{{506, 545, -20}, {2006, 2094, -20}};
}

void TestSimulation::currentTimeCourse()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(QList<Segment>, segments);
    std::array<double, 3001> current{};
    for (const Segment& s : segments)
        for (int i = s.first; i <= s.last; ++i) current[i] = s.current;

    Run run;
    run(protocol);
    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.Complete(run.journal), qPrintable(shape.why));
    for (int i = 1; i <= 3000; ++i)
        QVERIFY2(shape.steps[i - 1].iY == static_cast<float>(25 - current[i]),
                 qPrintable(QString("step %1 drew y = %2").arg(i).arg(shape.steps[i - 1].iY)));
}

// After a crossing the potential line goes to single(50 - c), narrowed only
// after the subtraction in double; a c beyond the single range gives an
// infinite coordinate, which the run hands over as it is.
void TestSimulation::crossingDrawsFiftyMinusC_data()
{
    QTest::addColumn<QByteArray>("c");
    QTest::addColumn<float>("y");
    QTest::newRow("-65") << QByteArray("-65") << 115.0f;
    // 2^24 + 1: narrowing c first and subtracting in single gives -16777166.
    QTest::newRow("2^24 + 1") << QByteArray("16777217") << -16777167.0f;
    QTest::newRow("below the single range")
        << QByteArray("-1e39") << std::numeric_limits<float>::infinity();
}

void TestSimulation::crossingDrawsFiftyMinusC()
{
    QFETCH(QByteArray, c);
    QFETCH(float, y);
    Run run;
    run.source.Set(Parameter::C, c.toStdString());
    try {
        run(StimulusProtocol::DCdep);
    } catch (const RunError&) {
        // Whatever such a c does later, the first crossing is what counts.
    }
    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.why.isEmpty(), qPrintable(shape.why));
    QVERIFY(shape.steps.size() >= 543);
    QCOMPARE(CrossingSteps(shape).value(0), 543);
    COMPARE_EXACT(shape.steps[542].vY, y);
}

// With 953 in element 0 and the default parameters, step 1 computes
// r = -3 + 953 = 950 and v = -65 + 0.1 * 950 = 30 exactly: no crossing,
// c and d unread, and the potential line goes to y = 20 without the extra
// line. One ulp more in the current makes v exceed 30 and cross.
void TestSimulation::exactlyThirtyIsNoCrossing_data()
{
    QTest::addColumn<double>("current");
    QTest::addColumn<bool>("crosses");
    QTest::addColumn<float>("y");
    QTest::newRow("exactly 30") << 953.0 << false << 20.0f;
    QTest::newRow("just above 30") << std::nextafter(953.0, 1000.0) << true << 115.0f;
}

void TestSimulation::exactlyThirtyIsNoCrossing()
{
    QFETCH(double, current);
    QFETCH(bool, crosses);
    QFETCH(float, y);

    InputCurrent I{};
    I[0] = current;
    Run run;
    run(I);
    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.Complete(run.journal), qPrintable(shape.why));
    QCOMPARE(shape.steps[0].crossed, crosses);
    COMPARE_EXACT(shape.steps[0].vY, y);
    const QString step1 = crosses ? "rB cV pV cI pI rC rD lV lV lI rA"
                                  : "rB cV pV cI pI lV lI rA";
    QVERIFY(Tokens(run.journal).startsWith(step1 + ' '));
    QVERIFY(AllZero(I));
}

// A run without a crossing never reads c or d, so no text there matters.
void TestSimulation::unreadFieldsGoUnnoticed()
{
    Run run;
    run.source.Set(Parameter::C, "word");
    run.source.Set(Parameter::D, "");
    const RunSummary summary = run(StimulusProtocol::HyperP);
    QCOMPARE(summary.crossings, 0);
    QCOMPARE(DrawingOperations(run.journal), HyperPOperations);
}

// A text that does not convert stops the run at the moment its field is
// read: b before anything is drawn; a after the first lines; c and d at the
// first crossing, before its line. The journal's tail shows the moment.
void TestSimulation::parameterFailure_data()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<int>("field");  // the one whose text is bad
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("stepsDrawn");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<QString>("tail");

    const int mismatch = static_cast<int>(ParameterError::Kind::TypeMismatch);
    const int overflow = static_cast<int>(ParameterError::Kind::Overflow);
    const int A = 0, B = 1, C = 2, D = 3;
    const QString start = "rB cV pV cI pI";

    QTest::newRow("b word") << StimulusProtocol::DCdep << B << QByteArray("word") << mismatch
                            << 0 << 0 << QString("rB");
    QTest::newRow("b empty") << StimulusProtocol::Graded << B << QByteArray("") << mismatch
                             << 0 << 0 << QString("rB");
    QTest::newRow("b blank") << StimulusProtocol::HyperP << B << QByteArray("  ") << mismatch
                             << 0 << 0 << QString("rB");
    QTest::newRow("b too large") << StimulusProtocol::Pulses << B << QByteArray("1e400")
                                 << overflow << 0 << 0 << QString("rB");
    QTest::newRow("a word") << StimulusProtocol::DCdep << A << QByteArray("word") << mismatch
                            << 1 << 6 << start + " lV lI rA";
    QTest::newRow("a empty") << StimulusProtocol::HyperP << A << QByteArray("") << mismatch
                             << 1 << 6 << start + " lV lI rA";
    QTest::newRow("a too large") << StimulusProtocol::Graded << A << QByteArray("-1e309")
                                 << overflow << 1 << 6 << start + " lV lI rA";
    QTest::newRow("c word, DC") << StimulusProtocol::DCdep << C << QByteArray("word") << mismatch
                                << 542 << 4 + 2 * 542 << QString("lV lI rC");
    QTest::newRow("c too large, Graded")
        << StimulusProtocol::Graded << C << QByteArray("-1e999") << overflow << 448
        << 4 + 2 * 448 << QString("lV lI rC");
    QTest::newRow("d word, DC") << StimulusProtocol::DCdep << D << QByteArray("word") << mismatch
                                << 542 << 4 + 2 * 542 << QString("lV lI rC rD");
    QTest::newRow("d empty, Pulses")
        << StimulusProtocol::Pulses << D << QByteArray("") << mismatch << 677 << 4 + 2 * 677
        << QString("lV lI rC rD");
}

void TestSimulation::parameterFailure()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(int, field);
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(int, stepsDrawn);
    QFETCH(int, drawn);
    QFETCH(QString, tail);

    const auto parameter = static_cast<Parameter>(field);
    Run run;
    run.source.Set(parameter, text.toStdString());
    InputCurrent I{};
    Fill(protocol, I);

    const std::optional<ParameterError> error = run.Failure<ParameterError>(I);
    QVERIFY2(error, "the run did not fail");
    QCOMPARE(error->Field(), parameter);
    QCOMPARE(static_cast<int>(error->ErrorKind()), kind);
    QCOMPARE(QByteArray::fromStdString(error->Text()), text);
    QVERIFY(*error->what());

    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.why.isEmpty(), qPrintable(shape.why));
    QCOMPARE(Count(run.journal, Entry::LineTo, 'I'), stepsDrawn);
    QCOMPARE(DrawingOperations(run.journal), drawn);
    const QString tokens = Tokens(run.journal);
    QVERIFY2(tokens.endsWith(tail), qPrintable(tokens.right(tail.size() + 20)));
    QVERIFY(AllZero(I));
}

// With a = 30 the integration diverges: 50 - v leaves the single range from
// step 135 on (handed to the panel as an infinite coordinate), and v * v
// leaves the double range at step 512, where the run fails.
void TestSimulation::divergence()
{
    QFETCH(StimulusProtocol, protocol);
    Run run;
    run.source.Set(Parameter::A, "30");
    InputCurrent I{};
    Fill(protocol, I);

    const std::optional<FloatingPointError> error = run.Failure<FloatingPointError>(I);
    QVERIFY2(error, "the run did not fail");
    QCOMPARE(error->Step(), 512);
    QCOMPARE(error->FailedStatement(), Statement::Derivative);

    // Every step before it was drawn in full; the failing one drew nothing.
    const Shape shape = Parse(run.journal);
    QVERIFY2(shape.Complete(run.journal), qPrintable(shape.why));
    QCOMPARE(static_cast<int>(shape.steps.size()), 511);

    int firstInfinite = 0;
    for (std::size_t i = 0; i < shape.steps.size() && !firstInfinite; ++i)
        if (!std::isfinite(shape.steps[i].vY)) firstInfinite = static_cast<int>(i + 1);
    QCOMPARE(firstInfinite, 135);
    COMPARE_EXACT(shape.steps[134].vY, std::numeric_limits<float>::infinity());
    for (const Step& s : shape.steps) QVERIFY(std::isfinite(s.iY));
    QVERIFY(AllZero(I));
}

// A run that diverges tells the parameters it had read, so that the user
// can be told which is out of range; one it had not read has no value.
void TestSimulation::divergenceTellsWhatWasRead_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<double>>("values");  // a to d; NaN: not read

    const double none = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("c = 1e300") << 2 << QByteArray("1e300") << 544
                               << QList<double>{0.02, 0.2, 1e300, 8};
    QTest::newRow("c = -1e200") << 2 << QByteArray("-1e200") << 544
                                << QList<double>{0.02, 0.2, -1e200, 8};
    QTest::newRow("d = 1e308") << 3 << QByteArray("1e308") << 545
                               << QList<double>{0.02, 0.2, -65, 1e308};
    QTest::newRow("b at the start") << 1 << QByteArray("1e307") << 0
                                    << QList<double>{none, 1e307, none, none};
    QTest::newRow("a = 30") << 0 << QByteArray("30") << 512
                            << QList<double>{30, 0.2, -65, 8};
}

void TestSimulation::divergenceTellsWhatWasRead()
{
    QFETCH(int, field);
    QFETCH(QByteArray, text);
    QFETCH(int, step);
    QFETCH(QList<double>, values);

    Run run;
    run.source.Set(static_cast<Parameter>(field), text.toStdString());
    InputCurrent I{};
    Fill(StimulusProtocol::DCdep, I);
    const std::optional<FloatingPointError> error = run.Failure<FloatingPointError>(I);
    QVERIFY2(error, "the run did not diverge");
    QCOMPARE(error->Step(), step);
    for (int p = 0; p < 4; ++p) {
        const std::optional<double> read = error->Value(static_cast<Parameter>(p));
        QCOMPARE(read.has_value(), !std::isnan(values[p]));
        if (read) COMPARE_EXACT(*read, values[p]);
    }
}

// Where the source reads a text in another form than the field holds it,
// a refused text is quoted as the field holds it.
void TestSimulation::failureQuotesTheWrittenText()
{
    class Rewritten : public FixedParameters {
    public:
        Rewritten() : FixedParameters({"0.02", "0.2", "word", "8"}) {}
        std::string_view Written(Parameter parameter, std::string_view read) const override
        {
            return parameter == Parameter::C ? "w\u200Bord" : read;
        }
    } source;
    NullTarget none;
    InputCurrent I{};
    Fill(StimulusProtocol::DCdep, I);
    try {
        Simulate({I, source, NumberFormat(), none, none});
        QFAIL("the run did not fail");
    } catch (const ParameterError& error) {
        QCOMPARE(error.Field(), Parameter::C);
        QCOMPARE(QString::fromStdString(error.Text()), QStringLiteral("w\u200Bord"));
    }
}

// Every run, completed or failed, leaves the array all zero, so the next
// protocol, which writes only its own elements, runs on exactly its own
// current: its whole journal equals that of a run on a fresh array.
void TestSimulation::nextRunSeesOnlyItsProtocol_data()
{
    QTest::addColumn<StimulusProtocol>("first");
    QTest::addColumn<QByteArray>("firstA");
    QTest::addColumn<QByteArray>("firstB");
    QTest::addColumn<QByteArray>("firstC");
    QTest::addColumn<bool>("firstFails");
    QTest::addColumn<StimulusProtocol>("second");

    for (const StimulusProtocol first : allProtocols)
        for (const StimulusProtocol second : allProtocols)
            QTest::addRow("%s then %s", ProtocolName(first), ProtocolName(second))
                << first << QByteArray("0.02") << QByteArray("0.2") << QByteArray("-65") << false
                << second;
    QTest::newRow("DC fails at its first crossing, then HyperP")
        << StimulusProtocol::DCdep << QByteArray("0.02") << QByteArray("0.2") << QByteArray("x")
        << true << StimulusProtocol::HyperP;
    QTest::newRow("DC diverges, then HyperP")
        << StimulusProtocol::DCdep << QByteArray("30") << QByteArray("0.2") << QByteArray("-65")
        << true << StimulusProtocol::HyperP;
    QTest::newRow("Graded diverges, then Pulses")
        << StimulusProtocol::Graded << QByteArray("30") << QByteArray("0.2") << QByteArray("-65")
        << true << StimulusProtocol::Pulses;
    QTest::newRow("Pulses fails at step 1, then DC")
        << StimulusProtocol::Pulses << QByteArray("") << QByteArray("0.2") << QByteArray("-65")
        << true << StimulusProtocol::DCdep;
    QTest::newRow("Graded fails at the start, then HyperP")
        << StimulusProtocol::Graded << QByteArray("0.02") << QByteArray("b") << QByteArray("-65")
        << true << StimulusProtocol::HyperP;
}

void TestSimulation::nextRunSeesOnlyItsProtocol()
{
    QFETCH(StimulusProtocol, first);
    QFETCH(QByteArray, firstA);
    QFETCH(QByteArray, firstB);
    QFETCH(QByteArray, firstC);
    QFETCH(bool, firstFails);
    QFETCH(StimulusProtocol, second);

    Run reference;
    reference(second);

    InputCurrent I{};  // the one array a window keeps for all its runs
    Fill(first, I);
    Run earlier;
    earlier.source.Set(Parameter::A, firstA.toStdString());
    earlier.source.Set(Parameter::B, firstB.toStdString());
    earlier.source.Set(Parameter::C, firstC.toStdString());
    QCOMPARE(earlier.Failure<RunError>(I).has_value(), firstFails);
    QVERIFY(AllZero(I));

    Fill(second, I);
    Run later;
    later(I);
    QCOMPARE(later.journal.size(), reference.journal.size());
    QVERIFY(later.journal == reference.journal);
    QVERIFY(AllZero(I));
}

QTEST_APPLESS_MAIN(TestSimulation)
#include "tst_simulation.moc"
