#pragma once

#include <QRect>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace spiketrace {

class TracePanel;

// The window's layout is given in twips, 15 to a pixel at 96 dpi; Qt scales
// the pixels to the display itself.
QRect Twips(int left, int top, int width, int height);

// The window's client area, 546 × 330 pixels, grown by `scale`.
QSize ClientArea(double scale = 1);

// Lays the window's placed controls and its client area out anew, grown by
// `scale` from their places at 96 dpi: each edge of a control at its edge
// times the scale, rounded, so that neighbours that touch or overlap still
// do. A panel keeps its user extents (TracePanel::SetOuter).
void LayOut(QWidget* window, double scale);

// The panels' scales, in twips per unit: both share one across (300 ms
// over the drawing area's width); down, the upper panel shows about
// 150 mV and the lower one about 53 units of current.
inline constexpr float TwipsPerUnitX = 26.35f;
inline constexpr float VMapTwipsPerUnitY = 20.500057f;
inline constexpr float IMapTwipsPerUnitY = 11.099937f;

// The window's controls, each made as a child of `parent`, named `name`
// and put at `at`: a label of plain text at the top left; a push button
// that is never a default button; a field without a length limit; a panel.
QLabel* PlaceLabel(QWidget* parent, const char* name, const char* text, const QRect& at);
QPushButton* PlaceButton(QWidget* parent, const char* name, const char* caption, const QRect& at);
QLineEdit* PlaceField(QWidget* parent, const char* name, const char* text, const QRect& at,
                      const char* accessibleName);
TracePanel* PlacePanel(QWidget* parent, const char* name, const QRect& at, float twipsPerUnitY,
                       const char* accessibleName);

}  // namespace spiketrace
