/*
 * Checks editing, searching and comparing of HFSUniStr255 strings, and the comparison of UTF-8
 * text in HFS Plus order. U builds the inputs from literals and S turns results back for
 * comparison. Positions count from 1, and 0 stands for no position or no match. In the editing
 * test the steps build on one another: the same string is passed from call to call, so moving or
 * removing a step changes what later ones expect.
 */
#include "foundation/UnicodeStrings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text must have at most 255 units, since the copy has no bound of its own.
HFSUniStr255 U(const std::u16string& s) {
  HFSUniStr255 n{};
  n.length = UInt16(s.size());
  for (size_t i = 0; i < s.size(); ++i) n.unicode[i] = s[i];
  return n;
}

std::u16string S(const HFSUniStr255& n) { return std::u16string(reinterpret_cast<const char16_t*>(n.unicode), n.length); }

}  // namespace

TEST(UnicodeStrings, CopyAppendInsertDeleteKeepTheirCaps) {
  HFSUniStr255 t = U(std::u16string(254, u'a'));
  HFSUniStr255 xy = U(u"XY");
  // 254 units leave room for one more, so X goes in and Y is dropped.
  AppendUnicodeString(&xy, &t);
  EXPECT_EQ(t.length, 255);
  EXPECT_EQ(t.unicode[254], 'X');
  AppendUnicodeString(&xy, &t);  // full: nothing changes
  EXPECT_EQ(t.length, 255);

  t = U(std::u16string(254, u'a'));
  // At the cap it is the inserted text that is cut, not the tail: X fits and all 254 old units
  // stay.
  InsertUnicodeString(&xy, &t, 1);
  EXPECT_EQ(S(t), u"X" + std::u16string(254, u'a'));

  t = U(u"0123456789AB");
  // The 12 units are already over the cap of 10, so the string is cut to 10 and nothing is
  // appended.
  AppendUnicodeStringMax(&xy, &t, 10);
  EXPECT_EQ(S(t), u"0123456789");
  // Ten units under a cap of 11 leave room for X only, which becomes the third unit.
  InsertUnicodeStringMax(&xy, &t, 3, 11);
  EXPECT_EQ(S(t), u"01X23456789");
  InsertUnicodeStringMax(&xy, &t, 99, 255);  // past the end appends
  EXPECT_EQ(S(t), u"01X23456789XY");
  InsertUnicodeString(&xy, &t, 0);  // position 0 does nothing
  EXPECT_EQ(t.length, 13);

  DeleteFromUnicodeString(&t, 3, 1);
  EXPECT_EQ(S(t), u"0123456789XY");
  // The count of 50 is cut to the two units left from position 11.
  DeleteFromUnicodeString(&t, 11, 50);
  EXPECT_EQ(S(t), u"0123456789");
  // With ten units, position 11 is just past the end; neither it nor position 0 deletes anything.
  DeleteFromUnicodeString(&t, 11, 1);
  DeleteFromUnicodeString(&t, 0, 1);
  EXPECT_EQ(t.length, 10);

  HFSUniStr255 c;
  CopyUnicodeStringMax(&t, &c, 4);
  EXPECT_EQ(S(c), u"0123");
  AppendUnicodeString(&c, &c);  // a string appended to itself
  EXPECT_EQ(S(c), u"01230123");
  // The inserted text must be the string as it was before the call, although its tail moves to
  // make room: 0, then 01230123, then 1230123.
  InsertUnicodeString(&c, &c, 2);
  EXPECT_EQ(S(c), u"0012301231230123");
}

TEST(UnicodeStrings, FindAndReplace) {
  HFSUniStr255 s = U(u"Copy %0 to %0");
  HFSUniStr255 pat = U(u"%0"), disk = U(u"disk");
  // The matches start at 6 and 12. Searching back from 11 passes over the later one, and from 5
  // there is none left.
  EXPECT_EQ(FindInUnicodeStringBackward(&pat, &s, s.length, true), 12);
  EXPECT_EQ(FindInUnicodeStringBackward(&pat, &s, 11, true), 6);
  EXPECT_EQ(FindInUnicodeStringBackward(&pat, &s, 5, true), 0);
  EXPECT_TRUE(ReplaceInUnicodeString(&disk, &pat, &s, true));
  EXPECT_EQ(S(s), u"Copy disk to disk");
  EXPECT_FALSE(ReplaceInUnicodeString(&disk, &pat, &s, true));
  // HFS Plus order ignores case; the binary order does not.
  HFSUniStr255 name = U(u"Report.TXT"), ext = U(u".txt"), none = U(u"");
  EXPECT_EQ(FindInUnicodeStringBackward(&ext, &name, 10, false), 7);
  EXPECT_EQ(FindInUnicodeStringBackward(&ext, &name, 10, true), 0);
  // An empty replacement deletes the match, here .TXT found by .txt because case is ignored.
  EXPECT_TRUE(ReplaceInUnicodeStringMax(&none, &ext, &name, false, 255));
  EXPECT_EQ(S(name), u"Report");
  // Replacement that grows past the cap keeps the cap.
  HFSUniStr255 many = U(u"aaaa"), a = U(u"a"), big = U(u"bbb");
  EXPECT_TRUE(ReplaceInUnicodeStringMax(&big, &a, &many, true, 6));
  EXPECT_EQ(many.length, 6);

  HFSUniStr255 templ = U(u"Disk ^0 is full (^0)"), value = U(u"Work"), out;
  EXPECT_TRUE(SubstitutePlaceholderUnicode(&templ, &value, &out, '^', '0'));
  EXPECT_EQ(S(out), u"Disk Work is full (Work)");
  EXPECT_FALSE(SubstitutePlaceholderUnicode(nullptr, &value, &out, '^', '0'));
}

TEST(UnicodeStrings, Comparisons) {
  HFSUniStr255 abc = U(u"ABC"), lower = U(u"abc"), joined = U(u"ab\u200Cc");
  EXPECT_EQ(CompareUnicodeStringsHFSPlus(&abc, &lower), 0);
  EXPECT_LT(CompareUnicodeStringsBinary(&abc, &lower), 0);
  // The result is the difference of the first units that differ, 65 - 97 = -32, not just a sign.
  EXPECT_EQ(CompareUnicodeStringsBinary(&abc, &lower), 'A' - 'a');
  EXPECT_EQ(CompareUnicodeStringsHFSPlus(&lower, &joined), 0);
  EXPECT_TRUE(EqualUnicodeStrings(&abc, &lower, false));
  EXPECT_FALSE(EqualUnicodeStrings(&abc, &lower, true));
  // U+0000 sorts after every other character in both orders.
  HFSUniStr255 nul = U(std::u16string(u"a\0", 2)), high = U(u"a\uFFFD");
  EXPECT_GT(CompareUnicodeStringsBinary(&nul, &high), 0);
  EXPECT_GT(CompareUnicodeStringsHFSPlus(&nul, &high), 0);
  HFSUniStr255 ab = U(u"ab");
  // These differ at the first unit already: 'a' - 'A' is 32, the same number as 'b' - 'B'.
  EXPECT_EQ(CompareUnicodeStringsBinary(&ab, &abc), 'b' - 'B');
  // Here ab is a prefix of the other string, so no unit differs and the shorter one sorts first.
  EXPECT_EQ(CompareUnicodeStringsBinary(&ab, &lower), -1);
}

TEST(UnicodeStrings, UTF8Comparison) {
  auto cmp = [](const std::string& a, const std::string& b) {
    return CompareUTF8HFSPlus(reinterpret_cast<const UInt8*>(a.data()), a.size(),
                              reinterpret_cast<const UInt8*>(b.data()), b.size());
  };
  EXPECT_EQ(cmp("ABC", "abc"), 0);
  EXPECT_EQ(cmp("ab\xE2\x80\x8C" "c", "abc"), 0);
  EXPECT_LT(cmp("abc", "abd"), 0);
  EXPECT_LT(cmp("ab", "abc"), 0);
  EXPECT_LT(cmp("\xC3\x84", "\xC3\xA4"), 0);  // precomposed letters are not folded
  EXPECT_EQ(cmp("\xC3\x84", "\xC3\x84"), 0);
  EXPECT_GT(cmp(std::string("a\0", 2), "a\xEF\xBF\xBD"), 0);
  // A broken sequence ends its string with the missing bits set.
  EXPECT_EQ(cmp("\xE2", "\xE2\xBF\xBF"), 0);  // 0x2FFF both
  // The lead byte gives 0x2000 and the twelve missing bits make it 0x2FFF; xyz after it is not
  // compared, or the first string would sort later.
  EXPECT_EQ(cmp("\xE2xyz", "\xE2"), 0);
  // Stray continuation bytes and four-byte leads give 0xFFFF and end the string.
  EXPECT_EQ(cmp("\x80" "abc", "\xF0\x9F\x98\x80"), 0);
  // The stray byte counts as 0xFFFF, above the U+FFFD on the other side.
  EXPECT_GT(cmp("\x80", "\xEF\xBF\xBD"), 0);
  // The first byte is the length. Folding makes the first two letters equal and leaves c before d;
  // raw bytes would give the opposite sign, as 'a' is above 'A'.
  const UInt8 a[] = {3, 'a', 'b', 'c'}, b[] = {3, 'A', 'B', 'D'};
  EXPECT_LT(CompareUTF8PascalStringsHFSPlus(a, b), 0);
}
