#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// A process the benchmark starts, with its environment changed by a few
// variables (an empty value removes one), and a line-by-line conversation
// over its standard input and output.
class Child {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    Child(const std::vector<std::string>& command, const Environment& changes, bool talk);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    void Send(const std::string& line);
    // The next line the process writes; throws when it ends first.
    std::string Receive();
    // Waits for the process to end; its exit status.
    int Wait();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// Keeps this process's environment as it was given, before the toolkit's
// defaults are set, as the base of every child's.
void CaptureEnvironment();

// The peak and the current resident memory of this process, in MB.
double PeakResidentMB();
double ResidentMB();
