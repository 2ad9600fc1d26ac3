#pragma once

#include <optional>
#include <string>

// Starts the program as a user does and watches the X server, through a
// connection of its own, for its window to be mapped and then painted.
class StartupWatch {
public:
    StartupWatch();
    ~StartupWatch();
    StartupWatch(const StartupWatch&) = delete;
    StartupWatch& operator=(const StartupWatch&) = delete;

    // Seconds from starting the program to its first paint after mapping;
    // nothing if that did not happen within ten seconds. The window is
    // closed afterwards and the program waited for.
    std::optional<double> Measure(const std::string& program);

private:
    struct Connection;
    Connection* x_;
};
