#include "panel/store/StoreWriter.h"

#include <QBackingStore>
#include <QPainter>
#include <QWindow>

#include "panel/writer/LitBounds.h"

namespace spiketrace {

void StoreWriter::Invalidate(Changes changes)
{
    // The store stops holding the panel as the panel shows it when the
    // panel is hidden (its parent is painted over it), when the scheme
    // changes what the panel shows, and when the panel moves on the device
    // pixels. Until the area is painted whole again, an operation paints
    // its whole rectangle.
    if (changes & (Changed::Geometry | Changed::Visibility | Changed::Palette)) storeShowsPanel_ = false;
}

WriteResult StoreWriter::Write(const std::vector<QPoint>& lit, QRgb pixel)
{
    return Paint(LitBounds(lit), &lit, pixel);
}

WriteResult StoreWriter::WriteBackground(QRgb pixel)
{
    return Paint(QRect(QPoint(), panel_.Shown().size()), nullptr, pixel);
}

// The store is painted directly, not through repaint(), whose bookkeeping
// for a few pixels costs several times the painting; and once the store
// holds what the panel shows, an operation only sets the pixels it lit.
// Where the panel is not painted in its window's own surface, repaint()
// does it all.
WriteResult StoreWriter::Paint(const QRect& device, const std::vector<QPoint>* lit, QRgb pixel)
{
    QWindow* const handle = panel_.WindowHandle();
    QBackingStore* const store = panel_.BackingStore();
    const double ratio = panel_.Ratio();
    const QRect area = panel_.DeviceArea();
    const QRect inWindow = device.translated(area.topLeft());
    // The logical rectangle in the window that holds those device pixels.
    const QRect logical = QRectF(QPointF(inWindow.topLeft()) / ratio,
                                 QSizeF(inWindow.size()) / ratio)
                              .toAlignedRect();
    if (!handle || !store || !handle->isExposed()) {
        // Qt paints it once the window is on the screen.
        panel_.Repaint(logical);
        return WriteResult::Unreachable;
    }
    if (!panel_.InWindowStore()) {
        panel_.Repaint(logical);
        return WriteResult::Written;
    }
    store->beginPaint(logical);
    QPaintDevice* const target = store->paintDevice();
    auto* const image = target && target->devType() == QInternal::Image
                            ? static_cast<QImage*>(target)
                            : nullptr;
    const bool direct = image && image->devicePixelRatio() == ratio &&
                        image->rect().contains(QRect(area.topLeft(), panel_.Shown().size()));
    // A store with an alpha channel clears what beginPaint() is given, which
    // at a fractional ratio reaches past the drawing area onto the frame:
    // only repaint() paints that again.
    const bool cleared = image && image->hasAlphaChannel() &&
                         !area.contains(QRectF(QPointF(logical.topLeft()) * ratio,
                                               QSizeF(logical.size()) * ratio)
                                            .toAlignedRect());
    if (!direct || cleared) {
        store->endPaint();
        panel_.Repaint(logical);
        return WriteResult::Written;
    }
    // The store's own pixels, without taking a copy of them (bits() would
    // detach the image from the store).
    uchar* const bits = const_cast<uchar*>(image->constBits());
    const qsizetype stride = image->bytesPerLine();
    const bool opaque = image->format() == QImage::Format_RGB32;
    if (lit && storeShowsPanel_ && opaque) {
        for (const QPoint& p : *lit)
            reinterpret_cast<QRgb*>(bits + (area.y() + p.y()) * stride)[area.x() + p.x()] = pixel;
    } else {
        QPainter painter(image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        if (lit)
            painter.drawImage(inWindow.topLeft(), panel_.Shown(), device);
        else
            painter.fillRect(inWindow, QColor::fromRgb(pixel));
        if (device.size() == panel_.Shown().size()) storeShowsPanel_ = true;
    }
    store->endPaint();
    store->flush(logical, handle);
    return WriteResult::Written;
}

}  // namespace spiketrace
