// The damage table: volumes made by independent programs (hformat and
// hcopy; our newfs_hfs filled through the File Manager; the volume Mac OS X
// wrote), damaged the ways users meet, scanned read-only and rebuilt onto a
// copy (or previewed and laid over one). Each rebuilt volume passes our
// volume check and reads with sleuthkit (HFS Plus) or hfsutils (HFS); every
// file they list has the bytes of the original unless the rebuild named it
// incomplete.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/resources/ResourceManager.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMHFSVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;

// Drives one parameterized test from rows that pair a volume source with a kind of damage and,
// when `preview` is set, a rebuild that must not write to its target. For each row the test builds
// an undamaged volume, copies it, damages the copy and scans it through `JmScavenge`.
// `JmCatalogRebuild` then works from the scan's results on a second copy, the target. Both modes
// end with the finished volume in that target file, so the same checks follow either way. The
// undamaged volume's listing stays in memory as the reference, so the damaged copy has to be a
// separate image.
struct DamageRow {
  VolumeSource source;
  Damage damage;
  bool preview = false;
};

// Test names must be unique within a suite, and some rows share source and damage, so the suffix
// is what keeps a preview row apart from its disk row.
std::string DamageRowName(const ::testing::TestParamInfo<DamageRow>& info) {
  return std::string(SourceName(info.param.source)) + "_" + DamageName(info.param.damage) +
         (info.param.preview ? "_preview" : "");
}

// The partition of the image as a store.
ZIO* OpenPartitionStore(const FixtureVolume& v, const std::string& image, bool writable) {
  // A failed Create is only recorded here, because gtest's ASSERT macros need a function that
  // returns void. The caller takes over the returned store in a ZIORef of its own.
  ZIORef file(btreetest::OpenFileStore(image, writable), false);
  IORange range{v.partitionOffset, v.partitionBytes};
  ZMultiRangeIO* store = nullptr;
  EXPECT_EQ(ZMultiRangeIO::Create(&store, file.Get(), 1, &range), noErr);
  return store;
}

// The rebuild's texts, as the program has them.
class RecoveryResources {
 public:
  // The file number is positive only when the open succeeded, which is what both `ok` and the
  // destructor test, so a failed open is never closed.
  RecoveryResources() : fFile(OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm)) {}
  ~RecoveryResources() {
    if (fFile > 0) CloseResFile(fFile);
  }
  bool ok() const { return fFile > 0; }

 private:
  SInt16 fFile;
};

class RebuildDamageTable : public ::testing::TestWithParam<DamageRow> {};

TEST_P(RebuildDamageTable, RebuiltVolumeIsWholeAndEveryFileIsItsOriginalOrNamedIncomplete) {
  const DamageRow row = GetParam();
  std::string missing;
  if (!CanMake(row.source, &missing)) GTEST_SKIP() << "needs " << missing;
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("rebuild-damage");
  // `made` keeps the listing from before the damage, against which files are compared at the end.
  // `damaged` supplies the image path and the partition's position and size.
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixtureVolume(row.source, dir.path(), &made, &problem)) << problem;
  // Which reader is needed depends on the format, and that is known only once the volume has been
  // made, so this skip cannot come earlier.
  if (made.hfsPlus && !hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  if (!made.hfsPlus && !hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, row.damage, &report, &problem)) << problem;
  // Read after ApplyDamage, so these are the damaged bytes. They are both the starting content of
  // the target and what a preview must leave in place.
  const std::vector<uint8_t> original = testsupport::ReadFile(damaged.image);
  const std::string damagedHash = testsupport::Sha256(damaged.image);
  RecoveryResources resources;
  ASSERT_TRUE(resources.ok());

  TestRecoveryHost host;
  // Both answers are queued before the scan starts, so the prompts can be met without a user.
  host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptOK);
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    // The opened volume is closed at the end of this block, while `scan` lives on: the rebuild
    // below takes its trees, block map and names from it.
    OpenedVolume volume(damaged);
    ASSERT_TRUE(volume.ok()) << volume.error();
    ASSERT_EQ(scan.CollectRecordsResult(volume.get(), !made.hfsPlus), 0);
  }

  const std::string target = dir / "rebuilt.img";
  testsupport::WriteFile(target, original);
  std::set<UInt32> incomplete;
  {
    // The store is writable for a preview too. A stray write would then reach the file and show up
    // in the byte comparison below, instead of being refused by the store.
    ZIORef store(OpenPartitionStore(damaged, target, true), false);
    ZMacFsVolume* volume = nullptr;
    if (made.hfsPlus) {
      auto* plus = new JMHFSPlusVolume();
      ASSERT_EQ(plus->OpenOnIO(store.Get(), nullptr), noErr);
      volume = plus;
    } else {
      auto* hfs = new JMHFSVolume();
      ASSERT_EQ(hfs->OpenOnIO(store.Get(), nullptr), noErr);
      volume = hfs;
    }
    JmScanResults results;
    results.catalogTree = scan.GetCatalogTree();
    results.extentsTree = scan.GetExtentsTree();
    results.usedBlockMap = scan.GetUsedBlockMap();
    results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
    results.nameList = scan.GetNameList();
    std::unique_ptr<JMVirtualRebuild> preview;
    if (row.preview) {
      preview = std::make_unique<JMVirtualRebuild>(volume);
      // Run receives only a flag, so the preview store is handed over through the host, and this
      // has to happen before the rebuild runs.
      host.virtualRebuild = preview.get();
    }
    {
      std::unique_ptr<JmCatalogRebuild> rebuild(JmCatalogRebuild::Create(volume, results));
      ASSERT_NE(rebuild, nullptr);
      EXPECT_EQ(rebuild->Run(row.preview), noErr);
      for (const JmIncompleteFile& file : rebuild->GetIncompleteFiles()) {
        // The two entries are compared as sums, since one of them may be whole. Kept 100 and 40 of
        // expected 100 and 50 gives 140 < 150, which passes; a file that lost nothing would fail.
        EXPECT_LT(file.kept[0] + file.kept[1], file.expected[0] + file.expected[1]);
        // A size that cannot be right is never said to be what a file lost.
        EXPECT_LE(file.expected[0], damaged.volumeBytes) << "file " << file.fileID;
        EXPECT_LE(file.expected[1], damaged.volumeBytes) << "file " << file.fileID;
        incomplete.insert(file.fileID);
      }
      // Records with random fields but all their extents: none is cut short.
      if (row.damage == Damage::kFileFieldsRandom) {
        EXPECT_TRUE(incomplete.empty());
      }
      // Lays the preview's sectors over the damaged bytes, so the checks below read the volume the
      // preview would show. Map entries are runs of 512-byte sectors counted from the partition's
      // start, and the first index that returns an error ends the list. A run with first 8 and
      // count 2 fills bytes 4096 to 5119 of the partition. The bound is asserted before each read
      // because ReadSector writes straight into the vector.
      if (row.preview) {
        EXPECT_EQ(testsupport::ReadFile(target), original) << "the preview wrote to the disk";
        std::vector<uint8_t> laid = original;
        UInt64 first = 0, count = 0;
        for (UInt32 i = 0; preview->GetMapEntry(i, &first, &count) == noErr; i++)
          for (UInt64 s = first; s < first + count; s++) {
            ASSERT_LE(damaged.partitionOffset + (s + 1) * 512, laid.size());
            ASSERT_EQ(preview->ReadSector(s, laid.data() + damaged.partitionOffset + s * 512), noErr);
          }
        testsupport::WriteFile(target, laid);
      }
    }
    // Cleared before `preview` is destroyed at the end of this block, since the host outlives it
    // and would otherwise keep a dangling pointer.
    host.virtualRebuild = nullptr;
    volume->Release();
  }
  EXPECT_EQ(testsupport::Sha256(damaged.image), damagedHash) << "the scanned image was written";

  const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(target, damaged.VolumeOffset());
  EXPECT_TRUE(check.ok()) << check.Text();

  std::vector<ListedItem> after;
  // The two listers take the position differently: sleuthkit's in 512-byte sectors, so byte 32256
  // becomes sector 63, and hfsutils' as the partition's byte offset and length.
  if (made.hfsPlus)
    ASSERT_TRUE(ListWithSleuthkit(target, damaged.VolumeOffset() / 512, &after, &problem)) << problem;
  else
    ASSERT_TRUE(ListWithHfsutils(target, damaged.partitionOffset, damaged.partitionBytes, &after, &problem))
        << problem;

  // Records in nodes the damage changed but did not zero may carry any
  // value: their files are not held to their originals.
  std::set<UInt32> scrambled;
  if (row.damage == Damage::kCatalogRandomBytes || row.damage == Damage::kFileFieldsRandom)
    for (const LostRecord& r : report.lost) scrambled.insert(r.id);
  // `files` counts every listed file, while `same` counts those actually held to their originals.
  // The second shows afterwards that the comparison was not empty.
  size_t same = 0, files = 0;
  for (const ListedItem& item : after) {
    if (item.kind != kListedFile) continue;
    files++;
    // Matched by catalog ID, not by name or folder, so a file that comes back under another name
    // or parent is still compared. An ID with no original file behind it is passed over.
    const ListedItem* was = made.Find(item.id);
    if (was == nullptr || was->kind != kListedFile || incomplete.count(item.id) || scrambled.count(item.id)) continue;
    SCOPED_TRACE(std::to_string(item.id) + " " + Printable(item.name));
    EXPECT_EQ(item.data.logicalSize, was->data.logicalSize);
    EXPECT_EQ(item.data.contentHash, was->data.contentHash) << "data fork";
    EXPECT_EQ(item.rsrc.logicalSize, was->rsrc.logicalSize);
    EXPECT_EQ(item.rsrc.contentHash, was->rsrc.contentHash) << "resource fork";
    same++;
  }
  EXPECT_EQ(check.files, files) << "the readers list another number of files than the catalog holds";
  // (Random bytes may reach every record of a small catalog, and half of
  // it may be all of its file records.)
  if (row.damage != Damage::kCatalogRandomBytes && files > 0) {
    // With 12 files listed and all 12 named incomplete, `same` stays 0 and this fails: a rebuild
    // cannot pass by giving up on every file.
    EXPECT_GT(same, 0u) << files << " files listed, " << incomplete.size() << " incomplete";
  }

  // A lost extents file leaves the fragmented files with the extents of
  // their catalog records: each is named incomplete.
  if (row.damage == Damage::kExtentsFileZeroed) {
    // A catalog record holds 8 extents per fork on HFS Plus and 3 on HFS, and further ones go to
    // the extents file. A fork of exactly 8 (or 3) extents therefore loses nothing, while one of 9
    // (or 4) does.
    const size_t inRecord = made.hfsPlus ? kHFSPlusExtentRecordCount : kHFSExtentRecordCount;
    // Walks the undamaged listing, as only that still has the full extent counts. One overflowing
    // fork is enough to require the file's ID among the incomplete ones.
    for (const ListedItem& item : made.items) {
      if (item.kind != kListedFile) continue;
      const bool overflow = item.data.extents.size() > inRecord || item.rsrc.extents.size() > inRecord;
      if (overflow) {
        EXPECT_TRUE(incomplete.count(item.id)) << Printable(item.name) << " is not named incomplete";
      }
    }
  }
}

// Rows that leave out the third value rebuild onto the disk copy. Each row makes its own volume in
// its own folder, so rows can be added or run alone in any order.
INSTANTIATE_TEST_SUITE_P(
    Volumes, RebuildDamageTable,
    ::testing::Values(DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogHeaderZeroed},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogTenthZeroed},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogTenthZeroed, true},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogHalfZeroed},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogRandomBytes},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogRandomBytes, true},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kFileFieldsRandom},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kExtentsFileZeroed},
                      DamageRow{VolumeSource::kNewfsHFSPlus, Damage::kExtentsFileZeroed, true},
                      DamageRow{VolumeSource::kMacOSX, Damage::kCatalogHeaderZeroed},
                      DamageRow{VolumeSource::kMacOSX, Damage::kCatalogHalfZeroed},
                      DamageRow{VolumeSource::kMacOSX, Damage::kCatalogRandomBytes},
                      DamageRow{VolumeSource::kMacOSX, Damage::kFileFieldsRandom},
                      DamageRow{VolumeSource::kHformat, Damage::kCatalogHeaderZeroed},
                      DamageRow{VolumeSource::kHformat, Damage::kCatalogTenthZeroed},
                      DamageRow{VolumeSource::kHformat, Damage::kCatalogHalfZeroed, true},
                      DamageRow{VolumeSource::kHformat, Damage::kCatalogRandomBytes},
                      DamageRow{VolumeSource::kHformat, Damage::kFileFieldsRandom},
                      DamageRow{VolumeSource::kHformat, Damage::kExtentsFileZeroed},
                      DamageRow{VolumeSource::kNewfsHFS, Damage::kCatalogHalfZeroed},
                      DamageRow{VolumeSource::kNewfsHFS, Damage::kCatalogRandomBytes},
                      DamageRow{VolumeSource::kNewfsHFS, Damage::kExtentsFileZeroed, true}),
    DamageRowName);

}  // namespace
