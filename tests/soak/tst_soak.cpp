// A soak of the shown window: thousands of clicks on the four stimulus
// buttons and Reset, with the fields set from valid neuron types, bad texts
// and parameters that make the model diverge, in a fixed pseudo-random
// order. After every click the window is still there with no message box
// left open, the input current is all zero, a message appeared exactly when
// the texts call for one (and says what a headless run of the same texts
// raises), both panels hold exactly what that headless run draws, and the
// threshold strokes in the membrane trace match its crossings. Resident
// memory stays flat once the first hundred clicks have warmed the caches.

#include <QtTest>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "panel/TracePanel.h"
#include "sim/RunError.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"
#include "support/MessageCloser.h"
#include "support/ResidentMemory.h"
#include "text/ErrorMessage.h"
#include "text/LocaleNumberFormat.h"
#include "window/Form1.h"

using namespace spiketrace;
using namespace spiketrace::reference;

#if defined(__SANITIZE_ADDRESS__)
#define SPIKETRACE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPIKETRACE_ASAN 1
#endif
#endif

namespace {

// The soak stops after this many stimulus clicks, or earlier when a slow
// build (Debug, sanitizers) reaches the time budget.
constexpr int StimulusClicks = 3000;
constexpr qint64 BudgetMs = 75'000;
constexpr int WarmUpClicks = 100;
constexpr long MaxGrowthBytes = 1 << 20;
constexpr unsigned Seed = 20031;

using Texts = std::array<QString, 4>;  // a, b, c, d

constexpr std::array<StimulusProtocol, 4> Protocols = {
    StimulusProtocol::DCdep, StimulusProtocol::Pulses, StimulusProtocol::Graded,
    StimulusProtocol::HyperP};
constexpr std::array<const char*, 4> Buttons = {"DCdep", "Pulses", "Graded", "HyperP"};

Texts StartUpTexts()
{
    const QStringList texts = StartTextList();
    return {texts[0], texts[1], texts[2], texts[3]};
}

// The defaults and three other neuron types.
const std::array<Texts, 4> ValidSets = {{
    StartUpTexts(),
    {"0.1", "0.2", "-65", "2"},
    {"0.02", "0.2", "-50", "2"},
    {"0.02", "0.25", "-65", "0.05"},
}};

// Texts that are no usable number under any locale.
const std::array<const char*, 15> BadTexts = {
    "", " ", "abc", "1e", "+", ".", "--1", "0x10", "1e309", "-1e400",
    "nan", "inf", "1 2", "1.2.3", "\u00bd",
};

// When a message must appear.
enum class Expect { Never, Always, IfCrossing };

struct Case {
    const char* kind;
    int base;      // index into ValidSets the texts started from
    bool viaReset; // the defaults written by the Reset button
    Texts texts;
    Expect expect;
    bool countStrokes = true;  // every crossing draws a visible stroke
};

// Passes every operation on to a panel and notes the x of each stroke the
// run draws up to the threshold line y = 20, which it does at a crossing.
class CrossingSpy : public DrawingTarget {
public:
    explicit CrossingSpy(DrawingTarget& panel) : panel_(panel) {}
    void Clear() override
    {
        marks.clear();
        panel_.Clear();
    }
    void SetPoint(float x, float y, Rgb colour) override { panel_.SetPoint(x, y, colour); }
    void LineTo(float x, float y, Rgb colour) override
    {
        if (y == 20.0f) marks.push_back(x);
        panel_.LineTo(x, y, colour);
    }
    std::vector<float> marks;

private:
    DrawingTarget& panel_;
};

// A headless run of the same texts: what it drew, how many crossings, and
// the error it raised.
struct Reference {
    std::optional<RunSummary> summary;
    QString error;
    std::vector<float> marks;
};

QtMessageHandler testLog = nullptr;

// The offscreen platform warns about every message box it shows; thousands
// of those lines would bury anything else.
void QuietLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    testLog(type, context, message);
}

// Groups of adjacent columns: each crossing stroke reaches the threshold
// row in its own column and maybe its left neighbour, and crossings lie
// many columns apart.
int Groups(std::vector<int> columns)
{
    std::sort(columns.begin(), columns.end());
    int groups = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (i == 0 || columns[i] > columns[i - 1] + 1) ++groups;
    return groups;
}

}  // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void thousandsOfClicks();

private:
    template <typename Control>
    Control* Find(const char* name)
    {
        auto* control = form_->findChild<Control*>(QLatin1String(name));
        if (!control) qFatal("Form1 has no control %s", name);
        return control;
    }

    Reference Run(StimulusProtocol protocol, const Texts& texts);
    Case NextCase(std::mt19937& random, StimulusProtocol protocol);
    int ThresholdStrokes(const TracePanel& panel) const;
    std::vector<int> VisibleColumns(const std::vector<float>& marks) const;

    std::unique_ptr<Form1> form_;
    TracePanel* vMap_ = nullptr;
    TracePanel* iMap_ = nullptr;
    std::unique_ptr<TracePanel> refV_;
    std::unique_ptr<TracePanel> refI_;
    // Crossings of each valid set under each protocol.
    std::array<std::array<int, 4>, 4> baseCrossings_{};
};

void TestSoak::initTestCase()
{
    testLog = qInstallMessageHandler(QuietLog);
    form_ = std::make_unique<Form1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    vMap_ = Find<TracePanel>("V_MAP");
    iMap_ = Find<TracePanel>("I_MAP");
    // Unshown panels of the same size and scale as the window's: the
    // headless reference draws on them.
    refV_ = std::make_unique<TracePanel>(vMap_->geometry(), vMap_->TwipsPerUnitX(),
                                         vMap_->TwipsPerUnitY());
    refI_ = std::make_unique<TracePanel>(iMap_->geometry(), iMap_->TwipsPerUnitX(),
                                         iMap_->TwipsPerUnitY());
    QCOMPARE(refV_->Drawing().size(), vMap_->Drawing().size());

    for (std::size_t s = 0; s < ValidSets.size(); ++s)
        for (std::size_t p = 0; p < Protocols.size(); ++p) {
            const Reference reference = Run(Protocols[p], ValidSets[s]);
            QVERIFY2(reference.summary, qPrintable(reference.error));
            baseCrossings_[s][p] = reference.summary->crossings;
        }
    // Without crossings the bad texts in c and d would never be read.
    QVERIFY(baseCrossings_[0][0] > 0);
    // Like the window's panels, blank before the first click.
    refV_->Clear();
    refI_->Clear();
}

Reference TestSoak::Run(StimulusProtocol protocol, const Texts& texts)
{
    InputCurrent I{};
    Fill(protocol, I);
    const FixedParameters source({texts[0].toStdString(), texts[1].toStdString(),
                                  texts[2].toStdString(), texts[3].toStdString()});
    CrossingSpy spy(*refV_);
    Reference reference;
    try {
        reference.summary = Simulate({I, source, LocaleNumberFormat(QLocale()), spy, *refI_});
    } catch (const RunError& error) {
        reference.error = ErrorMessage(error, QLocale());
    }
    reference.marks = spy.marks;
    return reference;
}

Case TestSoak::NextCase(std::mt19937& random, StimulusProtocol protocol)
{
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const int base = pick(int(ValidSets.size()));
    const bool crosses =
        baseCrossings_[base][std::find(Protocols.begin(), Protocols.end(), protocol) -
                             Protocols.begin()] > 0;
    const auto ifCrossing = crosses ? Expect::IfCrossing : Expect::Never;
    Case next{"valid", base, false, ValidSets[base], Expect::Never};

    const int roll = pick(100);
    if (roll < 45) {
        next.viaReset = base == 0 && pick(2) == 0;
    } else if (roll < 75) {
        next.kind = "bad text";
        const int field = pick(4);
        next.texts[field] = QString::fromUtf8(BadTexts[pick(int(BadTexts.size()))]);
        // a and b are read at every step, c and d only at a crossing.
        next.expect = field < 2 ? Expect::Always : ifCrossing;
    } else {
        next.kind = "out of range";
        switch (pick(3)) {
        // v*v leaves the double range by step 512.
        case 0: next.texts[0] = QStringLiteral("30"); next.expect = Expect::Always; break;
        // b * (-65) does at the start.
        case 1: next.texts[1] = QStringLiteral("1e307"); next.expect = Expect::Always; break;
        // Every crossing throws v to -1e39, far beyond the panels' single
        // precision, and the next step back above 30: a crossing at
        // nearly every step, but v and u stay finite, so no message. The
        // strokes to an infinite y are not drawn and cannot be counted.
        default:
            next.texts[2] = QStringLiteral("-1e39");
            next.countStrokes = false;
            break;
        }
    }
    return next;
}

int TestSoak::ThresholdStrokes(const TracePanel& panel) const
{
    const QImage& image = panel.Drawing();
    const double ratio = image.width() / double(panel.DrawingArea().width());
    const int row = RowOf(20, panel.TwipsPerUnitY(), ratio);
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, row)) != 0) columns.push_back(x);
    return Groups(columns);
}

std::vector<int> TestSoak::VisibleColumns(const std::vector<float>& marks) const
{
    const QImage& image = vMap_->Drawing();
    const double ratio = image.width() / double(vMap_->DrawingArea().width());
    std::vector<int> columns;
    for (const float x : marks) {
        const double column =
            std::floor(x * double(vMap_->TwipsPerUnitX()) / reference::TwipsPerPixel * ratio);
        if (column >= 0 && column < image.width()) columns.push_back(int(column));
    }
    return columns;
}

void TestSoak::thousandsOfClicks()
{
    std::array<QPushButton*, 4> buttons{};
    for (std::size_t p = 0; p < Buttons.size(); ++p) buttons[p] = Find<QPushButton>(Buttons[p]);
    QPushButton* const reset = Find<QPushButton>("Reset");
    const std::array<QLineEdit*, 4> fields = {Find<QLineEdit>("A"), Find<QLineEdit>("B"),
                                              Find<QLineEdit>("C"), Find<QLineEdit>("D")};

    std::mt19937 random(Seed);
    QElapsedTimer clock;
    clock.start();
    int stimulusClicks = 0, resetClicks = 0, messages = 0, counted = 0;
    long crossings = 0;
    long warm = 0;

    for (; stimulusClicks < StimulusClicks && clock.elapsed() < BudgetMs; ++stimulusClicks) {
        const int p = std::uniform_int_distribution<int>(0, 3)(random);
        Case next = NextCase(random, Protocols[p]);
        if (next.viaReset) {
            for (QLineEdit* field : fields) field->setText(QStringLiteral("x"));
            QTest::mouseClick(reset, Qt::LeftButton);
            ++resetClicks;
            for (std::size_t f = 0; f < fields.size(); ++f) next.texts[f] = fields[f]->text();
        } else {
            for (std::size_t f = 0; f < fields.size(); ++f) fields[f]->setText(next.texts[f]);
        }

        const Reference reference = Run(Protocols[p], next.texts);
        // A message box is closed as soon as its own event loop runs.
        std::optional<QString> shown;
        {
            MessageCloser closer;
            QTest::mouseClick(buttons[p], Qt::LeftButton);
            if (!closer.messages.isEmpty()) shown = closer.messages.first().text;
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const auto what = [&] {
            return QStringLiteral("click %1, %2 on %3 with a=\"%4\" b=\"%5\" c=\"%6\" d=\"%7\"")
                .arg(stimulusClicks + 1)
                .arg(QLatin1String(next.kind), QLatin1String(Buttons[p]), next.texts[0],
                     next.texts[1], next.texts[2], next.texts[3]);
        };
#define SOAK_CHECK(condition, detail)                                                          \
    do {                                                                                       \
        if (!(condition))                                                                      \
            QFAIL(qPrintable(what() + QStringLiteral(": ") + QStringLiteral(detail)));         \
    } while (false)

        SOAK_CHECK(form_->isVisible() && QApplication::activeModalWidget() == nullptr,
                   "the window is gone or a message box stayed open");
        const InputCurrent& I = form_->Current();
        SOAK_CHECK(AllZero(I), "I is not all zero after the click");

        const bool expected = next.expect == Expect::Always || next.expect == Expect::IfCrossing;
        SOAK_CHECK(expected == !reference.summary, "the headless run disagrees with the case");
        SOAK_CHECK(shown.has_value() == expected,
                   "a message appeared where none was due, or none where one was");
        if (shown) {
            SOAK_CHECK(*shown == reference.error, "the message differs from the headless run's");
            ++messages;
        }

        SOAK_CHECK(vMap_->Drawing() == refV_->Drawing(),
                   "the membrane trace differs from the headless run's");
        SOAK_CHECK(iMap_->Drawing() == refI_->Drawing(),
                   "the current trace differs from the headless run's");
        if (reference.summary) {
            SOAK_CHECK(int(reference.marks.size()) == reference.summary->crossings,
                       "the headless run drew another number of threshold strokes");
            crossings += reference.summary->crossings;
        }
        if (reference.summary && next.countStrokes) {
            SOAK_CHECK(ThresholdStrokes(*vMap_) == Groups(VisibleColumns(reference.marks)),
                       "the window's threshold strokes differ from the crossings");
            ++counted;
        }
#undef SOAK_CHECK

        if (stimulusClicks + 1 == WarmUpClicks) warm = ResidentBytes();
    }

    const long growth = ResidentBytes() - warm;
    qInfo("%d clicks (%d stimulus, %d Reset) in %.1f s: %d messages, %ld crossings, %d runs "
          "whose threshold strokes were counted; resident memory grew by %ld bytes after the "
          "first %d",
          stimulusClicks + resetClicks, stimulusClicks, resetClicks, clock.elapsed() / 1000.0,
          messages, crossings, counted, growth, WarmUpClicks);
    QVERIFY(stimulusClicks > WarmUpClicks);
#ifdef SPIKETRACE_ASAN
    qInfo("Memory growth is not checked under AddressSanitizer, whose quarantine holds freed "
          "memory back on purpose.");
#else
    QVERIFY2(growth < MaxGrowthBytes, qPrintable(QString::number(growth)));
#endif
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
