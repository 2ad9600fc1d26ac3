// The real program's window on X11 tells the window manager that it has a
// fixed border: neither resize nor maximise among the Motif functions and
// decorations, and its minimum and maximum sizes equal to its size.

#include <QtTest>

#include "RealProgram.h"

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
    std::unique_ptr<real::XServer> server_;
    real::Connection x_;
    std::unique_ptr<real::Program> program_;
    xcb_window_t window_ = 0;
};

void TestFixedBorder::initTestCase()
{
    server_ = std::make_unique<real::XServer>();
    QVERIFY2(!server_->Display().isEmpty(), "cannot start Xvfb (installed by tools/setup)");
    x_.reset(xcb_connect(qPrintable(server_->Display()), nullptr));
    QVERIFY(!xcb_connection_has_error(x_.get()));
    program_ = std::make_unique<real::Program>(QList<QPair<QString, QString>>{
        {QStringLiteral("DISPLAY"), server_->Display()}});
    window_ = program_->Window(x_.get());
    QVERIFY2(window_, qPrintable(program_->Errors()));
}

void TestFixedBorder::motifHints()
{
    const QList<std::uint32_t> hints =
        real::Property(x_.get(), window_, real::Atom(x_.get(), "_MOTIF_WM_HINTS"));
    QCOMPARE(hints.size(), 5);
    QCOMPARE(hints[0] & (HasFunctions | HasDecorations), HasFunctions | HasDecorations);
    QCOMPARE(hints[1] & (ResizeFunction | MaximiseFunction), 0u);
    QCOMPARE(hints[1] & (MoveFunction | CloseFunction), MoveFunction | CloseFunction);
    QCOMPARE(hints[2] & (ResizeHandles | MaximiseButton), 0u);
    QCOMPARE(hints[2] & TitleBar, TitleBar);
}

void TestFixedBorder::sizeHints()
{
    const QList<std::uint32_t> hints = real::Property(x_.get(), window_, XCB_ATOM_WM_NORMAL_HINTS);
    QVERIFY(hints.size() >= 9);
    QCOMPARE(hints[0] & (MinimumSize | MaximumSize), MinimumSize | MaximumSize);
    QCOMPARE(QSize(int(hints[5]), int(hints[6])), QSize(546, 330));
    QCOMPARE(QSize(int(hints[7]), int(hints[8])), QSize(546, 330));
}

void TestFixedBorder::cleanupTestCase()
{
    program_.reset();
    x_.reset();
    server_.reset();
}

QTEST_GUILESS_MAIN(TestFixedBorder)
#include "tst_fixedborder.moc"
