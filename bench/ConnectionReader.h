#pragma once

#include <atomic>
#include <thread>

struct wl_display;
struct wl_event_queue;

namespace spiketrace {

// What Qt's Wayland event thread does while the program's own thread
// draws: a second thread that waits for the connection to become readable
// and reads what comes, for as long as it lives.
class ConnectionReader {
public:
    explicit ConnectionReader(wl_display* display);
    ~ConnectionReader();
    ConnectionReader(const ConnectionReader&) = delete;
    ConnectionReader& operator=(const ConnectionReader&) = delete;

private:
    void Run();

    wl_display* display_;
    wl_event_queue* queue_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace spiketrace
