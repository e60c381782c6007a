/*
 * Checks a list that packs length-prefixed strings end to end in one byte array, in three forms:
 * one-byte length, two-byte length, and two-byte length with 16-bit characters. Strings are named
 * by byte offset or by index, and converting between the two depends on the offset being the start
 * of a string. GetCount therefore gives bytes in use and GetStringCount gives strings. The helpers
 * build input in the packed form that AppendString reads, and the tests cover growth, locking,
 * undoing the last append, iterators and copies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZArrayLocker.h"
#include "foundation/ZCompactStringList.h"
#include "platform/toolbox/MemoryManager.h"

namespace {
// One length byte and then the text, so the input may have at most 255 characters; a longer one
// would have its length cut to the low byte.
std::vector<UInt8> Pascal(const std::string& s) {
  std::vector<UInt8> v{UInt8(s.size())};
  v.insert(v.end(), s.begin(), s.end());
  return v;
}
// The length is stored high byte first: 300 becomes 1, 44.
std::vector<UInt8> Long(const std::string& s) {
  std::vector<UInt8> v{UInt8(s.size() >> 8), UInt8(s.size())};
  v.insert(v.end(), s.begin(), s.end());
  return v;
}
// The length counts 16-bit units, not bytes, so three characters give 3 in the prefix and take 2 +
// 6 = 8 bytes.
std::vector<UInt8> Unicode(const std::u16string& s) {
  std::vector<UInt8> v{UInt8(s.size() >> 8), UInt8(s.size())};
  for (char16_t c : s) {
    v.push_back(UInt8(c >> 8));
    v.push_back(UInt8(c));
  }
  return v;
}
}  // namespace

TEST(ZCompactStringList, OffsetsIndicesAndUndo) {
  ZCompactStringList list(16, kCompactPascalStrings, 0);
  UInt32 offset = 99;
  // "ab" takes three bytes with its length, so the next string starts at 3 and the four bytes of
  // "cde" bring the count to 7. Offset 4 lies inside a string and 7 is the end, so neither has an
  // index.
  ASSERT_EQ(list.AppendString(Pascal("ab").data(), &offset), noErr);
  EXPECT_EQ(offset, 0u);
  ASSERT_EQ(list.AppendString(Pascal("cde").data(), &offset), noErr);
  EXPECT_EQ(offset, 3u);
  EXPECT_EQ(list.GetCount(), 7u);
  EXPECT_EQ(list.GetStringCount(), 2u);
  EXPECT_EQ(list.OffsetOfIndex(0), 0);
  EXPECT_EQ(list.OffsetOfIndex(1), 3);
  EXPECT_EQ(list.OffsetOfIndex(2), -1);
  EXPECT_EQ(list.IndexOfOffset(3), 1);
  EXPECT_EQ(list.IndexOfOffset(4), -1);
  EXPECT_EQ(list.IndexOfOffset(7), -1);

  UInt8 buf[256];
  // Gives the address of the string inside the list besides copying it to the buffer.
  EXPECT_EQ(list.GetStringAtOffset(buf, 3, 255), list.PtrAtOffset(3));
  EXPECT_EQ(std::string((char*)buf + 1, buf[0]), "cde");
  EXPECT_EQ(list.GetStringAtOffset(buf, 7, 255), nullptr);  // the count: empty
  EXPECT_EQ(buf[0], 0);
  // An offset inside a string never copies past the bytes in use.
  EXPECT_NE(list.GetStringAtOffset(buf, 6, 255), nullptr);
  EXPECT_EQ(buf[0], 0);

  list.UndoLastAppend();
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.GetStringCount(), 1u);
  // The first undo used up the remembered append, so a second one changes nothing.
  list.UndoLastAppend();  // one level only
  EXPECT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(list.GetStringCount(), 1u);

  list.RemoveAllStrings();
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetStringCount(), 0u);
  EXPECT_EQ(list.OffsetOfIndex(0), -1);
}

TEST(ZCompactStringList, SixteenBitAndUnicodeForms) {
  ZCompactStringList wide(8, kCompactUnicodeStrings, 0);
  ASSERT_EQ(wide.AppendString(Unicode(u"\u00e9xy").data()), noErr);
  EXPECT_EQ(wide.GetCount(), 8u);
  UInt8 buf[16] = {};
  // The limit of 2 counts characters, so the third is dropped and the copied length says 2. Both
  // length bytes must be zeroed when the offset is the count, as checked below.
  ASSERT_NE(wide.GetStringAtOffset(buf, 0, 2), nullptr);
  EXPECT_EQ(std::vector<UInt8>(buf, buf + 6), (std::vector<UInt8>{0, 2, 0x00, 0xE9, 0, 'x'}));
  EXPECT_EQ(wide.GetStringAtOffset(buf, 8, 2), nullptr);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[1], 0);

  ZCompactStringList longer(8, kCompactLongStrings, 0);
  std::string text(300, 'q');
  ASSERT_EQ(longer.AppendString(Long(text).data()), noErr);
  ASSERT_EQ(longer.AppendString(Long("z").data()), noErr);
  EXPECT_EQ(longer.GetCount(), 305u);
  EXPECT_EQ(longer.IndexOfOffset(302), 1);
  std::vector<UInt8> out(400);
  // The limit is far above the buffer size, but the string's own 302 bytes bound the copy, so 400
  // are enough.
  longer.GetStringAtOffset(out.data(), 0, 1000);
  EXPECT_EQ(out[0] * 256 + out[1], 300);
}

TEST(ZCompactStringList, GrowsByWholeStepsAndRefusesWhenItMayNot) {
  ZCompactStringList list(4, kCompactPascalStrings, 0);
  // Nine bytes do not fit in 4 or 8, so the capacity goes straight to 12 in a single append.
  ASSERT_EQ(list.AppendString(Pascal("12345678").data()), noErr);  // 9 bytes
  EXPECT_EQ(list.GetCapacity(), 12u);

  ZCompactStringList fixed(4, kCompactPascalStrings, kArrayFixed);
  ASSERT_EQ(fixed.AppendString(Pascal("ab").data()), noErr);
  UInt32 offset = 55;
  // Three of the four bytes are used and this string needs three more. The refusal leaves offset,
  // count and string count untouched, and the single free byte can still take an empty string.
  EXPECT_EQ(fixed.AppendString(Pascal("cd").data(), &offset), kArrayFullErr);
  EXPECT_EQ(offset, 55u);
  EXPECT_EQ(fixed.GetCount(), 3u);
  EXPECT_EQ(fixed.GetStringCount(), 1u);
  EXPECT_EQ(fixed.GetCapacity(), 4u);
  ASSERT_EQ(fixed.AppendString(Pascal("").data()), noErr);  // still fits

  ZCompactStringList locked(4, kCompactPascalStrings, 0);
  {
    ZArrayLocker lock(locked);
    // A lock forbids growing, not appending: "abcd" needs five bytes and is refused, "abc" needs
    // exactly the four there are and goes in.
    EXPECT_EQ(locked.AppendString(Pascal("abcd").data()), kArrayFullErr);
    EXPECT_EQ(locked.GetCount(), 0u);
    EXPECT_EQ(locked.AppendString(Pascal("abc").data()), noErr);
  }
  EXPECT_EQ(locked.AppendString(Pascal("abcd").data()), noErr);
  EXPECT_EQ(locked.GetCapacity(), 12u);

  ZCompactStringList failing(4, kCompactPascalStrings, 0);
  // Set after the list has its first storage, so the allocation that fails is the one for growing.
  // Neither count may have moved by then.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(failing.AppendString(Pascal("abcdef").data()), memFullErr);
  EXPECT_EQ(failing.GetCount(), 0u);
  EXPECT_EQ(failing.GetStringCount(), 0u);

  ZCompactStringList uninitialised;
  EXPECT_EQ(uninitialised.AppendString(Pascal("a").data()), kArrayNotInitializedErr);
  EXPECT_EQ(uninitialised.OffsetOfIndex(0), -1);
  EXPECT_EQ(uninitialised.IndexOfOffset(0), -1);
  EXPECT_EQ(uninitialised.PtrAtOffset(0), nullptr);
}

TEST(ZCompactStringList, IteratorAndCopies) {
  ZCompactStringList* list = nullptr;
  ASSERT_EQ(ZCompactStringList::Create(16, kCompactPascalStrings, 0x40, &list), noErr);
  std::unique_ptr<ZCompactStringList> holder(list);
  list->AppendString(Pascal("ab").data());
  list->AppendString(Pascal("cde").data());

  ZArray* cloned = nullptr;
  ASSERT_EQ(list->Clone(&cloned), noErr);
  std::unique_ptr<ZArray> cloneHolder(cloned);
  // Clone is declared on the base class and returns its type. The cast shows that the whole
  // derived list was made, with string count, mode and last append offset.
  auto* clone = dynamic_cast<ZCompactStringList*>(cloned);
  ASSERT_NE(clone, nullptr);
  ZCompactStringList copy(*list);
  for (const ZCompactStringList* l : std::vector<const ZCompactStringList*>{list, clone, &copy}) {
    EXPECT_EQ(l->GetStringCount(), 2u);
    EXPECT_EQ(l->GetLastAppendOffset(), 3u);
    EXPECT_EQ(l->GetMode(), kCompactPascalStrings);
    EXPECT_EQ(l->GetFlags(), 0x40u);

    ZCompactStringList::Iterator it(l);
    UInt8 buf[8];
    // The limit of 255 exceeds the 8-byte buffer, which works only because the string takes three
    // bytes. Where the limit of 2 cuts "cde" below, the iterator still steps over the whole
    // string, so the next call finds the end.
    ASSERT_TRUE(it.NextString(buf, 255));
    EXPECT_EQ(std::string((char*)buf + 1, buf[0]), "ab");
    ASSERT_TRUE(it.NextString(buf, 2));
    EXPECT_EQ(std::string((char*)buf + 1, buf[0]), "cd");
    EXPECT_FALSE(it.NextString(buf, 2));

    ZCompactStringList::Iterator ptrs(l);
    const UInt8* p = nullptr;
    ASSERT_TRUE(ptrs.NextPtr(&p));
    ASSERT_TRUE(ptrs.NextPtr(&p));
    // The pointer form gives the string in place, starting at its length byte.
    EXPECT_EQ(p[0], 3);
    EXPECT_FALSE(ptrs.NextPtr(&p));
  }
  // The copy is independent: undo there leaves the original alone.
  copy.UndoLastAppend();
  // The copy carried the last append offset along, so it can undo an append made on the original.
  EXPECT_EQ(copy.GetStringCount(), 1u);
  EXPECT_EQ(list->GetStringCount(), 2u);
  ZCompactStringList::Iterator none(nullptr);
  const UInt8* p;
  EXPECT_FALSE(none.NextPtr(&p));
}
