#pragma once

#include <QAccessibleWidget>

class QLineEdit;

namespace spiketrace {

enum class ItemSide;

// The accessible interface of the program's line edits, the four parameter
// fields. It is what Qt 6.4 gives a QLineEdit (its name, role, state, text,
// caret, selection, character geometry and editing), with the text's
// attributes and items answered by the program itself: one attribute run
// over the whole text, where Qt's line edit reports an empty run at every
// offset, (0, 0), (1, 1)…, and a screen reader then loses the last
// character; and every item query (TextItems.h) answered at once, where
// Qt's spins for ever on some. QLineEdit sends its accessibility events
// itself, for whichever interface it has. Qt's own, QAccessibleLineEdit, is
// private and not exported from Qt Widgets, so it can neither be derived
// from nor made here: this one is built on the public QAccessibleWidget and
// text interfaces.
class FieldAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit FieldAccessible(QLineEdit* field);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                         int* startOffset, int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* field() const;
    QString item(int offset, QAccessible::TextBoundaryType boundaryType, ItemSide side,
                 int* startOffset, int* endOffset) const;
};

// Gives every QLineEdit a FieldAccessible (a QAccessible::InterfaceFactory).
QAccessibleInterface* FieldAccessibleFactory(const QString& key, QObject* object);

// Installs FieldAccessibleFactory ahead of Qt's own; again is harmless.
// Line edits whose interface Qt has made already keep it: install first.
void InstallFieldAccessible();

}  // namespace spiketrace
