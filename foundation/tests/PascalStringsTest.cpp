/*
 * Checks copying, editing, comparing, searching and replacing in length-prefixed strings, mostly
 * at the edges: full strings, smaller caps, positions outside the text, null arguments and buffers
 * that serve as both source and target. Positions count from 1, which leaves 0 free to mean that
 * nothing was found. Each test builds its strings through a small wrapper, calls the function on
 * them and reads the result back as std::string.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/PascalStrings.h"

namespace {

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// A length-prefixed copy of a text, for arguments.
struct P {
  // One length byte and up to 255 characters, so the text given to the constructor must not be
  // longer than that.
  Str255 s;
  P(const std::string& text) {  // NOLINT: implicit on purpose
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  operator StringPtr() { return s; }
  operator ConstStr255Param() const { return s; }
};

}  // namespace

TEST(PascalStrings, CopyAndCToPascalStringCap) {
  P source(std::string(255, 'a'));
  Str255 target;
  CopyPascalStringMax(source, target, 10);
  EXPECT_EQ(Text(target), std::string(10, 'a'));
  CopyPascalString(source, target);
  EXPECT_EQ(target[0], 255);

  const std::string longText(300, 'z');
  CToPascalString(longText.c_str(), target);
  EXPECT_EQ(Text(target), std::string(255, 'z'));

  // The same buffer as source and target.
  char shared[256] = "volume name";
  // The text moves up one byte to make room for the length. A simple front-to-back byte copy would
  // overwrite characters before reading them.
  CToPascalString(shared, reinterpret_cast<StringPtr>(shared));
  EXPECT_EQ(Text(reinterpret_cast<StringPtr>(shared)), "volume name");

  // A null source leaves the target alone, so the length is still 255 from the copy above.
  CopyPascalString(nullptr, target);  // nothing happens
  EXPECT_EQ(target[0], 255);
}

TEST(PascalStrings, AppendCutsOnlyTheAppendedText) {
  P s(std::string(254, 'a'));
  AppendPascalString(P("XY"), s);
  EXPECT_EQ(Text(s), std::string(254, 'a') + "X");
  AppendPascalString(P("Z"), s);
  EXPECT_EQ(Text(s), std::string(254, 'a') + "X");

  P twelve("abcdefghijkl");
  // The target itself is over the cap here, so it is cut from 12 characters to 10 and nothing is
  // appended.
  AppendPascalStringMax(P("mn"), twelve, 10);
  EXPECT_EQ(Text(twelve), "abcdefghij");

  P self("ab");
  // Source and target are one string, so the source length has to be taken before the target's
  // length grows.
  AppendPascalString(self, self);
  EXPECT_EQ(Text(self), "abab");
}

TEST(PascalStrings, InsertKeepsEveryTargetCharacter) {
  const std::string old(254, 'a');
  P s(old);
  // 254 + 2 is one too many. The inserted text loses its 'Y', and the target keeps its last
  // character.
  InsertPascalString(P("XY"), s, 1);
  EXPECT_EQ(Text(s), "X" + old);

  // The text goes in before the character at the position, and only what fits under the cap goes
  // in: "abc" with a cap of 4 has room for one dash, and with a cap of 3 for none.
  struct Case {
    const char* target;
    SInt16 position;
    UInt8 cap;
    const char* result;
  } cases[] = {
      {"abc", 2, 255, "a--bc"},
      {"abc", 4, 255, "abc--"},
      {"abc", 99, 255, "abc--"},  // past the end appends
      {"abc", 0, 255, "abc"},     // position 0 does nothing
      {"abc", 1, 4, "-abc"},
      {"abc", 1, 3, "abc"},
      {"abcdef", 1, 4, "abcd"},   // already over the cap: cut, nothing inserted
  };
  for (const Case& c : cases) {
    P t(c.target);
    InsertPascalStringMax(P("--"), t, c.position, c.cap);
    EXPECT_EQ(Text(t), c.result) << c.target << " at " << c.position << " cap " << int(c.cap);
  }
}

TEST(PascalStrings, DeleteCutsTheCountAtTheEnd) {
  // From position 5 only two characters remain, so a count of 99 removes just "ef". Position 0, a
  // position past the end and a count of 0 change nothing.
  struct Case {
    SInt16 position, count;
    const char* result;
  } cases[] = {
      {1, 2, "cdef"}, {5, 99, "abcd"}, {6, 1, "abcde"}, {7, 1, "abcdef"}, {0, 3, "abcdef"}, {3, 0, "abcdef"},
  };
  for (const Case& c : cases) {
    P s("abcdef");
    DeleteFromPascalString(s, c.position, c.count);
    EXPECT_EQ(Text(s), c.result) << c.position << "," << c.count;
  }
}

TEST(PascalStrings, CompareOrdersBytesThenLengths) {
  EXPECT_LT(ComparePascalStringsExact(P("abc"), P("abcd")), 0);
  EXPECT_EQ(ComparePascalStringsNoCase(P("ABC"), P("abc")), 0);
  EXPECT_NE(ComparePascalStringsExact(P("ABC"), P("abc")), 0);
  EXPECT_EQ(ComparePascalStringsExact(P("b"), P("a")), 1);
  EXPECT_GT(ComparePascalStringsExact(P("\xE9"), P("z")), 0);  // bytes are unsigned
  // A null on either side gives -1, so swapping the arguments does not flip the sign, and the
  // result is no ordering when nulls are present.
  EXPECT_EQ(ComparePascalStrings(nullptr, P("a"), true), -1);
  EXPECT_EQ(ComparePascalStrings(P("a"), nullptr, true), -1);
  // Only A-Z fold: '[' (0x5B) and '{' (0x7B) stay apart.
  EXPECT_NE(ComparePascalStringsNoCase(P("["), P("{")), 0);

  EXPECT_TRUE(EqualPascalStringsNoCase(P("Disk"), P("DISK")));
  EXPECT_FALSE(EqualPascalStringsExact(P("Disk"), P("DISK")));
  EXPECT_TRUE(PascalStringHasPrefixNoCase(P("MAC"), P("Macintosh HD")));
  EXPECT_FALSE(PascalStringHasPrefixExact(P("Macintosh HD+"), P("Macintosh HD")));
  EXPECT_TRUE(PascalStringHasSuffixNoCase(P(".DMG"), P("Disk1.dmg")));
  EXPECT_FALSE(PascalStringHasSuffixExact(P(".DMG"), P("Disk1.dmg")));
  // A suffix longer than the string cannot match.
  EXPECT_FALSE(PascalStringHasSuffixExact(P("xdmg"), P("dmg")));
}

TEST(PascalStrings, SearchBackwardAndForward) {
  P s("abcabcab");
  EXPECT_EQ(FindLastInPascalStringExact(P("abc"), s), 4);
  // Position 3 limits where a match may start, so the one at 4 is passed over for the one at 1.
  EXPECT_EQ(FindInPascalStringBackward(P("abc"), s, 3, true), 1);
  EXPECT_EQ(FindLastInPascalStringExact(P("ab"), s), 7);  // wholly inside the string
  EXPECT_EQ(FindLastInPascalStringExact(P("bca"), s), 5);
  EXPECT_EQ(FindLastInPascalStringExact(P("ABC"), s), 0);
  EXPECT_EQ(FindLastInPascalStringNoCase(P("ABC"), s), 4);
  // An empty pattern counts as not found instead of matching everywhere.
  EXPECT_EQ(FindLastInPascalStringExact(P(""), s), 0);
  EXPECT_EQ(FindLastInPascalStringExact(P("abcabcabc"), s), 0);

  EXPECT_EQ(FindCharInPascalString(s, 0, 'a'), 0);
  EXPECT_EQ(FindCharInPascalString(s, 1, 'a'), 1);
  // The search starts at the given position: from 2 the next 'a' is at 4, while from 8 only the
  // final 'b' is left. A start of 0 finds nothing.
  EXPECT_EQ(FindCharInPascalString(s, 2, 'a'), 4);
  EXPECT_EQ(FindCharInPascalString(s, 8, 'a'), 0);
}

TEST(PascalStrings, ReplaceAllWorksBackwards) {
  P s("Copy %0 to %0");
  EXPECT_TRUE(ReplaceInPascalString(P("disk"), P("%0"), s, false));
  EXPECT_EQ(Text(s), "Copy disk to disk");

  P none("Copy");
  EXPECT_FALSE(ReplaceInPascalString(P("disk"), P("%0"), none, false));
  EXPECT_EQ(Text(none), "Copy");

  // A replacement holding the pattern is never searched again.
  P grow("aXa");
  EXPECT_TRUE(ReplaceInPascalString(P("aa"), P("a"), grow, true));
  EXPECT_EQ(Text(grow), "aaXaa");

  // Backwards, "aaa" with pattern "aa" matches at 2 first, leaving "a" + "b".
  P overlap("aaa");
  EXPECT_TRUE(ReplaceInPascalString(P("b"), P("aa"), overlap, true));
  EXPECT_EQ(Text(overlap), "ab");

  // A match that starts before an inserted text may run into it.
  P runs("xab");
  EXPECT_TRUE(ReplaceInPascalString(P("b"), P("ab"), runs, true));
  EXPECT_EQ(Text(runs), "xb");
  // The match at 2 turns "aab" into "ab". The search then goes on at 1, where the old 'a' and the
  // inserted 'b' form the pattern again, leaving "b".
  P into("aab");
  EXPECT_TRUE(ReplaceInPascalString(P("b"), P("ab"), into, true));
  EXPECT_EQ(Text(into), "b");

  // The cap cuts the replacements near the front, which come last.
  P capped("%0-%0");
  // The back placeholder is replaced first, giving "%0-wxyz". Removing the front one leaves five
  // characters, so only three of "wxyz" fit under the cap of 8.
  EXPECT_TRUE(ReplaceInPascalStringMax(P("wxyz"), P("%0"), capped, false, 8));
  EXPECT_EQ(Text(capped), "wxy-wxyz");

  P empty("abc");
  EXPECT_FALSE(ReplaceInPascalString(P("x"), P(""), empty, true));
  EXPECT_EQ(Text(empty), "abc");
}

TEST(PascalStrings, SubstitutePlaceholderIgnoresCase) {
  Str255 out;
  EXPECT_TRUE(SubstitutePlaceholder(P("^A and ^a"), P("Disk"), out, '^', 'a'));
  EXPECT_EQ(Text(out), "Disk and Disk");
  EXPECT_FALSE(SubstitutePlaceholder(P("x"), nullptr, out, '^', '0'));

  // The value may be the target itself.
  P both("[%0]");
  Str255 templ;
  CopyPascalString(P("<%0><%0>"), templ);
  // The value must survive until the last placeholder is filled, although the target is the same
  // buffer. The "%0" inside the value is not substituted again.
  EXPECT_TRUE(SubstitutePlaceholder(templ, both, both, '%', '0'));
  EXPECT_EQ(Text(both), "<[%0]><[%0]>");
}
