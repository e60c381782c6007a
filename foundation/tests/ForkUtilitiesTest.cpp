/*
 * Exercises transfers at an offset and queries about open forks and volumes, using real files
 * under a scoped platform root. The fixture writes ten digits, opens the data fork for reading and
 * writing, and moves the mark off zero. The tests then use the shared reference and fork number,
 * and compare the mark before and after each transfer. Tear-down closes the data fork, while a
 * test that opens another fork closes it itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/Forks.h"
#include "foundation/VolumeQueries.h"
#include "tests/fixtures/TestSupport.h"

namespace {

class ForkUtilities : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(root.path() + "/f", std::string("0123456789"));
    ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>((root.path() + "/f").c_str()), &ref, nullptr));
    ASSERT_EQ(noErr, FSOpenFork(&ref, 0, nullptr, fsRdWrPerm, &data));
    // Parked at 3, neither the start nor the end, so that a transfer that rewinds or advances the
    // mark shows up.
    ASSERT_EQ(noErr, SetFPos(data, fsFromStart, 3));
  }
  void TearDown() override { FSCloseFork(data); }
  SInt32 Mark() {
    // Starting from -1 keeps a failed query from passing for the expected 3.
    SInt32 mark = -1;
    GetFPos(data, &mark);
    return mark;
  }
  testsupport::ScopedPlatformRoot root;
  FSRef ref;
  FSIORefNum data = 0;
};

TEST_F(ForkUtilities, TransfersAtAnOffsetLeaveTheMarkAlone) {
  struct Case {
    SInt32 offset, count;
    OSErr result;
    SInt32 done;
    const char* bytes;
  } cases[] = {
      {2, 4, noErr, 4, "2345"},
      {8, 5, eofErr, 2, "89"},   // a short read at the end
      {20, 4, eofErr, 0, ""},    // past the end
  };
  for (const Case& c : cases) {
    char buf[16] = {};
    SInt32 count = c.count;
    EXPECT_EQ(c.result, ReadForkAt(data, &count, buf, c.offset)) << c.offset;
    EXPECT_EQ(c.done, count);
    EXPECT_EQ(0, std::memcmp(buf, c.bytes, std::strlen(c.bytes)));
    EXPECT_EQ(3, Mark());
  }
  SInt32 count = 2;
  // Offset 9 is the last digit: 'A' replaces the '9' and 'B' extends the file from 10 to 11 bytes.
  ASSERT_EQ(noErr, WriteForkAt(data, &count, "AB", 9));
  EXPECT_EQ(2, count);
  EXPECT_EQ(3, Mark());
  EXPECT_EQ("012345678AB", std::string(reinterpret_cast<char*>(testsupport::ReadFile(root.path() + "/f").data()), 11));
  count = 1;
  // The bad fork number must be refused before any transfer, since the buffer is null.
  EXPECT_EQ(rfNumErr, ReadForkAt(9999, &count, nullptr, 0));
}

// The mark is kept at its full width: a fork whose mark lies beyond 2 GiB
// is read at an offset like any other, and its mark stays where it was.
TEST_F(ForkUtilities, MarkBeyondTwoGigabytesIsKept) {
  const std::string big = root.path() + "/big";
  testsupport::WriteFile(big, std::string("header"));
  // 3 GiB long, so that the mark set below at 2.5 GiB still lies inside the file.
  ASSERT_EQ(0, truncate(big.c_str(), 3LL << 30));  // sparse
  FSRef bigRef;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(big.c_str()), &bigRef, nullptr));
  FSIORefNum fork = 0;
  ASSERT_EQ(noErr, FSOpenFork(&bigRef, 0, nullptr, fsRdPerm, &fork));
  // 2,684,354,567, above the 2,147,483,647 that a signed 32-bit position can hold.
  const SInt64 far = (5LL << 29) + 7;  // 2.5 GiB and a little
  ASSERT_EQ(noErr, FSSetForkPosition(fork, fsFromStart, far));
  char buf[8] = {};
  SInt32 count = 6;
  EXPECT_EQ(noErr, ReadForkAt(fork, &count, buf, 0));
  EXPECT_EQ(6, count);
  EXPECT_EQ("header", std::string(buf, 6));
  SInt64 mark = 0;
  FSGetForkPosition(fork, &mark);
  EXPECT_EQ(far, mark);
  FSCloseFork(fork);
}

TEST_F(ForkUtilities, ForkQuestions) {
  // Starts true, so the false expected below has to be written by the call.
  Boolean isResource = true;
  EXPECT_EQ(noErr, IsResourceForkRefNum(data, &isResource));
  EXPECT_FALSE(isResource);
  EXPECT_FALSE(IsForkReadOnly(data));
  HFSUniStr255 name;
  FSGetResourceForkName(&name);
  FSIORefNum rsrc = 0;
  ASSERT_EQ(noErr, FSOpenFork(&ref, name.length, name.unicode, fsRdPerm, &rsrc));
  EXPECT_EQ(noErr, IsResourceForkRefNum(rsrc, &isResource));
  EXPECT_TRUE(isResource);
  EXPECT_TRUE(IsForkReadOnly(rsrc));
  FSCloseFork(rsrc);
  // Once closed, the number is refused, yet the answer is still set to false, and the fork counts
  // as read-only.
  EXPECT_EQ(rfNumErr, IsResourceForkRefNum(rsrc, &isResource));
  EXPECT_FALSE(isResource);
  EXPECT_TRUE(IsForkReadOnly(rsrc));

  FSCatalogInfo info{};
  FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsLocalVolume(info.volume));
  EXPECT_TRUE(IsLocalVolume(12345));  // no such volume
}

}  // namespace
