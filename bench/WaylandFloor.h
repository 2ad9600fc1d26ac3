#pragma once

#include <QImage>
#include <QPoint>
#include <memory>
#include <vector>

#include "Floor.h"

struct wl_display;
struct wl_event_queue;

namespace spiketrace {

// The Wayland yardstick: the operations that a run draws on the window's
// two panels, drawn on one surface per panel of its drawing area's size,
// through a connection of its own, into shared-memory buffers (the
// panels' own ShmBuffer): the pixels the panel's rasteriser lights
// written into the buffer, then one attach, damage and commit and one
// flush. It never waits for the compositor to release a buffer nor for a
// frame callback.
//
// releases: where false, one buffer per surface, attached again at every
// operation, as the panels' writer does: a compositor that keeps the
// attached buffer sends nothing back. Where true, two buffers per surface,
// each operation's pixels written into both and the two attached in turn:
// the compositor releases one at every operation, and what it has sent
// is read and dispatched every 32 operations, as the writers do during a
// run.
// withReader: a second thread reads the connection while it draws, as Qt's
// Wayland event thread does in the program.
class WaylandFloor : public Floor {
public:
    WaylandFloor(const std::vector<Operation>& operations, bool releases, bool withReader);
    ~WaylandFloor() override;
    WaylandFloor(const WaylandFloor&) = delete;
    WaylandFloor& operator=(const WaylandFloor&) = delete;

    double Draw() override;

    struct Globals;
    struct Surface;

private:
    const bool releases_;
    const bool withReader_;
    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    std::unique_ptr<Globals> globals_;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    // In device pixels of their panel's drawing area.
    std::vector<Operation> operations_;
    // The pixels the last operation lit, which the rasteriser reports.
    std::vector<QPoint> lit_;
    int sinceRead_ = 0;  // operations since the connection was read
};

}  // namespace spiketrace
