// The medium under a mounted volume is synchronised at a flush only when
// something was written since the last one. A pipe shows each sync asked
// of it: it refuses every one.
#include <gtest/gtest.h>
#include <unistd.h>

#include "volumes/hfsmount/HFSMediumStore.h"

namespace {

TEST(HFSMediumStore, SynchronisesOnlyWhatWasWrittenSinceTheLastSync) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ZIORef medium(new HFSMediumStore(fds[1], true), false);
  EXPECT_EQ(noErr, medium->Flush());  // nothing written: no sync asked

  const UInt8 byte = 7;
  UInt32 moved = 0;
  ASSERT_EQ(noErr, medium->WriteAt(&byte, 0, 1, &moved));
  EXPECT_NE(noErr, medium->Flush());  // asked, and refused
  EXPECT_NE(noErr, medium->Flush());  // still to be synchronised after a refusal

  // A copy's writes are the medium's too.
  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, medium->Clone(&copy, false));
  ZIORef copyRef(copy, false);
  ASSERT_EQ(noErr, copy->WriteAt(&byte, 0, 1, &moved));
  EXPECT_NE(noErr, medium->Flush());
  ::close(fds[0]);
}

}  // namespace
