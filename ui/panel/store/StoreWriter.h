#pragma once

#include <QRect>

#include "panel/writer/PanelView.h"
#include "panel/writer/ScreenWriter.h"

namespace spiketrace {

// The toolkit's way to the screen: the pixels go into the window's
// QBackingStore, which is flushed at once.
class StoreWriter : public ScreenWriter {
public:
    explicit StoreWriter(PanelView& panel) : panel_(panel) {}

    void Invalidate(Changes changes) override;
    WriteResult Write(const std::vector<QPoint>& lit, QRgb pixel) override;
    WriteResult WriteBackground(QRgb pixel) override;

private:
    // Paints `device` (device pixels of the drawing area) and flushes it:
    // all of it in `pixel` where there is no `lit` (the background),
    // otherwise from the panel's shown image, or only `lit` in `pixel`
    // where the store already shows the rest.
    WriteResult Paint(const QRect& device, const std::vector<QPoint>* lit, QRgb pixel);

    PanelView& panel_;
    // Whether the store holds the whole drawing area as the panel shows it,
    // so that an operation need set only the pixels it lit.
    bool storeShowsPanel_ = false;
};

}  // namespace spiketrace
