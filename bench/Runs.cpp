/*
 * Shows the window, times runs in it and, in Serve, does so on commands read line by line from
 * standard input. A timed run is enclosed by two calls of SyncDisplay, so that it pays for its own
 * requests and not for earlier ones.
 */
#include "Runs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <xcb/xcb.h>

#include "Child.h"
#include "Form1.h"
#include "PlatformDefaults.h"

namespace {

// Waits until the X server has handled every request sent so far.
void SyncDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    // The server handles a connection's requests in order, so this reply means that those before
    // it are done. The reply is the caller's to free.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

void ShowAndWait(Form1& window)
{
    window.show();
    QElapsedTimer waited;
    waited.start();
    // Gives up after ten seconds and goes on without the exposure.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    SyncDisplay();
}

double TimedRun(Form1& window)
{
    QCoreApplication::processEvents();
    SyncDisplay();
    const auto start = std::chrono::steady_clock::now();
    window.DCdep_Click();
    // Anything the run left for the event loop counts too.
    QCoreApplication::processEvents();
    SyncDisplay();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Serve(int argc, char** argv)
{
    // Comes before QApplication, which picks its platform while it is constructed.
    SetPlatformDefaults();
    QApplication app(argc, argv);
    Form1 window;
    ShowAndWait(window);
    std::cout << "ready " << QGuiApplication::platformName().toStdString() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream command(line);
        std::string verb;
        command >> verb;
        if (verb == "run") {
            std::printf("%.9f\n", TimedRun(window));
            // Output to a pipe is held back until flushed, and the parent would wait for it.
            std::fflush(stdout);
        } else if (verb == "rss") {
            int runs = 0, from = 0;
            command >> runs >> from;
            double atFrom = 0;
            for (int i = 1; i <= runs; ++i) {
                TimedRun(window);
                // For "rss 50 10" the growth counts from the end of run 10 to the end of run 50.
                if (i == from) atFrom = ResidentMB();
            }
            std::printf("%.3f %.3f\n", PeakResidentMB(), ResidentMB() - atFrom);
            std::fflush(stdout);
        } else {
            // Any other word ends the loop, as an empty line or the end of input does.
            break;
        }
    }
    return 0;
}
