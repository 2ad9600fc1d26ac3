#include "kit/PrivateWeston.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace spiketrace {

namespace {

using Clock = std::chrono::steady_clock;

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Whether the child has ended (and is reaped), waiting at most `wait`.
bool Ended(pid_t pid, Clock::duration wait)
{
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

// Started by hand rather than with QProcess, for the reasons of
// PrivateXServer: before the application object exists (Qt connects to
// WAYLAND_DISPLAY when it is made), and told to end with its parent.
// Weston says it is ready by no descriptor: its socket appears, and its log
// names XWayland's display.
PrivateWeston::PrivateWeston(Options options)
{
    std::string base = std::filesystem::temp_directory_path().string() + "/spiketrace-weston-XXXXXX";
    if (!mkdtemp(base.data())) {  // mode 0700, as Weston wants its runtime folder
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    runtime_ = base;
    const std::string width = "--width=" + std::to_string(options.width);
    const std::string height = "--height=" + std::to_string(options.height);
    const std::string scale = "--scale=" + std::to_string(options.scale);
    const std::string socket = std::string("--socket=") + Socket();
    const std::string log = "--log=" + Log();
    // No animations: a window is on the screen as it is as soon as it is
    // mapped, and the output from the start, not after a fade.
    const std::string config = runtime_ + "/weston.ini";
    std::ofstream(config) << "[shell]\nanimation=none\nstartup-animation=none\n";
    const std::string configOption = "--config=" + config;
    std::vector<const char*> command = {"weston", "--backend=headless-backend.so",
                                        options.gl ? "--use-gl" : "--use-pixman",
                                        width.c_str(), height.c_str(), scale.c_str(), "--idle-time=0",
                                        socket.c_str(), log.c_str(), configOption.c_str()};
    if (options.xwayland) command.push_back("--xwayland");
    if (options.debug) command.push_back("--debug");
    command.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        // Its messages are in its log.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO), dup2(null, STDOUT_FILENO);
        execvp(command[0], const_cast<char* const*>(command.data()));
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (Ended(pid_, {})) {
            pid_ = -1;
            break;
        }
        if (Exists(SocketPath()) && (!options.xwayland || !(xdisplay_ = LoggedXDisplay()).empty()))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
    error_ = "Weston did not start (installed by tools/setup"
             + std::string(options.xwayland ? ", with xwayland" : "") + "); its log: " + Log();
}

PrivateWeston::~PrivateWeston()
{
    Kill();
    if (!runtime_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
}

std::string PrivateWeston::LoggedXDisplay() const
{
    std::ifstream file(Log());
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    const std::string said = "xserver listening on display :";
    const auto at = text.find(said);
    if (at == std::string::npos) return {};
    const auto digits = at + said.size();
    const auto end = text.find_first_not_of("0123456789", digits);
    if (end == digits || end == std::string::npos) return {};
    return ':' + text.substr(digits, end - digits);
}

void PrivateWeston::Kill()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!Ended(pid_, std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        Ended(pid_, std::chrono::seconds(10));
    }
    pid_ = -1;
    xdisplay_.clear();
}

bool PrivateWeston::Export() const
{
    if (!Running()) {
        std::fprintf(stderr, "%s\n", error_.c_str());
        return false;
    }
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", Socket(), 1);
    return true;
}

}  // namespace spiketrace

// Under AddressSanitizer, whole stacks for every allocation of a process
// that talks to this Weston: those made through libwayland-client, which
// keeps no frame pointers, would otherwise end there, and the leak
// suppression for Qt's Wayland plugin would not see the plugin's frames.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
