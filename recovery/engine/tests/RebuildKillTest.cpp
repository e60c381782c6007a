// A disk rebuild stopped at every write in turn (a store that fails every
// write after the Nth), on HFS Plus and HFS: what is left is the old
// volume, its blocks and its primary header untouched, or the new one,
// which passes the volume check.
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
#include "recovery/engine/tests/support/VolumeCheck.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace scanfix;

// Where the old volume keeps what it uses: its allocation map's used
// blocks (as byte ranges of the image), its primary header, and for HFS
// the bitmap itself, which may only gain bits while the old volume stands.
struct OldVolume {
  bool hfsPlus = true;
  UInt32 blockSize = 0;
  UInt64 blockStart = 0;  // byte of allocation block 0
  UInt64 alternate = 0;   // byte of the alternate header
  UInt64 bitmapStart = 0, bitmapBytes = 0;  // HFS
  std::set<UInt32> used;

  explicit OldVolume(const std::vector<UInt8>& image) {
    std::vector<UInt8> map;
    UInt32 total = 0;
    if (GetBE16(image.data() + kHFSHeaderOffset) == kHFSSigWord) {
      hfsPlus = false;
      HFSMasterDirectoryBlock m;
      DecodeMasterDirectoryBlock(image.data() + kHFSHeaderOffset, &m);
      blockSize = m.drAlBlkSiz;
      total = m.drNmAlBlks;
      blockStart = UInt64(m.drAlBlSt) * 512;
      alternate = image.size() - 1024;
      bitmapStart = UInt64(m.drVBMSt) * 512;
      bitmapBytes = (total + 7) / 8;
      map.assign(image.begin() + bitmapStart, image.begin() + bitmapStart + bitmapBytes);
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

  // Why the byte at `at` may not have changed from `was` to `now`; empty
  // when the old volume does not care.
  std::string Forbidden(UInt64 at, UInt8 was, UInt8 now) const {
    if (at >= alternate && at < alternate + kHFSHeaderSize) return "";
    if (!hfsPlus && at >= bitmapStart && at < bitmapStart + bitmapBytes)
      return (was & ~now) ? "the old volume's bitmap lost a bit" : "";
    if (at < blockStart || at < kHFSHeaderOffset + kHFSHeaderSize) return "a header area changed";
    const UInt64 block = (at - blockStart) / blockSize;
    return used.count(UInt32(block)) ? "block " + std::to_string(block) + " of the old volume was written" : "";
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

  size_t stops = 0;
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
      const enginetest::VolumeCheckReport check = enginetest::CheckVolume(after, 0);
      EXPECT_TRUE(check.ok()) << check.Text();
      break;
    }
    EXPECT_NE(err, noErr) << "a failed write reported as success";
    stops++;
    if (std::equal(after.begin() + kHFSHeaderOffset, after.begin() + kHFSHeaderOffset + kHFSHeaderSize,
                   original.begin() + kHFSHeaderOffset)) {
      // The old volume: nothing it uses changed, only its free blocks and
      // the alternate header.
      for (UInt64 at = 0; at < after.size(); at++) {
        if (after[at] == original[at]) continue;
        const std::string why = old.Forbidden(at, original[at], after[at]);
        ASSERT_TRUE(why.empty()) << why << " (byte " << at << ")";
      }
    } else {
      const enginetest::VolumeCheckReport check = enginetest::CheckVolume(after, 0);
      // An HFS volume's one bitmap holds the old blocks too until its last
      // write: stopped before it, they stay marked used, owned by nothing,
      // and the free count is the new volume's (space lost, no file at risk).
      if (made.hfsPlus) {
        EXPECT_TRUE(check.ok()) << "the primary header is new, the volume is not:\n" << check.Text();
      } else {
        std::vector<std::string> others;
        for (const std::string& p : check.problems)
          if (p.rfind("the header counts", 0) != 0 || p.find("free blocks") == std::string::npos) others.push_back(p);
        EXPECT_TRUE(others.empty()) << "the primary block is new, the volume is not:\n" << check.Text();
      }
    }
    ASSERT_LT(budget, 10000u) << "the rebuild never ends";
  }
  // Trees, map and both headers: several places to stop.
  EXPECT_GE(stops, 4u);
}

INSTANTIATE_TEST_SUITE_P(Volumes, RebuildKill, ::testing::Values(VolumeSource::kNewfsHFSPlus, VolumeSource::kHformat),
                         [](const ::testing::TestParamInfo<VolumeSource>& info) { return SourceName(info.param); });

}  // namespace
