#pragma once

#include <string>
#include <sys/types.h>

namespace spiketrace {

// A headless Weston (pixman or GL renderer) of the caller's own, in a runtime
// folder of its own, with XWayland where asked for. It is ready when the
// constructor returns and ends with its owner, however the owner ends.
class PrivateWeston {
public:
    struct Options {
        int width = 1280;
        int height = 1024;
        // An X server of the compositor's, listening on XDisplay().
        bool xwayland = false;
        // Lets weston-screenshooter read the output.
        bool debug = false;
        // The output's scale: its pixels per surface coordinate, the
        // device pixel ratio Qt takes from it.
        int scale = 1;
        // The GL renderer (Mesa's software one where there is no GPU) in
        // place of pixman: it copies a client's buffer into a texture and
        // releases it at once, where pixman keeps it and reads it when it
        // paints.
        bool gl = false;
    };

    explicit PrivateWeston(Options options);
    PrivateWeston() : PrivateWeston(Options{}) {}
    ~PrivateWeston();
    PrivateWeston(const PrivateWeston&) = delete;
    PrivateWeston& operator=(const PrivateWeston&) = delete;

    bool Running() const { return pid_ > 0; }
    // Its XDG_RUNTIME_DIR, and the name of its socket there (its
    // WAYLAND_DISPLAY).
    const std::string& RuntimeDir() const { return runtime_; }
    static const char* Socket() { return "spiketrace-weston"; }
    std::string SocketPath() const { return runtime_ + '/' + Socket(); }
    // XWayland's ":N"; empty where it was not asked for or did not start.
    const std::string& XDisplay() const { return xdisplay_; }
    // Why the compositor did not start.
    const std::string& Error() const { return error_; }
    // Makes it this process's XDG_RUNTIME_DIR and WAYLAND_DISPLAY; false,
    // with the reason on standard error, where it did not start. Call it
    // before the application object exists and before any other thread runs.
    bool Export() const;
    // Ends the compositor now (SIGTERM, SIGKILL where it does not go) and
    // waits for it; its clients' connections break, and it is no longer
    // Running().
    void Kill();

private:
    std::string Log() const { return runtime_ + "/weston.log"; }
    // XWayland's display, as the log names it; empty until it does.
    std::string LoggedXDisplay() const;

    pid_t pid_ = -1;
    std::string runtime_;
    std::string xdisplay_;
    std::string error_;
};

}  // namespace spiketrace
