#include "accessibility/TextItems.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace spiketrace {

namespace {

// The offsets where the text's items begin and end, from 0 to its length.
// A word item is a word or a run of what stands between words: a boundary
// counts where QTextBoundaryFinder says it starts or ends an item.
//
// Written here rather than left to QAccessibleTextInterface: Qt 6.4's line
// edit, which answers with it, spins for ever when asked for the word or
// the sentence at the end of its text, and for the word at offset 0 of a
// text that begins with a sign ("-65"). QTextBoundaryFinder's
// toNextBoundary() "returns -1 if there is no next boundary", and
// toPreviousBoundary() likewise at the start; the finder then stands at -1,
// not at a boundary, and goes on answering -1. Qt's walk to the end of an
// item, as it behaves, stops only at a boundary that starts or ends an item,
// or once the position is no longer below the text's length; -1 is below
// it. Here the walk ends where the finder answers -1.
QList<int> Boundaries(const QString& text, QAccessible::TextBoundaryType boundary)
{
    QList<int> at{0};
    QTextBoundaryFinder::BoundaryType type = QTextBoundaryFinder::Grapheme;
    switch (boundary) {
    case QAccessible::CharBoundary: break;
    case QAccessible::WordBoundary: type = QTextBoundaryFinder::Word; break;
    case QAccessible::SentenceBoundary: type = QTextBoundaryFinder::Sentence; break;
    default:
        // One line: a line edit lays its text out on one line, whatever
        // it holds.
        if (!text.isEmpty()) at.append(text.size());
        return at;
    }
    QTextBoundaryFinder finder(type, text);
    const auto item = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    for (int next = finder.toNextBoundary(); next > 0 && next <= text.size();
         next = finder.toNextBoundary()) {
        if (next == text.size() || (finder.boundaryReasons() & item)) at.append(next);
    }
    return at;
}

}  // namespace

TextItem ItemNear(const QString& text, QAccessible::TextBoundaryType boundary, int offset,
                  ItemSide side)
{
    const int length = int(text.size());
    if (offset < 0 || offset > length) return {-1, -1};
    const QList<int> at = Boundaries(text, boundary);
    // Item i runs from at[i] to at[i + 1]; the last index, at.size() - 1,
    // stands for the empty item at the end of the text.
    const int last = int(at.size()) - 1;
    int index = int(std::upper_bound(at.begin(), at.end(), offset) - at.begin()) - 1;
    if (offset == length && boundary != QAccessible::CharBoundary) index = std::max(0, last - 1);
    if (side == ItemSide::Before) --index;
    if (side == ItemSide::After) ++index;
    if (index < 0) return {0, 0};
    if (index >= last) return {length, length};
    return {at[index], at[index + 1]};
}

CharacterOffsets::CharacterOffsets(const QString& text) : units_(int(text.size()))
{
    bool pairs = false;
    for (int unit = 0; unit < units_; ++unit) {
        if (pairs) starts_.push_back(unit);
        const bool pair = text[unit].isHighSurrogate() && unit + 1 < units_ &&
                          text[unit + 1].isLowSurrogate();
        if (pair && !pairs) {
            // Every character so far was one unit.
            for (int before = 0; before <= unit; ++before) starts_.push_back(before);
            pairs = true;
        }
        if (pair) ++unit;
        ++count_;
    }
    if (pairs) starts_.push_back(units_);
}

int CharacterOffsets::Unit(int character) const
{
    return starts_.empty() ? character : starts_[std::size_t(character)];
}

int CharacterOffsets::Character(int unit) const
{
    if (starts_.empty()) return unit;
    return int(std::upper_bound(starts_.begin(), starts_.end(), unit) - starts_.begin()) - 1;
}

}  // namespace spiketrace
