#pragma once

class QFont;

namespace spiketrace {

struct FormLabels;

// Lays the window out at the smallest scale, from 1 up in sixteenths, at
// which the platform's font family holds the layout at a size between its
// own and three quarters of it, not below 7 pt, and gives the window the
// largest such size: Label1's names stand in the gaps just left of their
// fields (its runs of spaces widened or narrowed by word spacing), the
// raised "2", grown with the window, stands after the v of "0.04 v", and
// every label text, field text and button caption is whole. So the usual
// desktop font keeps the window at 546 × 330 and a large one grows it, as
// a scale factor does, rather than shrink to a small one.
void FitWindowFont(const FormLabels& labels, const QFont& platform);

}  // namespace spiketrace
