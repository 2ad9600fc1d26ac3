#pragma once

class QFont;

namespace spiketrace {

struct FormLabels;

// Fits the window to the platform's font family: at the layout's own size,
// at the largest size, from the platform's own down to three quarters of
// it and not below 7 pt, at which the labels hold the layout; where none
// does, at the platform's own size, with the layout grown in sixteenths
// until they do, as a scale factor grows it. The labels hold the layout
// when Label1's names stand in the gaps just left of their fields (its
// runs of spaces widened or narrowed by word spacing), the raised "2",
// grown with the window, stands after the v of "0.04 v", and every label
// text, field text and button caption is whole. So the usual desktop font
// keeps the window at 546 × 330, and a large one grows it.
void FitWindowFont(const FormLabels& labels, const QFont& platform);

}  // namespace spiketrace
