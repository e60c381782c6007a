/*
 * Checks the scrap calls by the codes they return and the bytes they hand back. Each test starts
 * by clearing the scrap and taking a reference to the new one, so nothing put earlier can affect
 * it. The first test puts flavours and reads them back by size, data, flags, count and list. The
 * second collects the error codes, then clears the scrap again to show that a reference lasts only
 * until the next clear.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/Scrap.h"

namespace {

ScrapRef Fresh() {
  ClearCurrentScrap();
  ScrapRef s = nullptr;
  GetCurrentScrap(&s);
  return s;
}

std::string Read(ScrapRef s, ScrapFlavorType type, Size room) {
  // The filler makes any byte the call counts but does not write show up in the comparison.
  std::string out(size_t(room), '\xEE');
  Size n = room;
  // n goes in as the room and comes back as the bytes delivered: 11 bytes read with room for 4
  // must give n = 4, or the resize below would yield a string of the wrong length.
  if (GetScrapFlavorData(s, type, &n, out.data()) != noErr) return "<error>";
  out.resize(size_t(n));
  return out;
}

}  // namespace

TEST(ScrapManager, FlavoursHoldAnyBytes) {
  ScrapRef s = Fresh();
  // The explicit length keeps the embedded and trailing zeros, which a plain C string would cut
  // off.
  const std::string sector("\0\x01\r\n\xFF\0tail\0", 11);
  ASSERT_EQ(noErr, PutScrapFlavor(s, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(sector.size()), sector.data()));
  const char16_t utxt[] = {u'a', 0, 0xD800};
  ASSERT_EQ(noErr, PutScrapFlavor(s, kScrapFlavorTypeUnicode, kScrapFlavorMaskSenderOnly, 6, utxt));
  ASSERT_EQ(noErr, PutScrapFlavor(s, FourCC("empt"), 0, 0, nullptr));

  Size size = -1;
  EXPECT_EQ(noErr, GetScrapFlavorSize(s, kScrapFlavorTypeText, &size));
  EXPECT_EQ(11, size);
  EXPECT_EQ(sector, Read(s, kScrapFlavorTypeText, 64));
  EXPECT_EQ(sector.substr(0, 4), Read(s, kScrapFlavorTypeText, 4));  // a short buffer is cut, not overrun
  EXPECT_EQ("", Read(s, FourCC("empt"), 8));
  // The expected bytes are the UTF-16 units in little-endian order, so 0xD800, a lone surrogate,
  // reads back as 00 D8 unchanged.
  EXPECT_EQ(std::string("a\0\0\0\x00\xD8", 6), Read(s, kScrapFlavorTypeUnicode, 6));
  ScrapFlavorFlags flags = 0;
  EXPECT_EQ(noErr, GetScrapFlavorFlags(s, kScrapFlavorTypeUnicode, &flags));
  EXPECT_EQ(kScrapFlavorMaskSenderOnly, flags);

  UInt32 count = 0;
  EXPECT_EQ(noErr, GetScrapFlavorCount(s, &count));
  EXPECT_EQ(3u, count);
  ScrapFlavorInfo info[2];
  // Count goes in as the room in the array and comes back as the entries filled: two of the three
  // flavours, in the order they were put.
  count = 2;
  EXPECT_EQ(noErr, GetScrapFlavorInfoList(s, &count, info));
  EXPECT_EQ(2u, count);
  EXPECT_EQ(kScrapFlavorTypeText, info[0].flavorType);
  EXPECT_EQ(kScrapFlavorTypeUnicode, info[1].flavorType);
}

TEST(ScrapManager, RefusalsAndStaleReferences) {
  ScrapRef s = Fresh();
  const char data[] = "abc";
  struct Case {
    ScrapFlavorType type;
    ScrapFlavorFlags flags;
    Size size;
    const void* bytes;
    OSStatus result;
  } cases[] = {
      {FourCC("TEXT"), 0, 3, data, noErr},
      {FourCC("TEXT"), 0, 3, data, duplicateScrapFlavorErr},
      {FourCC("neg "), 0, -1, data, illegalScrapFlavorSizeErr},
      {FourCC("null"), 0, 3, nullptr, nilScrapFlavorDataErr},
      {FourCC("flag"), 0x100, 3, data, illegalScrapFlavorFlagsErr},
      {0, 0, 3, data, illegalScrapFlavorTypeErr},
  };
  // Order matters: the second TEXT row is a duplicate only because the first succeeded on the same
  // scrap.
  for (const Case& c : cases) EXPECT_EQ(c.result, PutScrapFlavor(s, c.type, c.flags, c.size, c.bytes)) << c.type;
  Size size = 0;
  EXPECT_EQ(noTypeErr, GetScrapFlavorSize(s, FourCC("none"), &size));
  EXPECT_EQ(noTypeErr, GetScrapFlavorSize(s, FourCC("neg "), &size));
  EXPECT_EQ(paramErr, GetScrapFlavorSize(s, kScrapFlavorTypeText, nullptr));
  Size n = 3;
  EXPECT_EQ(paramErr, GetScrapFlavorData(s, kScrapFlavorTypeText, &n, nullptr));
  n = -1;
  char buf[4];
  EXPECT_EQ(paramErr, GetScrapFlavorData(s, kScrapFlavorTypeText, &n, buf));

  // The memory failing: nothing is put.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(memFullErr, PutScrapFlavor(s, FourCC("mem "), 0, 3, data));
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(noTypeErr, GetScrapFlavorSize(s, FourCC("mem "), &size));

  // Clearing makes a new scrap: the old reference is refused, the new one empty.
  ClearCurrentScrap();
  EXPECT_EQ(badScrapRefErr, GetScrapFlavorSize(s, kScrapFlavorTypeText, &size));
  EXPECT_EQ(badScrapRefErr, PutScrapFlavor(s, FourCC("late"), 0, 3, data));
  EXPECT_EQ(badScrapRefErr, PutScrapFlavor(nullptr, FourCC("late"), 0, 3, data));
  ScrapRef now = nullptr;
  GetCurrentScrap(&now);
  EXPECT_NE(s, now);
  EXPECT_EQ(noTypeErr, GetScrapFlavorSize(now, kScrapFlavorTypeText, &size));
  EXPECT_EQ(paramErr, GetCurrentScrap(nullptr));
}
