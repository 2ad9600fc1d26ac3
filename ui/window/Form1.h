#pragma once

#include <QWidget>
#include <memory>

#include "sim/InputCurrent.h"
#include "sim/ParameterSource.h"
#include "sim/StimulusProtocol.h"
#include "window/ErrorBox.h"
#include "window/FormLabels.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace spiketrace {

class FieldTexts;
class FocusStyle;
class RunAnnouncer;
class RunError;
class TracePanel;

// The program's window: the two trace panels, the four parameter fields,
// the four stimulus buttons, Reset, and the labels that show the model.
// A run reads its parameters from the fields' texts (FieldTexts).
class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The click handlers: fill I with the protocol, then run.
    void DCdep_Click();
    void Pulses_Click();
    void Graded_Click();
    void HyperP_Click();
    // Writes the default parameters back into the fields, and tells a
    // listener so; nothing else.
    void Reset_Click();

    const InputCurrent& Current() const { return I; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The field that holds the parameter's text.
    QLineEdit* Field(Parameter parameter) const;
    // Runs with the current in I, filled by the protocol.
    void Simulate(StimulusProtocol protocol);
    void Report(const RunError& error);
    // The labels, and the controls their fitting respects, by name.
    FormLabels Labels();

    InputCurrent I{};
    // What the run reads: the fields' texts.
    std::unique_ptr<FieldTexts> texts_;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QPushButton* DCdep;
    QPushButton* Pulses;
    TracePanel* V_MAP;
    TracePanel* I_MAP;
    QLineEdit* A;
    QLineEdit* B;
    QLineEdit* C;
    QLineEdit* D;
    QPushButton* Reset;
    QPushButton* Graded;
    QPushButton* HyperP;
    RunAnnouncer* announcer_;  // tells assistive tools what each run did
    FocusStyle* focusStyle_;   // the fields' borders and the focus ring
    ErrorBox errorBox_;
    bool screenWatched_ = false;  // whether the native window's screen is followed
};

}  // namespace spiketrace
