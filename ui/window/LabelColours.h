#pragma once

class QPalette;

namespace spiketrace {

struct FormLabels;

// Colours the window and its labels after the colour scheme: the window's
// background is the scheme's button face; Label1 takes the button text; the
// equations keep their blue (0, 0, 255) where it reads at 6:1 on that
// background and take a lighter or darker blue that does where it does not;
// the grey constants reach 5.5:1, so that their rendered pixels reach 4.5:1,
// and stay fainter than the equations. In a
// high-contrast scheme every label takes the button text.
void ColourWindow(const FormLabels& labels, const QPalette& scheme);

}  // namespace spiketrace
