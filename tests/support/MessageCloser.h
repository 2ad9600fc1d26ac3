#pragma once

// Closes every message box that opens while it exists, as a user would
// with its OK button, and notes what each said. A message box runs its
// own event loop, in which the closer's timer fires.

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace spiketrace {

class MessageCloser : public QObject {
public:
    struct Message {
        QString text;
        QString title;
        QImage icon;  // the icon's pixmap as shown
        QWidget* parent;
    };

    MessageCloser()
    {
        connect(&timer_, &QTimer::timeout, this, &MessageCloser::Look);
        timer_.start(0);
    }

    QList<Message> messages;

    QStringList Texts() const
    {
        QStringList texts;
        for (const Message& m : messages) texts << m.text;
        return texts;
    }

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        messages.append({box->text(), box->windowTitle(), box->iconPixmap().toImage(),
                         box->parentWidget()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QTimer timer_;
};

}  // namespace spiketrace
