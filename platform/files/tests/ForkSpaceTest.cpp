// Creating forks and allocating their space on host volumes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/files/Files.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// EXPECT rather than ASSERT, since a fatal assertion cannot return from a function with a result;
// after a failure the test still goes on with this ref.
FSRef RefOf(const std::string& path) {
  FSRef ref{};
  EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr));
  return ref;
}

TEST(ForkSpace, DataAndResourceForksAlwaysExist) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", std::string("x"));
  testsupport::MakeDirs(dir / "folder");
  FSRef file = RefOf(dir / "f");
  HFSUniStr255 rsrc{};
  ASSERT_EQ(noErr, FSGetResourceForkName(&rsrc));
  // The file has both forks from the start, so creating either one reports success, not a
  // duplicate.
  EXPECT_EQ(noErr, FSCreateFork(&file, 0, nullptr));
  EXPECT_EQ(noErr, FSCreateFork(&file, rsrc.length, rsrc.unicode));
  const UniChar other[] = {'c', 'o', 'm', '.', 'x'};
  EXPECT_EQ(errFSBadForkName, FSCreateFork(&file, 5, other));
  FSRef folder = RefOf(dir / "folder");
  // Length 0 names the data fork, which worked for the file; here the folder itself is the reason
  // for refusal.
  EXPECT_EQ(notAFileErr, FSCreateFork(&folder, 0, nullptr));
  // Creating the resource fork writes nothing.
  EXPECT_NE(0, ::access((dir / "._f").c_str(), F_OK));
}

TEST(ForkSpace, AllocationIsCheckedAgainstTheFreeSpace) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", std::string("x"));
  FSRef file = RefOf(dir / "f");
  FSIORefNum refNum = 0, readOnly = 0;
  ASSERT_EQ(noErr, FSOpenFork(&file, 0, nullptr, fsRdWrShPerm, &refNum));
  ASSERT_EQ(noErr, FSOpenFork(&file, 0, nullptr, fsRdPerm, &readOnly));
  UInt64 actual = 0;
  EXPECT_EQ(noErr, FSAllocateFork(refNum, kFSAllocNoRoundUpMask, fsFromStart, 0, 4096, &actual));
  EXPECT_EQ(4096u, actual);
  SInt64 size = 0;
  ASSERT_EQ(noErr, FSGetForkSize(refNum, &size));
  EXPECT_EQ(1, size);  // allocating does not change the length
  // 2^62 - 1 bytes: more than the volume has free, yet still positive as a signed 64-bit size.
  EXPECT_EQ(dskFulErr, FSAllocateFork(refNum, kFSAllocAllOrNothingMask, fsFromStart, 0, ~0ULL >> 2, &actual));
  EXPECT_EQ(0u, actual);
  // Without all-or-nothing the error is the same, but actual reports a partial amount. The call
  // before left it at 0, so a larger value comes from this one.
  EXPECT_EQ(dskFulErr, FSAllocateFork(refNum, 0, fsFromStart, 0, ~0ULL >> 2, &actual));
  EXPECT_GT(actual, 0u);
  EXPECT_LT(actual, ~0ULL >> 2);
  // The reference is writable and the size small, which leaves the flag bit as the only cause.
  EXPECT_EQ(errFSBadAllocFlags, FSAllocateFork(refNum, 0x0100, fsFromStart, 0, 1, &actual));
  EXPECT_EQ(wrPermErr, FSAllocateFork(readOnly, 0, fsFromStart, 0, 1, &actual));
  EXPECT_EQ(rfNumErr, FSAllocateFork(31000, 0, fsFromStart, 0, 1, &actual));
  FSCloseFork(readOnly);
  FSCloseFork(refNum);
}

}  // namespace
