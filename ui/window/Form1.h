#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "sim/InputCurrent.h"
#include "sim/ParameterSource.h"
#include "sim/StimulusProtocol.h"
#include "window/FormLabels.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace spiketrace {

class RunAnnouncer;
class RunError;
class TracePanel;

// The program's window: the two trace panels, the four parameter fields,
// the four stimulus buttons, Reset, and the labels that show the model.
// It is also the run's parameter source: a run reads the fields' texts.
class Form1 : public QWidget, private ParameterSource {
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The click handlers: fill I with the protocol, then run.
    void DCdep_Click();
    void Pulses_Click();
    void Graded_Click();
    void HyperP_Click();
    // Writes the default parameters back into the fields, nothing else.
    void Reset_Click();

    const InputCurrent& Current() const { return I; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The field that holds the parameter's text.
    QLineEdit* Field(Parameter parameter) const;
    std::string_view Text(Parameter parameter) const override;
    std::string_view Written(Parameter parameter, std::string_view read) const override;
    std::uint64_t TextIdentity(Parameter parameter) const override;
    // Runs with the current in I, filled by the protocol.
    void Simulate(StimulusProtocol protocol);
    void Report(const RunError& error);

    InputCurrent I{};
    // The fields' texts as last handed to a run, and in UTF-8 as the run
    // reads them (ReadableText): a run reads a and b at every step, and a
    // text is converted again only when the field holds another one.
    mutable QString texts_[4];
    mutable std::string utf8_[4];
    // The text a failed run quotes, as the field holds it.
    mutable std::string written_;
    // Counts the texts handed out: each new one gets the next number.
    mutable std::uint64_t identities_[4]{};
    mutable std::uint64_t lastIdentity_ = 0;

    FormLabels labels_;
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
};

}  // namespace spiketrace
