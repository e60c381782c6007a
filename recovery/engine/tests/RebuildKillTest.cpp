// A disk rebuild stopped at every write in turn (a store that fails every
// write after the Nth), on HFS Plus and HFS: what is left is the old
// volume, every byte of it outside its free blocks untouched (headers and
// HFS bitmap included), or the new one, which passes the volume check and
// whose alternate header at most is stale.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/resources/ResourceManager.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMHFSVolume.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/RecordingStore.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;

// Where the old volume keeps what it uses: its allocation map's used
// blocks (as byte ranges of the image); everything outside the allocation
// blocks belongs to it too.
struct OldVolume {
  UInt32 blockSize = 0;
  UInt64 blockStart = 0;  // byte of allocation block 0
  UInt64 alternate = 0;   // byte of the alternate header
  std::set<UInt32> used;

  explicit OldVolume(const std::vector<UInt8>& image) {
    std::vector<UInt8> map;
    UInt32 total = 0;
    if (GetBE16(image.data() + kHFSHeaderOffset) == kHFSSigWord) {
      HFSMasterDirectoryBlock m;
      DecodeMasterDirectoryBlock(image.data() + kHFSHeaderOffset, &m);
      blockSize = m.drAlBlkSiz;
      total = m.drNmAlBlks;
      blockStart = UInt64(m.drAlBlSt) * 512;
      alternate = image.size() - 1024;
      map.assign(image.begin() + UInt64(m.drVBMSt) * 512, image.begin() + UInt64(m.drVBMSt) * 512 + (total + 7) / 8);
    } else {
      HFSPlusVolumeHeader h;
      DecodeVolumeHeader(image.data() + kHFSHeaderOffset, &h);
      blockSize = h.blockSize;
      total = h.totalBlocks;
      alternate = AlternateHeaderOffset(UInt64(total) * blockSize);
      for (const HFSPlusExtentDescriptor& e : h.allocationFile.extents)
        map.insert(map.end(), image.begin() + UInt64(e.startBlock) * blockSize,
                   image.begin() + UInt64(e.startBlock + e.blockCount) * blockSize);
    }
    for (UInt32 b = 0; b < total && b / 8 < map.size(); b++)
      if (map[b / 8] & (0x80 >> (b % 8))) used.insert(b);
  }

  // Whether the old volume leaves the byte at `at` to the rebuild: it lies
  // in a block its map has free.
  bool IsFree(UInt64 at) const {
    if (at < blockStart) return false;
    const UInt64 block = (at - blockStart) / blockSize;
    return at < alternate && !used.count(UInt32(block));
  }
};

class RebuildKill : public ::testing::TestWithParam<VolumeSource> {};

TEST_P(RebuildKill, EveryStopLeavesTheOldVolumeOrTheNewOne) {
  std::string missing;
  if (!CanMake(GetParam(), &missing)) GTEST_SKIP() << "needs " << missing;
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("rebuild-kill");
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixtureVolume(GetParam(), dir.path(), &made, &problem)) << problem;
  ASSERT_EQ(made.VolumeOffset(), 0u);
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, Damage::kCatalogTenthZeroed, &report, &problem)) << problem;
  const std::vector<UInt8> original = testsupport::ReadFile(damaged.image);
  const OldVolume old(original);

  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  struct Closer {
    SInt16 file;
    ~Closer() { CloseResFile(file); }
  } closer{resources};
  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptOK);
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    OpenedVolume volume(damaged);
    ASSERT_TRUE(volume.ok()) << volume.error();
    ASSERT_EQ(scan.CollectRecordsResult(volume.get(), !made.hfsPlus), 0);
  }

  size_t stops = 0, newVolumes = 0;
  std::vector<std::vector<UInt8>> changedAlternates;
  std::vector<UInt8> finalAlternate;
  for (size_t budget = 0;; budget++) {
    SCOPED_TRACE("stopped after write " + std::to_string(budget));
    ZIORef store;
    auto* failing = new enginetest::FailingStore(original, budget);
    store.Adopt(failing);
    ZMacFsVolume* volume = nullptr;
    if (made.hfsPlus) {
      auto* plus = new JMHFSPlusVolume();
      ASSERT_EQ(plus->OpenOnIO(failing, nullptr), noErr);
      volume = plus;
    } else {
      auto* hfs = new JMHFSVolume();
      ASSERT_EQ(hfs->OpenOnIO(failing, nullptr), noErr);
      volume = hfs;
    }
    JmScanResults results;
    results.catalogTree = scan.GetCatalogTree();
    results.extentsTree = scan.GetExtentsTree();
    results.usedBlockMap = scan.GetUsedBlockMap();
    results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
    results.nameList = scan.GetNameList();
    OSErr err;
    {
      std::unique_ptr<JmCatalogRebuild> rebuild(JmCatalogRebuild::Create(volume, results));
      ASSERT_NE(rebuild, nullptr);
      err = rebuild->Run(false);
    }
    volume->Release();
    const std::vector<UInt8> after = failing->Bytes();
    if (!failing->failed) {
      // The whole rebuild went through: the new volume.
      ASSERT_EQ(err, noErr);
      const hfstest::VolumeCheckReport check = hfstest::CheckVolume(after, 0);
      EXPECT_TRUE(check.ok()) << check.Text();
      finalAlternate.assign(after.begin() + old.alternate, after.begin() + old.alternate + 512);
      break;
    }
    EXPECT_NE(err, noErr) << "a failed write reported as success";
    stops++;
    if (std::equal(after.begin() + kHFSHeaderOffset, after.begin() + kHFSHeaderOffset + kHFSHeaderSize,
                   original.begin() + kHFSHeaderOffset)) {
      // The old volume: only its free blocks changed.
      for (UInt64 at = 0; at < after.size(); at++)
        ASSERT_TRUE(after[at] == original[at] || old.IsFree(at)) << "byte " << at << " of the old volume changed";
    } else {
      newVolumes++;
      const hfstest::VolumeCheckReport check = hfstest::CheckVolume(after, 0);
      EXPECT_TRUE(check.ok()) << "the primary header is new, the volume is not:\n" << check.Text();
      // Its alternate header is the new one or, stopped just before, the old.
      const std::vector<UInt8> alternate(after.begin() + old.alternate, after.begin() + old.alternate + 512);
      const std::vector<UInt8> was(original.begin() + old.alternate, original.begin() + old.alternate + 512);
      if (alternate != was) changedAlternates.push_back(alternate);
    }
    ASSERT_LT(budget, 10000u) << "the rebuild never ends";
  }
  // Trees, map and both headers: several places to stop, and one (before
  // the alternate header) that leaves the new volume.
  EXPECT_GE(stops, 4u);
  EXPECT_EQ(newVolumes, 1u);
  for (const std::vector<UInt8>& alternate : changedAlternates) EXPECT_EQ(alternate, finalAlternate);
}

INSTANTIATE_TEST_SUITE_P(Volumes, RebuildKill, ::testing::Values(VolumeSource::kNewfsHFSPlus, VolumeSource::kHformat),
                         [](const ::testing::TestParamInfo<VolumeSource>& info) { return SourceName(info.param); });

}  // namespace
