#include "accessibility/RunAnnouncer.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "accessibility/ChartItems.h"
#include "accessibility/RunItems.h"
#include "accessibility/RunWords.h"
#include "sim/RunError.h"

namespace spiketrace {

RunAnnouncer::RunAnnouncer(QWidget* window, Chart potential, Chart current,
                           std::array<const QLineEdit*, 4> fields)
    : QWidget(window),
      potential_(potential),
      current_(current),
      fields_(fields),
      text_(new QLabel(this)),
      potentialItems_(new ChartItems(potential.widget, potential.place)),
      currentItems_(new ChartItems(current.widget, current.place))
{
    setObjectName(QStringLiteral("RunAnnouncement"));
    setGeometry(0, 0, 0, 0);
    text_->setObjectName(QStringLiteral("RunAnnouncementText"));
    text_->setTextFormat(Qt::PlainText);
    hide();
    for (QWidget* panel : {potential.widget, current.widget})
        panel->setAccessibleDescription(QStringLiteral("No run yet"));
}

RunAnnouncer::Run::Run(RunAnnouncer& announcer, StimulusProtocol protocol)
    : announcer_(announcer),
      protocol_(protocol),
      potential_(announcer.potential_.drawing, announcer.record_),
      current_(announcer.current_.drawing, announcer.record_)
{
    // A run that fails before it draws leaves nothing of its own.
    announcer.record_.Reset();
}

void RunAnnouncer::Run::Completed()
{
    potential_.Settle();
    announcer_.Tell(protocol_, std::nullopt, false);
}

void RunAnnouncer::Run::Failed(const RunError& error)
{
    potential_.Settle();
    announcer_.Tell(protocol_, StoppedAt(error, announcer_.record_),
                    dynamic_cast<const FloatingPointError*>(&error) != nullptr);
}

// The panels are described first, so that a listener who goes to them on
// hearing the summary finds the run there.
void RunAnnouncer::Tell(StimulusProtocol protocol, std::optional<int> stoppedAt, bool diverged)
{
    const QLocale locale;
    const RunAccount run{protocol,
                         {fields_[0]->text(), fields_[1]->text(), fields_[2]->text(),
                          fields_[3]->text()},
                         record_,
                         stoppedAt,
                         diverged};
    potential_.widget->setAccessibleDescription(PotentialDescription(run, locale));
    current_.widget->setAccessibleDescription(CurrentDescription(run, locale));
    potentialItems_->Set(PotentialItems(record_, locale));
    currentItems_->Set(CurrentItems(record_, locale));
    const QString announcement = Announcement(run, locale);
    if (!announcement.isEmpty()) Say(announcement);
}

// In the fields' own texts, which Reset wrote in the locale's forms.
void RunAnnouncer::TellDefaults()
{
    Say(QStringLiteral("Defaults: a %1, b %2, c %3, d %4.")
            .arg(fields_[0]->text(), fields_[1]->text(), fields_[2]->text(), fields_[3]->text()));
}

// A screen reader speaks the notification's role and then the labels in
// it; it shows those labels in braille and keeps them in its notification
// history, but leaves out any label whose text the notification's name
// holds. So the notification has no name of its own and says its text
// through a label.
void RunAnnouncer::Say(const QString& text)
{
    hide();
    text_->setText(text);
    show();
}

}  // namespace spiketrace
