/*
 * Starts a process with posix_spawn and, when asked to talk, joins its standard input and output
 * to two pipes. Send writes a line to the first, Receive takes lines from the second through a
 * buffer that keeps whatever arrived after the newline, and Wait ends the input before it collects
 * the process. CaptureEnvironment fills the list that later constructors start from, so it has to
 * run before variables that children should not inherit are set. The rest reads this process's
 * memory figures from /proc.
 */
#include "Child.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

std::vector<std::string>& Captured()
{
    static std::vector<std::string> entries;
    return entries;
}

}  // namespace

void CaptureEnvironment()
{
    for (char** e = environ; *e; ++e) Captured().push_back(*e);
}

Child::Child(const std::vector<std::string>& command, const Environment& changes, bool talk)
{
    std::map<std::string, std::string> environment;
    std::vector<std::string> base = Captured();
    // Without a captured environment the present one is the base.
    if (base.empty())
        for (char** e = environ; *e; ++e) base.push_back(*e);
    for (const std::string& entry : base) {
        // Split at the first '=', so A=b=c gives the name A and the value b=c.
        const auto equals = entry.find('=');
        if (equals != std::string::npos)
            environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty())
            environment.erase(name);
        else
            environment[name] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + '=' + value);
    std::vector<char*> envp;
    // These pointers reach into entries, which must not grow or go away before the spawn.
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    if (talk) {
        // Close-on-exec keeps the pipe ends themselves out of the child; the copies dup2 makes
        // lack the flag and stay open there.
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            throw SystemError("pipe");
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    }
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (talk) {
        // With the child's ends closed here, a read reports the end once the child's side is gone.
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    if (failed != 0) {
        // posix_spawn returns its error number, while SystemError reads errno.
        errno = failed;
        throw SystemError("cannot start " + command.front());
    }
}

Child::~Child()
{
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) Wait();
}

void Child::Send(const std::string& line)
{
    const std::string text = line + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw SystemError("cannot write to the benchmark's child");
        done += std::size_t(n);
    }
}

std::string Child::Receive()
{
    for (;;) {
        const auto newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return line;
        }
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the output; an unfinished last line is not returned.
        if (n <= 0) throw std::runtime_error("the benchmark's child ended early");
        buffer_.append(chunk, std::size_t(n));
    }
}

int Child::Wait()
{
    if (pid_ <= 0) return -1;
    if (in_ >= 0) {
        // A child that reads until its input ends would otherwise never finish, and waitpid would
        // block.
        close(in_);
        in_ = -1;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
}

namespace {

double StatusFieldMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ':';
    while (std::getline(status, line)) {
        // The kernel gives kB and stod stops at the unit: 20480 kB becomes 20.
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0;
}

}  // namespace

double PeakResidentMB() { return StatusFieldMB("VmHWM"); }
double ResidentMB() { return StatusFieldMB("VmRSS"); }
