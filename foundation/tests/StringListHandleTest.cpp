/*
 * Checks a list of strings packed into one memory block: a big-endian 16-bit count, then each
 * string as a length byte and its text. Appending grows the block and returns the new entry's
 * index, counted from 1, and 0 stands for failure or not found. Lookups walk the strings from the
 * start, so they must not trust the count or a length beyond the block's real size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/PascalStrings.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

std::string EntryText(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Lets a test pass a std::string where a Pascal string is expected. The text must have at most 255
// bytes, and the pointer is valid only while the temporary lives, which is until the call's
// statement ends.
struct ListItem {
  Str255 s;
  ListItem(const std::string& text) {  // NOLINT: implicit on purpose
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  operator ConstStr255Param() const { return s; }
};

std::string ListEntry(Handle list, UInt16 index) {
  Str255 s;
  // A length that no test expects, so the getter must really write an empty string for a bad index
  // or a null list. Leaving the output alone would show.
  s[0] = 99;
  GetFromStringListHandle(list, index, s);
  return EntryText(s);
}

}  // namespace

TEST(StringListHandle, AppendFindGet) {
  const long liveBefore = LiveHandleCount();
  Handle list = NewStringListHandle();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetHandleSize(list), 2);
  EXPECT_EQ(AppendToStringListHandle(list, ListItem("one")), 1);
  EXPECT_EQ(AppendToStringListHandle(list, ListItem("two")), 2);
  EXPECT_EQ(AppendToStringListHandle(list, ListItem("")), 3);
  EXPECT_EQ(AppendToStringListHandle(list, ListItem("two")), 4);
  // The count takes 2 bytes and each string its text plus one: 2 + 4 + 4 + 1 + 4 = 15, with no
  // padding.
  EXPECT_EQ(GetHandleSize(list), 2 + 4 + 4 + 1 + 4);
  EXPECT_EQ(GetBE16(*list), 4);

  // The text is stored at 2 and at 4, and the first one is found.
  EXPECT_EQ(FindInStringListHandle(list, ListItem("two")), 2);
  EXPECT_EQ(FindInStringListHandle(list, ListItem("")), 3);
  EXPECT_EQ(FindInStringListHandle(list, ListItem("TWO")), 0);
  // Lengths must agree as well, so the beginning of an entry is no match.
  EXPECT_EQ(FindInStringListHandle(list, ListItem("tw")), 0);
  EXPECT_EQ(FindInStringListHandle(nullptr, ListItem("two")), 0);

  EXPECT_EQ(ListEntry(list, 1), "one");
  EXPECT_EQ(ListEntry(list, 4), "two");
  EXPECT_EQ(ListEntry(list, 0), "");
  EXPECT_EQ(ListEntry(list, 5), "");
  EXPECT_EQ(ListEntry(nullptr, 1), "");

  EXPECT_EQ(AppendToStringListHandle(nullptr, ListItem("x")), 0);
  EXPECT_EQ(AppendToStringListHandle(list, nullptr), 0);
  DisposeStringListHandle(list);
  DisposeStringListHandle(nullptr);
  // Equal counts show that disposing released the block and that the refused calls left none
  // behind.
  EXPECT_EQ(LiveHandleCount(), liveBefore);
}

TEST(StringListHandle, FailedGrowthChangesNothing) {
  Handle list = NewStringListHandle();
  ASSERT_EQ(AppendToStringListHandle(list, ListItem("kept")), 1);
  // A countdown of 1 makes the append's attempt to grow fail, and 0 turns the failures off again.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(AppendToStringListHandle(list, ListItem("lost")), 0);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(GetHandleSize(list), 2 + 5);
  EXPECT_EQ(GetBE16(*list), 1);

  // The count is 16 bits: a full list takes no more.
  PutBE16(*list, 0xFFFF);
  // One more entry would wrap the count from 65535 to 0 and lose the whole list.
  EXPECT_EQ(AppendToStringListHandle(list, ListItem("x")), 0);
  EXPECT_EQ(GetHandleSize(list), 2 + 5);
  DisposeStringListHandle(list);
}

// A list read from a file may claim more than it holds.
TEST(StringListHandle, DamagedListIsReadWithinItsBlock) {
  // The count claims 5 entries. The first is whole, but the second claims 9 bytes where only 2 are
  // left, so reading has to stop there.
  const UInt8 bytes[] = {0x00, 0x05, 3, 'o', 'n', 'e', 9, 't', 'w'};
  Handle list = nullptr;
  ASSERT_EQ(PtrToHand(bytes, &list, sizeof bytes), noErr);
  EXPECT_EQ(ListEntry(list, 1), "one");
  EXPECT_EQ(ListEntry(list, 2), "");
  EXPECT_EQ(ListEntry(list, 5), "");
  EXPECT_EQ(FindInStringListHandle(list, ListItem("one")), 1);
  // The bytes "tw" are in the block, but they belong to a broken entry and must not be matched.
  EXPECT_EQ(FindInStringListHandle(list, ListItem("tw")), 0);
  DisposeHandle(list);
}
