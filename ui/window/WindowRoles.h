#pragma once

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace spiketrace {

// What assistive tools are told about the window beyond its widgets' own
// accessible interfaces: the window is a frame, the trace panels are
// charts, the run announcer is a notification, and the raised "2" is left
// out of the window's children. Installed
// once, before the window makes its widgets: an interface, once asked for,
// is kept for the widget's life.
void InstallWindowRoles();

// What assistive tools say of the controls: each stimulus button (DC,
// Pulses, Graded, HyperP) describes its current in words, each field its
// parameter; the first equation is named as it is read, with the raised
// "2" after its v, a label of its own, left out of the tree. The texts on
// the screen stay as they are.
void DescribeControls(const std::array<QPushButton*, 4>& protocols,
                      const std::array<QLineEdit*, 4>& fields, QLabel* equation, QLabel* square);

}  // namespace spiketrace
