#pragma once

#include <QTransform>
#include <functional>
#include <QWidget>
#include <array>
#include <optional>

#include "sim/RunRecord.h"
#include "sim/StimulusProtocol.h"

class QLabel;
class QLineEdit;

namespace spiketrace {

class ChartItems;
class RunError;

// Tells a listener what each run did. It is the window's notification: an
// invisible child that assistive tools see as a notification, shown anew
// with a one-sentence summary when a run ends (a screen reader speaks a
// notification when it is shown), and it describes both trace panels in
// full and gives them their items to explore (RunItems). A run that found
// a text unusable shows nothing: the message about it follows at once.
// Before the first run the panels say "No run yet".
class RunAnnouncer : public QWidget {
    Q_OBJECT

public:
    // A trace panel as the announcer sees it: the widget that describes
    // the trace, what the run draws it on, and where the run's user
    // coordinates fall in the widget now (the window may grow with the
    // desktop's font, and the panels with it).
    struct Chart {
        QWidget* widget;
        DrawingTarget& drawing;
        std::function<QTransform()> place;
    };

    RunAnnouncer(QWidget* window, Chart potential, Chart current,
                 std::array<const QLineEdit*, 4> fields);

    // One run: it draws through the recorders, which pass everything on to
    // the panels; when it ends, it is announced.
    class Run {
    public:
        Run(RunAnnouncer& announcer, StimulusProtocol protocol);
        DrawingTarget& Potential() { return potential_; }
        DrawingTarget& Current() { return current_; }
        void Completed();
        void Failed(const RunError& error);

    private:
        RunAnnouncer& announcer_;
        StimulusProtocol protocol_;
        PotentialRecorder potential_;
        CurrentRecorder current_;
    };

    // Tells the texts of a to d, once Reset has written the defaults:
    // "Defaults: a 0.02, b 0.2, c -65, d 8."
    void TellDefaults();

private:
    void Tell(StimulusProtocol protocol, std::optional<int> stoppedAt, bool diverged);
    // Shows the notification anew with the text, a sentence, so that a
    // screen reader speaks it even where it is the same as before.
    void Say(const QString& text);

    Chart potential_;
    Chart current_;
    std::array<const QLineEdit*, 4> fields_;
    QLabel* text_;
    ChartItems* potentialItems_;
    ChartItems* currentItems_;
    RunRecord record_;
};

}  // namespace spiketrace
