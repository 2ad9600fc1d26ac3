#include "window/LabelColours.h"

#include <QLabel>
#include <QPalette>

#include "drawing/Contrast.h"
#include "window/FormLabels.h"

namespace spiketrace {

namespace {

constexpr double TextContrast = 4.5;
constexpr double SecondaryContrast = 3.0;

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

// A grey label's colour: its own where it reaches 3:1 and is fainter than
// the text, else the faintest blend of background and text that reaches it.
QColor Secondary(const QColor& own, const QColor& background, const QColor& text)
{
    const double full = Contrast(text, background);
    const double ownContrast = Contrast(own, background);
    if (ownContrast >= SecondaryContrast && ownContrast < full) return own;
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
    l.window->setPalette(face);

    const QColor text = scheme.color(QPalette::ButtonText);
    const QColor blue = Legible(QColor(0, 0, 255), background, TextContrast);
    SetTextColour(l.label[0], text);
    for (int i = 1; i <= 4; ++i) SetTextColour(l.label[i], blue);
    SetTextColour(l.label[5], Secondary(QColor(128, 128, 128), background, text));
    SetTextColour(l.label[6],
                  Secondary(scheme.color(QPalette::Disabled, QPalette::WindowText), background, text));
}

}  // namespace spiketrace
