#include "platform/text/HFSPlusUnicodeCompare.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/TextTables.h"
#include "platform/text/UnicodeDecomposition.h"

namespace {

int UnicodeCompare(const std::u16string& a, const std::u16string& b) {
  return FastUnicodeCompare(reinterpret_cast<const UniChar*>(a.data()), a.size(),
                            reinterpret_cast<const UniChar*>(b.data()), b.size());
}

}  // namespace

TEST(HFSPlusUnicodeCompare, TableShape) {
  // Ten pages after the index, in this order.
  const int pages[] = {0x00, 0x01, 0x03, 0x04, 0x05, 0x10, 0x20, 0x21, 0xFE, 0xFF};
  int n = 0;
  for (int hi = 0; hi < 256; ++hi) {
    if (text_tables::kHFSPlusFoldTable[hi] == 0) continue;
    ASSERT_LT(n, 10);
    EXPECT_EQ(hi, pages[n]);
    EXPECT_EQ(text_tables::kHFSPlusFoldTable[hi], (n + 1) * 256);
    ++n;
  }
  EXPECT_EQ(n, 10);
}

TEST(HFSPlusUnicodeCompare, FoldingFacts) {
  struct {
    UniChar in, out;
  } cases[] = {
      {0x0000, 0xFFFF}, {0x0041, 0x0061}, {0x005A, 0x007A}, {0x00C6, 0x00E6}, {0x00D0, 0x00F0},
      {0x00C0, 0x00C0},  // precomposed letters are never folded: names are decomposed
      {0x0130, 0x0130}, {0x0110, 0x0111}, {0x0132, 0x0133}, {0x0181, 0x0253}, {0x01C5, 0x01C6},
      {0x0391, 0x03B1}, {0x03A3, 0x03C3}, {0x0419, 0x0419}, {0x0410, 0x0430}, {0x0402, 0x0452},
      {0x0531, 0x0561}, {0x10A0, 0x10D0}, {0x2160, 0x2170}, {0xFF21, 0xFF41}, {0x1E00, 0x1E00},
      {0x24B6, 0x24B6}, {0x200C, 0}, {0x200F, 0}, {0x202A, 0}, {0x202E, 0}, {0x206A, 0}, {0x206F, 0},
      {0xFEFF, 0}, {0x2010, 0x2010}, {0x3042, 0x3042},
  };
  for (const auto& c : cases) EXPECT_EQ(HFSPlusFoldUnit(c.in), c.out) << std::hex << c.in;
  int ignorable = 0;
  for (int u = 1; u < 0x10000; ++u) ignorable += HFSPlusFoldUnit(UniChar(u)) == 0;
  EXPECT_EQ(ignorable, 16);
}

TEST(HFSPlusUnicodeCompare, Order) {
  EXPECT_EQ(UnicodeCompare(u"ABC", u"abc"), 0);
  EXPECT_EQ(UnicodeCompare(u"abc", u"ab\u200Cc"), 0);
  EXPECT_EQ(UnicodeCompare(u"\uFEFF", u""), 0);
  EXPECT_LT(UnicodeCompare(u"ab", u"abc"), 0);
  EXPECT_GT(UnicodeCompare(u"abd", u"ABC"), 0);
  // U+0000 sorts after every other character.
  EXPECT_GT(UnicodeCompare(std::u16string(1, u'\0'), u"\uFFFD"), 0);
  EXPECT_LT(UnicodeCompare(u"a\uFFFE", std::u16string(u"a\0", 2)), 0);
  // Decomposed accents sort after the plain letter, before the next one.
  EXPECT_LT(UnicodeCompare(u"e", u"e\u0301"), 0);
  EXPECT_LT(UnicodeCompare(u"E\u0301", u"f"), 0);
  // Unsigned order of the folded units.
  EXPECT_LT(UnicodeCompare(u"\u7FFF", u"\u8000"), 0);
}

TEST(UnicodeDecomposition, HFSPlusForms) {
  EXPECT_EQ(HFSPlusDecompose(u"\u00C9t\u00E9"), u"E\u0301te\u0301");
  EXPECT_EQ(HFSPlusDecompose(u"\u1E69"), u"s\u0323\u0307");       // recursive and ordered
  EXPECT_EQ(HFSPlusDecompose(u"q\u0307\u0323"), u"q\u0323\u0307");  // marks reordered
  EXPECT_EQ(HFSPlusDecompose(u"\uD55C"), u"\u1112\u1161\u11AB");    // Hangul
  // Excluded ranges stay as they are.
  EXPECT_EQ(HFSPlusDecompose(u"\u2126\u212B\uF900"), u"\u2126\u212B\uF900");
  // Compatibility decompositions are not canonical.
  EXPECT_EQ(HFSPlusDecompose(u"\uFB01\u00B5"), u"\uFB01\u00B5");
  // Unpaired surrogates pass through.
  EXPECT_EQ(HFSPlusDecompose(std::u16string(1, char16_t(0xD800)) + u"a"), std::u16string(1, char16_t(0xD800)) + u"a");
  EXPECT_EQ(CanonicalCombiningClass(0x0301), 230);
  EXPECT_EQ(CanonicalCombiningClass(0x0041), 0);
}
