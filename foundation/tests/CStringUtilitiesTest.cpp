#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "foundation/PascalStrings.h"

TEST(CStringUtilities, ConcatAndAppend) {
  char buffer[64] = "old";
  ConcatCStrings(buffer, "/Volumes/", "Disk", "/file", nullptr);
  EXPECT_STREQ(buffer, "/Volumes/Disk/file");
  AppendCStrings(buffer, ".txt", "", nullptr);
  EXPECT_STREQ(buffer, "/Volumes/Disk/file.txt");
  ConcatCStringsMax(buffer, 8, "abc", "defgh", "ij", nullptr);
  EXPECT_STREQ(buffer, "abcdefg");
  ConcatCStrings(buffer, nullptr);
  EXPECT_STREQ(buffer, "");
}

// The limit is the buffer's size: nothing may be written at buffer[limit] or
// beyond. Exact-size heap buffers let the sanitizer catch any stray byte.
TEST(CStringUtilities, AppendWithLimitNeverWritesAtOrBeyondIt) {
  struct Case {
    const char* initial;  // nullptr: a buffer full to its limit, unterminated
    size_t limit;
    const char* expected;
  } cases[] = {
      {"", 1, ""},         {"", 4, "abb"},    {"a", 4, "aab"}, {"abc", 4, "abc"},
      {"ab", 8, "ababbc"}, {"", 16, "abbc"}, {nullptr, 4, nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<char[]> buffer(new char[c.limit]);
    if (c.initial != nullptr)
      std::memcpy(buffer.get(), c.initial, std::strlen(c.initial) + 1);
    else
      std::memset(buffer.get(), 'z', c.limit);
    AppendCStringsMax(buffer.get(), c.limit, "a", "", "bbc", nullptr);
    if (c.expected != nullptr)
      EXPECT_STREQ(buffer.get(), c.expected) << c.initial << " limit " << c.limit;
    else
      EXPECT_EQ(std::string(buffer.get(), c.limit), std::string(c.limit, 'z'));
  }

  // Limit 0 writes nothing at all.
  char guard[4] = {'x', 'y', 'z', 'w'};
  AppendCStringsMax(guard, 0, "abc", nullptr);
  ConcatCStringsMax(guard, 0, "abc", nullptr);
  EXPECT_EQ(std::string(guard, 4), "xyzw");
}

TEST(CStringUtilities, CompareTakesBytesAsSigned) {
  EXPECT_EQ(CompareCStrings("abc", "abc"), 0);
  EXPECT_LT(CompareCStrings("abc", "abd"), 0);
  EXPECT_EQ(CompareCStrings("ab", "abc"), -'c');
  EXPECT_LT(CompareCStrings("\x80", "a"), 0);  // bytes from 0x80 sort before ASCII
  EXPECT_GT(CompareCStrings("a", "\xFF"), 0);
  const char* same = "x";
  EXPECT_EQ(CompareCStrings(same, same), 0);
}

TEST(CStringUtilities, WildcardCases) {
  EXPECT_TRUE(MatchWildcardCString("Disk1.dmg", "*.DMG", false));
  EXPECT_FALSE(MatchWildcardCString("Disk1.dmg", "*.DMG", true));
  EXPECT_FALSE(MatchWildcardCString("ab", "a?c", false));
  EXPECT_TRUE(MatchWildcardCString("", "", true));
  EXPECT_TRUE(MatchWildcardCString(nullptr, nullptr, true));
  EXPECT_TRUE(MatchWildcardCString(nullptr, "", true));
  EXPECT_FALSE(MatchWildcardCString("a", nullptr, true));
  EXPECT_TRUE(MatchWildcardCString(nullptr, "***", true));
  EXPECT_FALSE(MatchWildcardCString("", "?", true));
  // An escaped letter matches itself only, also when case is ignored.
  EXPECT_TRUE(MatchWildcardCString("A", "\\A", false));
  EXPECT_FALSE(MatchWildcardCString("a", "\\A", false));
  EXPECT_TRUE(MatchWildcardCString("a*b", "a\\*b", true));
  EXPECT_FALSE(MatchWildcardCString("axb", "a\\*b", true));
  // Only letters fold: '@' (0x40) and '`' (0x60) differ by 0x20 too.
  EXPECT_FALSE(MatchWildcardCString("`", "@", false));
  // '[' is an ordinary character here.
  EXPECT_TRUE(MatchWildcardCString("[ab]", "[ab]", true));
  // Both names are one function.
  EXPECT_EQ(&MatchWildcard, &MatchWildcardCString);
  EXPECT_TRUE(MatchWildcard("Macintosh HD", "mac*", false));
}

// Against the C library on the syntax both share: no '[', no escaped letters.
TEST(CStringUtilities, WildcardAgreesWithFnmatch) {
  const char* patterns[] = {"*",     "?",       "a*",     "*a",      "a*b",     "*a*b*", "a?b",  "??",
                            "*.dmg", "*.DMG",   "Disk*",  "d?sk*",   "\\*",     "\\?",   "a\\*", "*\\\\*",
                            "**a**", "*?*?*",   "a*a*a",  "*ab*ab*", "Ab*",     "x",     "",     "*.*"};
  const char* texts[] = {"",      "a",      "b",      "ab",      "aab",    "abab", "a*",  "a\\b", "?",
                         "*",     "Disk1.dmg", "disk.DMG", "DISK", "aaa", "Ab", "aB",   "x.y", "abcab"};
  for (const char* p : patterns)
    for (const char* t : texts)
      for (bool caseSensitive : {true, false}) {
        const bool expected = fnmatch(p, t, caseSensitive ? 0 : FNM_CASEFOLD) == 0;
        EXPECT_EQ(bool(MatchWildcardCString(t, p, caseSensitive)), expected)
            << "text \"" << t << "\" pattern \"" << p << "\" case " << caseSensitive;
      }

  // Random patterns over a small alphabet find the backtracking mistakes.
  std::mt19937 random(2004);
  const char patternAlphabet[] = "aAbB.*?";
  const char textAlphabet[] = "aAbB.*?";
  for (int i = 0; i < 20000; ++i) {
    std::string p, t;
    for (int n = random() % 7; n > 0; --n) {
      if (random() % 8 == 0) {
        p += '\\';
        p += "*?."[random() % 3];
      } else {
        p += patternAlphabet[random() % 7];
      }
    }
    for (int n = random() % 9; n > 0; --n) t += textAlphabet[random() % 7];
    const bool caseSensitive = random() % 2;
    const bool expected = fnmatch(p.c_str(), t.c_str(), caseSensitive ? 0 : FNM_CASEFOLD) == 0;
    ASSERT_EQ(bool(MatchWildcardCString(t.c_str(), p.c_str(), caseSensitive)), expected)
        << "text \"" << t << "\" pattern \"" << p << "\" case " << caseSensitive;
  }
}
