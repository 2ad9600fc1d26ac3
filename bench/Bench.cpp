// spiketrace's benchmark: what a run costs on each display server, the
// least the X protocol needs for the same drawing, start-up time and
// memory. It prints one table; bench/run builds it. The X servers and the
// Weston (with XWayland) of the Wayland rows are the benchmark's own.
//
// Every row that shows the window runs in a child: this program again with
// --serve (Serve.h), on the platform and display server of its row, which
// does runs and draws the floor on request and times each itself.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "IntegrationFloor.h"
#include "Seconds.h"
#include "Serve.h"
#include "Startup.h"
#include "Table.h"
#include "kit/PrivateWeston.h"
#include "kit/PrivateXServer.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "support/Fakes.h"

namespace spiketrace {

namespace {

struct Options {
    QString program;  // the spiketrace executable
    QString self;     // this executable
    int runs = 40;
};

// A child (--serve) and the line-by-line conversation with it.
class Child {
public:
    Child(const QString& self, const QProcessEnvironment& environment, const QString& platform)
    {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(self, {QStringLiteral("--serve")});
        if (!process_.waitForStarted())
            throw std::runtime_error("cannot start the child: " +
                                     process_.errorString().toStdString());
        const QString ready = Receive();
        if (ready != QStringLiteral("ready ") + platform)
            throw std::runtime_error("the child came up as \"" + ready.toStdString() +
                                     "\", not on " + platform.toStdString());
    }
    ~Child()
    {
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill(), process_.waitForFinished();
    }

    // The answer to a command; throws the child's error.
    QString Ask(const char* command)
    {
        process_.write(QByteArray(command) + '\n');
        const QString answer = Receive();
        if (!answer.startsWith(QLatin1String("error "))) return answer;
        throw std::runtime_error(answer.mid(6).toStdString());
    }
    // A command answered in seconds, in milliseconds.
    Sample Ms(const char* command)
    {
        bool ok = false;
        const double seconds = Ask(command).toDouble(&ok);
        if (!ok) throw std::runtime_error(std::string("no time for ") + command);
        return {1e3 * seconds};
    }

private:
    QString Receive()
    {
        // A thousand runs take a while on a slow machine.
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(600'000))
                throw std::runtime_error("the child ended early");
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }

    QProcess process_;
};

// Where a child shows the window. The rows with long texts have a child
// and an X server each: a field of megabytes takes a tenth of a second to
// repaint, whenever its window is activated, covered or shown again, which
// would fall into the runs of any other window of the same child.
enum class Place {
    Offscreen,
    X11,
    X11LongTexts,
    X11PastedMarks,
    X11Scaled,
    X11Depth16,
    Wayland,
    XWayland
};

}  // namespace

// What the sampling functions share: the options, the benchmark's own X
// servers and the children, each started on first use and kept for all
// the samples of its rows.
class Bench {
public:
    explicit Bench(Options options) : options(std::move(options)) {}

    const Options options;

    Child& On(Place place)
    {
        auto& child = children_[place];
        if (!child) {
            child = std::make_unique<Child>(options.self, Environment(place), Platform(place));
            for (int i = 0; i < 3; ++i) child->Ask("run");
        }
        return *child;
    }
    // A child of its own for one sample.
    std::unique_ptr<Child> Fresh(Place place)
    {
        return std::make_unique<Child>(options.self, Environment(place), Platform(place));
    }
    // The user's environment on the place's display server.
    QProcessEnvironment Environment(Place place)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        const auto set = [&e](const char* name, const QString& value) {
            e.insert(QLatin1String(name), value);
        };
        switch (place) {
        case Place::Offscreen: set("QT_QPA_PLATFORM", QStringLiteral("offscreen")); break;
        case Place::X11Scaled: set("QT_SCALE_FACTOR", QStringLiteral("1.5")); [[fallthrough]];
        case Place::X11:
        case Place::X11LongTexts:
        case Place::X11PastedMarks:
        case Place::X11Depth16:
            set("DISPLAY", Display(place));
            set("QT_QPA_PLATFORM", QStringLiteral("xcb"));
            break;
        case Place::Wayland:
        case Place::XWayland:
            if (!weston_) weston_ = std::make_unique<PrivateWeston>(PrivateWeston::Options{
                              1280, 1024, true, false});
            if (!weston_->Running()) throw std::runtime_error(weston_->Error());
            set("XDG_RUNTIME_DIR", QString::fromStdString(weston_->RuntimeDir()));
            set("WAYLAND_DISPLAY", QString::fromLatin1(PrivateWeston::Socket()));
            set("DISPLAY", QString::fromStdString(weston_->XDisplay()));
            set("XDG_SESSION_TYPE", QStringLiteral("wayland"));
            // Natively, or what a user of that desktop gets by default: the
            // session offers both, and the program chooses.
            if (place == Place::Wayland) set("QT_QPA_PLATFORM", QStringLiteral("wayland"));
            else e.remove(QStringLiteral("QT_QPA_PLATFORM"));
            break;
        }
        return e;
    }

private:
    static QString Platform(Place place)
    {
        if (place == Place::Offscreen) return QStringLiteral("offscreen");
        return QLatin1String(place == Place::Wayland ? "wayland" : "xcb");
    }
    // Each X11 place has a server of its own, so that no window of one row
    // covers another's.
    QString Display(Place place)
    {
        auto& server = servers_[place];
        if (!server) {
            PrivateXServer::Options x{1920, 1200, place == Place::X11Depth16 ? 16 : 24, false};
            server = std::make_unique<PrivateXServer>(x);
        }
        if (!server->Running()) throw std::runtime_error(server->Error());
        return QString::fromStdString(server->Display());
    }

    std::map<Place, std::unique_ptr<PrivateXServer>> servers_;
    std::unique_ptr<PrivateWeston> weston_;  // the Wayland rows', shared
    std::map<Place, std::unique_ptr<Child>> children_;
};

namespace {

Sample Integration(Bench&)
{
    NullTarget vMap, iMap;
    const FixedParameters parameters;
    InputCurrent I{};
    RunSummary summary;
    const double seconds = SecondsOf([&] {
        Fill(StimulusProtocol::DCdep, I);
        summary = Simulate({I, parameters, NumberFormat(), vMap, iMap});
    });
    if (summary.crossings == 0) throw std::runtime_error("the run did not cross");
    return {1e6 * seconds};
}

Sample Startup(Bench& bench)
{
    // As the user starts it: with the user's own QT_QPA_PLATFORM, if any.
    QProcessEnvironment environment = bench.Environment(Place::X11);
    const QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    const QString platform = QStringLiteral("QT_QPA_PLATFORM");
    if (user.contains(platform))
        environment.insert(platform, user.value(platform));
    else
        environment.remove(platform);
    const auto seconds = StartupToMap(bench.options.program, environment);
    if (!seconds) throw std::runtime_error("the program's window did not appear");
    return {1e3 * *seconds};
}

Sample Memory(Bench& bench)
{
    const QString answer = bench.Fresh(Place::X11)->Ask("rss 1000 10");
    const QStringList figures = answer.split(QLatin1Char(' '));
    if (figures.size() != 2)
        throw std::runtime_error("the child's answer is \"" + answer.toStdString() + "\"");
    return {figures[0].toDouble(), figures[1].toDouble()};
}

// The rows, in the order of the table. A row is its entry and its
// sampling function; runs and their floors alternate, each in the same
// process and X connection as its run. A run and its floor differ by a
// tenth where the machine's load changes their samples by half from
// moment to moment: their ratios take 160 pairs to agree within 0.05 from
// one benchmark to the next. Natively on Wayland a run's pairs spread
// wider, the processor time's wider still, and they take 400 and 160.
const std::vector<Row> Rows = {
    {"integration", "µs", "one run into a drawing target that does nothing", 100, 3, Integration},
    {"integration-floor", "µs", "the same run's arithmetic alone, in a bare loop", 100, 3,
     IntegrationFloor},
    {"integration-floor+lines", "µs", "that loop handing the run's lines to the same target", 100,
     3, IntegrationFloorWithLines},
    {"run-offscreen", "ms", "one run into the shown window, offscreen platform", 10, 3,
     [](Bench& b) { return b.On(Place::Offscreen).Ms("run"); }},
    {"run-x11", "ms", "one run on the X server, every operation on the screen at once", 40, 3,
     [](Bench& b) { return b.On(Place::X11).Ms("run"); }},
    {"x11-floor", "ms", "the same drawing with one X request and one flush per operation", 40, 3,
     [](Bench& b) { return b.On(Place::X11).Ms("floor"); }},
    {"run-long-texts", "ms", "run-x11 with a 10 MB number in each field, read as the default",
     3, 3, [](Bench& b) { return b.On(Place::X11LongTexts).Ms("run-long-texts"); }},
    {"convert-long-texts", "ms", "the four 10 MB numbers converted once each, as such a run does",
     3, 3, [](Bench& b) { return b.On(Place::X11LongTexts).Ms("convert-long-texts"); }},
    {"run-pasted-marks", "ms", "a run refusing 1 MB pasted into a, to its message on the screen",
     3, 3, [](Bench& b) { return b.On(Place::X11PastedMarks).Ms("run-pasted-marks"); }},
    {"run-x11@1.5", "ms", "run-x11 at QT_SCALE_FACTOR=1.5", 40, 3,
     [](Bench& b) { return b.On(Place::X11Scaled).Ms("run"); }},
    {"x11-floor@1.5", "ms", "x11-floor in device pixels at that ratio", 40, 3,
     [](Bench& b) { return b.On(Place::X11Scaled).Ms("floor"); }},
    {"run-x11@depth16", "ms", "run-x11 on an X server of depth 16", 40, 3,
     [](Bench& b) { return b.On(Place::X11Depth16).Ms("run"); }},
    {"x11-floor@depth16", "ms", "x11-floor on that server", 40, 3,
     [](Bench& b) { return b.On(Place::X11Depth16).Ms("floor"); }},
    {"run-wayland", "ms", "one run on Weston (headless, pixman), native Wayland", 100, 3,
     [](Bench& b) { return b.On(Place::Wayland).Ms("run"); }},
    {"wayland-floor", "ms", "the same drawing on that Weston, one buffer attached again each",
     40, 3, [](Bench& b) { return b.On(Place::Wayland).Ms("floor"); }},
    {"wayland-floor+releases", "ms", "wayland-floor with two buffers in turn, a release each",
     10, 3, [](Bench& b) { return b.On(Place::Wayland).Ms("floor-releases"); }},
    {"wayland-floor+reader", "ms", "wayland-floor while a second thread reads its connection",
     3, 3, [](Bench& b) { return b.On(Place::Wayland).Ms("floor-reader"); }},
    {"run-xwayland", "ms", "one run under the same Weston with the program's defaults", 10, 3,
     [](Bench& b) { return b.On(Place::XWayland).Ms("run"); }},
    {"cpu-wayland", "ms", "the program's processor time for one run-wayland, all threads", 40, 3,
     [](Bench& b) { return b.On(Place::Wayland).Ms("cpu-run"); }},
    {"cpu-xwayland", "ms", "the program's processor time for one run-xwayland", 10, 3,
     [](Bench& b) { return b.On(Place::XWayland).Ms("cpu-run"); }},
    {"cpu-wayland-floor", "ms", "the processor time of one wayland-floor drawing", 10, 3,
     [](Bench& b) { return b.On(Place::Wayland).Ms("cpu-floor"); }},
    {"cpu-wayland-floor+releases", "ms", "the same for wayland-floor+releases", 10, 3,
     [](Bench& b) { return b.On(Place::Wayland).Ms("cpu-floor-releases"); }},
    {"startup-to-map", "ms", "process start to the window mapped and first painted", 10, 3,
     Startup},
    {"field-query", "ms", "slowest item query at any offset of a 1000-character field", 3, 3,
     [](Bench& b) { return b.On(Place::Offscreen).Ms("field-query"); }},
    {"field-query-32767", "ms", "slowest accessible query on a 32,767-character field", 3, 3,
     [](Bench& b) { return b.On(Place::Offscreen).Ms("field-query-32767"); }},
    {"rss-after-1000-runs", "MB", "peak resident memory after 1000 runs on the X server", 0, 3,
     Memory, "growth from run 10 to 1000"},
};

// The last is the table's last line.
const std::vector<Ratio> Ratios = {
    {"integration", "integration-floor", 1.3},
    {"integration", "integration-floor+lines"},
    {"run-long-texts", "run-x11"},
    // A long text may cost a run its conversions, and no more than a
    // second run besides.
    {"run-long-texts", "run-x11", 1, 2, "convert-long-texts"},
    {"run-x11@1.5", "x11-floor@1.5", 1.25},
    {"run-x11@depth16", "x11-floor@depth16", 1.25},
    {"run-wayland", "wayland-floor", 1.25},
    {"wayland-floor+releases", "wayland-floor"},
    {"cpu-wayland", "cpu-xwayland", 1.0},
    // What native Wayland cannot go below, one commit and flush per
    // operation, without a release back for each and with one.
    {"cpu-wayland-floor", "cpu-xwayland"},
    {"cpu-wayland-floor+releases", "cpu-xwayland"},
    {"run-x11", "x11-floor", 1.25},
};

}  // namespace

}  // namespace spiketrace

using namespace spiketrace;

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--serve") return Serve(argc, argv);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("spiketrace's benchmark (bench/run)"));
    parser.addHelpOption();
    const auto option = [&parser](const char* name, const char* value, const char* fallback,
                                  const char* what) {
        parser.addOption({QLatin1String(name), QLatin1String(what), QLatin1String(value),
                          QLatin1String(fallback)});
        return QLatin1String(name);
    };
    const auto program = option("program", "path", SPIKETRACE_PROGRAM, "spiketrace");
    const auto runs = option("runs", "n", "40", "samples of a run row");
    const auto rows = option("rows", "regex", ".", "only the rows whose names match");
    parser.process(app);

    Options options;
    options.program = parser.value(program);
    options.self = QCoreApplication::applicationFilePath();
    options.runs = std::max(3, parser.value(runs).toInt());
    const QRegularExpression only(parser.value(rows));

    std::fprintf(stderr,
                 "%u cores; every row repeated, a ratio's rows back to back; medians, minima "
                 "and maxima, and each ratio's median with its 25th and 75th percentiles\n",
                 std::thread::hardware_concurrency());
    for (const Row& row : Rows) std::fprintf(stderr, "  %-26s %s\n", row.name, row.what);
    std::vector<Row> selected;
    for (const Row& row : Rows)
        if (only.match(QLatin1String(row.name)).hasMatch()) selected.push_back(row);
    Bench bench(options);
    const Measured measured = Measure(selected, Ratios, options.runs, bench);
    Print(measured);
    if (measured.Complete()) return 0;
    std::fprintf(stderr, "Some rows could not be measured (above); --rows leaves rows out.\n");
    return 1;
}
