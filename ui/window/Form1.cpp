#include "window/Form1.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QWindow>
#include <optional>

#include "accessibility/FieldAccessible.h"
#include "accessibility/RunAnnouncer.h"
#include "icon/Icon.h"
#include "panel/TracePanel.h"
#include "sim/RunError.h"
#include "sim/Simulation.h"
#include "sim/StimulusProtocol.h"
#include "text/ErrorMessage.h"
#include "text/LocaleNumberFormat.h"
#include "window/ErrorBox.h"
#include "window/FieldTexts.h"
#include "window/FocusStyle.h"
#include "window/LabelColours.h"
#include "window/LabelFit.h"
#include "window/Placement.h"
#include "window/WindowRoles.h"

namespace spiketrace {

namespace {

// Swallows every input event while it exists.
class DropInput : public QObject {
public:
    DropInput() { qApp->installEventFilter(this); }
    ~DropInput() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->isInputEvent(); }
};

}  // namespace

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    InstallWindowRoles();
    InstallFieldAccessible();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tessaroy (Quandrel, 2003)"));
    setWindowIcon(SpiketraceIcon());
    setFixedSize(ClientArea());
    // A fixed border: the window offers no maximise button, and with the
    // fixed size the window manager is told it cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);

    // Children stack in the order they are made, the last on top: labels
    // lowest, then the controls from the bottom of the pile upwards.
    Label1 = PlaceLabel(this, "Label1",
                        "a:          b:          c:          d:              Simulate ->",
                        Twips(120, 4120, 4335, 255));
    Label2 = PlaceLabel(this, "Label2", "dv/dt = 0.04 v   + 5 v + 140 - u + I ",
                        Twips(120, 4440, 6135, 255));
    Label3 = PlaceLabel(this, "Label3", "2", Twips(1240, 4395, 135, 255));
    Label4 = PlaceLabel(this, "Label4", "du/dt = a ( b v - u )", Twips(120, 4680, 2535, 255));
    Label5 = PlaceLabel(this, "Label5", "If v > 30 mV,   then v = c,  u = u + d ",
                        Twips(2160, 4680, 3135, 255));
    Label6 = PlaceLabel(this, "Label6", "Window = 300 msec", Twips(6600, 4440, 2055, 255));
    Label7 = PlaceLabel(this, "Label7", "Step = 0.1 msec", Twips(6600, 4680, 2055, 255));

    DCdep = PlaceButton(this, "DCdep", "DC", Twips(4200, 4080, 735, 255));
    Pulses = PlaceButton(this, "Pulses", "Pulses", Twips(4920, 4080, 735, 255));
    V_MAP = PlacePanel(this, "V_MAP", Twips(120, 120, 7935, 3135), VMapTwipsPerUnitY,
                       "Membrane potential trace");
    I_MAP = PlacePanel(this, "I_MAP", Twips(120, 3360, 7935, 615), IMapTwipsPerUnitY,
                       "Input current trace");
    A = PlaceField(this, "A", "0.02", Twips(240, 4080, 495, 270), "Parameter a");
    B = PlaceField(this, "B", "0.2", Twips(960, 4080, 495, 270), "Parameter b");
    C = PlaceField(this, "C", "-65", Twips(1680, 4080, 495, 270), "Parameter c");
    D = PlaceField(this, "D", "8", Twips(2400, 4080, 495, 270), "Parameter d");
    texts_ = std::make_unique<FieldTexts>(A, B, C, D);
    Reset = PlaceButton(this, "Reset", "Reset", Twips(7440, 4080, 615, 255));
    Graded = PlaceButton(this, "Graded", "Graded", Twips(5640, 4080, 855, 255));
    HyperP = PlaceButton(this, "HyperP", "HyperP", Twips(6480, 4080, 735, 255));

    // Made after the controls that use it, so that it is deleted after them.
    focusStyle_ = new FocusStyle;
    focusStyle_->setParent(this);
    for (QWidget* control : std::initializer_list<QWidget*>{A, B, C, D, DCdep, Pulses, Graded,
                                                            HyperP, Reset})
        control->setStyle(focusStyle_);

    // The focus order, independent of the stacking: "DC" follows b.
    QWidget* const order[] = {A, B, DCdep, C, D, Reset, Graded, HyperP, Pulses};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    A->setFocus();
    DescribeControls({DCdep, Pulses, Graded, HyperP}, {A, B, C, D},
                     {Label1, Label2, Label3, Label4, Label5});
    announcer_ = new RunAnnouncer(this, {V_MAP, *V_MAP, ChartPlace(*V_MAP)},
                                  {I_MAP, *I_MAP, ChartPlace(*I_MAP)}, {A, B, C, D});

    FitWindowFont(Labels(), QApplication::font());
    ColourWindow(Labels(), QApplication::palette());

    connect(DCdep, &QPushButton::clicked, this, &Form1::DCdep_Click);
    connect(Pulses, &QPushButton::clicked, this, &Form1::Pulses_Click);
    connect(Graded, &QPushButton::clicked, this, &Form1::Graded_Click);
    connect(HyperP, &QPushButton::clicked, this, &Form1::HyperP_Click);
    connect(Reset, &QPushButton::clicked, this, &Form1::Reset_Click);
}

Form1::~Form1() = default;

FormLabels Form1::Labels()
{
    return {this, Label1, Label2, Label3, Label4, Label5, Label6, Label7,
            A, B, C, D, DCdep, Pulses, Graded, HyperP, Reset};
}

// The window's font and colours are fitted to the platform's; when these
// change while the program runs, they are fitted anew. QApplication tells
// every widget that the application's font or palette changed; the window,
// whose font and palette are its own, then hears of no change of its own.
bool Form1::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationFontChange) FitWindowFont(Labels(), QApplication::font());
    if (event->type() == QEvent::ApplicationPaletteChange)
        ColourWindow(Labels(), QApplication::palette());
    return QWidget::event(event);
}

// The font is fitted anew on another screen too, where the labels may
// paint at another dpi. The native window exists from the first show on.
void Form1::showEvent(QShowEvent* event)
{
    if (QWindow* const window = windowHandle(); window && !screenWatched_) {
        connect(window, &QWindow::screenChanged, this,
                [this] { FitWindowFont(Labels(), QApplication::font()); });
        screenWatched_ = true;
    }
    QWidget::showEvent(event);
}

void Form1::DCdep_Click()
{
    Fill(StimulusProtocol::DCdep, I);
    Simulate(StimulusProtocol::DCdep);
}

void Form1::Pulses_Click()
{
    Fill(StimulusProtocol::Pulses, I);
    Simulate(StimulusProtocol::Pulses);
}

void Form1::Graded_Click()
{
    Fill(StimulusProtocol::Graded, I);
    Simulate(StimulusProtocol::Graded);
}

void Form1::HyperP_Click()
{
    Fill(StimulusProtocol::HyperP, I);
    Simulate(StimulusProtocol::HyperP);
}

void Form1::Reset_Click()
{
    const QLocale locale;
    A->setText(locale.toString(0.02, 'g', QLocale::FloatingPointShortest));
    B->setText(locale.toString(0.2, 'g', QLocale::FloatingPointShortest));
    C->setText(locale.toString(qint16(-65)));
    D->setText(locale.toString(qint16(8)));
    announcer_->TellDefaults();
}

QLineEdit* Form1::Field(Parameter parameter) const
{
    QLineEdit* const fields[] = {A, B, C, D};
    return fields[static_cast<int>(parameter)];
}

// The run is synchronous: events that arrive meanwhile wait until it ends.
// A run that fails has zeroed I already; the user learns why, and the
// window goes on with what was drawn up to the failure. The run is told to
// assistive tools before any message about it (RunAnnouncer).
void Form1::Simulate(StimulusProtocol protocol)
{
    RunAnnouncer::Run run(*announcer_, protocol);
    try {
        {
            // The panels learn that the run has ended before anything else
            // happens here, its announcement and its message among it.
            const TracePanel::Running drawing({V_MAP, I_MAP});
            spiketrace::Simulate(
                {I, *texts_, LocaleNumberFormat(QLocale()), run.Potential(), run.Current()});
        }
        run.Completed();
    } catch (const RunError& error) {
        run.Failed(error);
        Report(error);
    }
}

void Form1::Report(const RunError& error)
{
    // A close request that came during the run still waits among the
    // window's events. Under the message box it would be refused, since the
    // box blocks the window; taken now, it closes the window, and nobody is
    // left to read the message. Clicks and keys that came with it are
    // dropped, as the box would drop them: none of them starts a run before
    // the user has read why this one failed.
    {
        DropInput drop;
        QCoreApplication::processEvents();
    }
    if (!isVisible()) return;
    // The box's title tells a listener it is an error; the window keeps its caption.
    errorBox_.Show(this, QStringLiteral("Cannot run"), ErrorMessage(error, QLocale()));
    // Where no window manager hands the activation back (a bare X server),
    // the window asks for it itself, so that the keyboard reaches it again.
    activateWindow();
    // The user retypes the text the message was about at once, or the one
    // it names first where the model diverged.
    std::optional<Parameter> retyped;
    if (const auto* bad = dynamic_cast<const ParameterError*>(&error)) retyped = bad->Field();
    if (const auto* diverged = dynamic_cast<const FloatingPointError*>(&error))
        retyped = NamedFirst(*diverged);
    if (retyped) {
        QLineEdit* const field = Field(*retyped);
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

}  // namespace spiketrace
