/*
 * Edits, searches and compares HFS Plus names in place, and compares UTF-8 text in the same
 * catalog order without building a name. The plain forms call the Max forms with a cap of 255, and
 * every stored length or cap passes through Len or Cap before it is used as a count. Replacement
 * is built from the backward search, the deletion and the capped insertion, so their 1-based
 * positions must agree. Routines that would overwrite an argument they still need work from a
 * local copy.
 */
#include "foundation/UnicodeStrings.h"

#include <algorithm>
#include <cstring>

#include "platform/text/HFSPlusUnicodeCompare.h"

namespace {

UInt16 Len(const HFSUniStr255* s) { return std::min<UInt16>(s->length, 255); }
UInt16 Cap(UInt16 cap) { return std::min<UInt16>(cap, 255); }

}  // namespace

void CopyUnicodeString(const HFSUniStr255* source, HFSUniStr255* target) { CopyUnicodeStringMax(source, target, 255); }

void CopyUnicodeStringMax(const HFSUniStr255* source, HFSUniStr255* target, UInt16 cap) {
  if (source == nullptr || target == nullptr) return;
  UInt16 n = std::min(Len(source), Cap(cap));
  // memmove allows the source and target to be the same string, in which case the call only cuts
  // it to the cap.
  std::memmove(target->unicode, source->unicode, n * sizeof(UniChar));
  target->length = n;
}

void AppendUnicodeString(const HFSUniStr255* source, HFSUniStr255* target) {
  AppendUnicodeStringMax(source, target, 255);
}

void AppendUnicodeStringMax(const HFSUniStr255* source, HFSUniStr255* target, UInt16 cap) {
  if (source == nullptr || target == nullptr) return;
  cap = Cap(cap);
  UInt16 have = Len(target);
  UInt16 add = Len(source);  // read before the target changes: they may be one string
  // A target at or over the cap is only cut; otherwise cap - have below would be zero or negative.
  // With a cap of 10, a target of 8 and a source of 5, two units are added and the length becomes
  // 10.
  if (have >= cap) {
    target->length = cap;
    return;
  }
  UInt16 n = std::min<UInt16>(add, cap - have);
  std::memmove(target->unicode + have, source->unicode, n * sizeof(UniChar));
  target->length = have + n;
}

void InsertUnicodeString(const HFSUniStr255* source, HFSUniStr255* target, SInt16 position) {
  InsertUnicodeStringMax(source, target, position, 255);
}

void InsertUnicodeStringMax(const HFSUniStr255* source, HFSUniStr255* target, SInt16 position, UInt16 cap) {
  if (source == nullptr || target == nullptr || position <= 0) return;
  cap = Cap(cap);
  UInt16 have = Len(target);
  if (have > cap) {
    target->length = cap;
    return;
  }
  HFSUniStr255 copy;  // the source may be the target
  CopyUnicodeString(source, &copy);
  // Turns the 1-based position into an index and clamps it to the end: position 9 in a 5-unit
  // string gives min(9, 6) - 1 = 5, an append.
  UInt16 at = std::min<UInt16>(UInt16(position), have + 1) - 1;
  // Limiting the inserted units, not the tail, keeps all existing text. The result has have + n
  // units, at most the cap, so the move stays inside the array.
  UInt16 n = std::min<UInt16>(copy.length, cap - have);
  // The tail must move before the new units are written, or they would overwrite it.
  std::memmove(target->unicode + at + n, target->unicode + at, (have - at) * sizeof(UniChar));
  std::memcpy(target->unicode + at, copy.unicode, n * sizeof(UniChar));
  target->length = have + n;
}

void DeleteFromUnicodeString(HFSUniStr255* string, SInt16 position, SInt16 count) {
  if (string == nullptr || position <= 0 || count <= 0) return;
  UInt16 have = Len(string);
  if (position > have) return;
  UInt16 at = position - 1;
  // Position 2 with count 10 in a 5-unit string gives index 1 and min(10, 4) = 4 units removed,
  // leaving one.
  UInt16 n = std::min<UInt16>(count, have - at);
  std::memmove(string->unicode + at, string->unicode + at + n, (have - at - n) * sizeof(UniChar));
  string->length = have - n;
}

SInt16 FindInUnicodeStringBackward(const HFSUniStr255* pattern, const HFSUniStr255* string, SInt16 start,
                                   Boolean binary) {
  if (pattern == nullptr || string == nullptr) return 0;
  UInt16 m = Len(pattern), n = Len(string);
  if (m == 0 || m > n || start <= 0) return 0;
  // A 2-unit pattern in a 5-unit string can start no later than position 4, so a larger `start` is
  // lowered to that.
  SInt16 last = SInt16(n - m + 1);  // matches lie wholly inside the string
  HFSUniStr255 window;
  // The window has exactly the pattern's length in both compare modes, which lets
  // ReplaceInUnicodeStringMax delete what.length units for a match.
  window.length = m;
  for (SInt16 pos = std::min(start, last); pos >= 1; --pos) {
    std::memcpy(window.unicode, string->unicode + pos - 1, m * sizeof(UniChar));
    if (CompareUnicodeStrings(&window, pattern, binary) == 0) return pos;
  }
  return 0;
}

Boolean ReplaceInUnicodeString(const HFSUniStr255* replacement, const HFSUniStr255* pattern, HFSUniStr255* string,
                               Boolean binary) {
  return ReplaceInUnicodeStringMax(replacement, pattern, string, binary, 255);
}

Boolean ReplaceInUnicodeStringMax(const HFSUniStr255* replacement, const HFSUniStr255* pattern,
                                  HFSUniStr255* string, Boolean binary, UInt16 cap) {
  if (replacement == nullptr || pattern == nullptr || string == nullptr || Len(pattern) == 0) return false;
  HFSUniStr255 with, what;  // the string changes under the loop
  CopyUnicodeString(replacement, &with);
  CopyUnicodeString(pattern, &what);
  Boolean replaced = false;
  SInt16 start = SInt16(Len(string));
  while (start > 0) {
    SInt16 at = FindInUnicodeStringBackward(&what, string, start, binary);
    if (at == 0) break;
    DeleteFromUnicodeString(string, at, SInt16(what.length));
    // The cap limits what goes in, and a replacement that is cut still counts as made. In a full
    // 255-unit string, replacing one unit by three inserts only one, since the deletion leaves
    // 254.
    InsertUnicodeStringMax(&with, string, at, cap);
    replaced = true;
    // The next match must begin before this one, so the loop ends even when the replacement
    // contains the pattern. Replacing "a" by "aa" in "aba" changes position 3, then position 1,
    // and gives "aabaa".
    start = SInt16(at - 1);
  }
  return replaced;
}

Boolean SubstitutePlaceholderUnicode(const HFSUniStr255* templ, const HFSUniStr255* value, HFSUniStr255* target,
                                     UInt8 first, UInt8 second) {
  if (templ == nullptr || value == nullptr || target == nullptr) return false;
  HFSUniStr255 copy;
  CopyUnicodeString(value, &copy);  // the value may be the target
  CopyUnicodeString(templ, target);
  HFSUniStr255 placeholder;
  placeholder.length = 2;
  placeholder.unicode[0] = first;
  placeholder.unicode[1] = second;
  // The HFS Plus order ignores case, so a letter in the placeholder matches in either case. When
  // nothing matches, the target still holds the template.
  return ReplaceInUnicodeString(&copy, &placeholder, target, false);
}

SInt32 CompareUnicodeStringsBinary(const HFSUniStr255* a, const HFSUniStr255* b) {
  // A missing string gives -1 whichever side it is on, so the sign is no order in that case and
  // two missing strings do not compare as equal.
  if (a == nullptr || b == nullptr) return -1;
  UInt16 la = Len(a), lb = Len(b);
  UInt16 n = std::min(la, lb);
  for (UInt16 i = 0; i < n; ++i) {
    UniChar ca = a->unicode[i], cb = b->unicode[i];
    if (ca == cb) continue;
    // The zero tests come before the subtraction because plain subtraction would put a zero unit
    // first.
    if (ca == 0) return 1;  // a zero unit sorts after every other unit
    if (cb == 0) return -1;
    return SInt32(ca) - SInt32(cb);
  }
  if (la == lb) return 0;
  return la < lb ? -1 : 1;
}

SInt32 CompareUnicodeStringsHFSPlus(const HFSUniStr255* a, const HFSUniStr255* b) {
  if (a == nullptr || b == nullptr) return -1;
  return FastUnicodeCompare(a->unicode, Len(a), b->unicode, Len(b));
}

SInt32 CompareUnicodeStrings(const HFSUniStr255* a, const HFSUniStr255* b, Boolean binary) {
  return binary ? CompareUnicodeStringsBinary(a, b) : CompareUnicodeStringsHFSPlus(a, b);
}

Boolean EqualUnicodeStringsBinary(const HFSUniStr255* a, const HFSUniStr255* b) {
  return a != nullptr && b != nullptr && CompareUnicodeStringsBinary(a, b) == 0;
}

Boolean EqualUnicodeStringsHFSPlus(const HFSUniStr255* a, const HFSUniStr255* b) {
  return a != nullptr && b != nullptr && CompareUnicodeStringsHFSPlus(a, b) == 0;
}

Boolean EqualUnicodeStrings(const HFSUniStr255* a, const HFSUniStr255* b, Boolean binary) {
  return binary ? EqualUnicodeStringsBinary(a, b) : EqualUnicodeStringsHFSPlus(a, b);
}

namespace {

// Reads UTF-8 one character at a time the way the catalog compare does: a
// broken or unsupported sequence yields one last character and ends the text.
class UTF8Reader {
 public:
  // A null pointer is read as empty text whatever length comes with it.
  UTF8Reader(const UInt8* bytes, size_t length) : fBytes(bytes), fLength(bytes ? length : 0) {}

  // Next character, or false when the text is exhausted.
  bool Next(UniChar* out) {
    if (fPos >= fLength) return false;
    UInt8 lead = fBytes[fPos++];
    if (lead < 0x80) {
      *out = lead;
      return true;
    }
    int more;
    UInt32 value;
    if (lead >= 0xC0 && lead <= 0xDF) {
      more = 1;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      value = lead & 0x0F;
    } else {
      *out = 0xFFFF;  // stray continuation byte or a four-byte lead
      fPos = fLength;
      return true;
    }
    // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9. If E2 82 is
    // followed by no valid third byte, the value 0x82 is shifted by six and filled with ones,
    // giving 0x20BF. Three bytes carry at most 16 bits, so the cast to UniChar below drops
    // nothing.
    for (int k = 0; k < more; ++k) {
      if (fPos < fLength && fBytes[fPos] >= 0x80 && fBytes[fPos] <= 0xBF) {
        value = (value << 6) | (fBytes[fPos++] & 0x3F);
      } else {
        // Missing groups are all ones, and this text ends here.
        value = (value << (6 * (more - k))) | ((1u << (6 * (more - k))) - 1);
        fPos = fLength;
        break;
      }
    }
    *out = UniChar(value);
    return true;
  }

 private:
  const UInt8* fBytes;
  size_t fLength;
  size_t fPos = 0;
};

}  // namespace

SInt32 CompareUTF8HFSPlus(const UInt8* a, size_t aLength, const UInt8* b, size_t bLength) {
  UTF8Reader ra(a, aLength), rb(b, bLength);
  for (;;) {
    // Units that fold to 0 are skipped, so 0 remains only when a text is exhausted. It is below
    // every other folded unit, which puts a shorter text first: "ab" against "abc" ends with 0
    // against the fold of 'c' and returns -1.
    UniChar ca = 0, cb = 0, c;
    while (ca == 0 && ra.Next(&c)) ca = HFSPlusFoldUnit(c);
    while (cb == 0 && rb.Next(&c)) cb = HFSPlusFoldUnit(c);
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both sides are 0 here, so both texts ended together without a difference.
    if (ca == 0) return 0;
  }
}

SInt32 CompareUTF8PascalStringsHFSPlus(ConstStr255Param a, ConstStr255Param b) {
  // A missing string is refused here with -1, while CompareUTF8HFSPlus takes a null pointer as
  // empty text.
  if (a == nullptr || b == nullptr) return -1;
  return CompareUTF8HFSPlus(a + 1, a[0], b + 1, b[0]);
}
