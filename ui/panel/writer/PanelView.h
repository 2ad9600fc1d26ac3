#pragma once

#include <QImage>
#include <QRect>
#include <QWindow>

class QBackingStore;

namespace spiketrace {

// What a screen writer sees of its trace panel: where the drawing area is
// on the device pixels, what it shows, and the window it is painted in.
// The panel is the one that implements it; a writer knows nothing else of
// the panel.
class PanelView {
public:
    // The drawing area in device pixels of the native window the panel is
    // painted in.
    virtual QRect DeviceArea() const = 0;
    // The device pixel ratio the drawing is made for.
    virtual double Ratio() const = 0;
    // What the drawing area shows: opaque, the size of DeviceArea().
    virtual const QImage& Shown() const = 0;

    // The native window the panel is painted in (its own, or its nearest
    // native parent's); 0 while there is none.
    virtual WId NativeWindow() const = 0;
    // The panel's top-level window and its backing store; null while they
    // do not exist.
    virtual QWindow* WindowHandle() const = 0;
    virtual QBackingStore* BackingStore() const = 0;
    // Whether the panel is painted into that backing store itself: neither
    // the panel nor a parent below the window is a native widget.
    virtual bool InWindowStore() const = 0;
    // Paints the part `logical` of the window (logical coordinates of the
    // top-level window) at once, through the toolkit's repaint().
    virtual void Repaint(const QRect& logical) = 0;

protected:
    ~PanelView() = default;
};

}  // namespace spiketrace
