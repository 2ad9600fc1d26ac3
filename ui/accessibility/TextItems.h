#pragma once

#include <QAccessible>
#include <QString>
#include <vector>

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

// A text's offsets in characters (Unicode code points), as AT-SPI counts
// them, against its UTF-16 units, as a QString counts them: an emoji or a
// mathematical digit ("𝟖") is one character and two units. A lone
// surrogate is a character of its own, as it is once the text is UTF-8 on
// the bus (U+FFFD). Made in one pass over the text; each conversion after
// that takes no longer than a binary search.
class CharacterOffsets {
public:
    explicit CharacterOffsets(const QString& text = QString());

    int Count() const { return count_; }
    // Whether `character` is an offset of the text, 0 to Count().
    bool Holds(int character) const { return character >= 0 && character <= count_; }
    // The unit at which character `character` (0 to Count()) starts;
    // Count() gives the text's length in units.
    int Unit(int character) const;
    // The character that holds unit `unit` (0 to the length in units).
    int Character(int unit) const;

private:
    int count_ = 0;
    int units_ = 0;
    // Where each character after a pair starts; empty while there is none,
    // the common case, when characters and units are the same.
    std::vector<int> starts_;
};

}  // namespace spiketrace
