// spiketrace's benchmark: what a run costs on each display server, the
// least the X protocol needs for the same drawing, start-up time and
// memory. It prints one table; bench/run builds it and starts the display
// servers it needs.
//
// Rows that need a platform of their own (offscreen, Wayland, XWayland) or a
// fresh process run in a child: this program again with --serve, which
// shows the window and does runs on request, timing each itself.

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "Child.h"
#include "Floor.h"
#include "Form1.h"
#include "PlatformDefaults.h"
#include "Runs.h"
#include "Simulation.h"
#include "Startup.h"
#include "StimulusProtocol.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The rows, in the order of the table.
struct Row {
    const char* name;
    const char* unit;
    const char* what;
};
const Row Rows[] = {
    {"integration", "µs", "one run into a drawing target that does nothing"},
    {"run-offscreen", "ms", "one run into the shown window, offscreen platform"},
    {"run-x11", "ms", "one run on the X server, every operation on the screen at once"},
    {"x11-floor", "ms", "the same drawing with one X request and one flush per operation"},
    {"run-wayland", "ms", "one run on Weston (headless, pixman), native Wayland"},
    {"run-xwayland", "ms", "one run under the same Weston with the program's defaults"},
    {"startup-to-map", "ms", "process start to the window mapped and first painted"},
    {"rss-after-1000-runs", "MB", "peak resident memory after 1000 runs on the X server"},
};

struct Options {
    std::string program;        // the spiketrace executable
    std::string self;           // this executable
    std::string waylandDisplay; // Weston's socket, if one was started
    std::string xwaylandDisplay;
    int runs = 40;
};
Options options;

// ---- integration ------------------------------------------------------------

void Integration(benchmark::State& state)
{
    NullTarget vMap, iMap;
    const FixedParameters parameters;
    const NumberFormat format;
    InputCurrent I{};
    for (auto _ : state) {
        const auto start = Clock::now();
        Fill(StimulusProtocol::DCdep, I);
        benchmark::DoNotOptimize(Simulate({I, parameters, format, vMap, iMap}));
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
}

// ---- runs in this process, on the X server -----------------------------------

Form1* window = nullptr;
std::unique_ptr<XFloor> floorWindow;

void RunX11(benchmark::State& state)
{
    static bool warm = false;
    if (!warm) {
        for (int i = 0; i < 3; ++i) TimedRun(*window);
        warm = true;
    }
    for (auto _ : state) state.SetIterationTime(TimedRun(*window));
}

void X11Floor(benchmark::State& state)
{
    static bool warm = false;
    if (!warm) {
        for (int i = 0; i < 3; ++i) floorWindow->Draw();
        warm = true;
    }
    for (auto _ : state) state.SetIterationTime(floorWindow->Draw());
}

// ---- runs in a child on a platform of its own --------------------------------

class Server {
public:
    Server(const Child::Environment& environment, const std::string& expectedPlatform)
        : child_({options.self, "--serve"}, environment, true)
    {
        const std::string ready = child_.Receive();
        if (ready != "ready " + expectedPlatform)
            throw std::runtime_error("the child came up as \"" + ready + "\", not on " +
                                     expectedPlatform);
        for (int i = 0; i < 3; ++i) Run();
    }
    ~Server()
    {
        try {
            child_.Send("quit");
        } catch (const std::exception&) {
            // It has ended already.
        }
    }
    double Run()
    {
        child_.Send("run");
        return std::stod(child_.Receive());
    }

private:
    Child child_;
};

// One child per row, kept for all of the row's repetitions.
std::map<std::string, std::unique_ptr<Server>> servers;

void ChildRuns(benchmark::State& state, const std::string& row,
               const Child::Environment& environment, const std::string& platform)
{
    auto& server = servers[row];
    try {
        if (!server) server = std::make_unique<Server>(environment, platform);
        for (auto _ : state) state.SetIterationTime(server->Run());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// ---- start-up and memory -----------------------------------------------------

void StartupToMap(benchmark::State& state)
{
    static std::unique_ptr<StartupWatch> watch;
    try {
        if (!watch) watch = std::make_unique<StartupWatch>();
        for (auto _ : state) {
            const auto seconds = watch->Measure(options.program);
            if (!seconds) {
                state.SkipWithError("the program's window did not appear");
                break;
            }
            state.SetIterationTime(*seconds);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void Memory(benchmark::State& state)
{
    try {
        for (auto _ : state) {
            const auto start = Clock::now();
            Child child({options.self, "--serve"}, {{"QT_QPA_PLATFORM", "xcb"}}, true);
            child.Receive();
            child.Send("rss 1000 10");
            const std::string answer = child.Receive();
            child.Send("quit");
            double peak = 0, growth = 0;
            if (std::sscanf(answer.c_str(), "%lf %lf", &peak, &growth) != 2)
                throw std::runtime_error("the child's answer is \"" + answer + "\"");
            state.SetIterationTime(Seconds(Clock::now() - start));
            state.counters["peak"] = peak;
            state.counters["growth"] = growth;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// ---- the table ---------------------------------------------------------------

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Every repetition of a row is one sample: one run, one drawing of the
// yardstick, one start-up, one process of 1000 runs. The table gives each
// row's median, minimum and maximum over its samples.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override
    {
        std::fprintf(stderr, "%d cores; every row repeated; medians, minima and maxima\n",
                     context.cpu_info.num_cpus);
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            Samples& row = rows_[name];
            if (run.error_occurred) {
                row.error = run.error_message;
                std::fprintf(stderr, "%s: %s\n", name.c_str(), run.error_message.c_str());
                continue;
            }
            if (run.run_type != Run::RT_Iteration) continue;
            const auto peak = run.counters.find("peak");
            if (peak != run.counters.end()) {
                row.values.push_back(peak->second);
                row.growth.push_back(run.counters.at("growth"));
            } else {
                row.values.push_back(run.GetAdjustedRealTime());
            }
        }
    }

    void Finalize() override
    {
        std::printf("%-21s %10s %10s %10s  %s\n", "row", "median", "min", "max", "unit");
        for (const Row& row : Rows) {
            const auto it = rows_.find(row.name);
            if (it == rows_.end()) continue;
            const Samples& samples = it->second;
            if (!samples.error.empty() || samples.values.empty()) {
                std::printf("%-21s %10s %10s %10s  %-3s failed: %s\n", row.name, "-", "-", "-",
                            row.unit, samples.error.c_str());
                continue;
            }
            const auto [min, max] = std::minmax_element(samples.values.begin(), samples.values.end());
            std::printf("%-21s %10.2f %10.2f %10.2f  %s", row.name, Median(samples.values), *min,
                        *max, row.unit);
            if (!samples.growth.empty())
                std::printf("  growth from run 10 to 1000: median %+.2f MB, max %+.2f MB",
                            Median(samples.growth),
                            *std::max_element(samples.growth.begin(), samples.growth.end()));
            std::printf("\n");
        }
        const auto run = rows_.find("run-x11");
        const auto floor = rows_.find("x11-floor");
        if (run != rows_.end() && floor != rows_.end() && !run->second.values.empty() &&
            !floor->second.values.empty())
            std::printf("run-x11/x11-floor = %.3f\n",
                        Median(run->second.values) / Median(floor->second.values));
        std::fflush(stdout);
    }

private:
    struct Samples {
        std::vector<double> values;
        std::vector<double> growth;
        std::string error;
    };
    std::map<std::string, Samples> rows_;
};

void Register(const char* name, int repetitions, std::function<void(benchmark::State&)> body,
              benchmark::TimeUnit unit = benchmark::kMillisecond)
{
    auto* b = benchmark::RegisterBenchmark(name, [body](benchmark::State& s) { body(s); })
                  ->UseManualTime()
                  ->Iterations(1)
                  ->Unit(unit);
    if (repetitions > 1) b->Repetitions(repetitions);
}

std::string Argument(int& argc, char** argv, const std::string& prefix)
{
    std::string value;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(prefix, 0) == 0)
            value = arg.substr(prefix.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    CaptureEnvironment();
    if (argc >= 2 && std::string(argv[1]) == "--serve") return Serve(argc, argv);

    options.self = "/proc/self/exe";
    {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) options.self.assign(path, std::size_t(n));
    }
    options.program = SPIKETRACE_PROGRAM;
    const std::string program = Argument(argc, argv, "--program=");
    if (!program.empty()) options.program = program;
    options.waylandDisplay = Argument(argc, argv, "--wayland-display=");
    options.xwaylandDisplay = Argument(argc, argv, "--xwayland-display=");
    const std::string runs = Argument(argc, argv, "--runs=");
    if (!runs.empty()) options.runs = std::max(3, std::stoi(runs));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    // This process is the X11 one: the program's own defaults, on the X
    // server of DISPLAY.
    SetPlatformDefaults();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    Form1 form;
    window = &form;
    // Below where the programs that the start-up and memory rows start put
    // their windows, so that none covers this one or the yardstick's.
    form.move(0, 400);
    ShowAndWait(form);
    floorWindow = std::make_unique<XFloor>(form);

    const int n = options.runs;
    Register("integration", 10 * n, Integration, benchmark::kMicrosecond);
    Register("run-offscreen", n, [](benchmark::State& s) {
        ChildRuns(s, "run-offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, "offscreen");
    });
    // A run and the yardstick take turns, so that whatever else the machine
    // does at the time weighs on both alike.
    for (int i = 0; i < n; ++i) {
        Register("run-x11", 1, RunX11);
        Register("x11-floor", 1, X11Floor);
    }
    if (!options.waylandDisplay.empty()) {
        Register("run-wayland", std::max(3, n / 3), [](benchmark::State& s) {
            ChildRuns(s, "run-wayland",
                      {{"WAYLAND_DISPLAY", options.waylandDisplay},
                       {"QT_QPA_PLATFORM", "wayland"},
                       {"XDG_SESSION_TYPE", "wayland"},
                       {"DISPLAY", options.xwaylandDisplay}},
                      "wayland");
        });
    }
    if (!options.waylandDisplay.empty() && !options.xwaylandDisplay.empty()) {
        // What a user of that Wayland desktop gets by default: the session
        // offers both, and the program chooses.
        Register("run-xwayland", n, [](benchmark::State& s) {
            ChildRuns(s, "run-xwayland",
                      {{"WAYLAND_DISPLAY", options.waylandDisplay},
                       {"DISPLAY", options.xwaylandDisplay},
                       {"XDG_SESSION_TYPE", "wayland"},
                       {"QT_QPA_PLATFORM", ""}},
                      "xcb");
        });
    }
    Register("startup-to-map", n, StartupToMap);
    Register("rss-after-1000-runs", 3, Memory);

    for (const Row& row : Rows) std::fprintf(stderr, "  %-21s %s\n", row.name, row.what);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    servers.clear();
    floorWindow.reset();
    return 0;
}
