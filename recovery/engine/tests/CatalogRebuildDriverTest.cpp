// The catalog rebuild's shared passes and run, through a small subclass:
// the root, reserved IDs, duplicates, placeholders and parent loops; free
// runs and header dates; a disk run refused on a mounted volume and a
// preview that leaves the damaged volume mounted for reading only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <map>
#include <cstring>
#include <set>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/ZCompactStringList.h"
#include "platform/disks/MountTable.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmHfsCatalogRebuild.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "recovery/engine/tests/MiniCatalogRebuild.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZMemoryBTree.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Scan results built by hand, as the scan files them.
class ScanInput {
 public:
  ScanInput() {
    catalogDescriptor = new JmScavengeCatalogRecord();
    extentsDescriptor = new JmScavengeExtentRecord();
    EXPECT_EQ(ZMemoryBTree::Create(&catalog, catalogDescriptor, 32, 2048, 0, 32, 3), noErr);
    EXPECT_EQ(ZMemoryBTree::Create(&extents, extentsDescriptor, 32, 2048, 0, 32, 3), noErr);
    EXPECT_EQ(ZCompactStringList::Create(1024, kCompactUnicodeStrings, 262, &names), noErr);
  }
  ~ScanInput() {
    delete catalog;
    delete extents;
    delete names;
    catalogDescriptor->Release();
    extentsDescriptor->Release();
  }

  void Add(UInt32 id, UInt16 kind, UInt32 parent, const std::u16string& name = u"") {
    ScanCatalogEntry entry(id, ScanCatalogEntry::Kind(kind));
    entry.SetParentID(parent);
    UInt8 stored[2 + 2 * 255];
    PutBE16(stored, UInt16(name.size()));
    for (size_t i = 0; i < name.size(); i++) PutBE16(stored + 2 + 2 * i, name[i]);
    UInt32 offset = 0;
    ASSERT_EQ(names->AppendString(stored, &offset), noErr);
    entry.SetNameOffset(offset);
    ASSERT_EQ(catalog->Insert(entry.Bytes(), entry.Size(), nullptr), noErr);
  }
  void Folder(UInt32 id, UInt32 parent, const std::u16string& name) { Add(id, ScanCatalogEntry::kFolder, parent, name); }
  void File(UInt32 id, UInt32 parent, const std::u16string& name) { Add(id, ScanCatalogEntry::kFile, parent, name); }
  void Placeholder(UInt32 id) { Add(id, ScanCatalogEntry::kPlaceholder, 0); }
  void Root(const std::u16string& name = u"Volume") { Folder(2, 1, name); }

  JmScanResults Results() const {
    JmScanResults r;
    r.catalogTree = catalog;
    r.extentsTree = extents;
    r.usedBlockMap = map.data();
    r.usedBlockMapBytes = UInt32(map.size());
    r.nameList = names;
    return r;
  }
  // Every (ID, kind, parent) of the catalog tree, in key order.
  std::vector<std::tuple<UInt32, UInt16, UInt32>> Entries() const {
    std::vector<std::tuple<UInt32, UInt16, UInt32>> out;
    ZBTreeIterator it(catalog);
    UInt8* record = nullptr;
    UInt32 length = 0;
    while (it.Next(&record, &length))
      out.emplace_back(ScanCatalogEntry::ItemIDOf(record), ScanCatalogEntry::KindOf(record),
                       ScanCatalogEntry::ParentIDOf(record));
    return out;
  }

  JmScavengeCatalogRecord* catalogDescriptor;
  JmScavengeExtentRecord* extentsDescriptor;
  ZMemoryBTree* catalog = nullptr;
  ZMemoryBTree* extents = nullptr;
  ZCompactStringList* names = nullptr;
  std::vector<UInt8> map;
};

// The scan copy's entry with that ID, or none.
bool CopyHas(MiniCatalogRebuild& rebuild, UInt32 id, ScanCatalogEntry* out = nullptr) {
  UInt8 key[6];
  ScanCatalogEntry::MakeKey(id, key);
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (rebuild.GetScanCatalogTree()->Search(key, nullptr, &record, &length) != noErr) return false;
  if (out) *out = ScanCatalogEntry::FromRecord(record, length);
  return true;
}

class CatalogRebuildPasses : public ::testing::Test {
 protected:
  TestRecoveryHost host;
  ScanInput scan;
};

TEST_F(CatalogRebuildPasses, TheRootComesFromTheVolumeWhenTheScanHasNoneOrOnlyAPlaceholder) {
  for (bool placeholder : {false, true}) {
    SCOPED_TRACE(placeholder ? "placeholder root" : "no root");
    ScanInput input;
    if (placeholder) input.Placeholder(2);
    input.Folder(20, 2, u"Docs");
    MiniCatalogRebuild rebuild(nullptr, input.Results());
    ASSERT_EQ(rebuild.BuildTrees(true), noErr);
    const auto* root = rebuild.Find(u"Nameless");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentID, 1u);
    EXPECT_EQ(root->id, 2u);
    ScanCatalogEntry entry;
    ASSERT_TRUE(CopyHas(rebuild, 2, &entry));
    EXPECT_EQ(entry.GetKind(), ScanCatalogEntry::kFolderThread);
    EXPECT_EQ(rebuild.Find(u"Docs")->parentID, 2u);
    // No placeholder was needed: no found-items folder.
    EXPECT_EQ(rebuild.Find(u"Recovered Items"), nullptr);
    EXPECT_TRUE(rebuild.valencesFixed);
  }
}

TEST_F(CatalogRebuildPasses, ReservedIDsMoveAboveEveryIDSeen) {
  scan.Root();
  scan.Folder(20, 2, u"Twenty");
  scan.File(5, 20, u"file five");
  scan.Folder(9, 2, u"folder nine");
  scan.Folder(30, 7, u"child of seven");
  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  ASSERT_EQ(rebuild.BuildTrees(true), noErr);

  const UInt32 base = 30 + 1;  // the largest ID seen plus one
  EXPECT_EQ(rebuild.Find(u"file five")->id, base + 16);
  EXPECT_EQ(rebuild.Find(u"file five")->parentID, 20u);
  EXPECT_EQ(rebuild.Find(u"folder nine")->id, base + 9);
  EXPECT_EQ(rebuild.Find(u"child of seven")->parentID, base + 7);
  // No folder 7 moved: a placeholder base + 7 in the found-items folder.
  const auto* found = rebuild.Find(u"Recovered Items");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->parentID, 2u);
  const auto* placeholder = rebuild.Find(u"Recovered Folder 1");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->id, base + 7);
  EXPECT_EQ(placeholder->parentID, found->id);
  EXPECT_GT(found->id, base + 16);
  // The renumbered file's extents are looked for under its scan ID.
  EXPECT_EQ(rebuild.extentLookups.back(), std::make_pair(base + 16, UInt32(5)));
}

TEST_F(CatalogRebuildPasses, EveryRebuildOfOneScanStartsFromTheScansOwnEntries) {
  // A preview, then the disk rebuild of the same scan: both must see the
  // entries as the scan left them, and the scan's trees stay as they were.
  scan.Placeholder(2);
  scan.Folder(20, 2, u"Twenty");
  scan.File(5, 20, u"file five");
  scan.Folder(21, 2, u"Twin");
  scan.Folder(22, 2, u"Twin");
  scan.Folder(30, 7, u"child of seven");
  const auto before = scan.Entries();
  std::vector<std::vector<MiniCatalogRebuild::Item>> listings;
  std::vector<std::vector<std::pair<UInt32, UInt32>>> lookups;
  for (int run = 0; run < 2; run++) {
    MiniCatalogRebuild rebuild(nullptr, scan.Results());
    ASSERT_EQ(rebuild.BuildTrees(run == 0), noErr);
    listings.push_back(rebuild.Items());
    lookups.push_back(rebuild.extentLookups);
    EXPECT_EQ(scan.Entries(), before);
  }
  ASSERT_EQ(listings[0].size(), listings[1].size());
  for (size_t i = 0; i < listings[0].size(); i++) {
    EXPECT_EQ(listings[0][i].name, listings[1][i].name);
    EXPECT_EQ(listings[0][i].parentID, listings[1][i].parentID);
    EXPECT_EQ(listings[0][i].id, listings[1][i].id);
  }
  EXPECT_EQ(lookups[0], lookups[1]);
}

TEST_F(CatalogRebuildPasses, TheCopyOfALargeScanTreeIsSoundAndGrows) {
  // Several levels, with holes left by deletions: the copy is taken node for
  // node, so it must hold the same records, pass the checker, and still take
  // more records than the copied tree had room for.
  scan.Root();
  for (UInt32 id = 100; id < 3100; id++) scan.File(id, 2, u"file " + std::u16string(1, char16_t(u'a' + id % 26)));
  for (UInt32 id = 100; id < 3100; id += 3) {
    UInt8 key[6];
    ScanCatalogEntry::MakeKey(id, key);
    TreePosition position = 0;
    ASSERT_EQ(scan.catalog->Search(key, &position, nullptr, nullptr), noErr);
    ASSERT_EQ(scan.catalog->Delete(position), noErr);
  }
  ASSERT_GE(scan.catalog->GetHeader().treeDepth, 2);
  ZMemoryBTree* copyRaw = nullptr;
  ASSERT_EQ(MiniCatalogRebuild::CopyMemoryTree(&copyRaw, scan.catalog), noErr);
  std::unique_ptr<ZMemoryBTree> owned(copyRaw);
  ZMemoryBTree* copy = copyRaw;
  EXPECT_EQ(copy->Verify(nullptr), noErr);
  ZBTreeIterator it(copy);
  UInt8* record = nullptr;
  UInt32 length = 0;
  std::vector<std::tuple<UInt32, UInt16, UInt32>> copied;
  while (it.Next(&record, &length))
    copied.emplace_back(ScanCatalogEntry::ItemIDOf(record), ScanCatalogEntry::KindOf(record),
                        ScanCatalogEntry::ParentIDOf(record));
  EXPECT_EQ(copied, scan.Entries());
  for (UInt32 id = 5000; id < 5000 + 3 * copy->GetHeader().totalNodes; id++) {
    ScanCatalogEntry entry(id, ScanCatalogEntry::kFolder);
    entry.SetParentID(2);
    ASSERT_EQ(copy->Insert(entry.Bytes(), entry.Size(), nullptr), noErr) << id;
  }
  EXPECT_EQ(copy->Verify(nullptr), noErr);
}

TEST_F(CatalogRebuildPasses, ATrimmedTreeKeepsItsRecordsInItsUsedNodesAndStillGrows) {
  // Records inserted out of order leave half-empty nodes; trimming packs
  // them, renumbers them from 1 and gives back the nodes above.
  scan.Root();
  for (UInt32 i = 0; i < 3000; i++) scan.File(100 + (i * 7919) % 3000, 2, u"f");
  ZMemoryBTree* raw = nullptr;
  ASSERT_EQ(MiniCatalogRebuild::CopyMemoryTree(&raw, scan.catalog), noErr);
  std::unique_ptr<ZMemoryBTree> tree(raw);
  const UInt32 totalBefore = tree->GetHeader().totalNodes;
  MiniCatalogRebuild::TrimMemoryTree(tree.get());
  const BTreeHeaderRecord& header = tree->GetHeader();
  EXPECT_LT(header.totalNodes, totalBefore);
  EXPECT_LE(header.totalNodes, header.totalNodes - header.freeNodes + 32);
  EXPECT_EQ(tree->Verify(nullptr), noErr);
  ZBTreeIterator it(tree.get());
  UInt8* record = nullptr;
  UInt32 length = 0;
  std::vector<std::tuple<UInt32, UInt16, UInt32>> kept;
  while (it.Next(&record, &length))
    kept.emplace_back(ScanCatalogEntry::ItemIDOf(record), ScanCatalogEntry::KindOf(record),
                      ScanCatalogEntry::ParentIDOf(record));
  EXPECT_EQ(kept, scan.Entries());
  for (UInt32 id = 5000; id < 5000 + 3 * header.totalNodes; id++) {
    ScanCatalogEntry entry(id, ScanCatalogEntry::kFolder);
    entry.SetParentID(2);
    ASSERT_EQ(tree->Insert(entry.Bytes(), entry.Size(), nullptr), noErr) << id;
  }
  EXPECT_EQ(tree->Verify(nullptr), noErr);
}

TEST_F(CatalogRebuildPasses, DuplicateFoldersAreDroppedWhenEmptyAndReplacedOtherwise) {
  scan.Root();
  // The second "Same" has no children: dropped.
  scan.Folder(20, 2, u"Same");
  scan.Folder(21, 2, u"Same");
  scan.File(40, 20, u"in the first");
  // The first "Other" is empty and the second has a child: it takes the name.
  scan.Folder(22, 2, u"Other");
  scan.Folder(23, 2, u"Other");
  scan.File(41, 23, u"in the second");
  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  ASSERT_EQ(rebuild.BuildTrees(true), noErr);
  EXPECT_EQ(rebuild.replaced, std::vector<UInt32>{23});
  EXPECT_FALSE(CopyHas(rebuild, 21));
  EXPECT_TRUE(CopyHas(rebuild, 23));
  EXPECT_EQ(rebuild.Find(u"Same")->id, 20u);
  EXPECT_EQ(rebuild.Find(u"Other")->id, 23u);
  EXPECT_EQ(rebuild.Find(u"in the second")->parentID, 23u);
}

TEST_F(CatalogRebuildPasses, APlaceholderMakesAFolderOnlyWhenItHasChildren) {
  scan.Root();
  scan.Placeholder(50);  // nobody's parent in the new catalog
  scan.Placeholder(52);
  scan.File(51, 52, u"orphan");
  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  ASSERT_EQ(rebuild.BuildTrees(true), noErr);
  const auto items = rebuild.Items();
  int placeholders = 0;
  for (const auto& item : items) placeholders += item.name.rfind(u"Recovered Folder ", 0) == 0;
  EXPECT_EQ(placeholders, 1);
  EXPECT_EQ(rebuild.Find(u"Recovered Folder 1")->id, 52u);
  EXPECT_EQ(rebuild.Find(u"orphan")->parentID, 52u);
  // Root, found-items folder, one placeholder: each counted once.
  EXPECT_EQ(rebuild.GetFolderCount(), 3u);
}

TEST_F(CatalogRebuildPasses, AParentLoopEndsUnderTheFoundItemsFolder) {
  scan.Root();
  scan.Folder(60, 61, u"A");
  scan.Folder(61, 60, u"B");
  scan.File(62, 61, u"in B");
  scan.Folder(70, 70, u"Own parent");
  scan.Folder(80, 2, u"Fine");
  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  ASSERT_EQ(rebuild.BuildTrees(true), noErr);
  const auto* found = rebuild.Find(u"Recovered Items");
  ASSERT_NE(found, nullptr);
  // The walk from 60 meets 60 again: 60 goes under the found-items folder.
  EXPECT_EQ(rebuild.Find(u"A")->parentID, found->id);
  EXPECT_EQ(rebuild.Find(u"B")->parentID, 60u);
  EXPECT_EQ(rebuild.Find(u"in B")->parentID, 61u);
  EXPECT_EQ(rebuild.Find(u"Own parent")->parentID, found->id);
  EXPECT_EQ(rebuild.Find(u"Fine")->parentID, 2u);
  EXPECT_GT(found->id, 80u);
}

// What a damaged scan can say about reserved IDs: a placeholder for the
// root's parent (1) or another reserved ID, and loops through reserved
// folders. No reserved ID but the root's may reach the new catalog, and the
// root must stay its first record (the preview renames it there).
void AddReservedDamage(ScanInput& scan) {
  scan.Root();
  scan.Placeholder(1);
  scan.Placeholder(7);
  scan.Folder(0, 0, u"Own parent zero");
  scan.Folder(3, 20, u"Three");
  scan.Folder(20, 3, u"Twenty");
  scan.File(21, 20, u"in Twenty");
  scan.Folder(30, 7, u"child of seven");
}

TEST_F(CatalogRebuildPasses, ReservedPlaceholdersAndLoopsNeverGiveReservedIDs) {
  AddReservedDamage(scan);
  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  ASSERT_EQ(rebuild.BuildTrees(true), noErr);
  const auto items = rebuild.Items();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().parentID, 1u);
  EXPECT_EQ(items.front().id, 2u);
  for (const auto& item : items) {
    EXPECT_TRUE(item.id == 2 || item.id >= 16) << item.id;
    EXPECT_TRUE(item.parentID >= 2 || item.id == 2) << item.id;
  }
  const auto* found = rebuild.Find(u"Recovered Items");
  ASSERT_NE(found, nullptr);
  // Each loop ends under the found-items folder, its members kept together.
  EXPECT_EQ(rebuild.Find(u"Own parent zero")->parentID, found->id);
  EXPECT_EQ(rebuild.Find(u"Three")->parentID, found->id);
  EXPECT_EQ(rebuild.Find(u"Twenty")->parentID, rebuild.Find(u"Three")->id);
  EXPECT_EQ(rebuild.Find(u"in Twenty")->parentID, 20u);
  // The child of the missing reserved folder gets one placeholder, base + 7.
  const auto* placeholder = rebuild.Find(u"Recovered Folder 1");
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(rebuild.Find(u"child of seven")->parentID, placeholder->id);
  EXPECT_EQ(rebuild.Find(u"Recovered Folder 2"), nullptr);
}

// The same scan through the HFS rebuild, up to the preview's root rename,
// which failed with 23018 while the root's parent got a placeholder folder.
class HfsOnScan : public JmHfsCatalogRebuild {
 public:
  explicit HfsOnScan(const JmScanResults& scan) : JmHfsCatalogRebuild(nullptr, scan) {
    fBlockSize = 512;
    fBlockCount = 4000;
  }
};

TEST_F(CatalogRebuildPasses, HfsPreviewRenamesTheRootWhateverReservedIDsTheScanHolds) {
  const SInt16 file = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(file, 0);
  AddReservedDamage(scan);
  HfsOnScan rebuild(scan.Results());
  ASSERT_EQ(rebuild.BuildTrees(true), noErr);
  EXPECT_EQ(rebuild.RenameRootForPreview(), noErr);
  CloseResFile(file);
}

// The new map holds only the blocks of the files the new catalog holds.
// Two files naming one block: the newer keeps it and the older ends there;
// a file whose extents hold fewer bytes than its record said is listed as
// incomplete, with its length cut to them.
TEST_F(CatalogRebuildPasses, BlocksGoToTheNewestOwnerAndCutFilesAreNamed) {
  scan.Root();
  auto file = [&](UInt32 id, const std::u16string& name, UInt32 modified, UInt64 bytes) {
    scan.File(id, 2, name);
    ScanCatalogEntry entry;
    UInt8 key[6];
    ScanCatalogEntry::MakeKey(id, key);
    TreePosition position = 0;
    UInt8* record = nullptr;
    UInt32 length = 0;
    ASSERT_EQ(scan.catalog->Search(key, &position, &record, &length), noErr);
    entry = ScanCatalogEntry::FromRecord(record, length);
    entry.SetDate(ScanCatalogEntry::kContentModDate, modified);
    entry.SetFork(kDataForkType, bytes, 0, UInt32((bytes + 511) / 512));
    ASSERT_EQ(scan.catalog->ReplaceRecord(position, entry.Bytes(), ScanCatalogEntry::kFileSize), noErr);
  };
  auto extent = [&](UInt32 id, UInt32 fileStart, UInt32 first, UInt32 count) {
    ScanExtentEntry e(id, kDataForkType, fileStart, first, count, 2);
    ASSERT_EQ(scan.extents->Insert(e.Bytes(), ScanExtentEntry::kSize, nullptr), noErr);
  };
  file(20, u"older", 1000, 6 * 512);
  extent(20, 0, 100, 2);
  extent(20, 2, 110, 4);  // blocks 112 and 113 are the newer file's too
  file(21, u"newer", 2000, 4 * 512);
  extent(21, 0, 112, 4);
  file(22, u"overflow lost", 1500, 10 * 512 - 7);
  extent(22, 0, 200, 3);
  extent(30, 0, 300, 5);  // a file with no record left
  // What the scan marked used: every run it met.
  scan.map.assign(1000 / 8, 0);
  for (UInt32 b : {100, 101, 110, 111, 112, 113, 114, 115, 200, 201, 202, 300, 301, 302, 303, 304})
    scan.map[b / 8] |= UInt8(0x80 >> (b % 8));

  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  rebuild.SetGeometry(1000, 512);
  ASSERT_EQ(rebuild.BuildTrees(false), noErr);
  EXPECT_EQ(rebuild.GetFileCount(), 3u);

  auto runs = [&](UInt32 id) {
    std::vector<std::pair<UInt32, UInt32>> out;
    for (const JmForkRun& r : rebuild.KeptForkRuns(id, kDataForkType)) out.emplace_back(r.first, r.count);
    return out;
  };
  EXPECT_EQ(runs(21), (std::vector<std::pair<UInt32, UInt32>>{{112, 4}}));
  EXPECT_EQ(runs(20), (std::vector<std::pair<UInt32, UInt32>>{{100, 2}}));
  EXPECT_EQ(runs(22), (std::vector<std::pair<UInt32, UInt32>>{{200, 3}}));
  std::set<UInt32> used;
  for (UInt32 b = 0; b < 1000; b++)
    if (rebuild.GetBitmap()[b / 8] & (0x80 >> (b % 8))) used.insert(b);
  EXPECT_EQ(used, (std::set<UInt32>{100, 101, 112, 113, 114, 115, 200, 201, 202}));

  std::map<UInt32, JmIncompleteFile> incomplete;
  for (const JmIncompleteFile& f : rebuild.GetIncompleteFiles()) incomplete[f.fileID] = f;
  ASSERT_EQ(incomplete.size(), 2u);
  ASSERT_TRUE(incomplete.count(20) && incomplete.count(22));
  EXPECT_EQ(incomplete[20].expected[0], 6u * 512);
  EXPECT_EQ(incomplete[20].kept[0], 2u * 512);
  EXPECT_EQ(MiniText(incomplete[20].name), u"older");
  EXPECT_EQ(incomplete[22].kept[0], 3u * 512);
  EXPECT_EQ(incomplete[22].parentID, 2u);
}

// Fields no item can carry come back as a new item has them; sound ones
// stay as they were.
TEST_F(CatalogRebuildPasses, FieldsThatCannotBeRightTakeTheFormattersValues) {
  scan.Root();
  scan.File(20, 2, u"f");
  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  rebuild.SetGeometry(100, 512);
  ASSERT_EQ(rebuild.BuildTrees(false), noErr);
  const UInt32 now = CurrentDateTime1904();

  ScanCatalogEntry sound(20, ScanCatalogEntry::kFile);
  sound.SetFlags(kCatalogFileLockedMask | kCatalogThreadExistsMask);
  sound.SetDate(ScanCatalogEntry::kCreateDate, now - 1000);
  UInt8* bsd = sound.Bytes() + ScanCatalogEntry::kOwnerID;
  PutBE32(bsd, 501);
  PutBE32(bsd + 4, 20);
  PutBE32(bsd + 8, 0x00000000u | 0100644);  // no flags, a regular file
  PutBE32(bsd + 12, 1);                      // one link
  sound.Put32(ScanCatalogEntry::kTextEncoding, 0x8C);
  const ScanCatalogEntry same = rebuild.SoundFields(sound);
  EXPECT_EQ(std::memcmp(same.Bytes(), sound.Bytes(), ScanCatalogEntry::kFileSize), 0);

  ScanCatalogEntry noise = sound;
  noise.SetFlags(0xFF42);
  noise.SetDate(ScanCatalogEntry::kContentModDate, 0xFFFFFFF0u);
  PutBE32(noise.Bytes() + ScanCatalogEntry::kPermissions, 0xF1FF0000u | 0170777);  // no such type
  noise.Put32(ScanCatalogEntry::kSpecial, 3917742190u);
  noise.Put32(ScanCatalogEntry::kTextEncoding, 0x12345678);
  const ScanCatalogEntry fixed = rebuild.SoundFields(noise);
  EXPECT_EQ(fixed.GetFlags(), 0x0002);
  EXPECT_LE(fixed.GetDate(ScanCatalogEntry::kContentModDate), now + 2);
  EXPECT_GE(fixed.GetDate(ScanCatalogEntry::kContentModDate), now - 2);
  EXPECT_EQ(fixed.GetDate(ScanCatalogEntry::kCreateDate), now - 1000);
  EXPECT_EQ(fixed.GetOwnerID(), 0u);
  EXPECT_EQ(fixed.GetPermissions(), 0u);
  EXPECT_EQ(fixed.GetSpecial(), 0u);
  EXPECT_EQ(fixed.GetTextEncoding(), 0u);

  // A regular file keeps its mode; only the impossible link count goes.
  ScanCatalogEntry links = sound;
  links.Put32(ScanCatalogEntry::kSpecial, 3917742190u);
  EXPECT_EQ(rebuild.SoundFields(links).GetPermissions(), sound.GetPermissions());
  EXPECT_EQ(rebuild.SoundFields(links).GetSpecial(), 1u);
}

// The last word of the BSD information after random bytes: a file that is
// no hard link has one link, whatever the other IDs of the scan (random
// bytes make some huge); hard links, inodes, folders and devices keep
// theirs where they can be right.
TEST_F(CatalogRebuildPasses, AFileThatIsNoHardLinkHasOneLink) {
  scan.Root();
  scan.Folder(16, 2, std::u16string(u"\0\0\0\0HFS+ Private Data", 21));
  scan.File(20, 2, u"f");
  scan.File(600000000, 2, u"an ID from random bytes");
  MiniCatalogRebuild rebuild(nullptr, scan.Results());
  rebuild.SetGeometry(100, 512);
  ASSERT_EQ(rebuild.BuildTrees(false), noErr);

  struct Row {
    const char* what;
    UInt16 mode;
    UInt32 parent;
    const char* typeAndCreator;  // Finder file type and creator, 8 bytes
    UInt32 special, expected;
  };
  const Row rows[] = {
      {"a file", 0100644, 2, "TEXTttxt", 567520631, 1},
      {"a file with its one link", 0100644, 2, "TEXTttxt", 1, 1},
      {"a symbolic link", 0120755, 2, "slnkrhap", 0, 1},
      {"a file without BSD information", 0, 2, "TEXTttxt", 7, 0},
      {"a hard link", 0100644, 2, "hlnkhfs+", 57, 57},
      {"a hard link to no inode", 0100644, 2, "hlnkhfs+", 4000000000u, 0},
      {"an inode of three links", 0100644, 16, "\0\0\0\0\0\0\0\0", 3, 3},
      {"a folder hard link's alias", 0100644, 2, "fdrpMACS", 91, 91},
      {"a device", 020644, 2, "\0\0\0\0\0\0\0\0", 0x0E000003, 0x0E000003},
  };
  for (const Row& row : rows) {
    ScanCatalogEntry entry(30, ScanCatalogEntry::kFile);
    entry.SetParentID(row.parent);
    PutBE32(entry.Bytes() + ScanCatalogEntry::kPermissions, row.mode);
    entry.Put32(ScanCatalogEntry::kSpecial, row.special);
    std::memcpy(entry.Bytes() + ScanCatalogEntry::kUserInfo, row.typeAndCreator, 8);
    EXPECT_EQ(rebuild.SoundFields(entry).GetSpecial(), row.expected) << row.what;
  }
}

TEST_F(CatalogRebuildPasses, RunningOutOfIDsEndsTheBuildWithAnError) {
  struct Row {
    const char* what;
    std::function<void(ScanInput&)> fill;
  };
  const std::vector<Row> rows = {
      {"an item at the last ID", [](ScanInput& s) { s.File(0xFFFFFFFF, 2, u"last"); }},
      {"no room for the reserved IDs' stand-ins",
       [](ScanInput& s) {
         s.Folder(0xFFFFFFF0, 2, u"high");
         s.File(5, 2, u"reserved");
       }},
      {"no ID for the found-items folder",
       [](ScanInput& s) {
         s.File(0xFFFFFFFE, 0xFFFFFFFD, u"lost");
         s.Placeholder(0xFFFFFFFD);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScanInput input;
    input.Root();
    row.fill(input);
    MiniCatalogRebuild rebuild(nullptr, input.Results());
    EXPECT_EQ(rebuild.BuildTrees(true), kRebuildOutOfIDsErr);
  }
}

TEST(CatalogRebuildFreeRuns, FirstFitElseTheLongestRunElseDiskFull) {
  struct Row {
    const char* what;
    UInt32 blocks;
    std::vector<UInt8> bitmap;
    UInt32 wanted;
    OSErr result;
    UInt32 first, count;
  };
  const std::vector<Row> rows = {
      {"first fit", 32, {0xF0, 0xFF, 0x00, 0x0F}, 3, noErr, 4, 3},
      {"first fit skips a short run", 32, {0xF3, 0xF0, 0x00, 0x00}, 3, noErr, 12, 3},
      {"longest run when none fits", 32, {0xE1, 0xFF, 0xFF, 0xF8}, 9, noErr, 3, 4},
      {"earliest of equal runs", 24, {0x0F, 0x0F, 0xFF}, 9, noErr, 0, 4},
      {"blocks past the volume's end are not free", 10, {0xFF, 0xC0}, 1, dskFulErr, 0, 0},
      {"full", 16, {0xFF, 0xFF}, 1, dskFulErr, 0, 0},
      {"the last block", 9, {0xFF, 0x00}, 2, noErr, 8, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScanInput input;
    MiniCatalogRebuild rebuild(nullptr, input.Results());
    rebuild.SetGeometry(row.blocks, 512);
    std::copy(row.bitmap.begin(), row.bitmap.end(), rebuild.Bitmap().begin());
    const std::vector<UInt8> before = rebuild.Bitmap();
    UInt32 first = 0, count = 0;
    ASSERT_EQ(rebuild.FindFreeRun(row.wanted, &first, &count), row.result);
    if (row.result != noErr) {
      EXPECT_EQ(rebuild.Bitmap(), before);
      continue;
    }
    EXPECT_EQ(first, row.first);
    EXPECT_EQ(count, row.count);
    for (UInt32 b = 0; b < row.blocks; b++) {
      const bool was = (before[b / 8] & (0x80 >> (b % 8))) != 0;
      const bool is = (rebuild.Bitmap()[b / 8] & (0x80 >> (b % 8))) != 0;
      EXPECT_EQ(is, was || (b >= first && b < first + count)) << "block " << b;
    }
  }
}

TEST(CatalogRebuildDates, APrimaryFirstThenTheAlternateElseNow) {
  const UInt32 now = 0xE0000000;
  const UInt32 earliest = JmCatalogRebuild::kEarliestHeaderDate;
  struct Row {
    UInt32 primary, alternate, expected;
  };
  const std::vector<Row> rows = {
      {earliest, 0xD0000000, earliest},            // 1985-01-01 is valid: copied to the alternate
      {now, 0, now},                               // up to now
      {earliest - 1, 0xD0000000, 0xD0000000},      // before 1985: the alternate's
      {now + 1, 0xD0000000, 0xD0000000},           // in the future: the alternate's
      {0, now + 1, now},                           // neither
      {0, earliest - 1, now},
  };
  for (const Row& row : rows) {
    UInt32 p = row.primary, a = row.alternate;
    JmCatalogRebuild::ReconcileCreateDates(&p, &a, now);
    EXPECT_EQ(p, row.expected) << std::hex << row.primary << " " << row.alternate;
    EXPECT_EQ(a, row.expected);
  }
}

TEST(CatalogRebuildTexts, TheNamesFitTheirFields) {
  const SInt16 file = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(file, 0);
  Str255 text;
  GetIndString(text, kRebuildStringsID, kFoundItemsNameIndex);
  EXPECT_GT(text[0], 0);
  EXPECT_LE(text[0], 31);  // an HFS name
  GetIndString(text, kRebuildStringsID, kPlaceholderBaseIndex);
  EXPECT_GT(text[0], 0);
  EXPECT_LE(text[0], 24);  // with its number, an HFS name
  GetIndString(text, kRebuildStringsID, kUnnamedRootIndex);
  EXPECT_GT(text[0], 0);
  EXPECT_LE(text[0], 27);  // an HFS volume name
  GetIndString(text, kPreviewStringsID, kPreviewVolumeNameIndex);
  EXPECT_GT(text[0], 0);
  EXPECT_LE(text[0], 27);
  CloseResFile(file);
}

// ---- runs on an attached disk ----------------------------------------------------

class CatalogRebuildRun : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    disk = enginetest::MakeTestDisk(HFSVolumeKind::kHFSPlus, 8ull << 20, "Damaged");
    image = dir / "disk.img";
    testsupport::WriteFile(image, disk.bytes);
    const int number = Attach(image);
    ASSERT_GT(number, 0);
    device = ImageDevice(number);
    ASSERT_NE(device, nullptr);
    DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(disk.volumeIndex), 0), device->GetIOObject()};
    driver = new ZPartitionDriver(address, SInt16(disk.volumeIndex));
    volume = JmCreateFauxVolume(driver, true);
    ASSERT_NE(volume, nullptr);
    scan.Root(u"Damaged");
    scan.Folder(20, 2, u"Docs");
    scan.File(21, 20, u"letter");
    UInt32 blockSize = 0, blocks = 0;
    UInt64 first = 0;
    ASSERT_EQ(volume->GetGeometry(&blockSize, &first, &blocks, nullptr), noErr);
    scan.map.assign((blocks + 7) / 8, 0);
    scan.map[0] = 0xFF;  // the headers' blocks
  }
  void TearDown() override {
    if (driver && driver->IsMounted()) driver->Unmount(nullptr, false);
    if (volume) volume->Release();
    if (driver) driver->Release();
    if (device) device->Release();
    ImageDiskTest::TearDown();
  }
  // The mount table's entry of the volume: 0 none, 1 read-only, 2 writable.
  int Mounted() {
    for (const MountedFileSystem& m : ListMountedFileSystems())
      if (m.f_mntfromname == std::string("/dev/") + driver->GetBSDName()) return (m.f_flags & 1) ? 1 : 2;
    return 0;
  }

  TestRecoveryHost host;
  enginetest::TestDisk disk;
  std::string image;
  ZBasicDevice* device = nullptr;
  ZPartitionDriver* driver = nullptr;
  ZMacFsVolume* volume = nullptr;
  ScanInput scan;
};

TEST_F(CatalogRebuildRun, ADiskRunOnAMountedVolumeWritesNothing) {
  if (driver->Mount(nullptr) != noErr) GTEST_SKIP() << "volumes of attached images cannot be mounted here";
  const std::string before = testsupport::Sha256(image);
  {
    MiniCatalogRebuild rebuild(volume, scan.Results());
    EXPECT_EQ(rebuild.Run(false), fBsyErr);
    EXPECT_EQ(rebuild.GetNewCatalogTree(), nullptr);
  }
  EXPECT_EQ(Mounted(), 2);
  ASSERT_EQ(driver->Unmount(nullptr, false), noErr);
  EXPECT_EQ(testsupport::Sha256(image), before);
  EXPECT_FALSE(host.Called("MountPreview"));
}

TEST_F(CatalogRebuildRun, APreviewMountsTheDamagedVolumeAgainForReadingOnly) {
  ASSERT_EQ(Mounted(), 0);
  const std::string before = testsupport::Sha256(image);
  JMVirtualRebuild store(volume);
  host.virtualRebuild = &store;
  {
    MiniCatalogRebuild rebuild(volume, scan.Results());
    ASSERT_EQ(rebuild.Run(true), noErr);
    EXPECT_TRUE(rebuild.renamed);
    // The store holds the two trees' runs.
    EXPECT_EQ(store.CountMapEntries(), 2u);
    EXPECT_TRUE(host.Called(std::string("CreatePreviewImage r") + driver->GetBSDName() + " 512"));
    EXPECT_TRUE(host.Called("MountPreview"));
    EXPECT_FALSE(host.Called("DiscardPreview"));
    EXPECT_EQ(Mounted(), 1);
    // A File Manager call on the volume writes nothing either.
    EXPECT_NE(volume->GetVRefNum(), 0);
    UInt32 files = 0;
    (void)volume->GetFileCount(&files);
  }
  // The rebuild's end takes its preview down.
  EXPECT_TRUE(host.Called("DiscardPreview"));
  host.virtualRebuild = nullptr;
  ASSERT_EQ(driver->Unmount(nullptr, false), noErr);
  EXPECT_EQ(testsupport::Sha256(image), before);
}

TEST_F(CatalogRebuildRun, CreateMakesTheRebuildOfTheVolumesFormat) {
  JmCatalogRebuild* plus = JmCatalogRebuild::Create(volume, scan.Results());
  EXPECT_NE(dynamic_cast<JmHfsPlusCatalogRebuild*>(plus), nullptr);
  delete plus;
  EXPECT_EQ(JmCatalogRebuild::Create(nullptr, scan.Results()), nullptr);

  enginetest::TestDisk hfs = enginetest::MakeTestDisk(HFSVolumeKind::kHFS, 4ull << 20, "Old");
  testsupport::WriteFile(dir / "hfs.img", hfs.bytes);
  const int number = Attach(dir / "hfs.img");
  ASSERT_GT(number, 0);
  ZBasicDevice* hfsDevice = ImageDevice(number);
  ASSERT_NE(hfsDevice, nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(hfs.volumeIndex), 0), hfsDevice->GetIOObject()};
  ZPartitionDriver* hfsDriver = new ZPartitionDriver(address, SInt16(hfs.volumeIndex));
  ZMacFsVolume* hfsVolume = JmCreateFauxVolume(hfsDriver, true);
  ASSERT_NE(hfsVolume, nullptr);
  JmCatalogRebuild* old = JmCatalogRebuild::Create(hfsVolume, scan.Results());
  EXPECT_NE(dynamic_cast<JmHfsCatalogRebuild*>(old), nullptr);
  delete old;
  hfsVolume->Release();
  hfsDriver->Release();
  hfsDevice->Release();
}

}  // namespace
