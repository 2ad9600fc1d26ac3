#include "window/LabelColours.h"

#include <QLabel>
#include <QPalette>

#include "drawing/Contrast.h"
#include "window/FormLabels.h"

namespace spiketrace {

namespace {

// Small text reads at 4.5:1 (WCAG AA), the grey constants included; the
// equations stand out from them at 6:1.
constexpr double EquationContrast = 6.0;
constexpr double SecondaryContrast = 4.5;

QColor Mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// The colour itself where it reads at the contrast on the background, else
// the first step from it towards white or black, whichever lies further
// from the background, that does.
QColor Legible(const QColor& colour, const QColor& background, double contrast)
{
    const QColor end = Contrast(Qt::white, background) > Contrast(Qt::black, background)
                           ? QColor(Qt::white)
                           : QColor(Qt::black);
    QColor c = colour;
    for (int step = 1; step <= 20 && Contrast(c, background) < contrast; ++step)
        c = Mix(colour, end, step / 20.0);
    return c;
}

// A grey label's colour: its own where it reaches 4.5:1 and is fainter
// than the equations, else the faintest blend of background and text that
// reaches it.
QColor Secondary(const QColor& own, const QColor& background, const QColor& text,
                 const QColor& equations)
{
    const double ownContrast = Contrast(own, background);
    if (ownContrast >= SecondaryContrast && ownContrast < Contrast(equations, background)) return own;
    for (int step = 1; step < 20; ++step) {
        const QColor c = Mix(background, text, step / 20.0);
        if (Contrast(c, background) >= SecondaryContrast) return c;
    }
    return text;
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
    const QColor blue = Legible(QColor(0, 0, 255), background, EquationContrast);
    SetTextColour(l.Label1, text);
    for (QLabel* equation : {l.Label2, l.Label3, l.Label4, l.Label5}) SetTextColour(equation, blue);
    SetTextColour(l.Label6, Secondary(QColor(128, 128, 128), background, text, blue));
    SetTextColour(l.Label7, Secondary(scheme.color(QPalette::Disabled, QPalette::WindowText),
                                        background, text, blue));
}

}  // namespace spiketrace
