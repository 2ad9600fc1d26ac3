#pragma once

#include <QAccessible>
#include <QString>

namespace spiketrace {

// A stretch of a text, from `start` up to `end`, as an accessible text
// interface reports it.
struct TextItem {
    int start;
    int end;
};

// Which item an accessibility query asks for, relative to its offset.
enum class ItemSide { Before, At, After };

// The item of the given boundary type before, at or after `offset` in a
// one-line text. The items are the text's characters (grapheme clusters),
// its words and its sentences as QTextBoundaryFinder finds them; the whole
// text is its one line, paragraph and "no boundary" item. The item at an
// offset is the one that holds the character there; at the end of the text
// the last one, which the caret stands at the end of, but for characters:
// no character follows the last. Before and after are the neighbours of the
// item at the offset; where there is none, the answer is the empty item at
// that end of the text. An offset outside the text answers {-1, -1}.
TextItem ItemNear(const QString& text, QAccessible::TextBoundaryType boundary, int offset,
                  ItemSide side);

}  // namespace spiketrace
