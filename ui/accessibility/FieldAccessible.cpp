#include "accessibility/FieldAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

#include "accessibility/TextItems.h"

namespace spiketrace {

FieldAccessible::FieldAccessible(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("textChanged(QString)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* FieldAccessible::field() const { return static_cast<QLineEdit*>(widget()); }

// A hidden text is no one's to read: stars for a password, nothing for
// no echo.
QString FieldAccessible::text(QAccessible::Text t) const
{
    QString text;
    if (t == QAccessible::Value && field()->echoMode() == QLineEdit::Normal) text = field()->text();
    else if (t == QAccessible::Value && field()->echoMode() != QLineEdit::NoEcho)
        text = QString(field()->text().size(), u'*');
    if (text.isEmpty()) text = QAccessibleWidget::text(t);
    if (text.isEmpty() && t == QAccessible::Description) text = field()->placeholderText();
    return text;
}

void FieldAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) return QAccessibleWidget::setText(t, text);
    QString value = text;
    int position = 0;
    const QValidator* validator = field()->validator();
    if (validator && validator->validate(value, position) != QValidator::Acceptable) return;
    field()->setText(value);
}

QAccessible::State FieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = field()->isReadOnly();
    state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void* FieldAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void FieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0) return;
    *startOffset = field()->selectionStart();
    *endOffset = field()->selectionEnd();
}

int FieldAccessible::selectionCount() const { return field()->hasSelectedText() ? 1 : 0; }

void FieldAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void FieldAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0) field()->deselect();
}

void FieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0) field()->setSelection(startOffset, endOffset - startOffset);
}

int FieldAccessible::cursorPosition() const { return field()->cursorPosition(); }

void FieldAccessible::setCursorPosition(int position) { field()->setCursorPosition(position); }

QString FieldAccessible::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset || field()->echoMode() != QLineEdit::Normal) return {};
    return field()->text().mid(startOffset, endOffset - startOffset);
}

QString FieldAccessible::item(int offset, QAccessible::TextBoundaryType boundaryType,
                              ItemSide side, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    if (field()->echoMode() != QLineEdit::Normal) return {};
    const QString text = field()->text();
    // -2 asks at the caret, -1 at the end of the text.
    if (offset == -2) offset = field()->cursorPosition();
    if (offset == -1) offset = int(text.size());
    const TextItem found = ItemNear(text, boundaryType, offset, side);
    *startOffset = found.start;
    *endOffset = found.end;
    return found.start < 0 ? QString() : text.mid(found.start, found.end - found.start);
}

QString FieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const
{
    return item(offset, boundaryType, ItemSide::Before, startOffset, endOffset);
}

QString FieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const
{
    return item(offset, boundaryType, ItemSide::After, startOffset, endOffset);
}

QString FieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                      int* startOffset, int* endOffset) const
{
    return item(offset, boundaryType, ItemSide::At, startOffset, endOffset);
}

int FieldAccessible::characterCount() const { return int(field()->text().size()); }

// Where Qt's line edit puts a character: across, where the text's layout
// puts it, cut to a whole pixel; down, at the top text margin; as wide as
// the character and as high as the font. Its layout is the line edit's
// own, which QLineEdit keeps to itself, so the same is laid out here.
QRect FieldAccessible::characterRect(int offset) const
{
    const QString character = text(offset, offset + 1);
    if (character.isEmpty()) return {};
    QLineEdit* const edit = field();
    QTextLayout layout(edit->displayText(), edit->font());
    QTextOption option = layout.textOption();
    option.setTextDirection(edit->layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QFontMetrics metrics(edit->font());
    const QPoint at(int(line.cursorToX(offset)), edit->textMargins().top());
    return {edit->mapToGlobal(at), QSize(metrics.horizontalAdvance(character), metrics.height())};
}

int FieldAccessible::offsetAtPoint(const QPoint& point) const
{
    return field()->cursorPositionAt(field()->mapFromGlobal(point));
}

void FieldAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    field()->setCursorPosition(endIndex);
    field()->setCursorPosition(startIndex);
}

// A field's text has no attributes of its own: one run, the whole text,
// as the desktop's other text entries report it.
QString FieldAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    const int length = characterCount();
    const bool inside = offset >= 0 && offset <= length;
    *startOffset = inside ? 0 : -1;
    *endOffset = inside ? length : -1;
    return {};
}

void FieldAccessible::deleteText(int startOffset, int endOffset)
{
    field()->setText(field()->text().remove(startOffset, endOffset - startOffset));
}

void FieldAccessible::insertText(int offset, const QString& text)
{
    field()->setText(field()->text().insert(offset, text));
}

void FieldAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    field()->setText(field()->text().replace(startOffset, endOffset - startOffset, text));
}

QAccessibleInterface* FieldAccessibleFactory(const QString& key, QObject* object)
{
    auto* const field = qobject_cast<QLineEdit*>(object);
    if (key != QLatin1String("QLineEdit") || !field) return nullptr;
    return new FieldAccessible(field);
}

void InstallFieldAccessible() { QAccessible::installFactory(&FieldAccessibleFactory); }

}  // namespace spiketrace
