#include "kit/PrivateXServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace spiketrace {

// Started by hand rather than with QProcess: a test starts its server
// before the application object exists (Qt connects to DISPLAY when it is
// made), and the server is told to end when its parent does, which a
// crashed test would otherwise leave running.
PrivateXServer::PrivateXServer(Options options)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(options.width) + 'x' +
                               std::to_string(options.height) + 'x' +
                               std::to_string(options.depth);
    std::vector<const char*> command = {"Xvfb",  "-displayfd", fd.c_str(), "-screen", "0",
                                        screen.c_str(), "-dpi", "96", "-nolisten", "tcp"};
    if (options.noReset) command.push_back("-noreset");
    command.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        fcntl(fds[1], F_SETFD, 0);
        // Its log would only repeat the caller's own messages.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO), dup2(null, STDOUT_FILENO);
        execvp(command[0], const_cast<char* const*>(command.data()));
        _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char ch = 0;
    while (poll(&ready, 1, 10000) == 1 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start (installed by tools/setup) with screen " + screen;
        return;
    }
    display_ = ':' + number;
}

PrivateXServer::~PrivateXServer() { Stop(); }

void PrivateXServer::Stop()
{
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    display_.clear();
}

bool PrivateXServer::Export() const
{
    if (!Running()) {
        std::fprintf(stderr, "%s\n", error_.c_str());
        return false;
    }
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

}  // namespace spiketrace
