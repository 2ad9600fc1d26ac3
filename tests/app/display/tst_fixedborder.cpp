// The real program's window on X11 tells the window manager that it has a
// fixed border: neither resize nor maximise among the Motif functions and
// decorations, and its minimum and maximum sizes equal to its size.

#include <QtTest>

#include "RealProgram.h"

using namespace spiketrace;

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t HasFunctions = 1u << 0, HasDecorations = 1u << 1;
constexpr std::uint32_t ResizeFunction = 1u << 1, MoveFunction = 1u << 2,
                        MaximiseFunction = 1u << 4, CloseFunction = 1u << 5;
constexpr std::uint32_t ResizeHandles = 1u << 2, TitleBar = 1u << 3, MaximiseButton = 1u << 6;
// WM_NORMAL_HINTS: flags, then x, y, width, height (obsolete), the minimum
// and the maximum width and height.
constexpr std::uint32_t MinimumSize = 1u << 4, MaximumSize = 1u << 5;

}  // namespace

class TestFixedBorder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void motifHints();
    void sizeHints();
    void cleanupTestCase();

private:
    std::unique_ptr<real::OnXServer> x11_;
};

void TestFixedBorder::initTestCase()
{
    SKIP_WITHOUT("Xvfb");
    x11_ = std::make_unique<real::OnXServer>();
    const QString error = x11_->Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestFixedBorder::motifHints()
{
    xcb_connection_t* c = x11_->x.get();
    const std::vector<std::uint32_t> hints =
        Property32(c, x11_->window, InternAtom(c, "_MOTIF_WM_HINTS"));
    QCOMPARE(hints.size(), std::size_t(5));
    QCOMPARE(hints[0] & (HasFunctions | HasDecorations), HasFunctions | HasDecorations);
    QCOMPARE(hints[1] & (ResizeFunction | MaximiseFunction), 0u);
    QCOMPARE(hints[1] & (MoveFunction | CloseFunction), MoveFunction | CloseFunction);
    QCOMPARE(hints[2] & (ResizeHandles | MaximiseButton), 0u);
    QCOMPARE(hints[2] & TitleBar, TitleBar);
}

void TestFixedBorder::sizeHints()
{
    const std::vector<std::uint32_t> hints =
        Property32(x11_->x.get(), x11_->window, XCB_ATOM_WM_NORMAL_HINTS);
    QVERIFY(hints.size() >= 9);
    QCOMPARE(hints[0] & (MinimumSize | MaximumSize), MinimumSize | MaximumSize);
    QCOMPARE(QSize(int(hints[5]), int(hints[6])), QSize(546, 330));
    QCOMPARE(QSize(int(hints[7]), int(hints[8])), QSize(546, 330));
}

void TestFixedBorder::cleanupTestCase()
{
    x11_.reset();
}

QTEST_GUILESS_MAIN(TestFixedBorder)
#include "tst_fixedborder.moc"
