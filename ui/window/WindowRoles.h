#pragma once

#include <QTransform>
#include <functional>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace spiketrace {

class TracePanel;

// What assistive tools are told about the window beyond its widgets' own
// accessible interfaces: the window is a frame, the trace panels are
// charts with the items of the last run (ChartAccessible), the run
// announcer is a notification, and the raised "2" is left out of the
// window's children. Installed once, before the window makes its widgets:
// an interface, once asked for, is kept for the widget's life.
void InstallWindowRoles();

// Where a panel's user coordinates fall in the panel, its frame
// included, 15 twips to a pixel times the layout's growth: the place of
// its chart's items, worked out each time it is asked, since the window
// may grow with the desktop's font.
std::function<QTransform()> ChartPlace(const TracePanel& panel);

// The labels that show the field names and the model: Label1, the
// equation of v with its raised "2" (Label2, Label3), the equation of u
// and the spike rule (Label4, Label5).
struct EquationLabels {
    QLabel* names;
    QLabel* v;
    QLabel* square;
    QLabel* u;
    QLabel* spike;
};

// What assistive tools say of the controls: each stimulus button (DC,
// Pulses, Graded, HyperP) describes its current in words, each field its
// parameter; the equations are named as they are read, the first with the
// raised "2" after its v, a label of its own, left out of the tree; the
// spike rule is named in words, and the field names without the arrow
// before the buttons. The texts on the screen stay as they are.
void DescribeControls(const std::array<QPushButton*, 4>& protocols,
                      const std::array<QLineEdit*, 4>& fields, const EquationLabels& labels);

}  // namespace spiketrace
