#pragma once

class QLabel;
class QWidget;

namespace spiketrace {

// The window's seven labels, Label1 to Label7, and the controls whose
// places their texts have to respect.
struct FormLabels {
    QWidget* window;
    QLabel* label[7];
    QWidget* fields[4];  // A to D
    QWidget* dc;
};

}  // namespace spiketrace
