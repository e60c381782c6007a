/*
 * Exercises handle and pointer blocks, injected allocation failures, the free-memory figures and
 * big-endian fields. Outcomes are mostly read from MemError straight after a call, before another
 * call can replace them. The failure countdown and the free-memory override outlast a single call,
 * so the tests that set them end by setting them back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

TEST(MemoryManager, HandleLifecycleAndResize) {
  // The live count is compared with a baseline, so handles left by other tests in the process do
  // not matter.
  long baseline = LiveHandleCount();
  Handle h = NewHandleClear(10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*h)[i], 0);
  std::memcpy(*h, "0123456789", 10);
  // Growing may move the block, so the bytes are checked through *h again and not through a saved
  // pointer.
  SetHandleSize(h, 100000);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(std::memcmp(*h, "0123456789", 10), 0);
  SetHandleSize(h, 3);
  EXPECT_EQ(GetHandleSize(h), 3);
  EXPECT_EQ(LiveHandleCount(), baseline + 1);
  DisposeHandle(h);
  EXPECT_EQ(LiveHandleCount(), baseline);
}

TEST(MemoryManager, LockedHandleDoesNotMoveToGrow) {
  Handle h = NewHandle(16);
  ASSERT_NE(h, nullptr);
  HLock(h);
  // The master pointer's value is kept to show that the refused growth left the block where it
  // was.
  Ptr before = *h;
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), memLockedErr);
  EXPECT_EQ(*h, before);
  EXPECT_EQ(GetHandleSize(h), 16);
  EXPECT_TRUE(HGetState(h) & (1 << kHandleLockedBit));
  HUnlock(h);
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), noErr);
  DisposeHandle(h);
}

TEST(MemoryManager, InjectedFailuresReportMemFull) {
  // A countdown of 1 fails just the next allocation: the NewHandle after it succeeds without a
  // reset.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(NewHandle(8), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  Handle h = NewHandle(8);
  ASSERT_NE(h, nullptr);
  SetMemoryFailureCountdown(1);
  SetHandleSize(h, 64);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 8);
  DisposeHandle(h);
  SetMemoryFailureCountdown(0);
  // Making master pointers ahead clears a failure left from before, as a
  // program's first call expects.
  AllocateMasterPointers(4);
  EXPECT_EQ(MemError(), noErr);
}

TEST(MemoryManager, PointersAndCopies) {
  Ptr p = NewPtrClear(5);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetPtrSize(p), 5);
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand("hello", &h, 5), noErr);
  // Appends in place: 5 + 4 = 9 bytes.
  ASSERT_EQ(PtrAndHand(" you", h, 4), noErr);
  EXPECT_EQ(GetHandleSize(h), 9);
  EXPECT_EQ(std::memcmp(*h, "hello you", 9), 0);
  // HandToHand overwrites the variable it is given, so it starts as h and must end as a different
  // handle, disposed separately.
  Handle copy = h;
  ASSERT_EQ(HandToHand(&copy), noErr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(std::memcmp(*copy, *h, 9), 0);
  DisposeHandle(copy);
  DisposeHandle(h);
  DisposePtr(p);
}

// Free temporary memory comes from MemAvailable and is kept inside the
// signed 32-bit range its callers compare in.
TEST(MemoryManager, TempFreeMemIsMemAvailableClamped) {
  EXPECT_EQ(ParseMemAvailable("MemTotal:  100 kB\nMemFree:   5 kB\nMemAvailable:    2048 kB\n"), 2048 * 1024);
  EXPECT_EQ(ParseMemAvailable("MemTotal: 100 kB\n"), -1);
  EXPECT_EQ(ParseMemAvailable("MemAvailable: lots kB\n"), -1);
  // Too many digits for 64 bits: the answer is -1, not a wrapped figure.
  EXPECT_EQ(ParseMemAvailable("MemAvailable: 99999999999999999999999 kB\n"), -1);
  EXPECT_EQ(ParseMemAvailable(""), -1);

  const Size system = TempFreeMem();
  EXPECT_GE(system, 0);
  EXPECT_LE(system, 0x7FFFFFFF);
  SetTempFreeMemOverride(3 << 20);
  EXPECT_EQ(TempFreeMem(), 3 << 20);
  EXPECT_EQ(FreeMem(), 3 << 20) << "the heap's free count follows the same figure";
  SetTempFreeMemOverride(SInt64(6) << 30);  // 6 GB is more than the count holds
  EXPECT_EQ(TempFreeMem(), 0x7FFFFFFF);
  // Zero is a figure of its own here, not a sign that no override is set.
  SetTempFreeMemOverride(0);
  EXPECT_EQ(TempFreeMem(), 0);
  SetTempFreeMemOverride(-1);
  EXPECT_GE(TempFreeMem(), 0);
}

TEST(BigEndian, FieldsRoundTrip) {
  unsigned char b[8];
  PutBE16(b, 0x1234);
  EXPECT_EQ(b[0], 0x12);
  EXPECT_EQ(GetBE16(b), 0x1234);
  PutBE32(b, 0xDEADBEEF);
  EXPECT_EQ(b[0], 0xDE);
  EXPECT_EQ(GetBE32(b), 0xDEADBEEFu);
  PutBE64(b, 0x0102030405060708ull);
  EXPECT_EQ(b[7], 0x08);
  EXPECT_EQ(GetBE64(b), 0x0102030405060708ull);
  // The value of a multi-character literal is up to the compiler; this pins it to FourCC's order,
  // first character highest.
  EXPECT_EQ(FourCC("nilP"), OSType('nilP'));
}
