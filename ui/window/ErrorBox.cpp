#include "window/ErrorBox.h"

#include <QMessageBox>
#include <QStyle>

namespace spiketrace {

void ErrorBox::Show(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    // The size and ratio QMessageBox itself asks of the style; made again
    // only where the window has gone to a screen of another ratio.
    const qreal ratio = box.devicePixelRatio();
    if (icon_.isNull() || icon_.devicePixelRatio() != ratio) {
        QStyle* const style = box.style();
        const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        icon_ = style->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, &box)
                    .pixmap(QSize(size, size), ratio);
    }
    box.setIconPixmap(icon_);
    box.exec();
}

}  // namespace spiketrace
