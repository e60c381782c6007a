/*
 * Orders UTF-16 names by their folded units, skipping units that fold to 0.
 */
#include "platform/text/HFSPlusUnicodeCompare.h"

#include "platform/text/TextTables.h"

UniChar HFSPlusFoldUnit(UniChar unit) {
  // The first 256 entries give, by high byte, the offset of a block in the same table; 0 leaves
  // the unit unchanged.
  UInt16 page = text_tables::kHFSPlusFoldTable[unit >> 8];
  return page != 0 ? text_tables::kHFSPlusFoldTable[page + (unit & 0xFF)] : unit;
}

SInt32 FastUnicodeCompare(const UniChar* a, size_t aLength, const UniChar* b, size_t bLength) {
  size_t i = 0, j = 0;
  for (;;) {
    UniChar ca = 0, cb = 0;
    // Skip ignorable characters; an exhausted string gives 0.
    while (ca == 0 && i < aLength) ca = HFSPlusFoldUnit(a[i++]);
    while (cb == 0 && j < bLength) cb = HFSPlusFoldUnit(b[j++]);
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both are 0 only when both strings are used up.
    if (ca == 0) return 0;
  }
}
