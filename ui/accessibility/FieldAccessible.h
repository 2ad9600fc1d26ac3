#pragma once

#include <QAccessibleWidget>
#include <QFont>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "accessibility/TextItems.h"

class QLineEdit;
class QTextLayout;

namespace spiketrace {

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
//
// Every offset and count it takes or reports is in characters (code
// points), as AT-SPI counts them, converted here from the UTF-16 units the
// line edit counts. An offset or a range outside the text, a reversed range
// or a negative offset is refused: the call changes nothing and answers
// with an empty text, offsets of -1 or an empty rectangle. The one
// exception is -1 as the end of a range, which stands for the end of the
// text, as AT-SPI's clients ask for a whole text (get_text(0, -1)) and
// GTK's entries take it. A hidden text (a password) is reported as the
// platform shows it: its mask characters, or nothing for no echo.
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

    // What AT-SPI asks that QAccessibleTextInterface has no function for,
    // and Qt's AT-SPI bridge answers wrongly from the functions it has
    // (FieldCalls.h leaves these calls on the bus to the field):
    // the box, in screen coordinates, of the characters from `startOffset`
    // up to `endOffset` (-1 for the end of the text), their characterRect()
    // together, or a null rectangle for a refused or empty range
    // (GetRangeExtents); the character at `offset`, or 0 where there is
    // none (GetCharacterAtOffset); and the first `length` characters of
    // `text` inserted at `offset`, all of them for a length of -1 or one
    // beyond the text, none for any other negative length, and whether the
    // insertion was taken (InsertText).
    QRect rangeRect(int startOffset, int endOffset) const;
    char32_t characterAt(int offset) const;
    bool insertText(int offset, const QString& text, int length);

    ~FieldAccessible() override;

private:
    // The text a query sees and its offsets, kept while the field shows
    // the same text: Qt's AT-SPI bridge asks for the extents of a range one
    // character at a time, and each must not cost the whole text again.
    struct Seen {
        QString text;  // held, so that its data stays the field's while kept
        CharacterOffsets offsets;
    };
    // Where the display text's characters stand, kept while the text, the
    // font and the direction stay the same: the place across of each of
    // its positions and the width of each of its characters, each found
    // once it is asked for, and the text laid out whole where that is how
    // its places are found.
    struct Places {
        QString text;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::vector<qreal> x;  // NaN where not yet found
        QHash<QString, int> widths;
        std::unique_ptr<QTextLayout> layout;
    };

    QLineEdit* field() const;
    QString shown() const;
    const Seen& seen() const;
    Places& places() const;
    int across(int unit) const;
    int width(const QString& character) const;
    QString item(int offset, QAccessible::TextBoundaryType boundaryType, ItemSide side,
                 int* startOffset, int* endOffset) const;
    // Replaces the characters from `start` to `end` with `text`, where
    // that is a range of the text; whether it was.
    bool edit(int startOffset, int endOffset, const QString& text);

    mutable Seen seen_;
    mutable Places places_;
};

// Gives every QLineEdit a FieldAccessible (a QAccessible::InterfaceFactory).
QAccessibleInterface* FieldAccessibleFactory(const QString& key, QObject* object);

// Installs FieldAccessibleFactory ahead of Qt's own; again is harmless.
// Line edits whose interface Qt has made already keep it: install first.
// Where Qt has D-Bus, the calls on the bus that Qt's AT-SPI bridge answers
// wrongly for a field are left to the field as well (FieldCalls.h).
void InstallFieldAccessible();

}  // namespace spiketrace
