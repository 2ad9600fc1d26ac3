// The QBackingStore writer on its own, seen through a view of a panel that
// is not a trace panel: it paints what it is given into the window's
// backing store, and only the drawing area.

#include <QBackingStore>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include "panel/store/StoreWriter.h"

using namespace spiketrace;

namespace {

constexpr QRgb Old = 0xFFFFFFFFu;     // what the panel showed before
constexpr QRgb Filled = 0xFF202024u;  // the background a Clear fills with
constexpr QRgb Lit = 0xFFFF0000u;

// A drawing area in a plain window, at the window's device pixel ratio.
class Area : public PanelView {
public:
    Area(QWidget& window, const QRect& device) : window_(window), device_(device)
    {
        shown_ = QImage(device.size(), QImage::Format_RGB32);
        shown_.fill(Old);
    }
    QImage& Image() { return shown_; }

    QRect DeviceArea() const override { return device_; }
    double Ratio() const override { return window_.devicePixelRatioF(); }
    const QImage& Shown() const override { return shown_; }
    WId NativeWindow() const override { return window_.internalWinId(); }
    QWindow* WindowHandle() const override { return window_.windowHandle(); }
    QBackingStore* BackingStore() const override { return window_.backingStore(); }
    bool InWindowStore() const override { return true; }
    void Repaint(const QRect& logical) override { window_.repaint(logical); }

private:
    QWidget& window_;
    QRect device_;
    QImage shown_;
};

// The device pixels `device` of the window's backing store, which is the
// offscreen platform's screen. (QScreen::grabWindow() would cut it to the
// window's logical size at a fractional ratio.)
QImage OnScreen(QWidget& window, const QRect& device)
{
    QPaintDevice* const store = window.backingStore()->paintDevice();
    if (!store || store->devType() != QInternal::Image) return {};
    QImage pixels = static_cast<QImage*>(store)->copy(device).convertToFormat(QImage::Format_RGB32);
    pixels.setDevicePixelRatio(1);
    return pixels;
}

QImage Uniform(QSize size, QRgb pixel)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(pixel);
    return image;
}

}  // namespace

class TestStoreWriter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void backgroundIsThePixelGiven();
    void writeSetsTheLitPixels();
    void cleanup();

private:
    std::unique_ptr<QWidget> window_;
    const QRect device_{10, 12, 40, 30};
};

void TestStoreWriter::init()
{
    window_ = std::make_unique<QWidget>();
    window_->setFixedSize(80, 60);
    QPalette scheme = window_->palette();
    scheme.setColor(QPalette::Window, QColor(Old));
    window_->setPalette(scheme);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

// The whole area takes the pixel given, whatever the panel showed; the
// window around it keeps its own.
void TestStoreWriter::backgroundIsThePixelGiven()
{
    Area area(*window_, device_);
    StoreWriter writer(area);
    QCOMPARE(writer.WriteBackground(Filled), WriteResult::Written);
    QCOMPARE(OnScreen(*window_, device_), Uniform(device_.size(), Filled));
    QCOMPARE(OnScreen(*window_, device_.adjusted(-1, -1, 1, 1)).pixel(0, 0), Old);
}

// After the background the store holds the area as the panel shows it, and a line
// sets only its own pixels.
void TestStoreWriter::writeSetsTheLitPixels()
{
    Area area(*window_, device_);
    StoreWriter writer(area);
    area.Image().fill(Filled);
    QCOMPARE(writer.WriteBackground(Filled), WriteResult::Written);
    const std::vector<QPoint> lit{{3, 4}, {4, 4}, {5, 5}, {39, 29}};
    QImage expected = Uniform(device_.size(), Filled);
    for (const QPoint& p : lit) area.Image().setPixel(p, Lit), expected.setPixel(p, Lit);
    QCOMPARE(writer.Write(lit, Lit), WriteResult::Written);
    QCOMPARE(OnScreen(*window_, device_), expected);
}

void TestStoreWriter::cleanup() { window_.reset(); }

QTEST_MAIN(TestStoreWriter)
#include "tst_storewriter.moc"
