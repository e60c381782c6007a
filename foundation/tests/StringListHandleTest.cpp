#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/PascalStrings.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

struct P {
  Str255 s;
  P(const std::string& text) {  // NOLINT: implicit on purpose
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  operator ConstStr255Param() const { return s; }
};

std::string Entry(Handle list, UInt16 index) {
  Str255 s;
  s[0] = 99;
  GetFromStringListHandle(list, index, s);
  return Text(s);
}

}  // namespace

TEST(StringListHandle, AppendFindGet) {
  const long liveBefore = LiveHandleCount();
  Handle list = NewStringListHandle();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetHandleSize(list), 2);
  EXPECT_EQ(AppendToStringListHandle(list, P("one")), 1);
  EXPECT_EQ(AppendToStringListHandle(list, P("two")), 2);
  EXPECT_EQ(AppendToStringListHandle(list, P("")), 3);
  EXPECT_EQ(AppendToStringListHandle(list, P("two")), 4);
  EXPECT_EQ(GetHandleSize(list), 2 + 4 + 4 + 1 + 4);
  EXPECT_EQ(GetBE16(*list), 4);

  EXPECT_EQ(FindInStringListHandle(list, P("two")), 2);
  EXPECT_EQ(FindInStringListHandle(list, P("")), 3);
  EXPECT_EQ(FindInStringListHandle(list, P("TWO")), 0);
  EXPECT_EQ(FindInStringListHandle(list, P("tw")), 0);
  EXPECT_EQ(FindInStringListHandle(nullptr, P("two")), 0);

  EXPECT_EQ(Entry(list, 1), "one");
  EXPECT_EQ(Entry(list, 4), "two");
  EXPECT_EQ(Entry(list, 0), "");
  EXPECT_EQ(Entry(list, 5), "");
  EXPECT_EQ(Entry(nullptr, 1), "");

  EXPECT_EQ(AppendToStringListHandle(nullptr, P("x")), 0);
  EXPECT_EQ(AppendToStringListHandle(list, nullptr), 0);
  DisposeStringListHandle(list);
  DisposeStringListHandle(nullptr);
  EXPECT_EQ(LiveHandleCount(), liveBefore);
}

TEST(StringListHandle, FailedGrowthChangesNothing) {
  Handle list = NewStringListHandle();
  ASSERT_EQ(AppendToStringListHandle(list, P("kept")), 1);
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(AppendToStringListHandle(list, P("lost")), 0);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(GetHandleSize(list), 2 + 5);
  EXPECT_EQ(GetBE16(*list), 1);

  // The count is 16 bits: a full list takes no more.
  PutBE16(*list, 0xFFFF);
  EXPECT_EQ(AppendToStringListHandle(list, P("x")), 0);
  EXPECT_EQ(GetHandleSize(list), 2 + 5);
  DisposeStringListHandle(list);
}

// A list read from a file may claim more than it holds.
TEST(StringListHandle, DamagedListIsReadWithinItsBlock) {
  const UInt8 bytes[] = {0x00, 0x05, 3, 'o', 'n', 'e', 9, 't', 'w'};
  Handle list = nullptr;
  ASSERT_EQ(PtrToHand(bytes, &list, sizeof bytes), noErr);
  EXPECT_EQ(Entry(list, 1), "one");
  EXPECT_EQ(Entry(list, 2), "");
  EXPECT_EQ(Entry(list, 5), "");
  EXPECT_EQ(FindInStringListHandle(list, P("one")), 1);
  EXPECT_EQ(FindInStringListHandle(list, P("tw")), 0);
  DisposeHandle(list);
}
