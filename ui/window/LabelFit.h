#pragma once

class QFont;

namespace spiketrace {

struct FormLabels;

// Gives the window the platform's font family at the largest size, not
// below 7 pt, at which the labels hold the layout: Label1's names stand in
// the gaps just left of their fields (its runs of spaces widened or
// narrowed by word spacing), the raised "2" stands after the v of "0.04 v",
// and every label text is whole. (The field texts, which are wider than
// "a:" by less than their fields are wider than its gap, fit then too.)
void FitWindowFont(const FormLabels& labels, const QFont& platform);

}  // namespace spiketrace
