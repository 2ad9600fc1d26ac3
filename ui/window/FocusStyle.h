#pragma once

#include <QProxyStyle>

namespace spiketrace {

// The application's style with borders and a focus ring that low vision
// can see, for the window's fields and push buttons. A field is framed by a
// border that stands out at 3:1 from the field and the window behind it, in
// every scheme, high-contrast ones included, where styles draw it in a
// shade of the background. The focused field or button has a ring two
// pixels wide whose pixels differ at 3:1 from the same pixels unfocused:
// styles draw their ring one pixel wide in the highlight colour, near the
// colour of the border it replaces. A button's ring lies inside its edge,
// clear of the neighbours that overlap it.
class FocusStyle : public QProxyStyle {
    Q_OBJECT

public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace spiketrace
