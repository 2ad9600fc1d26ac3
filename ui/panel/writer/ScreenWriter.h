#pragma once

#include <QFlags>
#include <QPoint>
#include <QRgb>
#include <vector>

namespace spiketrace {

// What one event changed that a writer may remember about the screen.
// The panel works it out once per event and tells every writer the same;
// each forgets what rested on it.
enum class Changed {
    // Where the drawing area is: the native window, the panel's place in
    // it, or the device pixel ratio (DeviceArea() may be another).
    Geometry = 0x1,
    // Whether the screen shows the panel: it is hidden.
    Visibility = 0x2,
    // The colours of Shown(): the scheme changed them, and the panel is
    // painted anew.
    Palette = 0x4,
    // The toolkit's copy of the drawing area, older than what the writers
    // put on the screen until now: the panel is being painted whole from
    // Shown().
    Repainted = 0x8,
};
Q_DECLARE_FLAGS(Changes, Changed)
Q_DECLARE_OPERATORS_FOR_FLAGS(Changes)

// What became of an operation a writer was given.
enum class WriteResult {
    // Its pixels are on the screen.
    Written,
    // The writer cannot reach the screen at present (no window yet, a
    // visual or a place it cannot write to); the next writer is tried.
    Unreachable,
    // The writer's connection to the display is lost: nothing reaches the
    // screen any more, and Qt's own handling ends the program once the
    // event loop runs. No other writer is tried.
    Lost,
};

// A way to put a trace panel's pixels on the screen at once, while a run
// still integrates and before the event loop runs again. It sees the panel
// through a PanelView; what it remembers about the window, it forgets in
// Invalidate, and only there.
class ScreenWriter {
public:
    virtual ~ScreenWriter() = default;

    // An event has changed `changes`: what the writer knew of them no
    // longer holds.
    virtual void Invalidate(Changes changes) = 0;

    // Puts the pixels `lit` (device pixels of the drawing area), all of
    // the one colour `pixel`, on the screen now. The panel's Shown()
    // holds them already.
    virtual WriteResult Write(const std::vector<QPoint>& lit, QRgb pixel) = 0;

    // Puts the whole drawing area in the background colour `pixel` on the
    // screen now, as Clear leaves it; the panel's Shown() is that colour
    // already.
    virtual WriteResult WriteBackground(QRgb pixel) = 0;

    // A run starts drawing (true) or has ended (false). In between, its
    // operations follow one another, and nothing else on the
    // user-interface thread talks to the display: the writer may keep for
    // itself, from one operation to the next, what it must give back once
    // the run ends.
    virtual void Running(bool running) { (void)running; }
};

}  // namespace spiketrace
