// The words a run is told in: the one-sentence announcement, the panels'
// descriptions and the current in words, from the run's own record, in the
// user's locale.

#include <QtTest>

#include <array>
#include <optional>

#include "accessibility/CurrentWords.h"
#include "accessibility/RunWords.h"
#include "sim/InputCurrent.h"
#include "sim/RunError.h"
#include "sim/RunRecord.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"
#include "support/Reference.h"

using namespace spiketrace;
using namespace spiketrace::reference;

// Simulates runs from a protocol and four parameter texts, then compares the words made from their
// records with expected sentences. A Recorded does its run in the constructor and keeps the
// record, the texts and any stop; its Account hands these to the functions that write the
// announcement and the two panel descriptions. The tests share no run: each data row builds its
// own. The last test skips the simulation and puts plain samples into words directly.
Q_DECLARE_METATYPE(StimulusProtocol)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

// A run of the protocol with the texts, recorded as the window records it.
struct Recorded {
    // Both recorders write into this one record during the run, so after a failure it still holds
    // what came before the stop.
    RunRecord record;
    // Empty after a complete run. The tests ask whether a value is present, not what it is, so a
    // stop at step 0 would still count as a stop.
    std::optional<int> stoppedAt;
    bool diverged = false;
    std::array<QString, 4> texts;

    // The run happens here, so a constructed object is already finished. The simulation gets the
    // parameters as std::string, while the QString copies in texts serve the wording, which quotes
    // even an unusable text such as "x".
    Recorded(StimulusProtocol protocol, std::array<std::string, 4> parameters)
    {
        for (std::size_t k = 0; k < 4; ++k) texts[k] = QString::fromStdString(parameters[k]);
        InputCurrent I{};
        Fill(protocol, I);
        // The recorders need targets to draw to, but only the record matters here, so nothing is
        // shown.
        NullTarget v, i;
        PotentialRecorder potential(v, record);
        CurrentRecorder current(i, record);
        try {
            Simulate({I, FixedParameters(parameters), NumberFormat("."), potential, current});
        } catch (const RunError& error) {
            // Settled before StoppedAt is given the record. The call after the try block then
            // settles a failed run a second time, so Settle has to bear being repeated.
            potential.Settle();
            stoppedAt = StoppedAt(error, record);
            // The pointer form of the cast gives null instead of throwing. A run that overflowed
            // is thereby told from one that met an unusable text, and only the former gets an
            // announcement.
            diverged = dynamic_cast<const FloatingPointError*>(&error) != nullptr;
        }
        potential.Settle();
    }
    RunAccount Account(StimulusProtocol protocol) const { return {protocol, texts, record, stoppedAt, diverged}; }
};

// In the order a, b, c, d, as the panel descriptions list them.
const std::array<std::string, 4> Start{"0.02", "0.2", "-65", "8"};

}  // namespace

// QtTest runs the private slots in the order declared and pairs each with the slot of the same
// name ending in _data. A new test needs both names to match, or it runs without rows.
class TestRunWords : public QObject {
    Q_OBJECT

private slots:
    void announcement_data();
    void announcement();
    void pattern_data();
    void pattern();
    void potentialDescription_data();
    void potentialDescription();
    void failedRun_data();
    void failedRun();
    void currentInWords_data();
    void currentInWords();
};

void TestRunWords::announcement_data()
{
    // A column takes a type only if Qt's metatype system knows it, hence the declarations at the
    // top. QFETCH finds a column by name and type, so both must agree with the test.
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<QString>("current");
    // Rates are 1000 divided by the interval in ms: 1000 / 19.4 gives 52 Hz and 1000 / 45.1 gives
    // 22 Hz. The current changes at 50.5 ms here, where the plain array in currentInWords_data
    // says 50, because these times come from the run's steps.
    QTest::newRow("DC") << StimulusProtocol::DCdep << "C"
        << "DC: adapting firing, 7 spikes, the first at 54.3 ms; intervals from 19.4 ms to 45.1 ms, from 52 to "
           "22 Hz."
        << "DC: 0 until 50.5 ms, then 10 until 300 ms.";
    // The spike at 67.8 ms falls within the third pulse, 64.5 to 68.5 ms, which is why the
    // sentence gives I = 5.
    QTest::newRow("Pulses") << StimulusProtocol::Pulses << "C"
        << "Pulses: a single spike, at 67.8 ms, at I = 5."
        << "Pulses: 0, with pulses of 5 from 50.5 to 54.5 ms, 5 from 57.4 to 61.4 ms, 5 from 64.5 to "
           "68.5 ms, 5 from 71.4 to 75.4 ms, -10 from 200.5 to 204.5 ms and 5 from 210.5 to 214.5 ms.";
    // The ramp climbs 30 in 300 ms, or 0.1 per ms, so close to 45 ms the current is 4.5.
    QTest::newRow("Graded") << StimulusProtocol::Graded << "C"
        << "Graded: accelerating firing, 13 spikes, the first at 44.9 ms, at I = 4.5; intervals from 41.0 ms "
           "down to 13.7 ms."
        << "Graded: rising from 0 at 0 ms to 30 at 300 ms.";
    QTest::newRow("HyperP") << StimulusProtocol::HyperP << "C"
        << "HyperP: silent; v stayed between -86.1 and -65.0 mV."
        << "HyperP: 0, with pulses of -20 from 50.5 to 54.5 ms and -20 from 200.5 to 209.4 ms.";
    // In the user's locale, like the fields.
    QTest::newRow("Graded, German") << StimulusProtocol::Graded << "de_DE"
        << "Graded: accelerating firing, 13 spikes, the first at 44,9 ms, at I = 4,5; intervals from 41,0 ms "
           "down to 13,7 ms."
        << "Graded: rising from 0 at 0 ms to 30 at 300 ms.";
    // Swedish writes the minus sign as U+2212, not as a hyphen, so the expected text spells it
    // with an escape.
    QTest::newRow("HyperP, Swedish") << StimulusProtocol::HyperP << "sv_SE"
        << "HyperP: silent; v stayed between \u221286,1 and \u221265,0 mV."
        << "HyperP: 0, with pulses of \u221220 from 50,5 to 54,5 ms and \u221220 from 200,5 to 209,4 ms.";
}

// The run's sentence and its current, from its own crossing steps, for the
// start-up texts.
void TestRunWords::announcement()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(QString, locale);
    QFETCH(QString, announcement);
    QFETCH(QString, current);
    const Recorded run(protocol, Start);
    QVERIFY(!run.stoppedAt);
    QCOMPARE(Announcement(run.Account(protocol), QLocale(locale)), announcement);
    QCOMPARE(CurrentDescription(run.Account(protocol), QLocale(locale)), current);
}

void TestRunWords::pattern_data()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<QByteArrayList>("texts");
    QTest::addColumn<QString>("announcement");
    const auto dc = StimulusProtocol::DCdep;
    QTest::newRow("regular spiking") << dc << QByteArrayList{"0.02", "0.2", "-65", "8"}
        << "DC: adapting firing, 7 spikes, the first at 54.3 ms; intervals from 19.4 ms to 45.1 ms, "
           "from 52 to 22 Hz.";
    // The counts must add up: 3 spikes in the burst and 7 single ones make the 10.
    QTest::newRow("intrinsic bursting") << dc << QByteArrayList{"0.02", "0.2", "-55", "4"}
        << "DC: a burst of 3 spikes, then 7 single spikes about every 32 ms; 10 spikes, the first at "
           "54.3 ms.";
    QTest::newRow("chattering") << dc << QByteArrayList{"0.02", "0.2", "-50", "2"}
        << "DC: 5 bursts of 3 to 7 spikes, about every 60 ms; 25 spikes, the first at 54.3 ms.";
    // The intervals run from 4.2 to 7.7 ms but a single rate is given; 132 Hz corresponds to about
    // 7.6 ms, near the long end.
    QTest::newRow("fast spiking") << dc << QByteArrayList{"0.1", "0.2", "-65", "2"}
        << "DC: tonic firing, 33 spikes, the first at 54.2 ms; intervals from 4.2 ms to 7.7 ms, "
           "about 132 Hz.";
    // The first spike, at 86.8 ms, comes after the negative pulse that ends at 54.5 ms, so it
    // counts as a rebound.
    QTest::newRow("rebound") << StimulusProtocol::HyperP << QByteArrayList{"0.03", "0.25", "-60", "4"}
        << "HyperP: 2 rebound spikes after negative current, the first at 86.8 ms.";
    // The first spike comes before any current: no rebound.
    QTest::newRow("firing at rest") << StimulusProtocol::HyperP << QByteArrayList{"0.02", "0.26", "-65", "8"}
        << "HyperP: 2 spikes, the first at 14.0 ms; one interval of 210.7 ms.";
}

// The announcement names the firing pattern first, for the model's firing
// types, each run through the simulation.
void TestRunWords::pattern()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(QByteArrayList, texts);
    QFETCH(QString, announcement);
    std::array<std::string, 4> parameters;
    // Each row must hold four texts, since the loop indexes them without checking the length.
    for (std::size_t k = 0; k < 4; ++k) parameters[k] = texts[qsizetype(k)].toStdString();
    const Recorded run(protocol, parameters);
    QVERIFY(!run.stoppedAt);
    QCOMPARE(Announcement(run.Account(protocol), QLocale::c()), announcement);
}

void TestRunWords::potentialDescription_data()
{
    QTest::addColumn<StimulusProtocol>("protocol");
    QTest::addColumn<QList<int>>("crossings");
    QTest::addColumn<QString>("end");
    QTest::newRow("DC") << StimulusProtocol::DCdep << DcCrossings << " Lowest v -74.4 mV, at 77.6 ms.";
    QTest::newRow("Pulses") << StimulusProtocol::Pulses << PulsesCrossings
                            << " Lowest v -80.1 mV, at 204.5 ms.";
    QTest::newRow("Graded") << StimulusProtocol::Graded << GradedCrossings
                            << " Lowest v -74.6 mV, at 48.7 ms.";
    // With no crossings the test checks no list of times; the ending itself carries "No spike."
    // and, unlike the rows with spikes, the highest v as well.
    QTest::newRow("HyperP") << StimulusProtocol::HyperP << HyperPCrossings
                            << " No spike. Lowest v -86.1 mV, at 54.0 ms. Highest v -65.0 mV, at 0.0 ms.";
}

// The potential panel's description names the protocol and the texts, and
// then every spike time and every interval, from the reference crossings.
void TestRunWords::potentialDescription()
{
    QFETCH(StimulusProtocol, protocol);
    QFETCH(QList<int>, crossings);
    QFETCH(QString, end);
    const Recorded run(protocol, Start);
    const QString text = PotentialDescription(run.Account(protocol), QLocale::c());
    const QString start = Caption(protocol) + ", a = 0.02, b = 0.2, c = -65, d = 8.";
    QVERIFY2(text.startsWith(start), qPrintable(text));
    QVERIFY2(text.endsWith(end), qPrintable(text));
    QStringList times, intervals;
    for (qsizetype k = 0; k < crossings.size(); ++k) {
        times << QString::number(TimeOfStep(crossings[k]), 'f', 1);
        // The difference is taken before rounding, so an interval is not built from two times
        // already cut to one decimal.
        if (k > 0)
            intervals << QString::number(TimeOfStep(crossings[k]) - TimeOfStep(crossings[k - 1]), 'f', 1);
    }
    if (times.size() > 1) {
        const QString spikes = QStringLiteral(" %1 spikes, at %2 and %3 ms.")
                                   .arg(times.size())
                                   .arg(times.mid(0, times.size() - 1).join(", "), times.back());
        QVERIFY2(text.contains(spikes), qPrintable(text));
        // Two spikes leave one interval and need the singular wording. With more, commas join all
        // but the last, which follows "and".
        const QString between = intervals.size() == 1
            ? QStringLiteral(" Interval %1 ms.").arg(intervals[0])
            : QStringLiteral(" Intervals %1 and %2 ms.")
                  .arg(intervals.mid(0, intervals.size() - 1).join(", "), intervals.back());
        QVERIFY2(text.contains(between), qPrintable(text));
    } else if (times.size() == 1) {
        QVERIFY2(text.contains(QStringLiteral(" 1 spike, at %1 ms.").arg(times[0])), qPrintable(text));
    }
}

// The potential column holds only the beginning of the description, while the other two hold whole
// texts.
void TestRunWords::failedRun_data()
{
    QTest::addColumn<QByteArrayList>("texts");
    QTest::addColumn<QString>("announcement");
    QTest::addColumn<QString>("potential");
    QTest::addColumn<QString>("current");
    // v leaves the single range at step 135; from there it crosses at every
    // second step, and the run fails at step 512.
    QTest::newRow("a = 30 diverges") << QByteArrayList{"30", "0.2", "-65", "8"}
        << "DC: diverged at 51.2 ms, v out of range from 13.5 ms on; 248 spikes drawn before."
        << "DC, a = 30, b = 0.2, c = -65, d = 8. Stopped at 51.2 ms, v out of range from 13.5 ms on; "
           "drawn until 51.0 ms. 248 spikes, at 1.6, 1.8, "
        << "DC, drawn until 51.1 ms: 0 until 50.5 ms, then 10 until 51.1 ms.";
    // The text 1e307 is still a finite double, but multiplied by -65 it passes the largest one,
    // about 1.8e308.
    QTest::newRow("b = 1e307 diverges at the start") << QByteArrayList{"0.02", "1e307", "-65", "8"}
        << "DC: diverged at its start, nothing drawn."
        << "DC, a = 0.02, b = 1e307, c = -65, d = 8. Stopped at its start, nothing drawn."
        << "DC: nothing drawn.";
    QTest::newRow("b unusable, at the start") << QByteArrayList{"0.02", "x", "-65", "8"}
        << ""
        << "DC, a = 0.02, b = x, c = -65, d = 8. Stopped at its start, nothing drawn."
        << "DC: nothing drawn.";
    // An unusable c goes unnoticed until the first crossing, at 54.3 ms, the same time as the
    // first spike with the start-up texts. That step is not drawn, so the description says "No
    // spike" and the highest v is 19.7 mV, one step earlier.
    QTest::newRow("c unusable, at the first crossing") << QByteArrayList{"0.02", "0.2", "x", "8"}
        << ""
        << "DC, a = 0.02, b = 0.2, c = x, d = 8. Stopped at 54.3 ms; drawn until 54.2 ms. No spike. "
           "Lowest v -71.3 mV, at 7.4 ms. Highest v 19.7 mV, at 54.2 ms."
        << "DC, drawn until 54.2 ms: 0 until 50.5 ms, then 10 until 54.2 ms.";
}

// A diverged run says where, and how many spikes it drew before; a run
// that found a text unusable has no sentence of its own. Either way the
// panels describe where it stopped and what it drew until then.
void TestRunWords::failedRun()
{
    QFETCH(QByteArrayList, texts);
    QFETCH(QString, announcement);
    QFETCH(QString, potential);
    QFETCH(QString, current);
    std::array<std::string, 4> parameters;
    for (std::size_t k = 0; k < 4; ++k) parameters[k] = texts[qsizetype(k)].toStdString();
    const Recorded run(StimulusProtocol::DCdep, parameters);
    QVERIFY(run.stoppedAt);
    const RunAccount account = run.Account(StimulusProtocol::DCdep);
    const QLocale english(QLocale::English);
    QCOMPARE(Announcement(account, english), announcement);
    const QString description = PotentialDescription(account, english);
    // The first row's description goes on to list 248 spike times, so only its start is compared
    // and a failure prints at most 400 characters.
    QVERIFY2(description.startsWith(potential), qPrintable(description.left(400)));
    QCOMPARE(CurrentDescription(account, english), current);
}

void TestRunWords::currentInWords_data()
{
    QTest::addColumn<std::vector<double>>("samples");
    QTest::addColumn<double>("msPerSample");
    QTest::addColumn<QString>("words");
    // Copies the protocol's whole array into a vector, the type of the samples column.
    const auto of = [](StimulusProtocol protocol) {
        InputCurrent I{};
        Fill(protocol, I);
        return std::vector<double>(I.begin(), I.end());
    };
    QTest::newRow("DC's array") << of(StimulusProtocol::DCdep) << 1.0
                                << "0 until 50 ms, then 10 until 300 ms";
    QTest::newRow("HyperP's array") << of(StimulusProtocol::HyperP) << 1.0
                                    << "0, with pulses of -20 from 50 to 54 ms and -20 from 200 to 209 ms";
    QTest::newRow("Graded's array") << of(StimulusProtocol::Graded) << 1.0
                                    << "rising from 0 at 0 ms to 30 at 300 ms";
    // A change is dated by the last sample before it. Samples 2 and 3 hold 2.5, so at 0.1 ms each
    // the pulse runs from sample 1, at 0.1 ms, to sample 3, at 0.3 ms.
    QTest::newRow("one pulse") << std::vector<double>{0, 0, 2.5, 2.5, 0} << 0.1
                               << "0, with a pulse of 2.5 from 0.1 to 0.3 ms";
    QTest::newRow("one value") << std::vector<double>{3, 3, 3} << 0.5 << "3 until 1 ms";
    // The samples never return to 0, so this reads as a step and not as a pulse.
    QTest::newRow("a pulse at the end") << std::vector<double>{0, 0, 4, 4} << 1.0
                                        << "0 until 1 ms, then 4 until 3 ms";
    // The fall starts at the first 6, sample 2, although sample 3 is 6 too: a level start belongs
    // to the slope.
    QTest::newRow("steps, then falling") << std::vector<double>{1, 1, 6, 6, 5, 4, 3, 2} << 1.0
                                         << "1 until 1 ms, then falling from 6 at 2 ms to 2 at 7 ms";
    // The first two samples differ only by rounding noise and must read as one level of 0.1, not
    // as two steps.
    QTest::newRow("single-precision noise") << std::vector<double>{0.1000003, 0.09999996, 0.2000001}
                                            << 1.0 << "0.1 until 1 ms, then 0.2 until 2 ms";
    QTest::newRow("nothing") << std::vector<double>{} << 1.0 << "";
}

void TestRunWords::currentInWords()
{
    QFETCH(std::vector<double>, samples);
    QFETCH(double, msPerSample);
    QFETCH(QString, words);
    QCOMPARE(CurrentInWords(samples, msPerSample, QLocale::c()), words);
}

// Only text is compared and no widget is made, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestRunWords)
#include "tst_runwords.moc"
