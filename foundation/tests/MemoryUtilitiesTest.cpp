/*
 * Exercises raw memory helpers, checksums, handle editing and working-buffer sizing, down to odd
 * addresses, empty input and failed allocations. Failures are provoked through a process-wide
 * countdown set just before the call under test. The working-buffer limit is cached and depends on
 * the Gestalt table, so its test drops the cache between cases and resets both when done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"

TEST(MemoryBlocks, FillClearAndCompareAtAnyAlignment) {
  std::vector<UInt8> buf(200, 0xAA);
  // Clears buf[1] to buf[65]; the untouched bytes at 0 and 66 show an overrun on either side.
  ClearMemory(buf.data() + 1, 65);  // odd address
  EXPECT_EQ(buf[0], 0xAA);
  for (int i = 1; i <= 65; ++i) ASSERT_EQ(buf[i], 0) << i;
  EXPECT_EQ(buf[66], 0xAA);
  FillMemory(nullptr, 100, 1);  // nothing

  std::vector<UInt8> a(101), b(102);
  // b holds the same bytes one place later, so a[99] is compared with b[100], the byte flipped
  // below.
  for (int i = 0; i < 100; ++i) a[i] = b[i + 1] = UInt8(i * 7);
  EXPECT_TRUE(EqualMemory(a.data(), b.data() + 1, 100));  // different parity
  b[100] ^= 1;                                            // last byte only
  EXPECT_FALSE(EqualMemory(a.data(), b.data() + 1, 100));
  EXPECT_TRUE(EqualMemory(a.data(), b.data() + 1, 99));
  EXPECT_TRUE(EqualMemory(nullptr, nullptr, 0));
}

TEST(Checksums, KnownValues) {
  EXPECT_EQ(Crc16("123456789", 9), 0x31C3);
  EXPECT_EQ(Crc16("abc", 3), 0x9DD6);
  EXPECT_EQ(Crc16("", 0), 0);
  EXPECT_EQ(UpdateCrc16("", 0, 0x1234), 0x1234);
  // Chaining continues the same CRC.
  EXPECT_EQ(UpdateCrc16("456789", 6, Crc16("123", 3)), 0x31C3);
  // 0x61 ^ 0x62 is 0x03, and 0x03 ^ 0x63 is 0x60. Seeding with that result, as below, cancels to
  // 0.
  EXPECT_EQ(XorChecksum("abc", 3), 0x60);
  EXPECT_EQ(XorChecksum("", 0), 0);
  EXPECT_EQ(UpdateXorChecksum("abc", 3, 0x60), 0);
}

TEST(Checksums, XorIsTheSameAtEveryAlignmentAndLength) {
  std::vector<UInt8> buf(300);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = UInt8(i * 131 + 17);
  for (size_t start = 0; start < 9; ++start) {
    for (size_t len : {0u, 1u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 280u}) {
      UInt8 expected = 0x5A;
      // A plain byte loop gives the reference. The furthest read ends at 8 + 280 = 288, inside the
      // 300 bytes.
      for (size_t i = 0; i < len; ++i) expected ^= buf[start + i];
      ASSERT_EQ(UpdateXorChecksum(buf.data() + start, len, 0x5A), expected) << start << " " << len;
    }
  }
}

TEST(MemErrorOrFull, NeverReadsAsSuccess) {
  Handle h = NewHandle(4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MemErrorOrFull(), memFullErr);  // last call succeeded
  // Called only for its side effect: asking for the size of a null handle leaves nilHandleErr as
  // the memory error.
  GetHandleSize(nullptr);
  EXPECT_EQ(MemErrorOrFull(), nilHandleErr);
  DisposeHandle(h);
}

namespace {
// Owns a handle made from a C text. The terminating zero is not copied, so the handle's size is
// the text's length.
struct HandleHolder {
  explicit HandleHolder(const char* text) : h(nullptr) {
    PtrToHand(text, &h, long(std::strlen(text)));
  }
  ~HandleHolder() { DisposeHandle(h); }
  // Dereferences the handle afresh on each call, because resizing may move the block, and a
  // pointer kept from before an edit could be stale.
  std::string Text() const { return std::string(*h, size_t(GetHandleSize(h))); }
  Handle h;
};
}  // namespace

TEST(HandleEditing, InsertAtEveryPlaceAndPastTheEnd) {
  HandleHolder t("abcd");
  EXPECT_EQ(InsertIntoHandle(t.h, 2, "XY", 2), noErr);
  EXPECT_EQ(t.Text(), "abXYcd");
  EXPECT_EQ(InsertIntoHandle(t.h, 6, "!", 1), noErr);  // at the size: appends
  EXPECT_EQ(t.Text(), "abXYcd!");
  EXPECT_EQ(InsertIntoHandle(t.h, 0, "<", 1), noErr);
  EXPECT_EQ(t.Text(), "<abXYcd!");
  EXPECT_EQ(InsertIntoHandle(t.h, 9, "?", 1), -1);  // size + 1
  EXPECT_EQ(InsertIntoHandle(t.h, 3, "?", 0), noErr);
  EXPECT_EQ(t.Text(), "<abXYcd!");

  // A countdown of 1 fails the next allocation. The insertion must then leave both the size and
  // the contents as they were.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(InsertIntoHandle(t.h, 1, "zz", 2), memFullErr);
  EXPECT_EQ(t.Text(), "<abXYcd!");
}

TEST(HandleEditing, RemoveChecksTheWholeRange) {
  HandleHolder t("abcdefgh");
  char out[8] = {};
  EXPECT_EQ(RemoveFromHandle(t.h, 2, out, 3), noErr);
  EXPECT_EQ(std::string(out, 3), "cde");
  EXPECT_EQ(t.Text(), "abfgh");
  EXPECT_EQ(RemoveFromHandle(t.h, 5, nullptr, 1), memSCErr);  // offset at the size
  EXPECT_EQ(RemoveFromHandle(t.h, 5, nullptr, 0), noErr);     // length 0 first
  // An over-long range is refused and leaves the handle alone.
  EXPECT_EQ(RemoveFromHandle(t.h, 3, out, 3), memSCErr);
  // Offset 1 plus the largest size_t wraps to 0, so a check that only compared the sum with the
  // size would let this range through.
  EXPECT_EQ(RemoveFromHandle(t.h, 1, out, size_t(-1)), memSCErr);
  EXPECT_EQ(t.Text(), "abfgh");
  EXPECT_EQ(RemoveFromHandle(t.h, 3, nullptr, 2), noErr);  // exactly to the end
  EXPECT_EQ(t.Text(), "abf");

  Handle empty = NewEmptyHandle();
  // An empty handle, whose master pointer is nil, gets the same error as a null one.
  EXPECT_EQ(RemoveFromHandle(empty, 0, nullptr, 1), nilHandleErr);
  EXPECT_EQ(RemoveFromHandle(nullptr, 0, nullptr, 1), nilHandleErr);
  DisposeHandle(empty);
}

TEST(HandleEditing, ResizeReportsTheMemoryError) {
  HandleHolder t("abc");
  EXPECT_EQ(ResizeHandle(t.h, 10), noErr);
  EXPECT_EQ(GetHandleSize(t.h), 10);
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(ResizeHandle(t.h, 20), memFullErr);
  EXPECT_EQ(GetHandleSize(t.h), 10);
}

TEST(WorkingBuffer, LimitFollowsTheMachineRam) {
  // The limit is a sixteenth of the RAM, capped at 16 MiB, or 4 MiB when the RAM is unknown. 128
  // MiB gives 8 MiB; 16 bytes short of 256 MiB gives 16,777,215, one below the cap; 1 GiB would
  // give 64 MiB and is capped.
  struct Case {
    long ram;  // 0: Gestalt does not know
    UInt32 limit;
  } cases[] = {
      {0, 4u << 20},
      {128l << 20, 8u << 20},
      {(256l << 20) - 16, UInt32(((256l << 20) - 16) / 16)},
      {256l << 20, 16u << 20},
      {1l << 30, 16u << 20},
      {64l << 30, 16u << 20},
  };
  for (const Case& c : cases) {
    if (c.ram == 0)
      RemoveGestaltValue('ram ');
    else
      SetGestaltValue('ram ', c.ram);
    // Without this the limit cached by the previous case would be returned.
    ForgetMaxBufferSize();
    EXPECT_EQ(GetMaxBufferSize(), c.limit) << c.ram;
    // Cached: a later change of the answer does not matter.
    SetGestaltValue('ram ', 1 << 20);
    EXPECT_EQ(GetMaxBufferSize(), c.limit);
  }
  ResetGestaltTable();
  ForgetMaxBufferSize();
}

TEST(WorkingBuffer, AllocationQuartersDownToTheMinimum) {
  size_t got = 0;
  // The size is cut to whole units: 1000000 / 512 is 1953 and a bit, and 1953 * 512 = 999936.
  void* b = AllocateBuffer(1000000, &got, 512, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(got, 999936u);
  std::free(b);

  SetMemoryFailureCountdown(1);  // the first try fails
  // The second try asks for a quarter, about 250000 bytes, which holds 488 whole units: 488 * 512
  // = 249856.
  b = AllocateBuffer(1000000, &got, 512, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(got, 249856u);
  std::free(b);

  // A quarter below the minimum is raised to it.
  SetMemoryFailureCountdown(1);
  // A quarter of 4096 is 1024, less than the minimum of 2000.
  b = AllocateBuffer(4096, &got, 0, 2000);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(got, 2000u);
  std::free(b);

  // The unit is the least minimum; small requests become one unit.
  b = AllocateBuffer(100, &got, 512, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(got, 512u);
  std::free(b);

  // Already at the minimum: a failure gives null and leaves the size alone.
  got = 77;
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(AllocateBuffer(512, &got, 512, 0), nullptr);
  EXPECT_EQ(got, 77u);
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(AllocateBuffer(3, &got, 0, 0), nullptr);  // minimum at least 4
  EXPECT_EQ(got, 77u);
  SetMemoryFailureCountdown(0);
}
