#include "window/WindowRoles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <vector>

#include "accessibility/ChartAccessible.h"
#include "accessibility/CurrentWords.h"
#include "accessibility/RunAnnouncer.h"
#include "panel/TracePanel.h"
#include "sim/InputCurrent.h"
#include "sim/StimulusProtocol.h"

namespace spiketrace {

namespace {

constexpr const char* Hidden = "spiketraceHiddenFromAccessibility";

// The window: a frame, as top-level windows are, where Qt gives a plain
// widget the role of a client area; its children are its widgets' but for
// those hidden from the tree. Qt 6.4 has no way to leave a visible widget
// out of the tree, so the window's interface does it, by asking
// QAccessibleWidget for its children and passing on the others.
class WindowInterface : public QAccessibleWidget {
public:
    explicit WindowInterface(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return int(Shown().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QAccessibleInterface*> shown = Shown();
        return index >= 0 && index < int(shown.size()) ? shown[std::size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QAccessibleInterface*> shown = Shown();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i] == child) return int(i);
        return -1;
    }

private:
    std::vector<QAccessibleInterface*> Shown() const
    {
        std::vector<QAccessibleInterface*> shown;
        for (int i = 0, n = QAccessibleWidget::childCount(); i < n; ++i) {
            QAccessibleInterface* c = QAccessibleWidget::child(i);
            if (c && !(c->object() && c->object()->property(Hidden).toBool())) shown.push_back(c);
        }
        return shown;
    }
};

// Qt asks a factory with the class names of the object's class and its
// bases in turn, as its accessibility plugins are keyed: the window is
// known by its class name, so that this unit needs no more of it.
QAccessibleInterface* Interface(const QString& className, QObject* object)
{
    if (className == QLatin1String("spiketrace::Form1"))
        return new WindowInterface(static_cast<QWidget*>(object));
    if (auto* panel = qobject_cast<TracePanel*>(object)) return new ChartAccessible(panel);
    if (auto* announcer = qobject_cast<RunAnnouncer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

}  // namespace

std::function<QTransform()> ChartPlace(const TracePanel& panel)
{
    return [&panel] {
        const QRect area = panel.DrawingArea();
        const double scale = panel.LayoutScale();
        return QTransform(double(panel.TwipsPerUnitX()) / 15 * scale, 0, 0,
                          double(panel.TwipsPerUnitY()) / 15 * scale, area.left(), area.top());
    };
}

void InstallWindowRoles()
{
    static const bool installed = (QAccessible::installFactory(Interface), true);
    (void)installed;
}

void DescribeControls(const std::array<QPushButton*, 4>& protocols,
                      const std::array<QLineEdit*, 4>& fields, const EquationLabels& labels)
{
    const QLocale locale;
    const StimulusProtocol each[] = {StimulusProtocol::DCdep, StimulusProtocol::Pulses,
                                     StimulusProtocol::Graded, StimulusProtocol::HyperP};
    for (std::size_t k = 0; k < 4; ++k) {
        InputCurrent I{};
        Fill(each[k], I);
        protocols[k]->setAccessibleDescription(
            QStringLiteral("Input current ") +
            CurrentInWords(std::vector<double>(I.begin(), I.end()), 1, locale));
    }
    const char* const meaning[] = {
        "a: recovery time scale",
        "b: sensitivity of the recovery variable u to v",
        "c: the value v is reset to after a spike, mV",
        "d: what a spike adds to the recovery variable u",
    };
    for (std::size_t k = 0; k < 4; ++k) fields[k]->setAccessibleDescription(QLatin1String(meaning[k]));
    // A speech synthesiser drops "-" and ">" or says "hyphen": the names
    // say the minus as the sign it is, the rule in words, and leave the
    // arrow before the buttons out.
    labels.names->setAccessibleName(QStringLiteral("a: b: c: d: Simulate"));
    labels.v->setAccessibleName(QStringLiteral("dv/dt = 0.04 v squared + 5 v + 140 \u2212 u + I"));
    labels.square->setProperty(Hidden, true);
    labels.u->setAccessibleName(QStringLiteral("du/dt = a (b v \u2212 u)"));
    labels.spike->setAccessibleName(
        QStringLiteral("If v is greater than 30 mV, then v becomes c and u becomes u plus d"));
}

}  // namespace spiketrace
