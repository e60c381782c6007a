// Copy, append, insert, delete, compare, search and replace on
// length-prefixed strings.
#include "foundation/PascalStrings.h"

#include <cstring>

#include "platform/toolbox/MemoryManager.h"

namespace {

// Folding goes to lower case, which affects ordering as well as equality: '_' (0x5F) sorts after
// 'A' in an exact comparison but before it when case is ignored, as 'A' then counts as 0x61.
UInt8 Fold(UInt8 c) { return (c >= 'A' && c <= 'Z') ? UInt8(c + ('a' - 'A')) : c; }

bool SameChar(UInt8 a, UInt8 b, Boolean caseSensitive) {
  return caseSensitive ? a == b : Fold(a) == Fold(b);
}

// Whether the characters at string[position..] equal the whole pattern.
bool MatchesAt(ConstStr255Param pattern, ConstStr255Param string, int position, Boolean caseSensitive) {
  // There is no range check here: callers must make sure that position + n - 1 does not pass the
  // string's length. An empty pattern matches at once.
  const int n = pattern[0];
  for (int i = 1; i <= n; ++i)
    if (!SameChar(pattern[i], string[position + i - 1], caseSensitive)) return false;
  return true;
}

// A private copy, so that a source that overlaps the target stays intact
// while the target moves.
void Snapshot(ConstStr255Param source, Str255 copy) { std::memcpy(copy, source, size_t(source[0]) + 1); }

}  // namespace

void CopyPascalString(ConstStr255Param source, StringPtr target) { CopyPascalStringMax(source, target, 255); }

void CopyPascalStringMax(ConstStr255Param source, StringPtr target, UInt8 cap) {
  if (source == nullptr || target == nullptr) return;
  // The length is taken before anything is written and BlockMoveData copes with overlap, so source
  // and target may share memory.
  const UInt8 length = source[0] < cap ? source[0] : cap;
  BlockMoveData(source + 1, target + 1, length);
  target[0] = length;
}

void CToPascalString(const char* source, StringPtr target) {
  if (source == nullptr || target == nullptr) return;
  // In a shared buffer the text moves up by one byte and the length byte lands on its first
  // character, so the result is built apart. The limit of 255 keeps the length within one byte.
  Str255 temp;
  const size_t length = strnlen(source, 255);
  std::memcpy(temp + 1, source, length);
  temp[0] = UInt8(length);
  std::memcpy(target, temp, length + 1);
}

void AppendPascalString(ConstStr255Param source, StringPtr target) {
  AppendPascalStringMax(source, target, 255);
}

void AppendPascalStringMax(ConstStr255Param source, StringPtr target, UInt8 cap) {
  if (source == nullptr || target == nullptr) return;
  // One past the last character is the append position; the insert routine applies the cap.
  InsertPascalStringMax(source, target, SInt16(target[0] + 1), cap);
}

void InsertPascalString(ConstStr255Param source, StringPtr target, SInt16 position) {
  InsertPascalStringMax(source, target, position, 255);
}

void InsertPascalStringMax(ConstStr255Param source, StringPtr target, SInt16 position, UInt8 cap) {
  if (source == nullptr || target == nullptr || position <= 0) return;
  if (target[0] > cap) {
    target[0] = cap;
    return;
  }
  const int length = target[0];
  if (position > length + 1) position = SInt16(length + 1);
  const int room = cap - length;
  // Only the new text is shortened: with cap 10, 8 characters present and 5 to insert, room is 2
  // and two characters go in.
  const int n = source[0] < room ? source[0] : room;
  if (n == 0) return;
  // The source may be the target itself, and the tail move below would change it before it is
  // read.
  Str255 copy;
  Snapshot(source, copy);
  // The tail must move right before the new text is written, or that text would overwrite it. When
  // appending, the tail is zero bytes long.
  BlockMoveData(target + position, target + position + n, length - position + 1);
  BlockMoveData(copy + 1, target + position, n);
  target[0] = UInt8(length + n);
}

void DeleteFromPascalString(StringPtr string, SInt16 position, SInt16 count) {
  if (string == nullptr || position <= 0 || count <= 0) return;
  const int length = string[0];
  if (position > length) return;
  const int available = length - position + 1;
  // Cuts the count to what is there: from position 4 of a 5-character string at most 2 characters
  // go, however large the count is.
  const int n = count < available ? count : available;
  BlockMoveData(string + position + n, string + position, length - position + 1 - n);
  string[0] = UInt8(length - n);
}

SInt16 ComparePascalStrings(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive) {
  // This -1 does not depend on which argument is missing, so swapping them does not reverse the
  // sign. EqualPascalStrings checks for null itself.
  if (a == nullptr || b == nullptr) return -1;
  const int common = a[0] < b[0] ? a[0] : b[0];
  for (int i = 1; i <= common; ++i) {
    const UInt8 ca = caseSensitive ? a[i] : Fold(a[i]);
    const UInt8 cb = caseSensitive ? b[i] : Fold(b[i]);
    if (ca != cb) return SInt16(int(ca) - int(cb));
  }
  // When one string begins with the other, the shorter sorts first: "ab" against "abcd" gives -2.
  return SInt16(int(a[0]) - int(b[0]));
}

SInt16 ComparePascalStringsExact(ConstStr255Param a, ConstStr255Param b) { return ComparePascalStrings(a, b, true); }

SInt16 ComparePascalStringsNoCase(ConstStr255Param a, ConstStr255Param b) {
  return ComparePascalStrings(a, b, false);
}

Boolean EqualPascalStrings(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive) {
  if (a == nullptr || b == nullptr) return false;
  // Strings of different length are settled without looking at their characters.
  return a[0] == b[0] && ComparePascalStrings(a, b, caseSensitive) == 0;
}

Boolean EqualPascalStringsExact(ConstStr255Param a, ConstStr255Param b) { return EqualPascalStrings(a, b, true); }

Boolean EqualPascalStringsNoCase(ConstStr255Param a, ConstStr255Param b) { return EqualPascalStrings(a, b, false); }

Boolean PascalStringHasPrefix(ConstStr255Param prefix, ConstStr255Param string, Boolean caseSensitive) {
  // The length test is what keeps MatchesAt inside the string. An empty prefix matches any string.
  if (prefix == nullptr || string == nullptr || string[0] < prefix[0]) return false;
  return MatchesAt(prefix, string, 1, caseSensitive);
}

Boolean PascalStringHasPrefixExact(ConstStr255Param prefix, ConstStr255Param string) {
  return PascalStringHasPrefix(prefix, string, true);
}

Boolean PascalStringHasPrefixNoCase(ConstStr255Param prefix, ConstStr255Param string) {
  return PascalStringHasPrefix(prefix, string, false);
}

Boolean PascalStringHasSuffix(ConstStr255Param suffix, ConstStr255Param string, Boolean caseSensitive) {
  if (suffix == nullptr || string == nullptr || string[0] < suffix[0]) return false;
  // The suffix can only start at one place: "cat" in "bobcat" is tested at 6 - 3 + 1 = 4.
  return MatchesAt(suffix, string, string[0] - suffix[0] + 1, caseSensitive);
}

Boolean PascalStringHasSuffixExact(ConstStr255Param suffix, ConstStr255Param string) {
  return PascalStringHasSuffix(suffix, string, true);
}

Boolean PascalStringHasSuffixNoCase(ConstStr255Param suffix, ConstStr255Param string) {
  return PascalStringHasSuffix(suffix, string, false);
}

SInt16 FindInPascalStringBackward(ConstStr255Param pattern, ConstStr255Param string, SInt16 start,
                                  Boolean caseSensitive) {
  if (pattern == nullptr || string == nullptr || pattern[0] == 0) return 0;
  // A match must lie wholly inside the string.
  const int last = int(string[0]) - int(pattern[0]) + 1;
  // Callers may pass the string's full length as start, since it is lowered to the last place
  // where the pattern fits. A pattern longer than the string makes last zero or less, so the loop
  // does not run.
  int position = start < last ? start : last;
  for (; position >= 1; --position) {
    if (!SameChar(string[position], pattern[1], caseSensitive)) continue;
    if (MatchesAt(pattern, string, position, caseSensitive)) return SInt16(position);
  }
  return 0;
}

SInt16 FindLastInPascalStringExact(ConstStr255Param pattern, ConstStr255Param string) {
  // The length is read to form the start argument, before the callee's own null check could help.
  if (string == nullptr) return 0;
  return FindInPascalStringBackward(pattern, string, string[0], true);
}

SInt16 FindLastInPascalStringNoCase(ConstStr255Param pattern, ConstStr255Param string) {
  if (string == nullptr) return 0;
  return FindInPascalStringBackward(pattern, string, string[0], false);
}

SInt16 FindCharInPascalString(ConstStr255Param string, SInt16 start, UInt8 byte) {
  if (string == nullptr || start <= 0) return 0;
  // The byte is compared exactly, without folding, and a start past the end finds nothing.
  for (int i = start; i <= string[0]; ++i)
    if (string[i] == byte) return SInt16(i);
  return 0;
}

Boolean ReplaceInPascalString(ConstStr255Param replacement, ConstStr255Param pattern, StringPtr string,
                              Boolean caseSensitive) {
  return ReplaceInPascalStringMax(replacement, pattern, string, caseSensitive, 255);
}

Boolean ReplaceInPascalStringMax(ConstStr255Param replacement, ConstStr255Param pattern,
                                 StringPtr string, Boolean caseSensitive, UInt8 cap) {
  if (replacement == nullptr || pattern == nullptr || string == nullptr || pattern[0] == 0) return false;
  // The string changes under the loop; keep the arguments apart from it.
  Str255 with, what;
  Snapshot(replacement, with);
  Snapshot(pattern, what);
  Boolean replaced = false;
  int start = string[0];
  while (start > 0) {
    const SInt16 at = FindInPascalStringBackward(what, string, SInt16(start), caseSensitive);
    if (at == 0) break;
    // Deleting first frees room under the cap, so in a full 255-character string a replacement no
    // longer than the pattern still fits whole under the default cap.
    DeleteFromPascalString(string, at, what[0]);
    InsertPascalStringMax(with, string, at, cap);
    replaced = true;
    // Text left of the match has not moved, so its positions remain valid. The start drops with
    // every round, which ends the loop even if the replacement contains the pattern.
    start = at - 1;
  }
  return replaced;
}

Boolean SubstitutePlaceholder(ConstStr255Param templ, ConstStr255Param value, StringPtr target, UInt8 first,
                              UInt8 second) {
  if (templ == nullptr || value == nullptr || target == nullptr) return false;
  Str255 copy;
  Snapshot(value, copy);  // the value may live in the target
  // The template is in the target before the search begins, so a false result for an absent
  // placeholder still leaves the unchanged template there.
  CopyPascalString(templ, target);
  const UInt8 placeholder[3] = {2, first, second};
  return ReplaceInPascalString(copy, placeholder, target, false);
}
