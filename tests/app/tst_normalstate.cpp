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
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <algorithm>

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
// the compositor's output, in its pixels, once it stays there. Weston may
// still show the window of the row before, which looks the same, where
// that stood, and its output may lag behind a state change; so the place
// counts when two screenshots in a row find it, with the event loop run
// between them. A screenshot takes some 0.1 s.
std::optional<QPoint> Place(QWidget& window)
{
    const QImage shown =
        window.grab(QRect(0, 270, window.width(), 60)).toImage().convertToFormat(QImage::Format_RGB32);
    std::optional<QPoint> last, place;
    const bool settled = QTest::qWaitFor(
        [&] {
            const auto at = Find(Screenshot(), shown);
            if (at && at == last) place = at;
            last = at;
            return place.has_value();
        },
        10000);
    return settled ? place : std::nullopt;
}

// Whether the window has taken a maximised or fullscreen state.
bool WasGrown(const QSignalSpy& stateChanges)
{
    return std::any_of(stateChanges.begin(), stateChanges.end(), [](const QList<QVariant>& change) {
        return change.at(0).value<Qt::WindowState>() & Grown;
    });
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
    const auto before = Place(window);
    QVERIFY(before);

    QWindow* handle = window.windowHandle();
    const QSignalSpy stateChanges(handle, &QWindow::windowStateChanged);
#ifdef SPIKETRACE_XCB_CLIENT
    if (xcb_connection_t* c = ApplicationConnection()) {
        const bool full = state == Qt::WindowFullScreen;
        QVERIFY(RequestState(c, xcb_window_t(handle->winId()),
                             full ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_MAXIMIZED_VERT",
                             full ? nullptr : "_NET_WM_STATE_MAXIMIZED_HORZ"));
    } else
#endif
        handle->setWindowStates(state);
    // The request taken (through XWayland, once Weston's window manager
    // has set the state; natively, Qt takes it at once), and the return to
    // normal after it; the window's place on the output then shows that
    // the compositor has let it be.
    QTRY_VERIFY(WasGrown(stateChanges));
    QTRY_COMPARE(handle->windowStates() & Grown, Qt::WindowStates());
    QTRY_COMPARE(window.windowState() & Grown, Qt::WindowStates());
    QTRY_COMPARE(window.size(), QSize(546, 330));
    const auto after = Place(window);
    QVERIFY(after);
    QCOMPARE(handle->windowStates() & Grown, Qt::WindowStates());
    QCOMPARE(window.size(), QSize(546, 330));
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
#ifndef SPIKETRACE_XDG_SHELL
    if (qgetenv("QT_QPA_PLATFORM") == "wayland")
        return Skip(QStringLiteral("the program is built without its answer through xdg-shell "
                                   "(libwayland-client, wayland-protocols or Qt's private "
                                   "headers were missing)"));
#endif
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
