#include "window/FocusStyle.h"

#include <QPainter>
#include <algorithm>
#include <QPushButton>
#include <QStyleOption>

#include "drawing/Contrast.h"

namespace spiketrace {

namespace {

// Boundaries and focus indicators stand out at 3:1 (WCAG's non-text
// contrast and focus appearance).
constexpr double Visible = 3.0;
// The ring's width in logical pixels: at least two device pixels at every
// ratio.
constexpr int RingWidth = 2;

// Draws a frame `width` pixels wide just inside `rect`.
void Frame(QPainter* painter, const QRect& rect, int width, const QColor& colour)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < width; ++i) {
        const QRect r = rect.adjusted(i, i, -i, -i);
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
        painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
    }
    painter->restore();
}

// How far the siblings stacked over a control reach into it, in pixels.
int Covered(const QWidget* control)
{
    const QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent || control->isWindow()) return 0;
    const QObjectList& siblings = parent->children();
    int covered = 0;
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(control)) + 1; i < siblings.size();
         ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
        if (!sibling || sibling->isWindow() || !sibling->isVisible()) continue;
        const QRect overlap = sibling->geometry() & control->geometry();
        if (!overlap.isEmpty())
            covered = std::max(covered, std::min(overlap.width(), overlap.height()));
    }
    return covered;
}

// The colour of a field's border in the palette.
QColor Border(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    return Reaching(base, palette.color(QPalette::Text), {base, palette.color(QPalette::Button)},
                    Visible);
}

// The colour of the focus ring in the palette.
QColor Ring(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor face = palette.color(QPalette::Button);
    // The pixels a ring covers show, unfocused, the field's border and
    // base or a button's outline and face, which styles draw as a darker
    // shade of the face.
    return Reaching(palette.color(QPalette::Highlight), Extreme(face),
                    {Border(palette), base, face, face.darker(140)}, Visible);
}

}  // namespace

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const
{
    // A field's panel: its base, and the border or the ring over it.
    if (element == PE_PanelLineEdit) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (frame && frame->lineWidth > 0) {
            painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
            if (option->state & State_HasFocus)
                Frame(painter, option->rect, RingWidth, Ring(option->palette));
            else
                Frame(painter, option->rect, 1, Border(option->palette));
            return;
        }
    }
    if (element == PE_FrameLineEdit) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element != CE_PushButton || !(option->state & State_HasFocus)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The button as the style draws it unfocused, and the ring over it.
    QStyleOptionButton unfocused;
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        unfocused = *button;
    else
        static_cast<QStyleOption&>(unfocused) = *option;
    unfocused.state &= ~State_HasFocus;
    QProxyStyle::drawControl(element, &unfocused, painter, widget);
    const int inset = std::max(1, Covered(widget));
    const QRect inside = option->rect.adjusted(inset, inset, -inset, -inset);
    Frame(painter, inside, RingWidth, Ring(option->palette));
}

}  // namespace spiketrace
