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
// through a connection of its own, with the panels' own shared-memory
// surface (ShmSurface): the pixels the panel's rasteriser lights written
// into a buffer, then one attach, damage and commit and one flush. It
// takes another buffer rather than wait for the compositor to release
// one, and never waits for a frame callback.
//
// withReader: a second thread reads the connection while it draws, as Qt's
// Wayland event thread does in the program.
class WaylandFloor : public Floor {
public:
    WaylandFloor(const std::vector<Operation>& operations, bool withReader);
    ~WaylandFloor() override;
    WaylandFloor(const WaylandFloor&) = delete;
    WaylandFloor& operator=(const WaylandFloor&) = delete;

    double Draw() override;

    struct Globals;
    struct Surface;

private:
    const bool withReader_;
    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    std::unique_ptr<Globals> globals_;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    // In device pixels of their panel's drawing area.
    std::vector<Operation> operations_;
    // The pixels the last operation lit, which the rasteriser reports.
    std::vector<QPoint> lit_;
};

}  // namespace spiketrace
