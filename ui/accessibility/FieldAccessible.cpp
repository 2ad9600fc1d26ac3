#include "accessibility/FieldAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <limits>

#include "accessibility/FieldCalls.h"

namespace spiketrace {

namespace {

// Whether `start` to `end` is a range of a text of `count` characters;
// an end of -1 becomes the count. Comparisons only: no offset a caller
// gives can overflow.
bool IsRange(int count, int start, int* end)
{
    if (*end == -1) *end = count;
    return start >= 0 && start <= *end && *end <= count;
}

// The text a caller inserts, up to its first NUL. Qt's AT-SPI bridge
// resizes the text of an InsertText call to the length the caller names
// (in UTF-16 units) before it hands it on; beyond the text the units are
// whatever the new memory held, zeros when it is fresh. FieldCalls keeps
// that call from the bridge where it can; where it cannot (a Qt without
// D-Bus, or a bridge it does not know), this is the last guard. A D-Bus
// string holds no NUL, nor does anything typed into a field.
QString Given(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(u'\0'));
    return end < 0 ? text : text.left(end);
}

// Whether the text is laid out left to right with nothing reordered: a
// left-to-right paragraph without a character that runs or could run the
// other way.
bool OneDirection(const QString& text, Qt::LayoutDirection direction)
{
    if (direction != Qt::LeftToRight) return false;
    for (const uint c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI: return false;
        default: break;
        }
    }
    return true;
}

// Whether a unit offset falls between the two halves of a character.
bool Splits(const QString& text, int unit)
{
    return unit > 0 && unit < text.size() && text[unit - 1].isHighSurrogate() &&
           text[unit].isLowSurrogate();
}

// `text` laid out as the line edit lays it out, on one line.
std::unique_ptr<QTextLayout> LaidOut(const QString& text, const QFont& font,
                                     Qt::LayoutDirection direction)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option = layout->textOption();
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

// The place across of every position of `text`, a text laid out left to
// right with nothing reordered, into `x`, as FieldAccessible::places
// explains: a piece of some dozens of characters (grapheme clusters) at a
// time. The first piece starts where the whole text would.
void AddUpPlaces(const QString& text, const QFont& font, std::vector<qreal>& x)
{
    QList<int> clusters{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
        clusters.append(int(next));
    if (clusters.back() != text.size()) clusters.append(int(text.size()));
    constexpr int PieceClusters = 64;
    qreal origin = 0;
    for (qsizetype first = 0; first + 1 < clusters.size(); first += PieceClusters) {
        const qsizetype last = std::min(first + PieceClusters, clusters.size() - 1);
        const int from = clusters[first], to = clusters[last];
        const int before = first > 0 ? from - clusters[first - 1] : 0;
        const int after = last + 1 < clusters.size() ? clusters[last + 1] - to : 0;
        const auto piece = LaidOut(text.mid(from - before, before + (to - from) + after), font,
                                   Qt::LeftToRight);
        const QTextLine line = piece->lineAt(0);
        const qreal start = line.cursorToX(before);
        if (first == 0) origin = start;
        for (int unit = from; unit <= to; ++unit)
            x[std::size_t(unit)] = int(origin + line.cursorToX(before + unit - from) - start);
        origin += line.cursorToX(before + to - from) - start;
    }
}

}  // namespace

FieldAccessible::FieldAccessible(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("textChanged(QString)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

FieldAccessible::~FieldAccessible() = default;

QLineEdit* FieldAccessible::field() const { return static_cast<QLineEdit*>(widget()); }

// What the interface reports: the field's text, or, for a hidden one, what
// the platform shows in its place, its mask characters or nothing.
QString FieldAccessible::shown() const
{
    return field()->echoMode() == QLineEdit::Normal ? field()->text() : field()->displayText();
}

const FieldAccessible::Seen& FieldAccessible::seen() const
{
    // The copy kept shares the field's data; an edit gives the field new
    // data, since the kept copy holds the old.
    const QString now = shown();
    if (now.constData() != seen_.text.constData() || now.size() != seen_.text.size())
        seen_ = {now, CharacterOffsets(now)};
    return seen_;
}

QString FieldAccessible::text(QAccessible::Text t) const
{
    QString text;
    if (t == QAccessible::Value) text = shown();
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

// No selection is -1 to -1, as Qt's line edit reports it; the bridge
// answers the caret then.
void FieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0) return;
    const Seen& s = seen();
    const auto character = [&](int unit) {
        return unit < 0 ? -1 : s.offsets.Character(std::min(unit, int(s.text.size())));
    };
    *startOffset = character(field()->selectionStart());
    *endOffset = character(field()->selectionEnd());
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
    const Seen& s = seen();
    if (selectionIndex != 0 || !IsRange(s.offsets.Count(), startOffset, &endOffset)) return;
    const int start = s.offsets.Unit(startOffset);
    field()->setSelection(start, s.offsets.Unit(endOffset) - start);
}

int FieldAccessible::cursorPosition() const
{
    const Seen& s = seen();
    return s.offsets.Character(std::min(field()->cursorPosition(), int(s.text.size())));
}

void FieldAccessible::setCursorPosition(int position)
{
    const Seen& s = seen();
    if (s.offsets.Holds(position)) field()->setCursorPosition(s.offsets.Unit(position));
}

QString FieldAccessible::text(int startOffset, int endOffset) const
{
    const Seen& s = seen();
    if (!IsRange(s.offsets.Count(), startOffset, &endOffset)) return {};
    const int start = s.offsets.Unit(startOffset);
    return s.text.mid(start, s.offsets.Unit(endOffset) - start);
}

QString FieldAccessible::item(int offset, QAccessible::TextBoundaryType boundaryType,
                              ItemSide side, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = -1;
    const Seen& s = seen();
    if (!s.offsets.Holds(offset)) return {};
    // Items end where characters do: the units found are characters' starts.
    const TextItem found = ItemNear(s.text, boundaryType, s.offsets.Unit(offset), side);
    *startOffset = s.offsets.Character(found.start);
    *endOffset = s.offsets.Character(found.end);
    return s.text.mid(found.start, found.end - found.start);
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

int FieldAccessible::characterCount() const { return seen().offsets.Count(); }

// The places of the display text, as the line edit's layout has them.
// QLineEdit keeps its layout to itself, so the same is laid out here, and
// kept for as long as the display text, the font and the direction stay:
// a range's extents are asked one character at a time.
//
// QTextLine::cursorToX adds up the advance of every glyph before the
// position each time it is asked, so that asking it for every character of
// a long text costs the square of its length. A text that is laid out left
// to right with nothing reordered has each place found at once instead:
// the places are added up piece by piece, each piece of the text laid out
// with a character of its neighbours on either side, where they shape it.
// Any other text is laid out whole, and each place asked of it once.
FieldAccessible::Places& FieldAccessible::places() const
{
    QLineEdit* const edit = field();
    const QString text = edit->displayText();
    Places& p = places_;
    if (p.x.empty() || text.constData() != p.text.constData() || text.size() != p.text.size() ||
        edit->font() != p.font || edit->layoutDirection() != p.direction) {
        p.text = text;
        p.font = edit->font();
        p.direction = edit->layoutDirection();
        p.layout.reset();
        p.x.assign(std::size_t(text.size()) + 1, std::numeric_limits<qreal>::quiet_NaN());
        p.widths.clear();
        if (OneDirection(text, p.direction)) AddUpPlaces(text, p.font, p.x);
    }
    return p;
}

// Where the layout puts the cursor at `unit`, cut to a whole pixel as Qt's
// line edit reports it.
int FieldAccessible::across(int unit) const
{
    Places& p = places();
    if (unit < 0 || unit >= int(p.x.size())) return 0;
    qreal& x = p.x[std::size_t(unit)];
    if (std::isnan(x)) {
        if (!p.layout) p.layout = LaidOut(p.text, p.font, p.direction);
        x = int(p.layout->lineAt(0).cursorToX(unit));
    }
    return int(x);
}

// Where Qt's line edit puts a character: across, where the text's layout
// puts it; down, at the top text margin; as wide as the character and as
// high as the font.
QRect FieldAccessible::characterRect(int offset) const
{
    const Seen& s = seen();
    if (offset < 0 || offset >= s.offsets.Count()) return {};
    const int start = s.offsets.Unit(offset);
    const QString character = s.text.mid(start, s.offsets.Unit(offset + 1) - start);
    QLineEdit* const edit = field();
    const QPoint at(across(start), edit->textMargins().top());
    return {edit->mapToGlobal(at), QSize(width(character), QFontMetrics(edit->font()).height())};
}

// How wide the font draws a character, asked of the font once for each
// character the text holds.
int FieldAccessible::width(const QString& character) const
{
    QHash<QString, int>& widths = places().widths;
    auto found = widths.find(character);
    if (found == widths.end())
        found = widths.insert(character, QFontMetrics(field()->font()).horizontalAdvance(character));
    return *found;
}

// The characters' boxes as characterRect() finds them, from the places
// kept, put together in one pass over the range. Qt's bridge asks
// characterRect() for every offset from the start up to and with the end
// instead, however far that is; the end is no character of the range.
QRect FieldAccessible::rangeRect(int startOffset, int endOffset) const
{
    const Seen& s = seen();
    if (!IsRange(s.offsets.Count(), startOffset, &endOffset) || startOffset == endOffset) return {};
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    for (int offset = startOffset, start = s.offsets.Unit(offset); offset < endOffset; ++offset) {
        const int next = s.offsets.Unit(offset + 1);
        const int x = across(start);
        left = std::min(left, x);
        right = std::max(right, x + width(s.text.mid(start, next - start)));
        start = next;
    }
    QLineEdit* const edit = field();
    return {edit->mapToGlobal(QPoint(left, edit->textMargins().top())),
            QSize(right - left, QFontMetrics(edit->font()).height())};
}

// A lone surrogate is U+FFFD, as it is once the text is UTF-8 on the bus.
char32_t FieldAccessible::characterAt(int offset) const
{
    const Seen& s = seen();
    if (offset < 0 || offset >= s.offsets.Count()) return 0;
    const int unit = s.offsets.Unit(offset);
    const QChar first = s.text[unit];
    if (s.offsets.Unit(offset + 1) - unit == 2)
        return QChar::surrogateToUcs4(first, s.text[unit + 1]);
    return first.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : first.unicode();
}

// The character nearest the point across, as Qt's line edit answers. A
// point far off is brought to just beyond the field's edge first, where the
// answer is the same, so that no coordinate a caller gives overflows in
// the mapping.
int FieldAccessible::offsetAtPoint(const QPoint& point) const
{
    QLineEdit* const edit = field();
    const QPoint origin = edit->mapToGlobal(QPoint(0, 0));
    const auto local = [](int global, int from, int size) {
        return int(std::clamp(qint64(global) - from, qint64(-1), qint64(size) + 1));
    };
    const QPoint at(local(point.x(), origin.x(), edit->width()),
                    local(point.y(), origin.y(), edit->height()));
    const Seen& s = seen();
    return s.offsets.Character(std::clamp(edit->cursorPositionAt(at), 0, int(s.text.size())));
}

void FieldAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    const Seen& s = seen();
    if (!IsRange(s.offsets.Count(), startIndex, &endIndex)) return;
    field()->setCursorPosition(s.offsets.Unit(endIndex));
    field()->setCursorPosition(s.offsets.Unit(startIndex));
}

// A field's text has no attributes of its own: one run, the whole text,
// as the desktop's other text entries report it.
QString FieldAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    const CharacterOffsets& offsets = seen().offsets;
    const bool inside = offsets.Holds(offset);
    *startOffset = inside ? 0 : -1;
    *endOffset = inside ? offsets.Count() : -1;
    return {};
}

// The shown text's units are the field's own: a mask character stands for
// each unit of a hidden text. A range that would split one of its
// characters in two is refused.
bool FieldAccessible::edit(int startOffset, int endOffset, const QString& text)
{
    const Seen& s = seen();
    if (!IsRange(s.offsets.Count(), startOffset, &endOffset)) return false;
    const int start = s.offsets.Unit(startOffset);
    const int end = s.offsets.Unit(endOffset);
    QString edited = field()->text();
    if (end > edited.size() || Splits(edited, start) || Splits(edited, end)) return false;
    field()->setText(edited.replace(start, end - start, Given(text)));
    return true;
}

void FieldAccessible::deleteText(int startOffset, int endOffset)
{
    edit(startOffset, endOffset, QString());
}

void FieldAccessible::insertText(int offset, const QString& text)
{
    edit(offset, offset, text);
}

bool FieldAccessible::insertText(int offset, const QString& text, int length)
{
    if (length < -1) return false;
    const CharacterOffsets given(text);
    if (length == -1 || length > given.Count()) length = given.Count();
    return edit(offset, offset, text.left(given.Unit(length)));
}

void FieldAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    edit(startOffset, endOffset, text);
}

QAccessibleInterface* FieldAccessibleFactory(const QString& key, QObject* object)
{
    auto* const field = qobject_cast<QLineEdit*>(object);
    if (key != QLatin1String("QLineEdit") || !field) return nullptr;
    return new FieldAccessible(field);
}

void InstallFieldAccessible()
{
    QAccessible::installFactory(&FieldAccessibleFactory);
#ifdef SPIKETRACE_FIELD_CALLS
    AnswerFieldCalls();
#endif
}

}  // namespace spiketrace
