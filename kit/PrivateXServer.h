#pragma once

#include <string>
#include <sys/types.h>

namespace spiketrace {

// A virtual X server (Xvfb) of the caller's own. It picks a free display
// itself (-displayfd), so that servers started at the same time never
// collide, is ready when the constructor returns, and ends with its owner,
// however the owner ends.
class PrivateXServer {
public:
    struct Options {
        int width = 1280;
        int height = 1024;
        int depth = 24;
        // Keeps the server's state, such as the resources xrdb loads, when
        // its last client disconnects.
        bool noReset = false;
    };

    explicit PrivateXServer(Options options);
    PrivateXServer() : PrivateXServer(Options{}) {}
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Running() const { return !display_.empty(); }
    // ":N"; empty when the server did not start.
    const std::string& Display() const { return display_; }
    // Why the server did not start.
    const std::string& Error() const { return error_; }
    // Makes it this process's DISPLAY; false, with the reason on standard
    // error, where the server did not start. Call it before the
    // application object exists and before any other thread runs.
    bool Export() const;
    // Ends the server now, as a display going away does (SIGTERM), and
    // waits for it; its clients' connections break, and it is no longer
    // Running().
    void Stop();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace spiketrace
