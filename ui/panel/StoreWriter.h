#pragma once

#include <QRect>

#include "panel/ScreenWriter.h"

namespace spiketrace {

class TracePanel;

// The toolkit's way to the screen: the pixels go into the window's
// QBackingStore, which is flushed at once.
class StoreWriter : public ScreenWriter {
public:
    explicit StoreWriter(TracePanel& panel) : panel_(panel) {}

    void Notice(const QEvent& event) override;
    bool Write(const std::vector<QPoint>& lit, QRgb pixel) override;
    bool Fill(QRgb pixel) override;

private:
    // Paints `device` (device pixels of the drawing area) from the panel's
    // shown image, or only `lit` in `pixel` where the store already shows
    // the rest, and flushes it.
    void Paint(const QRect& device, const std::vector<QPoint>* lit, QRgb pixel);

    TracePanel& panel_;
    // Whether the store holds the whole drawing area as the panel shows it,
    // so that an operation need set only the pixels it lit.
    bool storeShowsPanel_ = false;
};

}  // namespace spiketrace
