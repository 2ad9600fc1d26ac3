#pragma once

class QLabel;
class QWidget;

namespace spiketrace {

// The window's seven labels, and the fields and buttons whose places their
// texts have to respect and whose own texts have to be whole, under the
// window's own names for them.
struct FormLabels {
    QWidget* Form1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QWidget* A;
    QWidget* B;
    QWidget* C;
    QWidget* D;
    QWidget* DCdep;
    QWidget* Pulses;
    QWidget* Graded;
    QWidget* HyperP;
    QWidget* Reset;
};

}  // namespace spiketrace
