// The X11 kit of the tests and the benchmark: a private Xvfb of the depth
// asked for, one that keeps its state across clients when asked to, one
// that goes away when stopped, a window's 32-bit property read back, the
// close request as a window manager sends it, xdotool on a server of the
// caller's choice, and a private Weston with its XWayland.

#include <QtTest>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "kit/PrivateWeston.h"
#include "kit/PrivateXServer.h"
#include "kit/XRequests.h"
#include "kit/Xdotool.h"
#include "support/qtest/Needs.h"

using namespace spiketrace;

namespace {

XConnection Connect(const PrivateXServer& server) { return spiketrace::Connect(server.Display().c_str()); }

xcb_window_t Root(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// Whether the root window has the property, which a reset of the server
// takes away.
bool HasProperty(xcb_connection_t* c, xcb_atom_t property)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, Root(c), property, XCB_ATOM_STRING, 0, 16), nullptr),
        &free);
    return reply && reply->type == XCB_ATOM_STRING;
}

// Whether something accepts connections on the Unix socket.
bool Accepts(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool accepted =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return accepted;
}

}  // namespace

class TestX11Kit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT("Xvfb", "xdotool", "weston", "Xwayland"); }
    void depth_data();
    void depth();
    void noReset_data();
    void noReset();
    void stop();
    void property32();
    void requestClose();
    void xdotool();
    void weston_data();
    void weston();
    void westonEndsWithItsOwner();
};

void TestX11Kit::depth_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("16") << 16;
    QTest::newRow("24") << 24;
    QTest::newRow("30") << 30;
}

void TestX11Kit::depth()
{
    QFETCH(int, depth);
    PrivateXServer::Options options;
    options.depth = depth;
    const PrivateXServer server(options);
    QVERIFY2(server.Running(), server.Error().c_str());
    const XConnection c = Connect(server);
    QVERIFY(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    QCOMPARE(int(screen->root_depth), depth);
    QCOMPARE(int(screen->width_in_pixels), options.width);
}

void TestX11Kit::noReset_data()
{
    QTest::addColumn<bool>("noReset");
    QTest::newRow("reset") << false;
    QTest::newRow("no reset") << true;
}

// The resources xrdb loads are a property of the root window: it must
// outlive the client that set it where the server is not to reset.
void TestX11Kit::noReset()
{
    QFETCH(bool, noReset);
    PrivateXServer::Options options;
    options.noReset = noReset;
    const PrivateXServer server(options);
    QVERIFY2(server.Running(), server.Error().c_str());
    xcb_atom_t property = XCB_ATOM_NONE;
    {
        const XConnection c = Connect(server);
        QVERIFY(c);
        property = InternAtom(c.get(), "RESOURCE_MANAGER");
        QVERIFY(property != XCB_ATOM_NONE);
        const char value[] = "Xft.dpi:\t144\n";
        xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, Root(c.get()), property,
                            XCB_ATOM_STRING, 8, std::uint32_t(std::strlen(value)), value);
        RoundTrip(c.get());
        QVERIFY(HasProperty(c.get(), property));
    }
    // The server resets once its last client has gone, and takes no
    // connection while it does; a new client may come before that is done,
    // so it looks for a while.
    QElapsedTimer waited;
    waited.start();
    bool kept = true;
    while (kept && waited.elapsed() < 1000) {
        if (const XConnection again = Connect(server))
            kept = HasProperty(again.get(), InternAtom(again.get(), "RESOURCE_MANAGER"));
        if (kept) QTest::qWait(50);
    }
    QCOMPARE(kept, noReset);
}

// Stopping the server breaks its clients' connections. (Whether the
// display then refuses new clients cannot be asked: another test's server,
// started meanwhile, may take the same free display number at once.)
void TestX11Kit::stop()
{
    PrivateXServer server;
    QVERIFY2(server.Running(), server.Error().c_str());
    const XConnection c = Connect(server);
    QVERIFY(c);
    server.Stop();
    QVERIFY(!server.Running());
    RoundTrip(c.get());
    QVERIFY(xcb_connection_has_error(c.get()));
}

// A property of 32-bit values comes back whole; one of 8-bit values, or
// none, as no values.
void TestX11Kit::property32()
{
    const PrivateXServer server;
    QVERIFY2(server.Running(), server.Error().c_str());
    const XConnection c = Connect(server);
    QVERIFY(c);
    const xcb_window_t root = Root(c.get());
    const xcb_atom_t cardinals = InternAtom(c.get(), "SPIKETRACE_CARDINALS");
    const xcb_atom_t text = InternAtom(c.get(), "SPIKETRACE_TEXT");
    const xcb_atom_t none = InternAtom(c.get(), "SPIKETRACE_NONE");
    const std::uint32_t values[] = {1, 0xFFFFFFFFu, 546, 330};
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, root, cardinals, XCB_ATOM_CARDINAL, 32, 4,
                        values);
    xcb_change_property(c.get(), XCB_PROP_MODE_REPLACE, root, text, XCB_ATOM_STRING, 8, 8,
                        "12345678");
    QCOMPARE(Property32(c.get(), root, cardinals),
             (std::vector<std::uint32_t>{1, 0xFFFFFFFFu, 546, 330}));
    QCOMPARE(Property32(c.get(), root, text), std::vector<std::uint32_t>());
    QCOMPARE(Property32(c.get(), root, none), std::vector<std::uint32_t>());
}

// The close request reaches the window as the WM_DELETE_WINDOW message of
// WM_PROTOCOLS, which is what Qt looks for.
void TestX11Kit::requestClose()
{
    const PrivateXServer server;
    QVERIFY2(server.Running(), server.Error().c_str());
    const XConnection c = Connect(server);
    QVERIFY(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data;
    const xcb_window_t window = xcb_generate_id(c.get());
    xcb_create_window(c.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    QVERIFY(RequestClose(c.get(), window));
    RoundTrip(c.get());
    std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(xcb_poll_for_event(c.get()), &free);
    const xcb_generic_event_t* event = owned.get();
    QVERIFY(event);
    QCOMPARE(event->response_type & 0x7f, XCB_CLIENT_MESSAGE);
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    QCOMPARE(message->window, window);
    QCOMPARE(message->format, std::uint8_t(32));
    QCOMPARE(message->type, InternAtom(c.get(), "WM_PROTOCOLS"));
    QCOMPARE(message->data.data32[0], InternAtom(c.get(), "WM_DELETE_WINDOW"));
}

// xdotool talks to the display it is given, and says when it fails.
void TestX11Kit::xdotool()
{
    PrivateXServer::Options options;
    options.width = 640;
    options.height = 480;
    PrivateXServer server(options);
    QVERIFY2(server.Running(), server.Error().c_str());
    const QString display = QString::fromStdString(server.Display());
    const XdotoolResult geometry = Xdotool({QStringLiteral("getdisplaygeometry")}, display);
    QVERIFY(geometry.ok);
    QCOMPARE(geometry.output.trimmed(), QStringLiteral("640 480"));
    QVERIFY(!Xdotool({QStringLiteral("no-such-command")}, display).ok);
    server.Stop();
    // Tests that run beside this one may start a server of their own on
    // the number just given up; none of them makes a screen of this size.
    const XdotoolResult after = Xdotool({QStringLiteral("getdisplaygeometry")}, display);
    QVERIFY2(!after.ok || after.output.trimmed() != QStringLiteral("640 480"),
             "xdotool still reached the stopped server");
}

void TestX11Kit::weston_data()
{
    QTest::addColumn<bool>("xwayland");
    QTest::newRow("Wayland") << false;
    QTest::newRow("with XWayland") << true;
}

// The compositor takes clients on its own socket in its own runtime folder,
// its XWayland takes X clients on the display it gives, and killing it ends
// both.
void TestX11Kit::weston()
{
    QFETCH(bool, xwayland);
    PrivateWeston::Options options;
    options.xwayland = xwayland;
    options.width = 640;
    options.height = 480;
    PrivateWeston weston(options);
    QVERIFY2(weston.Running(), weston.Error().c_str());
    QVERIFY(Accepts(weston.SocketPath()));
    QCOMPARE(weston.XDisplay().empty(), !xwayland);
    QVERIFY(weston.RuntimeDir() != PrivateWeston(options).RuntimeDir());
    XConnection x;
    if (xwayland) {
        x = spiketrace::Connect(weston.XDisplay().c_str());
        QVERIFY(x);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data;
        QCOMPARE(int(screen->width_in_pixels), options.width);
    }
    weston.Kill();
    QVERIFY(!weston.Running());
    QVERIFY(!Accepts(weston.SocketPath()));
    if (xwayland) {
        RoundTrip(x.get());
        QVERIFY(xcb_connection_has_error(x.get()));
    }
}

// An owner that ends without its destructor, as a crashed test does, takes
// the compositor with it.
void TestX11Kit::westonEndsWithItsOwner()
{
    int fds[2];
    QVERIFY(pipe2(fds, O_CLOEXEC) == 0);
    const pid_t owner = fork();
    if (owner == 0) {
        close(fds[0]);
        const auto* weston = new PrivateWeston();
        const std::string path = weston->Running() ? weston->SocketPath() : std::string();
        if (write(fds[1], path.c_str(), path.size()) < 0) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string path;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) path.append(buffer, n);
    close(fds[0]);
    waitpid(owner, nullptr, 0);
    QVERIFY2(!path.empty(), "the owner's Weston did not start");
    QTRY_VERIFY_WITH_TIMEOUT(!Accepts(path), 5000);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
}

QTEST_GUILESS_MAIN(TestX11Kit)
#include "tst_x11kit.moc"
