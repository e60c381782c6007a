#include "blockeditor/search/QXNameSearcher.h"

#include "blockeditor/base/QXFoldTable.h"
#include "platform/text/HFSPlusUnicodeCompare.h"
#include "platform/toolbox/BigEndian.h"

namespace {

// The window of the name the mode compares against (begin, count), or
// false when the name cannot hold the pattern there.
bool ModeWindow(UInt32 mode, UInt32 patternLength, UInt32 nameLength, UInt32* begin, UInt32* count) {
  if (patternLength == 0 || nameLength < patternLength) return false;
  switch (mode) {
    case QXNameSearcher::kBeginsWith:
      *begin = 0;
      *count = patternLength;
      return true;
    case QXNameSearcher::kEndsWith:
      *begin = nameLength - patternLength;
      *count = patternLength;
      return true;
    case QXNameSearcher::kContains:
      *begin = 0;
      *count = nameLength;
      return true;
    case QXNameSearcher::kIs:
      *begin = 0;
      *count = nameLength;
      return nameLength == patternLength;
    default:
      return false;
  }
}

// Whether the pattern occurs in the `count` elements from `at`, comparing
// each pair with `same`.
template <class Same>
bool Occurs(UInt32 patternLength, UInt32 at, UInt32 count, Same same) {
  for (UInt32 start = at; start + patternLength <= at + count; ++start) {
    UInt32 i = 0;
    while (i < patternLength && same(i, start + i)) ++i;
    if (i == patternLength) return true;
  }
  return false;
}

// Ignorable characters fold to 0 in the volume's order; here they stay
// themselves, so that a joiner matches only a joiner.
UniChar FoldUnit(UniChar unit) {
  const UniChar folded = HFSPlusFoldUnit(unit);
  return folded == 0 || folded == 0xFFFF ? unit : folded;
}

}  // namespace

Boolean QXNameSearcher::MatchBytes(const UInt8* pattern, UInt32 patternLength, const UInt8* name,
                                   UInt32 nameLength) const {
  UInt32 at = 0, count = 0;
  if (!ModeWindow(fMode, patternLength, nameLength, &at, &count)) return false;
  if (fExact) return Occurs(patternLength, at, count, [&](UInt32 p, UInt32 n) { return pattern[p] == name[n]; });
  return Occurs(patternLength, at, count,
                [&](UInt32 p, UInt32 n) { return kQXFoldTable[pattern[p]] == kQXFoldTable[name[n]]; });
}

Boolean QXNameSearcher::MatchUnicode(const UniChar* pattern, UInt32 patternLength, const UInt8* name,
                                     UInt32 nameLength) const {
  UInt32 at = 0, count = 0;
  if (!ModeWindow(fMode, patternLength, nameLength, &at, &count)) return false;
  auto unit = [name](UInt32 n) { return UniChar(GetBE16(name + 2 * size_t(n))); };
  if (fExact) return Occurs(patternLength, at, count, [&](UInt32 p, UInt32 n) { return pattern[p] == unit(n); });
  return Occurs(patternLength, at, count,
                [&](UInt32 p, UInt32 n) { return FoldUnit(pattern[p]) == FoldUnit(unit(n)); });
}
