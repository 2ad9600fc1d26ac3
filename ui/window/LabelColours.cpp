#include "window/LabelColours.h"

#include <QLabel>
#include <QPalette>

#include "drawing/Contrast.h"
#include "window/FormLabels.h"

namespace spiketrace {

namespace {

// Small text reads at 4.5:1 (WCAG AA) on its rendered pixels, the grey
// constants included: their colour reaches 5.5:1, since smoothed strokes
// of small type cover few pixels whole, and at 4.5:1 the darkest pixel of
// "Step = 0.1 msec" in 7-point type reads 3.9:1. The equations stand out
// from them at 6:1.
constexpr double EquationContrast = 6.0;
constexpr double SecondaryContrast = 5.5;
// A scheme whose text stands out from its background at least this much is
// a high-contrast one (white on black, black on white, yellow on black):
// there the user has asked for the most contrast the desktop can give, and
// every label takes the scheme's text colour. Qt 6.4 tells no other way.
constexpr double HighContrast = 19.0;

// The colour itself where it reads at the contrast on the background, else
// the first step from it towards white or black, whichever lies further
// from the background, that does.
QColor Legible(const QColor& colour, const QColor& background, double contrast)
{
    return Reaching(colour, Extreme(background), {background}, contrast);
}

// A grey label's colour: its own where it reaches 4.5:1 and is fainter
// than the equations, else the faintest blend of background and text that
// reaches it.
QColor Secondary(const QColor& own, const QColor& background, const QColor& text,
                 const QColor& equations)
{
    const double ownContrast = Contrast(own, background);
    if (ownContrast >= SecondaryContrast && ownContrast < Contrast(equations, background)) return own;
    const QColor c = Reaching(background, text, {background}, SecondaryContrast);
    return Contrast(c, background) >= SecondaryContrast ? c : text;
}

void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

void ColourWindow(const FormLabels& l, const QPalette& scheme)
{
    const QColor background = scheme.color(QPalette::Button);
    // Only the background is the window's own: every other role follows
    // the scheme.
    QPalette face;
    face.setColor(QPalette::Window, background);
    l.Form1->setPalette(face);

    const QColor text = scheme.color(QPalette::ButtonText);
    if (Contrast(text, background) >= HighContrast) {
        for (QLabel* label : {l.Label1, l.Label2, l.Label3, l.Label4, l.Label5, l.Label6, l.Label7})
            SetTextColour(label, text);
        return;
    }
    const QColor blue = Legible(QColor(0, 0, 255), background, EquationContrast);
    SetTextColour(l.Label1, text);
    for (QLabel* equation : {l.Label2, l.Label3, l.Label4, l.Label5}) SetTextColour(equation, blue);
    SetTextColour(l.Label6, Secondary(QColor(128, 128, 128), background, text, blue));
    SetTextColour(l.Label7, Secondary(scheme.color(QPalette::Disabled, QPalette::WindowText),
                                        background, text, blue));
}

}  // namespace spiketrace
