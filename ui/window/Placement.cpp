/*
 * Turns a layout written in twips into child widgets of a window and lays them out again at other
 * scales. Each factory stores the control's unscaled rectangle on the widget as a dynamic
 * property, and LayOut later reads that property back, so no separate list of controls is kept. A
 * control must therefore be made before the LayOut call that is to move it.
 */
#include "window/Placement.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVariant>
#include <limits>

#include "panel/TracePanel.h"

namespace spiketrace {

namespace {

// Where a placed control stands at 96 dpi, kept with it for LayOut.
constexpr char Placed[] = "spiketrace-placed";

template <typename Control>
Control* Place(QWidget* parent, const char* name, const QString& text, const QRect& at)
{
    auto* control = new Control(text, parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(at);
    control->setProperty(Placed, at);
    return control;
}

// Scales the edges and takes the size from their difference. With x 3, width 3 and scale 1.5 the
// edges fall at 5 and 9, so the width is 4; rounding the width by itself would give 5 and run over
// a neighbour that starts at 6, scaled to 9.
QRect Grown(const QRect& at, double scale)
{
    const auto edge = [scale](int pixels) { return qRound(pixels * scale); };
    const int left = edge(at.x()), top = edge(at.y());
    return QRect(left, top, edge(at.x() + at.width()) - left, edge(at.y() + at.height()) - top);
}

}  // namespace

QRect Twips(int left, int top, int width, int height)
{
    // Integer rounding to the nearest pixel for values from zero up: 8190 gives 8197 / 15 = 546.
    const auto px = [](int twips) { return (twips + 7) / 15; };
    return QRect(px(left), px(top), px(width), px(height));
}

QSize ClientArea(double scale) { return Grown(Twips(0, 0, 8190, 4950), scale).size(); }

void LayOut(QWidget* window, double scale)
{
    window->setFixedSize(ClientArea(scale));
    for (QObject* child : window->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Starting from the stored rectangle, not the current geometry, keeps rounding errors from
        // adding up over repeated calls. Children without the property stay where they are.
        const QVariant at = child->property(Placed);
        if (!control || !at.isValid()) continue;
        if (auto* panel = dynamic_cast<TracePanel*>(control))
            panel->SetOuter(Grown(at.toRect(), scale), scale);
        else
            control->setGeometry(Grown(at.toRect(), scale));
    }
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const char* text, const QRect& at)
{
    auto* label = Place<QLabel>(parent, name, QString::fromUtf8(text), at);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(true);
    return label;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const char* caption, const QRect& at)
{
    auto* button = Place<QPushButton>(parent, name, QLatin1String(caption), at);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLineEdit* PlaceField(QWidget* parent, const char* name, const char* text, const QRect& at,
                      const char* accessibleName)
{
    auto* field = Place<QLineEdit>(parent, name, QLatin1String(text), at);
    // QLineEdit otherwise cuts text off at 32767 characters.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setAccessibleName(QLatin1String(accessibleName));
    // One alignment whatever the text starts with (a minus with its mark is
    // right-to-left text): the locale's reading direction.
    const bool rightToLeft = QLocale().textDirection() == Qt::RightToLeft;
    // Without AlignAbsolute, Qt would mirror left and right in a right-to-left layout.
    field->setAlignment(Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    return field;
}

TracePanel* PlacePanel(QWidget* parent, const char* name, const QRect& at, float twipsPerUnitY,
                       const char* accessibleName)
{
    auto* panel = new TracePanel(at, TwipsPerUnitX, twipsPerUnitY, parent);
    panel->setObjectName(QLatin1String(name));
    // The panel does not go through Place, so its rectangle is stored here; LayOut would skip it
    // otherwise.
    panel->setProperty(Placed, at);
    panel->setAccessibleName(QLatin1String(accessibleName));
    return panel;
}

}  // namespace spiketrace
