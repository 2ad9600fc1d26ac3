#include "Serve.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Floor.h"
#include "ProcessorTime.h"
#include "Seconds.h"
#include "accessibility/FieldAccessible.h"
#include "app/PlatformDefaults.h"
#include "kit/XRequests.h"
#include "sim/TextToNumber.h"
#include "support/Panels.h"
#include "support/Reference.h"
#include "support/ResidentMemory.h"
#include "window/Form1.h"
#ifdef SPIKETRACE_BENCH_WAYLAND
#include "WaylandFloor.h"
#endif

namespace spiketrace {

namespace {

// Waits until the display server has handled everything sent so far; on
// other platforms a flush is all there is to wait for.
void SyncDisplay()
{
    if (xcb_connection_t* c = ApplicationConnection()) RoundTrip(c);
}

// Shows the window at `at` and waits until the display server has it on
// the screen.
void ShowAndWait(Form1& window, QPoint at)
{
    window.move(at);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    SyncDisplay();
}

// One click on "DC" and the run it starts, until the display server has
// done everything the run asked of it; in seconds. Anything the run left
// for the event loop counts too.
double TimedRun(Form1& window)
{
    QCoreApplication::processEvents();
    SyncDisplay();
    return SecondsOf([&window] {
        window.DCdep_Click();
        QCoreApplication::processEvents();
        SyncDisplay();
    });
}

// A start-up text followed by ten million zeros: the same number, ten
// megabytes long.
QString LongText(std::string_view start)
{
    QString text = QString::fromLatin1(start.data(), qsizetype(start.size()));
    if (!text.contains(QLatin1Char('.'))) text += QLatin1Char('.');
    text += QString(10'000'000, QLatin1Char('0'));
    const std::string utf8 = text.toStdString();
    const Converted read = TextToNumber(utf8, NumberFormat());
    const Converted expected = TextToNumber(start, NumberFormat());
    if (read.status != Conversion::Ok || read.value != expected.value)
        throw std::runtime_error("a long text does not read as its start-up value");
    return text;
}

// "0.02" followed by pairs of combining marks of two classes (acute above,
// dot below), a megabyte in UTF-8: a text the run refuses, which a
// normalisation of the whole text would reorder in time quadratic in its
// length.
QString MarkedText()
{
    // Each mark is two bytes in UTF-8.
    return QStringLiteral("0.02") + QStringLiteral("\u0301\u0323").repeated(249'999);
}

// One click on "DC" with a text the run refuses in field a, until the
// message about it is on the screen, in seconds; the message is then
// closed, as a user would close it.
double TimedRefusal(Form1& window)
{
    QCoreApplication::processEvents();
    SyncDisplay();
    QElapsedTimer clock;
    double seconds = -1;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        SyncDisplay();
        if (seconds < 0) seconds = double(clock.nsecsElapsed()) / 1e9;
        box->done(QMessageBox::Ok);
    });
    closer.start(0);
    clock.start();
    window.DCdep_Click();
    if (seconds < 0) throw std::runtime_error("the run with a refused text showed no message");
    return seconds;
}

// The slowest answer, in seconds, of the accessible interface of field a
// holding 1000 characters of numbers and signs, to each item query before,
// at and after each offset: what a screen reader may ask of a field.
double SlowestFieldQuery(Form1& window)
{
    QLineEdit* const field = Field(window, Fields[0]);
    const QString before = field->text();
    QString text;
    while (text.size() < 1000) text += QStringLiteral("-65. 8, 0.02! 1e-3? ");
    field->setText(text);
    QAccessibleTextInterface* const queries =
        QAccessible::queryAccessibleInterface(field)->textInterface();
    double slowest = 0;
    for (int boundary = QAccessible::CharBoundary; boundary <= QAccessible::NoBoundary; ++boundary)
        for (int offset = 0; offset <= text.size(); ++offset)
            for (int side = 0; side < 3; ++side) {
                const auto type = QAccessible::TextBoundaryType(boundary);
                int start = 0, end = 0;
                slowest = std::max(slowest, SecondsOf([&] {
                    if (side == 0) queries->textBeforeOffset(offset, type, &start, &end);
                    if (side == 1) queries->textAtOffset(offset, type, &start, &end);
                    if (side == 2) queries->textAfterOffset(offset, type, &start, &end);
                }));
            }
    field->setText(before);
    return slowest;
}

// The slowest answer, in seconds, of the accessible interface of field a
// holding 32,767 characters of numbers and signs, each query asked of a
// text just set: the extents of the whole text, as the program answers
// the AT-SPI bridge's GetRangeExtents, one character's, each item query
// at the start, the middle and the end, the text, a point's offset, the
// attributes, the caret and the selection.
double SlowestLongFieldQuery(Form1& window)
{
    QLineEdit* const field = Field(window, Fields[0]);
    const QString before = field->text();
    QString text;
    while (text.size() < 32767) text += QStringLiteral("-65. 8, 0.02! 1e-3? ");
    text.truncate(32767);
    const int n = int(text.size());
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(field);
    QAccessibleTextInterface* const queries = accessible->textInterface();
    auto* const fieldAccessible = dynamic_cast<FieldAccessible*>(accessible);
    if (!fieldAccessible) throw std::runtime_error("field a has not the fields' interface");
    using Query = std::function<void()>;
    std::vector<Query> asked = {
        [&] {
            if (fieldAccessible->rangeRect(0, n).isEmpty())
                throw std::runtime_error("the text has no extents");
        },
        [&] { queries->characterRect(n - 1); },
        [&] { queries->text(0, n); },
        [&] { queries->characterCount(); },
        [&] { queries->offsetAtPoint(field->mapToGlobal(QPoint(field->width(), 0))); },
        [&] {
            int start = 0, end = 0;
            queries->attributes(n / 2, &start, &end);
        },
        [&] { queries->cursorPosition(); },
        [&] {
            int start = 0, end = 0;
            queries->selection(0, &start, &end);
        },
    };
    for (int boundary = QAccessible::CharBoundary; boundary <= QAccessible::NoBoundary; ++boundary)
        for (const int offset : {0, n / 2, n})
            for (int side = 0; side < 3; ++side)
                asked.push_back([=] {
                    const auto type = QAccessible::TextBoundaryType(boundary);
                    int start = 0, end = 0;
                    if (side == 0) queries->textBeforeOffset(offset, type, &start, &end);
                    if (side == 1) queries->textAtOffset(offset, type, &start, &end);
                    if (side == 2) queries->textAfterOffset(offset, type, &start, &end);
                });
    double slowest = 0;
    for (const Query& query : asked) {
        // A copy of its own each time, so that nothing the interface kept
        // of the last text serves this one.
        field->setText(QString(text.constData(), text.size()));
        slowest = std::max(slowest, SecondsOf(query));
    }
    field->setText(before);
    return slowest;
}

std::string Text(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", s);
    return text;
}

}  // namespace

int Serve(int argc, char** argv)
{
    SetPlatformDefaults();
    QApplication app(argc, argv);
    // A blinking cursor repaints its field at moments of its own, which
    // fall into timed runs at random; a field of megabytes takes a tenth of
    // a second to repaint.
    QApplication::setCursorFlashTime(0);
    // The windows apart, so that none covers another or the floor's window
    // beside the first.
    Form1 window;
    ShowAndWait(window, QPoint(0, 400));
    std::unique_ptr<Floor> floor, releasesFloor, readerFloor;
    std::unique_ptr<Form1> longTexts, marked;
    // The platform's yardstick, made on first use and drawn a few times
    // before it is timed.
    const auto floorOf = [&window](std::unique_ptr<Floor>& made, bool releases,
                                   bool withReader) -> Floor& {
        if (made) return *made;
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb") && !releases && !withReader)
            made = std::make_unique<XFloor>(window);
        else if (platform == QLatin1String("wayland"))
#ifdef SPIKETRACE_BENCH_WAYLAND
            made = std::make_unique<WaylandFloor>(RecordRun(window), releases, withReader);
#else
            throw std::runtime_error("built without the Wayland floor, which needs the panels' "
                                     "Wayland writer, wayland-protocols and wayland-scanner");
#endif
        else
            throw std::runtime_error("no such floor on this platform");
        for (int i = 0; i < 3; ++i) made->Draw();
        return *made;
    };

    const auto answer = [&](std::istringstream& command, const std::string& verb) {
        if (verb == "run") return Text(TimedRun(window));
        if (verb == "cpu-run") return Text(ProcessorTimeOf([&] { TimedRun(window); }));
        if (verb == "floor") return Text(floorOf(floor, false, false).Draw());
        if (verb == "cpu-floor")
            return Text(ProcessorTimeOf([&] { floorOf(floor, false, false).Draw(); }));
        if (verb == "floor-releases") return Text(floorOf(releasesFloor, true, false).Draw());
        if (verb == "cpu-floor-releases")
            return Text(ProcessorTimeOf([&] { floorOf(releasesFloor, true, false).Draw(); }));
        if (verb == "floor-reader") return Text(floorOf(readerFloor, false, true).Draw());
        if (verb == "run-long-texts") {
            if (!longTexts) {
                longTexts = std::make_unique<Form1>();
                const auto& start = reference::StartTexts;
                for (std::size_t f = 0; f < start.size(); ++f)
                    Field(*longTexts, Fields[qsizetype(f)])->setText(LongText(start[f]));
                ShowAndWait(*longTexts, QPoint(586, 0));
                for (int i = 0; i < 3; ++i) TimedRun(*longTexts);
            }
            return Text(TimedRun(*longTexts));
        }
        if (verb == "run-pasted-marks") {
            if (!marked) {
                // Pasted as the user pastes it, from the clipboard.
                marked = std::make_unique<Form1>();
                ShowAndWait(*marked, QPoint(0, 800));
                QLineEdit* const a = Field(*marked, Fields[0]);
                const QString text = MarkedText();
                QGuiApplication::clipboard()->setText(text);
                a->clear();
                a->paste();
                if (a->text() != text)
                    throw std::runtime_error("the marked text was not pasted whole");
                for (int i = 0; i < 2; ++i) TimedRefusal(*marked);
            }
            return Text(TimedRefusal(*marked));
        }
        if (verb == "convert-long-texts") {
            // What a run of run-long-texts cannot do without: each field's
            // text converted once, as the run gets it, in UTF-8.
            static const std::vector<std::string> texts = [] {
                std::vector<std::string> made;
                for (const std::string_view start : reference::StartTexts)
                    made.push_back(LongText(start).toStdString());
                return made;
            }();
            bool read = true;
            const double seconds = SecondsOf([&read] {
                for (const std::string& text : texts)
                    read = TextToNumber(text, NumberFormat()).status == Conversion::Ok && read;
            });
            if (!read) throw std::runtime_error("a long text does not read");
            return Text(seconds);
        }
        if (verb == "field-query") return Text(SlowestFieldQuery(window));
        if (verb == "field-query-32767") return Text(SlowestLongFieldQuery(window));
        if (verb == "rss") {
            int runs = 0, from = 0;
            command >> runs >> from;
            long atFrom = 0;
            for (int i = 1; i <= runs; ++i) {
                TimedRun(window);
                if (i == from) atFrom = ResidentBytes();
            }
            const double mb = 1024 * 1024;
            return std::to_string(PeakResidentBytes() / mb) + ' ' +
                   std::to_string((ResidentBytes() - atFrom) / mb);
        }
        throw std::runtime_error("unknown command " + verb);
    };

    std::cout << "ready " << QGuiApplication::platformName().toStdString() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream command(line);
        std::string verb;
        command >> verb;
        if (verb == "quit") break;
        try {
            std::cout << answer(command, verb) << std::endl;
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << std::endl;
        }
    }
    return 0;
}

}  // namespace spiketrace
