// The wipes' own arithmetic, on the engine alone: the exact complement and
// the repeated pattern, the progress of 64-bit counts scaled to the bar, the
// whole-volume and free-space maxima read from a volume header, and the
// folding of a folder wipe's results.
#include <gtest/gtest.h>

#include <vector>

#include "formats/HFSFormat.h"
#include "formats/HFSSignatures.h"
#include "tests/fixtures/TestSupport.h"
#include "wipe/engine/WipeDevice.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeFile.h"
#include "wipe/engine/WipeFreeSpace.h"
#include "wipe/engine/WipePatterns.h"
#include "wipe/engine/WipeVolume.h"
#include "wipe/engine/tests/WipeRecorders.h"

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees a platform root that
// another one used.
class WipePasses : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
};

TEST_F(WipePasses, ComplementIsExactForEveryLengthAndRepeatDoublesToTheEnd) {
  // Lengths below, at and past a multiple of four: 4 and 4096 leave no tail, 5 leaves one byte and
  // 4099 leaves three.
  for (UInt32 length : {1u, 3u, 4u, 5u, 7u, 13u, 4096u, 4099u}) {
    std::vector<UInt8> buffer(length), original(length);
    for (UInt32 i = 0; i < length; i++) original[i] = buffer[i] = UInt8(i * 37 + 11);
    ComplementBuffer(buffer.data(), length);
    // The cast drops the high bits that promotion to int adds to the complement: the first byte,
    // 11, must become 244.
    for (UInt32 i = 0; i < length; i++) ASSERT_EQ(buffer[i], UInt8(~original[i])) << length << " at " << i;
  }
  // Just the first three bytes are seeded and the rest are zero, so a byte the repeat missed would
  // show. 4096 is 3 * 1365 + 1, so the last copy is cut off after its 'a'.
  std::vector<UInt8> buffer(4096, 0);
  buffer[0] = 'a';
  buffer[1] = 'b';
  buffer[2] = 'c';
  RepeatPattern(buffer.data(), 4096, 3);
  for (UInt32 i = 0; i < 4096; i++) ASSERT_EQ(buffer[i], "abc"[i % 3]) << i;
}

TEST_F(WipePasses, ProgressCountsIn64BitsAndTheBarComparesLikeWithLike) {
  // A maximum that fits the bar's range is shown as it is. A larger one is shifted right until it
  // fits, and the value by the same number of bits: 3 << 32 becomes 0x60000000 after 3 bits, and
  // half of it 0x30000000. In the last case, value and maximum both become 0x7FFFFFFF, although
  // the count is still one short.
  struct Case {
    UInt64 maximum;
    UInt64 value;
    UInt32 barMax;
    UInt32 barValue;
  } cases[] = {
      {1000, 999, 1000, 999},
      {0x7FFFFFFFull, 0x7FFFFFFEull, 0x7FFFFFFF, 0x7FFFFFFE},
      // A secure wipe of a 2 TiB disk of 512-byte blocks.
      {3ull << 32, 3ull << 31, UInt32((3ull << 32) >> 3), UInt32((3ull << 31) >> 3)},
      {~0ull, ~0ull - 1, UInt32(~0ull >> 33), UInt32((~0ull - 1) >> 33)},
  };
  for (const Case& c : cases) {
    wipetest::RecordingWindow window;
    ASSERT_EQ(window.SetMaximum(c.maximum), noErr);
    ASSERT_EQ(window.AdvanceBy(c.value), noErr);
    EXPECT_EQ(window.GetMaximum(), c.maximum);
    EXPECT_EQ(window.GetCount(), c.value);
    EXPECT_EQ(window.GetMax(), c.barMax);
    EXPECT_EQ(window.GetValue(), c.barValue);
    EXPECT_LE(window.barMaximum, WipeProgress::kBarRange);
    EXPECT_EQ(window.barValue, c.barValue);
    // Finishing fills the bar from wherever the count stands, here from 999 to 1000 in the first
    // case.
    ASSERT_EQ(window.Finish(), noErr);
    EXPECT_EQ(window.GetValue(), window.GetMax());
    EXPECT_EQ(window.GetCount(), c.maximum);
  }
  // A secure wipe counts each block three times, and the product must not be cut to 32 bits.
  EXPECT_EQ(DeviceWipeMaximum(1ull << 33, true), 3ull << 33) << "a device of more than 2^32 blocks";
}

TEST_F(WipePasses, WholeVolumeAndFreeSpaceMaximaFromTheHeader) {
  UInt8 header[512] = {};
  HFSPlusVolumeHeader vh{};
  vh.signature = kHFSPlusSigWord;
  vh.version = 4;
  vh.blockSize = 4096;
  vh.totalBlocks = 1000000;
  vh.freeBlocks = 5000;
  vh.fileCount = 70;
  vh.extentsFile.logicalSize = 1 << 20;
  vh.catalogFile.logicalSize = 4 << 20;
  vh.attributesFile.logicalSize = 1 << 20;
  EncodeVolumeHeader(vh, header);
  // Each 4096-byte allocation block is 8 device blocks, so one pass is 8000000 and three are
  // 24000000. A sixteenth is added on top: 1500000 here, 500000 for the single pass.
  EXPECT_EQ(VolumeWipeMaximum(header, 512, true), 25500000u);
  EXPECT_EQ(VolumeWipeMaximum(header, 512, true) / 64, 398437u);
  EXPECT_EQ(VolumeWipeMaximum(header, 512, false), 8000000u + 500000u);
  // Tree files in device blocks (attributes twice), free blocks, files.
  const UInt64 n = 2048 + 8192 + 2 * 2048 + 5000 + 70;
  EXPECT_EQ(FreeSpaceWipeMaximum(header, 512, false), n + n / 32);
  // The thirty-second is taken after tripling: n is 19406, so 58218 / 32 adds 1819, where three
  // times the single pass's 606 would give 1818.
  EXPECT_EQ(FreeSpaceWipeMaximum(header, 512, true), 3 * n + 3 * n / 32);

  HFSMasterDirectoryBlock mdb{};
  mdb.drSigWord = kHFSSigWord;
  mdb.drNmAlBlks = 60000;
  mdb.drAlBlkSiz = 2048;
  mdb.drFreeBks = 100;
  mdb.drFilCnt = 9;
  mdb.drXTFlSize = 65536;
  mdb.drCTFlSize = 131072;
  // The same buffer now starts with the HFS signature, which selects the other layout. 60000
  // blocks of 2048 bytes are 240000 device blocks, and a sixteenth is 15000.
  EncodeMasterDirectoryBlock(mdb, header);
  EXPECT_EQ(VolumeWipeMaximum(header, 512, false), 240000u + 15000u);
  // Catalog 256 and extents 128 device blocks, with 100 free blocks and 9 files; HFS has no
  // attributes file to count.
  const UInt64 h = 256 + 100 + 9 + 128;
  EXPECT_EQ(FreeSpaceWipeMaximum(header, 512, false), h + h / 32);
}

TEST_F(WipePasses, AFolderWipeFoldsWhatItLeft) {
  struct Case {
    OSErr folded, code, result;
  } cases[] = {
      {noErr, kWipeErrItemsLocked, kWipeErrItemsLocked},
      {kWipeErrItemsLocked, kWipeErrItemsLocked, kWipeErrItemsLocked},
      {kWipeErrItemsLocked, kWipeErrItemsLeft, kWipeErrItemsLockedAndLeft},
      {kWipeErrItemsLeft, kWipeErrItemsLocked, kWipeErrItemsLockedAndLeft},
      {kWipeErrItemsLockedAndLeft, kWipeErrItemsLocked, kWipeErrItemsLockedAndLeft},
      {kWipeErrItemsLeft, kWipeErrItemsLockedAndLeft, kWipeErrItemsLockedAndLeft},
  };
  // Locked and left add up in either order, and the combined code absorbs both. Folding the same
  // code twice changes nothing.
  for (const Case& c : cases) EXPECT_EQ(FoldWipeResult(c.folded, c.code), c.result) << c.folded << "+" << c.code;
}

}  // namespace
