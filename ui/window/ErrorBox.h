#pragma once

#include <QPixmap>

class QString;
class QWidget;

namespace spiketrace {

// The window's error message: a modal box with the style's critical icon,
// as QMessageBox::critical shows it.
//
// The icon's pixmap is made once and handed to every box. A box that makes
// it itself scales the style's icon anew each time, and Qt 6.8 and later
// keep each such pixmap in the icon until the program ends (some 10 KB a
// message); Qt 6.4 does not.
class ErrorBox {
public:
    // Shows the message over parent and returns when the user closed it.
    void Show(QWidget* parent, const QString& title, const QString& text);

private:
    QPixmap icon_;
};

}  // namespace spiketrace
