// A maximise or a fullscreen request to the window leaves it in its normal
// state, at its size and in its place on the compositor's output: on
// Weston, natively (where Qt draws the title bar, with a maximise button,
// and its click makes just this request) and through XWayland (where a
// taskbar asks the window manager through _NET_WM_STATE, as the test does).
//
// The test runs on a headless Weston of its own (with --debug so that
// weston-screenshooter may read the output, and XWayland), started before
// the application connects; QT_QPA_PLATFORM chooses the path.

#include <QApplication>
#include <QWindow>
#include <QtTest>

#include "app/NormalState.h"
#include "kit/PrivateWeston.h"
#include "support/qtest/Needs.h"
#include "kit/Screenshot.h"
#ifdef SPIKETRACE_XCB_CLIENT
#include "kit/XRequests.h"
#endif
#include "window/Form1.h"

using namespace spiketrace;

namespace {

constexpr Qt::WindowStates Grown = Qt::WindowMaximized | Qt::WindowFullScreen;

// Where the window's lower part (labels and controls, no panel) stands on
// the compositor's output, in its pixels.
std::optional<QPoint> Place(QWidget& window)
{
    const QImage shown =
        window.grab(QRect(0, 270, window.width(), 60)).toImage().convertToFormat(QImage::Format_RGB32);
    for (int attempt = 0; attempt < 20; ++attempt, QTest::qWait(50))
        if (const auto at = Find(Screenshot(), shown)) return at;
    return std::nullopt;
}

}  // namespace

class TestNormalState : public QObject {
    Q_OBJECT

private slots:
    void request_data();
    void request();
};

void TestNormalState::request_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximise") << Qt::WindowMaximized;
    QTest::newRow("fullscreen") << Qt::WindowFullScreen;
}

void TestNormalState::request()
{
    QFETCH(Qt::WindowState, state);
    Form1 window;
    KeepNormalState(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Weston places a new window again once its title bar is drawn.
    QTest::qWait(500);
    const auto before = Place(window);
    QVERIFY(before);

    QWindow* handle = window.windowHandle();
#ifdef SPIKETRACE_XCB_CLIENT
    if (xcb_connection_t* c = ApplicationConnection()) {
        const bool full = state == Qt::WindowFullScreen;
        QVERIFY(RequestState(c, xcb_window_t(handle->winId()),
                             full ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_MAXIMIZED_VERT",
                             full ? nullptr : "_NET_WM_STATE_MAXIMIZED_HORZ"));
    } else
#endif
        handle->setWindowStates(state);
    // The compositor's answer, and the return to normal after it.
    // The compositor's answer, and the return to normal after it.
    QTest::qWait(1000);
    QCOMPARE(handle->windowStates() & Grown, Qt::WindowStates());
    QCOMPARE(window.windowState() & Grown, Qt::WindowStates());
    QCOMPARE(window.size(), QSize(546, 330));
    const auto after = Place(window);
    QVERIFY(after);
    // Weston's X window manager puts a window back from fullscreen 32
    // pixels up and left of its place (its frame's margin), whoever asks it
    // to, a taskbar too: there the window is as back as Weston makes it.
    const bool xwm = QGuiApplication::platformName() == QLatin1String("xcb") &&
                     state == Qt::WindowFullScreen && *after == *before - QPoint(32, 32);
    if (!xwm) QCOMPARE(*after, *before);
}

int main(int argc, char* argv[])
{
    if (const QString missing = Missing({"weston", "weston-screenshooter", "Xwayland"});
        !missing.isEmpty())
        return Skip(missing);
    PrivateWeston::Options options;
    options.debug = true;
    options.xwayland = true;
    const PrivateWeston weston(options);
    if (!weston.Export()) return 1;
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") setenv("DISPLAY", weston.XDisplay().c_str(), 1);
    QApplication app(argc, argv);
    TestNormalState test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_normalstate.moc"
