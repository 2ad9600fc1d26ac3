#pragma once

// The real program on a display server of the test's own, for the tests
// that watch how it meets its display: the X11 kit's private Xvfb, the
// program started on it with QProcess, its window found through an X
// connection of the test's own, and clicks on "DC" through the X test
// extension (xdotool), which keep it running.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include "kit/PrivateXServer.h"
#include "kit/XRequests.h"
#include "kit/Xdotool.h"
#include "support/qtest/Needs.h"

namespace spiketrace {

namespace real {

constexpr int TimeoutMs = 20000;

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
            if (const xcb_window_t window = Find(c, root, InternAtom(c, "_NET_WM_PID"), 2))
                return window;
            QTest::qWait(20);
        }
        return 0;
    }

    // Clicks "DC" `clicks` times, faster than the runs go: the clicks wait
    // in the program's queue, and it goes from one run to the next after
    // this returns, for about `clicks` times a run's 10 to 40 ms.
    bool StartRuns(const QString& display, xcb_window_t window, int clicks)
    {
        return Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                        QString::number(window), QStringLiteral("304"), QStringLiteral("280"),
                        QStringLiteral("click"), QStringLiteral("--repeat"),
                        QString::number(clicks), QStringLiteral("--delay"), QStringLiteral("1"),
                        QStringLiteral("1")},
                       display)
            .ok;
    }

    // Waits for the end; false when the program did not end in time.
    bool Ended() { return process_.waitForFinished(TimeoutMs); }
    // What it wrote on its standard error since the last call.
    QString Errors()
    {
        QString errors = QString::fromLocal8Bit(process_.readAllStandardError());
        errors.prepend(std::exchange(read_, QString()));
        return errors;
    }
    // Waits until it writes a line that matches; false when it did not in
    // time. What it wrote is kept for Errors().
    bool Writes(const QRegularExpression& line)
    {
        const QDeadlineTimer deadline(TimeoutMs);
        while (!deadline.hasExpired()) {
            read_ += QString::fromLocal8Bit(process_.readAllStandardError());
            if (line.match(read_).hasMatch()) return true;
            if (process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(100);
        }
        return false;
    }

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
            if (Property32(c, child, pid) == std::vector{std::uint32_t(process_.processId())})
                return child;
            if (depth > 1)
                if (const xcb_window_t found = Find(c, child, pid, depth - 1)) return found;
        }
        return 0;
    }

    QTemporaryDir runtime_;
    QProcess process_;
    QString read_;
};

// The program on an Xvfb of its own, its window found through a connection
// of the test's own and, where asked, runs queued by `clicks` clicks on
// "DC". Destroyed in the reverse order: the program, the connection, the
// server.
struct OnXServer {
    // What went wrong; empty when the window is there.
    QString Start(int clicks = 0)
    {
        if (!server.Running()) return QString::fromStdString(server.Error());
        const QString display = QString::fromStdString(server.Display());
        x = Connect(server.Display().c_str());
        if (!x) return QStringLiteral("cannot connect to ") + display;
        program.emplace(QList<QPair<QString, QString>>{{QStringLiteral("DISPLAY"), display}});
        window = program->Window(x.get());
        if (!window) return QStringLiteral("no window; it wrote: ") + program->Errors();
        if (clicks && !program->StartRuns(display, window, clicks))
            return QStringLiteral("xdotool failed");
        return {};
    }

    PrivateXServer server{{.width = 1024, .height = 768}};
    XConnection x;
    std::optional<Program> program;
    xcb_window_t window = 0;
};

// The lines of `text` that contain `part`.
inline QStringList LinesWith(const QString& text, const QString& part)
{
    return text.split(QLatin1Char('\n')).filter(part);
}

}  // namespace real

}  // namespace spiketrace
