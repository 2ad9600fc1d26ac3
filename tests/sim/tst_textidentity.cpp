// A run that is told who a field's text is converts that text once and then
// trusts the identity: it never compares the text again, however long it
// is. A source without identities gets its texts compared, as before.

#include <QtTest>

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "sim/InputCurrent.h"
#include "sim/NumberFormat.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"

using namespace spiketrace;

namespace {

// Each field hands out its text with an identity, and from its n-th read on
// (counting from 0) another text with another identity, or with the same
// identity when the source means to test that the run does not look.
class IdentifiedSource : public ParameterSource {
public:
    struct Field {
        Field(std::string text, std::uint64_t identity)
            : text(std::move(text)), identity(identity) {}
        std::string text;
        std::uint64_t identity;
        int switchAt = -1;
        std::string later;
        std::uint64_t laterIdentity = 0;
        int reads = 0;
    };

    explicit IdentifiedSource(std::array<Field, 4> fields) : fields_(std::move(fields)) {}

    std::string_view Text(Parameter parameter) const override
    {
        Field& f = fields_[static_cast<std::size_t>(parameter)];
        later_[static_cast<std::size_t>(parameter)] = f.switchAt >= 0 && f.reads++ >= f.switchAt;
        return later_[static_cast<std::size_t>(parameter)] ? f.later : f.text;
    }
    std::uint64_t TextIdentity(Parameter parameter) const override
    {
        const Field& f = fields_[static_cast<std::size_t>(parameter)];
        return later_[static_cast<std::size_t>(parameter)] ? f.laterIdentity : f.identity;
    }

private:
    mutable std::array<Field, 4> fields_;
    mutable std::array<bool, 4> later_{};
};

RunSummary Run(const ParameterSource& source, StimulusProtocol protocol = StimulusProtocol::DCdep)
{
    InputCurrent I{};
    Fill(protocol, I);
    NullTarget v, i;
    return Simulate({I, source, NumberFormat(), v, i});
}

std::array<IdentifiedSource::Field, 4> Defaults(std::uint64_t a, std::uint64_t b,
                                                std::uint64_t c, std::uint64_t d)
{
    using Field = IdentifiedSource::Field;
    return {Field("0.02", a), Field("0.2", b), Field("-65", c), Field("8", d)};
}

void CompareSummaries(const RunSummary& actual, const RunSummary& expected)
{
    QCOMPARE(actual.crossings, expected.crossings);
    QCOMPARE(actual.v, expected.v);
    QCOMPARE(actual.u, expected.u);
}

}  // namespace

class TestTextIdentity : public QObject {
    Q_OBJECT

private slots:
    void sameIdentityIsNotReadAgain_data();
    void sameIdentityIsNotReadAgain();
    void newIdentityIsConverted_data();
    void newIdentityIsConverted();
};

void TestTextIdentity::sameIdentityIsNotReadAgain_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("sharedIdentity");

    // After its first read the field's text turns into a word that is no
    // number, under the same identity: a run that compared the text would
    // fail. c and d are first read at the first crossing of DC, step 543.
    // The identity may be the one another field uses: each field is told
    // apart by itself.
    QTest::newRow("a") << int(Parameter::A) << 0;
    QTest::newRow("b") << int(Parameter::B) << 0;
    QTest::newRow("c") << int(Parameter::C) << 0;
    QTest::newRow("d") << int(Parameter::D) << 0;
    QTest::newRow("a, with every field's identity 1") << int(Parameter::A) << 1;
    QTest::newRow("d, with every field's identity 1") << int(Parameter::D) << 1;
}

void TestTextIdentity::sameIdentityIsNotReadAgain()
{
    QFETCH(int, field);
    QFETCH(int, sharedIdentity);

    const auto id = [&](std::uint64_t own) { return sharedIdentity ? sharedIdentity : own; };
    auto fields = Defaults(id(11), id(12), id(13), id(14));
    IdentifiedSource::Field& changed = fields[std::size_t(field)];
    changed.switchAt = 1;
    changed.later = "not a number";
    changed.laterIdentity = changed.identity;

    const FixedParameters defaults;
    RunSummary summary{};
    try {
        summary = Run(IdentifiedSource(fields));
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("the run read the text again: %1").arg(e.what())));
    }
    CompareSummaries(summary, Run(defaults));
}

void TestTextIdentity::newIdentityIsConverted_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("switchAt");
    QTest::addColumn<QString>("later");

    // The same texts as a source without identities hands out, which the
    // run compares: both runs must end alike, and unlike the default run.
    QTest::newRow("a from step 100") << int(Parameter::A) << 99 << "0.1";
    QTest::newRow("b from step 2") << int(Parameter::B) << 2 << "0.25";
    QTest::newRow("c from the second crossing") << int(Parameter::C) << 1 << "-50";
    QTest::newRow("d from the third crossing") << int(Parameter::D) << 2 << "2";
}

void TestTextIdentity::newIdentityIsConverted()
{
    QFETCH(int, field);
    QFETCH(int, switchAt);
    QFETCH(QString, later);

    auto identified = Defaults(1, 2, 3, 4);
    auto plain = Defaults(0, 0, 0, 0);
    for (auto* fields : {&identified, &plain}) {
        IdentifiedSource::Field& f = (*fields)[std::size_t(field)];
        f.switchAt = switchAt;
        f.later = later.toStdString();
        f.laterIdentity = f.identity == 0 ? 0 : 9;
    }
    const RunSummary withIdentities = Run(IdentifiedSource(identified));
    const RunSummary compared = Run(IdentifiedSource(plain));
    CompareSummaries(withIdentities, compared);
    const FixedParameters defaults;
    const RunSummary unchanged = Run(defaults);
    QVERIFY2(withIdentities.v != unchanged.v || withIdentities.u != unchanged.u,
             "the later text made no difference: the case tests nothing");
}

QTEST_GUILESS_MAIN(TestTextIdentity)
#include "tst_textidentity.moc"
