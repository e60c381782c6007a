// A whole HFS Plus rebuild onto the disk: a fixture volume damaged, scanned
// (read-only) and rebuilt onto a copy of the damaged image. Sleuthkit must
// then list every item of the original listing with its contents, our
// checker must find nothing in either tree, the free-block count must be
// the bitmap's clear bits, no block may belong to two files, and a volume
// from the system keeps its attributes tree as it was.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;

struct Case {
  VolumeSource source;
  Damage damage;
  bool preview = false;  // into the store, then laid over a copy
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(SourceName(info.param.source)) + "_" + DamageName(info.param.damage) +
                     (info.param.preview ? "_preview" : "");
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

HFSPlusVolumeHeader VolumeHeaderAt(const std::vector<uint8_t>& image, UInt64 offset) {
  HFSPlusVolumeHeader h;
  DecodeVolumeHeader(image.data() + offset, &h);
  return h;
}

// The partition's bytes of the image as a store (a wrapper's too: the
// volume finds the embedded volume in it).
ZIO* PartitionStore(const FixtureVolume& v, const std::string& image, bool writable) {
  ZIORef file(btreetest::OpenFileStore(image, writable), false);
  IORange range{v.partitionOffset, v.partitionBytes};
  ZMultiRangeIO* store = nullptr;
  EXPECT_EQ(ZMultiRangeIO::Create(&store, file.Get(), 1, &range), noErr);
  return store;
}

class HfsPlusRebuildRun : public ::testing::TestWithParam<Case> {};

TEST_P(HfsPlusRebuildRun, RebuiltCopyListsEveryItemWithItsContents) {
  const Case c = GetParam();
  std::string missing;
  if (!CanMake(c.source, &missing)) GTEST_SKIP() << "needs " << missing;
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("plus-rebuild-run");
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixtureVolume(c.source, dir.path(), &made, &problem)) << problem;
  ASSERT_TRUE(made.hfsPlus);
  // Offsets in the image: of the partition the rebuild is given, and of
  // the volume in it (after a wrapper's).
  const UInt64 partition = made.partitionOffset, base = made.VolumeOffset();
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, c.damage, &report, &problem)) << problem;
  // What the scan can find after the damage: zeroed leaves lose records
  // (a folder record with a reserved ID loses nothing its thread cannot
  // give back).
  const std::map<UInt32, ExpectedEntry> expected = ExpectedAfterDamage(damaged, report);
  if (c.damage != Damage::kLeafNodesZeroed) { ASSERT_TRUE(report.lost.empty() || c.damage == Damage::kFolderReservedID); }
  const std::string damagedHash = testsupport::Sha256(damaged.image);
  const std::vector<uint8_t> original = testsupport::ReadFile(damaged.image);
  const HFSPlusVolumeHeader old = VolumeHeaderAt(original, base + kHFSHeaderOffset);

  // The rebuild's texts, as the program has them.
  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  struct Closer {
    SInt16 file;
    ~Closer() { CloseResFile(file); }
  } closer{resources};
  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    OpenedVolume volume(damaged);
    ASSERT_TRUE(volume.ok()) << volume.error();
    ASSERT_EQ(scan.CollectRecordsResult(volume.get(), false), 0);
  }

  // Onto a copy of the damaged image, or into the preview store over it.
  const std::string target = dir / "rebuilt.img";
  testsupport::WriteFile(target, original);
  const std::string targetHash = testsupport::Sha256(target);
  {
    ZIORef file(PartitionStore(damaged, target, true), false);
    JMHFSPlusVolume* volume = new JMHFSPlusVolume();
    ASSERT_EQ(volume->OpenOnIO(file.Get(), nullptr), noErr);
    JmScanResults results;
    results.catalogTree = scan.GetCatalogTree();
    results.extentsTree = scan.GetExtentsTree();
    results.usedBlockMap = scan.GetUsedBlockMap();
    results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
    results.nameList = scan.GetNameList();
    std::unique_ptr<JMVirtualRebuild> store;
    if (c.preview) {
      store = std::make_unique<JMVirtualRebuild>(volume);
      host.virtualRebuild = store.get();
    }
    {
      JmHfsPlusCatalogRebuild rebuild(volume, results);
      EXPECT_EQ(rebuild.Run(c.preview), noErr);
    }
    if (c.preview) {
      // A preview never writes the disk; its sectors come from the store.
      EXPECT_EQ(testsupport::Sha256(target), targetHash) << "the preview wrote to the disk";
      std::vector<uint8_t> laid = original;
      UInt64 first = 0, count = 0;
      ASSERT_GT(store->CountMapEntries(), 0u);
      for (UInt32 i = 0; store->GetMapEntry(i, &first, &count) == noErr; i++) {
        for (UInt64 s = first; s < first + count; s++) {
          ASSERT_LE(partition + (s + 1) * 512, laid.size());
          ASSERT_EQ(store->ReadSector(s, laid.data() + partition + s * 512), noErr);
        }
      }
      testsupport::WriteFile(target, laid);
      host.virtualRebuild = nullptr;
    }
    volume->Release();
  }
  EXPECT_EQ(testsupport::Sha256(damaged.image), damagedHash) << "the scanned image was written";
  {
    const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(target, base);
    EXPECT_TRUE(check.ok()) << check.Text();
  }

  // Both trees sound; the checker over the files the new header names.
  {
    ZIORef store(PartitionStore(damaged, target, false), false);
    ZHFSPlusVolume* raw = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, store.Get()), noErr);
    ZHFSPlusVolumeRef v(raw);
    ZIO* io = nullptr;
    ASSERT_EQ(v.Get()->OpenCatalogFile(&io, false), noErr);
    ZIORef catalog;
    catalog.Adopt(io);
    ASSERT_EQ(v.Get()->OpenExtentsFile(&io, false), noErr);
    ZIORef extents;
    extents.Adopt(io);
    ZBTreeRecord* catalogKeys = ZLargeCatalogRecord::GetShared();
    ZBTreeRecord* extentsKeys = ZLargeExtentsRecord::GetShared();
    EXPECT_TRUE(btreetest::CheckerFindsNothing(catalog.Get(), catalogKeys));
    EXPECT_TRUE(btreetest::CheckerFindsNothing(extents.Get(), extentsKeys));
    catalogKeys->Release();
    extentsKeys->Release();
    if (old.attributesFile.totalBlocks != 0) {
      ZIOBTree* attributes = nullptr;
      ASSERT_EQ(v.Get()->GetAttributesTree(&attributes, nullptr), noErr);
      EXPECT_EQ(attributes->Verify(nullptr), noErr);
    }
  }

  // Every listed item the scan could find, by ID, in its folder with its
  // contents; an item whose folder was lost in a folder under the
  // found-items folder.
  std::vector<ListedItem> after;
  ASSERT_TRUE(ListWithSleuthkit(target, base / 512, &after, &problem)) << problem;
  std::map<UInt32, const ListedItem*> byID;
  for (const ListedItem& item : after) byID[item.id] = &item;
  Str255 foundText = {0};
  GetIndString(foundText, kRebuildStringsID, kFoundItemsNameIndex);
  const std::string foundName(reinterpret_cast<const char*>(foundText + 1), foundText[0]);
  UInt32 foundItems = 0;
  for (const ListedItem& item : after)
    if (item.parentID == kHFSRootFolderID && item.kind == kListedFolder && Printable(item.name) == foundName)
      foundItems = item.id;
  UInt32 checked = 0;
  for (const ListedItem& item : made.items) {
    SCOPED_TRACE(std::to_string(item.id) + " " + Printable(item.name));
    auto wanted = expected.find(item.id);
    if (item.id != kHFSRootFolderID && (wanted == expected.end() || wanted->second.kind == 7597)) continue;
    checked++;
    auto found = byID.find(item.id);
    ASSERT_NE(found, byID.end()) << "not listed after the rebuild";
    const ListedItem& now = *found->second;
    EXPECT_EQ(now.kind, item.kind);
    if (item.id == kHFSRootFolderID) {
      // A preview's root has the whole preview name, longer than the old.
      if (c.preview) {
        EXPECT_LT(item.name.size(), 16u);
        EXPECT_EQ(Printable(now.name), Printable(u"Recovery Preview"));
      }
      continue;
    }
    EXPECT_EQ(now.parentID, item.parentID);
    auto parent = expected.find(item.parentID);
    if (parent != expected.end() && parent->second.kind == 7597) {
      // Its folder is a placeholder in the found-items folder.
      ASSERT_NE(foundItems, 0u) << "no found-items folder";
      ASSERT_TRUE(byID.count(item.parentID));
      EXPECT_EQ(byID[item.parentID]->parentID, foundItems);
    }
    EXPECT_EQ(Printable(now.name), Printable(CleanedName(item.name)));
    if (item.kind != kListedFile) continue;
    EXPECT_EQ(now.data.logicalSize, item.data.logicalSize);
    EXPECT_EQ(now.data.contentHash, item.data.contentHash) << "data fork";
    EXPECT_EQ(now.rsrc.logicalSize, item.rsrc.logicalSize);
    EXPECT_EQ(now.rsrc.contentHash, item.rsrc.contentHash) << "resource fork";
  }

  EXPECT_GT(checked, made.items.size() / 2) << "the damage took most of the catalog";

  // No block in two files (istat's runs), none of them in a special file,
  // and the header's free count is the bitmap's clear bits.
  const std::vector<uint8_t> image = testsupport::ReadFile(target);
  const HFSPlusVolumeHeader p = VolumeHeaderAt(image, base + kHFSHeaderOffset);
  std::map<UInt32, UInt32> owner;
  auto claim = [&](UInt32 first, UInt32 count, UInt32 id) {
    for (UInt32 b = first; b < first + count; b++) {
      auto [at, fresh] = owner.emplace(b, id);
      EXPECT_TRUE(fresh) << "block " << b << " of " << id << " also belongs to " << at->second;
    }
  };
  for (const HFSPlusForkData* f :
       {&p.allocationFile, &p.extentsFile, &p.catalogFile, &p.attributesFile, &p.startupFile})
    for (const HFSPlusExtentDescriptor& e : f->extents) claim(e.startBlock, e.blockCount, 0);
  for (const ListedItem& item : after)
    for (const ListedFork* fork : {&item.data, &item.rsrc})
      for (const ListedExtent& e : fork->extents) claim(e.firstBlock, e.blockCount, item.id);
  std::vector<UInt8> bitmap;
  for (const HFSPlusExtentDescriptor& e : p.allocationFile.extents)
    bitmap.insert(bitmap.end(), image.begin() + base + UInt64(e.startBlock) * p.blockSize,
                  image.begin() + base + UInt64(e.startBlock + e.blockCount) * p.blockSize);
  ASSERT_GE(bitmap.size() * 8, p.totalBlocks);
  UInt32 clear = 0;
  for (UInt32 b = 0; b < p.totalBlocks; b++) {
    const bool used = bitmap[b / 8] & (0x80 >> (b % 8));
    clear += !used;
    if (owner.count(b)) { EXPECT_TRUE(used) << "block " << b << " of " << owner[b] << " is marked free"; }
  }
  EXPECT_EQ(p.freeBlocks, clear);

  // The attributes file of a volume from the system: same place, same bytes.
  EXPECT_EQ(std::memcmp(&p.attributesFile, &old.attributesFile, sizeof p.attributesFile), 0);
  for (const HFSPlusExtentDescriptor& e : old.attributesFile.extents) {
    const UInt64 from = base + UInt64(e.startBlock) * old.blockSize;
    const UInt64 to = base + UInt64(e.startBlock + e.blockCount) * old.blockSize;
    EXPECT_TRUE(std::equal(original.begin() + from, original.begin() + to, image.begin() + from));
  }
}

// One rebuild of the scan onto `target` (a fresh copy of `original`), or a
// preview laid over such a copy.
void RebuildOnto(JmScavenge& scan, TestRecoveryHost& host, const std::string& target,
                 const std::vector<uint8_t>& original, bool preview) {
  testsupport::WriteFile(target, original);
  ZIORef file(btreetest::OpenFileStore(target, true), false);
  JMHFSPlusVolume* volume = new JMHFSPlusVolume();
  ASSERT_EQ(volume->OpenOnIO(file.Get(), nullptr), noErr);
  JmScanResults results;
  results.catalogTree = scan.GetCatalogTree();
  results.extentsTree = scan.GetExtentsTree();
  results.usedBlockMap = scan.GetUsedBlockMap();
  results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
  results.nameList = scan.GetNameList();
  std::unique_ptr<JMVirtualRebuild> store;
  if (preview) {
    store = std::make_unique<JMVirtualRebuild>(volume);
    host.virtualRebuild = store.get();
  }
  {
    JmHfsPlusCatalogRebuild rebuild(volume, results);
    EXPECT_EQ(rebuild.Run(preview), noErr);
  }
  volume->Release();
  if (!preview) return;
  std::vector<uint8_t> laid = original;
  UInt64 first = 0, count = 0;
  for (UInt32 i = 0; store->GetMapEntry(i, &first, &count) == noErr; i++)
    for (UInt64 s = first; s < first + count; s++) {
      ASSERT_LE((s + 1) * 512, laid.size());
      ASSERT_EQ(store->ReadSector(s, laid.data() + s * 512), noErr);
    }
  testsupport::WriteFile(target, laid);
  host.virtualRebuild = nullptr;
}

// The disk rebuild after a preview of the same scan writes what the
// preview showed: the same items, IDs, folders, names and contents, only
// the root named otherwise. The reserved-ID folder makes the passes change
// their copy of the scan's entries (renumbering, a dropped duplicate).
TEST(HfsPlusRebuildOneScan, DiskAfterPreviewListsWhatThePreviewListed) {
  std::string missing;
  if (!CanMake(VolumeSource::kNewfsHFSPlus, &missing)) GTEST_SKIP() << "needs " << missing;
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("plus-rebuild-one-scan");
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixtureVolume(VolumeSource::kNewfsHFSPlus, dir.path(), &made, &problem)) << problem;
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, Damage::kFolderReservedID, &report, &problem)) << problem;
  const std::vector<uint8_t> original = testsupport::ReadFile(damaged.image);
  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  struct Closer {
    SInt16 file;
    ~Closer() { CloseResFile(file); }
  } closer{resources};
  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    OpenedVolume volume(damaged);
    ASSERT_TRUE(volume.ok()) << volume.error();
    ASSERT_EQ(scan.CollectRecordsResult(volume.get(), false), 0);
  }
  std::vector<ListedItem> listings[2];
  for (int pass = 0; pass < 2; pass++) {
    const std::string target = dir / (pass == 0 ? "preview.img" : "disk.img");
    RebuildOnto(scan, host, target, original, pass == 0);
    const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(target, 0);
    EXPECT_TRUE(check.ok()) << (pass == 0 ? "preview" : "disk") << "\n" << check.Text();
    ASSERT_TRUE(ListWithSleuthkit(target, 0, &listings[pass], &problem)) << problem;
  }
  EXPECT_EQ(testsupport::ReadFile(damaged.image), original) << "the scanned image was written";
  std::map<UInt32, const ListedItem*> disk;
  for (const ListedItem& item : listings[1]) disk[item.id] = &item;
  EXPECT_EQ(listings[0].size(), listings[1].size());
  EXPECT_GE(listings[0].size(), made.items.size());
  for (const ListedItem& shown : listings[0]) {
    SCOPED_TRACE(std::to_string(shown.id) + " " + Printable(shown.name));
    auto found = disk.find(shown.id);
    ASSERT_NE(found, disk.end()) << "previewed, not written";
    const ListedItem& written = *found->second;
    EXPECT_EQ(written.kind, shown.kind);
    EXPECT_EQ(written.parentID, shown.parentID);
    if (shown.id != kHFSRootFolderID) { EXPECT_EQ(Printable(written.name), Printable(shown.name)); }
    EXPECT_EQ(written.data.logicalSize, shown.data.logicalSize);
    EXPECT_EQ(written.data.contentHash, shown.data.contentHash);
    EXPECT_EQ(written.rsrc.contentHash, shown.rsrc.contentHash);
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, HfsPlusRebuildRun,
                         ::testing::Values(Case{VolumeSource::kNewfsHFSPlus, Damage::kCatalogHeaderZeroed},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kIndexNodesZeroed},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kCatalogHeaderZeroed, true},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kIndexNodesZeroed, true},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kPrimaryCatalogSizeInconsistent},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kPrimaryCatalogSizeInconsistent,
                                                true},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kAlternateDisagrees},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kAlternateDisagrees, true},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kExtentsHeaderZeroed},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kExtentsHeaderZeroed, true},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kLeafNodesZeroed},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kLeafNodesZeroed, true},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kFolderReservedID},
                                           Case{VolumeSource::kNewfsHFSPlus, Damage::kFolderReservedID, true},
                                           Case{VolumeSource::kMacOSX, Damage::kCatalogHeaderZeroed},
                                           Case{VolumeSource::kMacOSX, Damage::kCatalogHeaderZeroed, true},
                                           Case{VolumeSource::kSampleDiskHFSPlus, Damage::kCatalogHeaderZeroed},
                                           Case{VolumeSource::kSampleDiskHFSPlus, Damage::kCatalogHeaderZeroed, true},
                                           Case{VolumeSource::kWrapper, Damage::kCatalogHeaderZeroed},
                                           Case{VolumeSource::kWrapper, Damage::kCatalogHeaderZeroed, true}),
                         CaseName);

}  // namespace
