#pragma once

namespace spiketrace {

// Has the fields answer, over the accessibility bus, the three calls that
// Qt's AT-SPI bridge answers wrongly from a text interface:
// GetRangeExtents, which the bridge answers with one characterRect() for
// every offset up to the range's end, so that an end of INT_MAX never
// comes back; InsertText, whose text the bridge first resizes to the
// length asked, in UTF-16 units, with whatever the new memory held (4 GB
// of it for INT_MAX); and GetCharacterAtOffset, which Qt 6.4's bridge
// answers with the first byte of the character's local 8-bit encoding.
// Once the bridge is up, a D-Bus virtual object stands in its place on
// its connection, answers these for a FieldAccessible
// (FieldAccessible::rangeRect, characterAt and insertText with a length)
// and hands every other call to the bridge as it came, but for one that
// lacks arguments the bridge would read of it, which it refuses
// (BridgeArguments.h).
//
// It neither starts the bridge nor connects to a bus: it waits for Qt to
// turn accessibility on. Called again, it does nothing more.
void AnswerFieldCalls();

}  // namespace spiketrace
