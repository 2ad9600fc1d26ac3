#pragma once

#include <QPoint>
#include <QRgb>
#include <vector>

class QEvent;

namespace spiketrace {

// A way to put a trace panel's pixels on the screen at once, while a run
// still integrates and before the event loop runs again. What a writer
// remembers about the window, it forgets in Notice, and only there.
class ScreenWriter {
public:
    virtual ~ScreenWriter() = default;

    // The panel is about to handle `event`, which may have made what the
    // writer remembers untrue.
    virtual void Notice(const QEvent& event) = 0;

    // Puts the pixels `lit` (device pixels of the drawing area), all of
    // the one colour `pixel`, on the screen now. False when the writer
    // cannot reach the screen at present; the next writer is then tried.
    virtual bool Write(const std::vector<QPoint>& lit, QRgb pixel) = 0;

    // Fills the whole drawing area with the background colour `pixel` on
    // the screen now, as Clear leaves it.
    virtual bool Fill(QRgb pixel) = 0;
};

}  // namespace spiketrace
