// The four stimulus protocols: which elements of the input-current array
// each one writes, with which values, and that it leaves all others alone.

#include <QtTest>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <numeric>
#include <string>

#include "sim/InputCurrent.h"
#include "sim/StimulusProtocol.h"
#include "support/Reference.h"
#include "support/qtest/CompareExact.h"

using namespace spiketrace;

Q_DECLARE_METATYPE(StimulusProtocol)
Q_DECLARE_METATYPE(InputCurrent)

namespace {

struct Window {
    int first;  // first and last millisecond set, both included
    int last;
    double value;
};

InputCurrent FromWindows(std::initializer_list<Window> windows)
{
    InputCurrent I{};
    for (const Window& w : windows)
        for (int j = w.first; j <= w.last; ++j) I[j] = w.value;
    return I;
}

// Graded: element j is the double nearest to j/10, obtained here by reading
// the decimal text "j/10" with a correctly rounding parser.
InputCurrent GradedStaircase()
{
    InputCurrent I{};
    for (int j = 1; j <= 300; ++j) {
        const std::string text = std::to_string(j / 10) + "." + std::to_string(j % 10);
        std::from_chars(text.data(), text.data() + text.size(), I[j]);
    }
    return I;
}

double Sum(const InputCurrent& I) { return std::accumulate(I.begin(), I.end(), 0.0); }

int NonZero(const InputCurrent& I)
{
    return static_cast<int>(std::count_if(I.begin(), I.end(), [](double x) { return x != 0; }));
}

}  // namespace

class TestProtocols : public QObject {
    Q_OBJECT

private slots:
    void fillsItsElements_data();
    void fillsItsElements();
    void leavesOtherElementsAlone_data() { fillsItsElements_data(); }
    void leavesOtherElementsAlone();
};

void TestProtocols::fillsItsElements_data()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<InputCurrent>("expected");
    QTest::addColumn<double>("sum");
    QTest::addColumn<int>("nonZero");

    QTest::newRow("DC") << StimulusProtocol::DCdep << FromWindows({{51, 300, 10}}) << 2500.0
                        << 250;
    QTest::newRow("Pulses") << StimulusProtocol::Pulses
                            << FromWindows({{51, 54, 5},
                                            {58, 61, 5},
                                            {65, 68, 5},
                                            {72, 75, 5},
                                            {201, 204, -10},
                                            {211, 214, 5}})
                            << 60.0 << 24;
    QTest::newRow("Graded") << StimulusProtocol::Graded << GradedStaircase() << 4515.0 << 300;
    QTest::newRow("HyperP") << StimulusProtocol::HyperP
                            << FromWindows({{51, 54, -20}, {201, 209, -20}}) << -260.0 << 13;
}

void TestProtocols::fillsItsElements()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(InputCurrent, expected);
    QFETCH(double, sum);
    QFETCH(int, nonZero);

    // The expected arrays themselves agree with the protocol's figures.
    QVERIFY(qFuzzyCompare(Sum(expected), sum));
    QCOMPARE(NonZero(expected), nonZero);

    InputCurrent I{};
    Fill(protocol, I);
    COMPARE_EXACT(I[0], 0.0);
    for (int j = 1; j <= 300; ++j)
        QVERIFY2(I[j] == expected[j], qPrintable(QString("element %1 is %2, expected %3")
                                                     .arg(j)
                                                     .arg(I[j], 0, 'g', 17)
                                                     .arg(expected[j], 0, 'g', 17)));
    QVERIFY(qFuzzyCompare(Sum(I), sum));
}

// A protocol never clears the array: whatever it does not select stays as it
// was, element 0 included. The run's zeroing is what makes those elements 0.
void TestProtocols::leavesOtherElementsAlone()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(InputCurrent, expected);

    constexpr double sentinel = 7.25;
    InputCurrent I;
    I.fill(sentinel);
    Fill(protocol, I);

    COMPARE_EXACT(I[0], sentinel);
    for (int j = 1; j <= 300; ++j) {
        const bool isSelected = protocol == StimulusProtocol::Graded || expected[j] != 0;
        COMPARE_EXACT(I[j], isSelected ? expected[j] : sentinel);
    }
}

QTEST_APPLESS_MAIN(TestProtocols)
#include "tst_protocols.moc"
