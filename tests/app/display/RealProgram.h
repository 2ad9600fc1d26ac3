#pragma once

// The real program on a display server of the test's own, for the tests
// that watch how it meets its display: a private Xvfb (it picks a free
// display itself, -displayfd), the program started on it with QProcess,
// its window found through an X connection of the test's own, and clicks
// on "DC" through the X test extension (xdotool), which keep it running.

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace real {

constexpr int TimeoutMs = 20000;

// Xvfb, writing its display number on its standard output.
class XServer {
public:
    XServer()
    {
        process_.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-dpi"),
                        QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const QDeadlineTimer deadline(TimeoutMs);
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            process_.waitForReadyRead(100);
        const QByteArray number = process_.readLine().trimmed();
        if (!number.isEmpty()) display_ = ':' + QString::fromLatin1(number);
    }
    ~XServer() { Kill(); }
    // Empty when the server did not start.
    QString Display() const { return display_; }
    // Ends the server, as a display going away does (SIGTERM).
    void Kill()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(TimeoutMs)) process_.kill(), process_.waitForFinished();
    }

private:
    QProcess process_;
    QString display_;
};

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property; empty when it has none.
inline QList<std::uint32_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                               nullptr),
        &std::free);
    QList<std::uint32_t> values;
    if (!reply || reply->format != 32) return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) values << data[i];
    return values;
}

// The program, started with its environment changed by `changes` (an empty
// value removes a variable), its standard error kept apart.
class Program {
public:
    explicit Program(const QList<QPair<QString, QString>>& changes)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY",
                                 "WAYLAND_SOCKET", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        for (const auto& [name, value] : changes) {
            if (value.isEmpty())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        environment_ = environment;
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(SPIKETRACE_PROGRAM), {});
    }
    ~Program()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(TimeoutMs);
    }
    QProcess& Process() { return process_; }
    // Where it finds its Wayland socket, a folder of its own.
    QString RuntimeDir() const { return runtime_.path(); }

    // Its mapped top-level window on the X server `c` talks to, by its
    // _NET_WM_PID, whether a window manager has put it into a frame or not;
    // 0 when none appeared in time.
    xcb_window_t Window(xcb_connection_t* c)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const QDeadlineTimer deadline(TimeoutMs);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            if (const xcb_window_t window = Find(c, root, Atom(c, "_NET_WM_PID"), 2))
                return window;
            QTest::qWait(20);
        }
        return 0;
    }

    // Clicks "DC" many times, faster than the runs go: the clicks wait in
    // the program's queue, and it goes from one run to the next for a few
    // seconds after this returns.
    bool StartRuns(const QString& display, xcb_window_t window)
    {
        QProcess xdotool;
        QProcessEnvironment environment = environment_;
        environment.insert(QStringLiteral("DISPLAY"), display);
        xdotool.setProcessEnvironment(environment);
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--window"),
                       QString::number(window), QStringLiteral("304"), QStringLiteral("280"),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("100"),
                       QStringLiteral("--delay"), QStringLiteral("1"), QStringLiteral("1")});
        return xdotool.waitForFinished(TimeoutMs) && xdotool.exitStatus() == QProcess::NormalExit &&
               xdotool.exitCode() == 0;
    }

    // Waits for the end; false when the program did not end in time.
    bool Ended() { return process_.waitForFinished(TimeoutMs); }
    QString Errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    xcb_window_t Find(xcb_connection_t* c, xcb_window_t parent, xcb_atom_t pid, int depth)
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr), &std::free);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t child = children[i];
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr),
                &std::free);
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            if (Property(c, child, pid) == QList<std::uint32_t>{std::uint32_t(process_.processId())})
                return child;
            if (depth > 1)
                if (const xcb_window_t found = Find(c, child, pid, depth - 1)) return found;
        }
        return 0;
    }

    QTemporaryDir runtime_;
    QProcessEnvironment environment_;
    QProcess process_;
};

// The lines of `text` that contain `part`.
inline QStringList LinesWith(const QString& text, const QString& part)
{
    return text.split(QLatin1Char('\n')).filter(part);
}

}  // namespace real
