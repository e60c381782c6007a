// The HFS rebuild end to end: a volume made by our formatter (filled
// through the File Manager) or by hformat is scanned and rebuilt onto a
// copy and as a preview laid over a copy; hfsutils then lists every item
// with its contents, our checker accepts both trees, the free count is the
// bitmap's clear bits and no block belongs to two files.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/JMHFSVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmHfsCatalogRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;
using btreetest::CheckerFindsNothing;

// The text is longer than the 27 bytes an HFS volume name may have, so the tests see it cut. The
// first 27 bytes are "Preview of the rebuilt disk", ending just before the comma.
const char kPreviewText[] = "Preview of the rebuilt disk, whole";  // 34 bytes
const char kUnnamedRoot[] = "Nameless Disk";

// Gives the tests their own string lists in a temporary resource file, so the names a rebuild
// produces can be compared with texts known here. The file stays open for the life of the object.
class Texts {
 public:
  Texts() : dir_("hfs-fixture-texts") {
    const std::string path = dir_ / "texts.rsrc";
    EXPECT_EQ(CreateResFileAtPath(path.c_str(), kResFileDataFork, 'RWjm', 'rsrc'), noErr);
    ref_ = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdWrPerm);
    // AddResource writes to the current resource file, so this has to come before the Add calls.
    UseResFile(ref_);
    // String lists are indexed from 1: the seven empty strings hold places so that "Found Items"
    // is item 8, "Lost Folder " item 9 and the name for an unnamed root item 10.
    Add(201, {"", "", "", "", "", "", "", "Found Items", "Lost Folder ", kUnnamedRoot});
    Add(203, {kPreviewText});
  }
  ~Texts() {
    // Zero or a negative number means no file of ours was opened. The destructor body runs before
    // dir_ is destroyed, so the file is closed before its folder goes.
    if (ref_ > 0) CloseResFile(ref_);
  }

 private:
  // Builds a string list resource by hand: a two-byte big-endian count, then each string with its
  // length byte in front. Ten items start with the bytes 0 and 10. An item can have at most 255
  // bytes, as its length must fit one byte.
  void Add(SInt16 id, const std::vector<std::string>& items) {
    std::vector<UInt8> bytes{UInt8(items.size() >> 8), UInt8(items.size())};
    for (const std::string& s : items) {
      bytes.push_back(UInt8(s.size()));
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // From here the handle belongs to the resource file and goes away when that is closed, so it
    // must not be disposed of here.
    AddResource(h, 'STR#', id, reinterpret_cast<ConstStr255Param>("\0"));
  }
  testsupport::TempDir dir_;
  SInt16 ref_ = 0;
};

// The fixture's partition as a writable HFS volume for the rebuild.
class WritableVolume {
 public:
  explicit WritableVolume(const FixtureVolume& v) {
    const int fd = ::open(v.image.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    ZIORef file(new ZBSDFileIO(fd, true), false);
    // A single range covers just the partition, so offset 0 of the store is the partition's first
    // byte and the volume code needs no knowledge of what precedes it in the image.
    IORange range{v.partitionOffset, v.partitionBytes};
    EXPECT_EQ(ZMultiRangeIO::Create(&store_, file.Get(), 1, &range), noErr);
    volume_ = new JMHFSVolume();
    EXPECT_EQ(volume_->OpenOnIO(store_, nullptr), noErr);
  }
  ~WritableVolume() {
    // The volume was opened on the store, so it is let go first.
    volume_->Release();
    store_->Release();
  }
  JMHFSVolume* get() const { return volume_; }

 private:
  ZMultiRangeIO* store_ = nullptr;
  JMHFSVolume* volume_ = nullptr;
};

// Each test copies the volume that SetUp made, damages the copy if it needs to, runs
// ScanAndRebuild and hands the resulting image to CheckRebuilt. The original is left as it was, so
// its listing stays the standard of comparison.
class HfsRebuildFixture : public ::testing::TestWithParam<VolumeSource> {
 protected:
  void SetUp() override {
    std::string missing;
    // A skip or a failed assertion here keeps the test body from running, so the tests can rely on
    // a filled `made`.
    if (!CanMake(GetParam(), &missing)) GTEST_SKIP() << "needs " << missing;
    std::string problem;
    ASSERT_TRUE(MakeFixtureVolume(GetParam(), dir.path(), &made, &problem)) << problem;
    ASSERT_FALSE(made.hfsPlus);
    // Deleted items whose records linger in free nodes would come back
    // over blocks reused since: not what these tests are about.
    ASSERT_TRUE(ZeroFreeCatalogNodes(made, &problem)) << problem;
  }

  // Scans the copy (read-only) and rebuilds it; the run's result.
  OSErr ScanAndRebuild(const FixtureVolume& v, bool preview, bool dropRoot = false) {
    // The answers are set before the scan starts, so they are ready whenever one of these prompts
    // comes up.
    host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptOK);
    host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
    JmScavenge scan(&host.progress, &host.mainWindow);
    {
      // The block ends the scan's opening of the image before WritableVolume opens the same file
      // for writing.
      OpenedVolume opened(v);
      EXPECT_TRUE(opened.ok());
      EXPECT_EQ(scan.CollectRecordsResult(opened.get(), true), 0);
    }
    // Takes the root folder out of the scan's results, not off the disk, so the rebuild cannot
    // learn the root's name from the scanned entry. Search supplies the position that Delete
    // needs.
    if (dropRoot) {
      UInt8 key[6];
      ScanCatalogEntry::MakeKey(kHFSRootFolderID, key);
      TreePosition position = 0;
      EXPECT_EQ(scan.GetCatalogTree()->Search(key, &position, nullptr, nullptr), noErr);
      EXPECT_EQ(scan.GetCatalogTree()->Delete(position), noErr);
    }
    // The results are taken from the scan, which is declared earlier and therefore outlives the
    // rebuild that uses them.
    JmScanResults results;
    results.catalogTree = scan.GetCatalogTree();
    results.extentsTree = scan.GetExtentsTree();
    results.usedBlockMap = scan.GetUsedBlockMap();
    results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
    results.nameList = scan.GetNameList();
    WritableVolume volume(v);
    std::unique_ptr<JMVirtualRebuild> store;
    if (preview) {
      store = std::make_unique<JMVirtualRebuild>(volume.get());
      // The host must know the store before the rebuild runs. It is set back to null before
      // returning, since the store is local and would leave a dangling pointer.
      host.virtualRebuild = store.get();
    }
    OSErr err = noErr;
    {
      // The inner block destroys the rebuild before the store and the volume it works on.
      std::unique_ptr<JmCatalogRebuild> rebuild(JmCatalogRebuild::Create(volume.get(), results));
      // The factory must choose the plain HFS rebuild for this volume. A null result fails here
      // too and becomes paramErr below instead of a crash.
      EXPECT_NE(dynamic_cast<JmHfsCatalogRebuild*>(rebuild.get()), nullptr);
      err = rebuild ? rebuild->Run(preview) : OSErr(paramErr);
      // The sectors have to be copied out now, as the store is gone once this method returns. A
      // failed assertion inside leaves previewImage empty, which the callers check.
      if (preview && rebuild) MaterialisePreview(v, *store);
    }
    host.virtualRebuild = nullptr;
    return err;
  }

  // The store's mapped sectors laid over the copy.
  void MaterialisePreview(const FixtureVolume& v, JMVirtualRebuild& store) {
    std::vector<UInt8> all = testsupport::ReadFile(v.image);
    for (UInt32 i = 0; i < store.CountMapEntries(); i++) {
      UInt64 first = 0, count = 0;
      ASSERT_EQ(store.GetMapEntry(i, &first, &count), noErr);
      for (UInt64 s = first; s < first + count; s++) {
        // Checks the end of the sector, not its start, so that ReadSector cannot write past the
        // buffer.
        ASSERT_LE(v.partitionOffset + (s + 1) * 512, all.size());
        ASSERT_EQ(store.ReadSector(s, all.data() + v.partitionOffset + s * 512), noErr);
      }
    }
    previewImage = v.image + ".preview";
    testsupport::WriteFile(previewImage, all);
  }

  // Every item of the original listing in its folder with its contents,
  // both trees clean, the free count the bitmap's, no block twice.
  // The listing's root name is the master directory block's; the catalog's
  // root folder is named `rootName`.
  // With a damage that lost records, only what the scan could find counts,
  // an item whose folder was lost in a folder under the found-items folder.
  void CheckRebuilt(const FixtureVolume& v, const std::string& image, const std::string& volumeName,
                    const std::string& rootName, const DamageReport* damage = nullptr) {
    std::vector<ListedItem> items;
    std::string problem;
    ASSERT_TRUE(ListWithHfsutils(image, v.partitionOffset, v.partitionBytes, &items, &problem)) << problem;
    std::map<UInt32, const ListedItem*> byID;
    for (const ListedItem& item : items) byID[item.id] = &item;
    // An empty loss list counts the same as no damage report: then every original item is
    // required.
    const bool lost = damage != nullptr && !damage->lost.empty();
    const std::map<UInt32, ExpectedEntry> expected = lost ? ExpectedAfterDamage(v, *damage) : std::map<UInt32, ExpectedEntry>();
    UInt32 foundItems = 0;
    // Only a folder directly in the root counts, so an item of the same name deeper down is not
    // mistaken for it.
    for (const ListedItem& item : items)
      if (item.parentID == kHFSRootFolderID && item.kind == kListedFolder && Printable(item.name) == "Found Items")
        foundItems = item.id;
    for (const ListedItem& original : v.items) {
      SCOPED_TRACE(Printable(original.name));
      if (lost && original.id != kHFSRootFolderID) {
        auto wanted = expected.find(original.id);
        // An item the scan could not have found is not required, and an entry of kind 7597 is not
        // compared for itself, only as the parent of others.
        if (wanted == expected.end() || wanted->second.kind == 7597) continue;
        auto parent = expected.find(original.parentID);
        if (parent != expected.end() && parent->second.kind == 7597) {
          ASSERT_TRUE(byID.count(original.parentID));
          // The parent folder keeps its old ID but now sits in the found-items folder. The item's
          // own parent ID is therefore still compared with the original below.
          EXPECT_EQ(byID[original.parentID]->parentID, foundItems);
        }
      }
      if (original.id == kHFSRootFolderID) {
        ASSERT_TRUE(byID.count(kHFSRootFolderID));
        EXPECT_EQ(Printable(byID[kHFSRootFolderID]->name), volumeName);
        continue;
      }
      ASSERT_TRUE(byID.count(original.id));
      const ListedItem& now = *byID[original.id];
      EXPECT_EQ(now.parentID, original.parentID);
      EXPECT_EQ(now.kind, original.kind);
      // The rebuild may clean a name, so the expected name goes through the same cleaning before
      // the comparison.
      EXPECT_EQ(now.name, CleanedName(original.name));
      EXPECT_EQ(now.data.logicalSize, original.data.logicalSize);
      EXPECT_EQ(now.data.contentHash, original.data.contentHash);
      EXPECT_EQ(now.rsrc.contentHash, original.rsrc.contentHash);
    }
    // Without losses an equal count also rules out extra items, since every original was found by
    // ID. After losses the rebuild may add folders of its own, so the count says nothing.
    if (!lost) { EXPECT_EQ(items.size(), v.items.size()); }
    {
      const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(image, v.VolumeOffset());
      EXPECT_TRUE(check.ok()) << check.Text();
    }

    std::vector<UInt8> bytes(v.partitionBytes);
    {
      const std::vector<UInt8> all = testsupport::ReadFile(image);
      std::memcpy(bytes.data(), all.data() + v.partitionOffset, bytes.size());
    }
    HFSMasterDirectoryBlock mdb;
    // The master directory block lies 1024 bytes into an HFS volume, and drVBMSt counts 512-byte
    // sectors from the volume's start: a value of 3 puts the bitmap at byte 1536.
    DecodeMasterDirectoryBlock(bytes.data() + 1024, &mdb);
    const UInt8* bitmap = bytes.data() + UInt64(mdb.drVBMSt) * 512;
    const UInt32 used = CountSetBits(bitmap, 0, mdb.drNmAlBlks);
    EXPECT_EQ(mdb.drFreeBks, mdb.drNmAlBlks - used);
    // Rounds up to whole bitmap sectors of 4096 bits. With 5000 allocation blocks this gives 8192,
    // and the 3192 bits from 5000 on, which stand for no block, must be clear.
    const UInt32 bitmapBits = ((mdb.drNmAlBlks + 4095) / 4096) * 4096;
    EXPECT_EQ(CountSetBits(bitmap, mdb.drNmAlBlks, bitmapBits - mdb.drNmAlBlks), 0u);
    {
      // hfsutils gets the bare partition as a file of its own, giving a second opinion on the free
      // space.
      const std::string copy = image + ".hvol";
      testsupport::WriteFile(copy, bytes);
      hfstest::Hfsutils hfs(copy);
      ASSERT_TRUE(hfs.ok());
      EXPECT_EQ(hfs.FreeBytes(), UInt64(mdb.drFreeBks) * mdb.drAlBlkSiz);
    }

    // No block in two files, and every file's block in use.
    std::set<UInt32> taken;
    // A set refuses a value it already has, so a block claimed twice fails at its second owner and
    // names it. Unused extents have a count of zero and claim nothing.
    auto claim = [&](UInt32 first, UInt32 count, const std::string& who) {
      for (UInt32 b = first; b < first + count; b++) {
        EXPECT_TRUE(taken.insert(b).second) << "block " << b << " of " << who;
        EXPECT_TRUE(TestBit(bitmap, b)) << "block " << b << " of " << who;
      }
    };
    for (const HFSExtentDescriptor& e : mdb.drXTExtRec) claim(e.startBlock, e.blockCount, "the extents file");
    for (const HFSExtentDescriptor& e : mdb.drCTExtRec) claim(e.startBlock, e.blockCount, "the catalog file");
    for (const ListedItem& item : items)
      for (const ListedFork* fork : {&item.data, &item.rsrc})
        for (const ListedExtent& e : fork->extents) claim(e.firstBlock, e.blockCount, Printable(item.name));

    // Only the image path changes; the partition's place is the same in a copy and in a preview
    // image.
    FixtureVolume rebuilt = v;
    rebuilt.image = image;
    OpenedVolume opened(rebuilt);
    ASSERT_TRUE(opened.ok());
    ZIO* io = nullptr;
    ASSERT_EQ(opened.get()->OpenExtentsFile(&io, false), noErr);
    EXPECT_TRUE(CheckerFindsNothing(io, ZExtentsRecord::GetShared()));
    io->Release();
    ASSERT_EQ(opened.get()->OpenCatalogFile(&io, false), noErr);
    EXPECT_TRUE(CheckerFindsNothing(io, ZCatalogRecord::GetShared()));
    io->Release();
    ZIOBTree* catalog = nullptr;
    ASSERT_EQ(opened.get()->GetCatalogTree(&catalog, nullptr), noErr);
    UInt8* thread = nullptr;
    UInt32 length = 0;
    ASSERT_EQ(FindSmallCatalogThread(catalog, kHFSRootFolderID, nullptr, &thread, &length), noErr);
    // A thread's key has an empty name: the length byte, a reserved byte, the four-byte folder ID
    // and a zero name length make 7 bytes, padded to 8. The record follows, and its name starts
    // with a length byte.
    const UInt8* name = thread + 8 + kHFSThreadName;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), rootName);
  }

  // Members are built in this order and destroyed in reverse, so the texts' resource file is
  // closed while the platform root still exists.
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-rebuild-fixture"};
  TestRecoveryHost host;
  Texts texts;
  FixtureVolume made;
  std::string previewImage;
};

TEST_P(HfsRebuildFixture, DiskRebuildListsEverythingWithContents) {
  FixtureVolume v;
  std::string problem;
  ASSERT_TRUE(CopyFixture(made, dir / "disk.img", &v, &problem)) << problem;
  ASSERT_EQ(ScanAndRebuild(v, false), noErr);
  const std::string name = Printable(made.items.front().name);
  CheckRebuilt(v, v.image, name, name);
}

TEST_P(HfsRebuildFixture, PreviewLeavesTheDiskAndMaterialisesTheSame) {
  FixtureVolume v;
  std::string problem;
  ASSERT_TRUE(CopyFixture(made, dir / "preview.img", &v, &problem)) << problem;
  // Comparing hashes of the whole image catches a write anywhere in it, including outside the
  // partition.
  const std::string before = testsupport::Sha256(v.image);
  ASSERT_EQ(ScanAndRebuild(v, true), noErr);
  EXPECT_EQ(testsupport::Sha256(v.image), before) << "a preview wrote to the disk";
  ASSERT_FALSE(previewImage.empty());
  // The root, its thread and the master directory block have the whole
  // text up to a volume name's 27 bytes, longer than the old name.
  ASSERT_LT(made.items.front().name.size(), 27u);
  CheckRebuilt(v, previewImage, std::string(kPreviewText, 27), std::string(kPreviewText, 27));
  HFSMasterDirectoryBlock mdb;
  const std::vector<UInt8> bytes = testsupport::ReadFile(previewImage);
  DecodeMasterDirectoryBlock(bytes.data() + v.partitionOffset + 1024, &mdb);
  // Reads the name straight from the block, length byte included, so the check does not depend on
  // how hfsutils shows it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mdb.drVN + 1), mdb.drVN[0]), std::string(kPreviewText, 27));
}

// The damage rows, on disk and as a preview: every listed item comes back
// in its folder with its contents. The hformat volume takes the catalog
// header row only; our formatter's volume takes every row that loses no
// record (a lost record's item cannot come back in its folder).
TEST_P(HfsRebuildFixture, DamagedVolumesRebuildWithEverything) {
  std::vector<Damage> rows = {Damage::kCatalogHeaderZeroed};
  // The other two sources run one damage twice, on disk and as a preview; this one runs seven
  // damages, fourteen rebuilds in all.
  if (GetParam() == VolumeSource::kNewfsHFS)
    rows.insert(rows.end(), {Damage::kIndexNodesZeroed, Damage::kPrimaryCatalogSizeInconsistent,
                             Damage::kAlternateDisagrees, Damage::kExtentsHeaderZeroed, Damage::kFolderReservedID,
                             Damage::kLeafNodesZeroed});
  const std::string name = Printable(made.items.front().name);
  for (Damage damage : rows) {
    for (bool preview : {false, true}) {
      SCOPED_TRACE(std::string(DamageName(damage)) + (preview ? " preview" : " disk"));
      FixtureVolume v;
      std::string problem;
      // Each damage and mode has its own file, so every round starts from the undamaged volume.
      ASSERT_TRUE(CopyFixture(made, dir / (std::string(DamageName(damage)) + (preview ? "-p.img" : "-d.img")), &v,
                              &problem))
          << problem;
      DamageReport report;
      if (!ApplyDamage(v, damage, &report, &problem)) {
        ADD_FAILURE() << "cannot damage: " << problem;
        // A damage that cannot be applied fails the test but lets the remaining rows run, unlike
        // the assertions, which end it.
        continue;
      }
      // A folder record with a reserved ID loses nothing its thread cannot
      // give back; zeroed leaves lose what they held.
      if (damage == Damage::kFolderReservedID) report.lost.clear();
      if (damage != Damage::kLeafNodesZeroed) { ASSERT_TRUE(report.lost.empty()); }
      // Taken after the damage, so that only a write by the preview can change the hash.
      const std::string before = testsupport::Sha256(v.image);
      // Otherwise the image of an earlier round could pass for this round's preview.
      previewImage.clear();
      ASSERT_EQ(ScanAndRebuild(v, preview), noErr);
      if (!preview) {
        CheckRebuilt(v, v.image, name, name, &report);
        continue;
      }
      EXPECT_EQ(testsupport::Sha256(v.image), before) << "a preview wrote to the disk";
      ASSERT_FALSE(previewImage.empty());
      CheckRebuilt(v, previewImage, std::string(kPreviewText, 27), std::string(kPreviewText, 27), &report);
    }
  }
}

// With the name gone from both the master directory block and the scanned root entry, the
// catalog's root must take the tenth text of list 201, while the listing still shows the volume's
// own name as empty.
TEST_P(HfsRebuildFixture, NamelessVolumeRootTakesTheText) {
  FixtureVolume v;
  std::string problem;
  ASSERT_TRUE(CopyFixture(made, dir / "nameless.img", &v, &problem)) << problem;
  {
    std::vector<UInt8> all = testsupport::ReadFile(v.image);
    // The second offset is the alternate master directory block, in the last sector but one. Both
    // copies lose their name, so neither can supply it. Clearing the length byte is enough to make
    // a name empty.
    for (UInt64 at : {v.partitionOffset + 1024, v.partitionOffset + v.partitionBytes - 1024})
      all[at + kMDBVN] = 0;
    testsupport::WriteFile(v.image, all);
  }
  ASSERT_EQ(ScanAndRebuild(v, false, true), noErr);
  CheckRebuilt(v, v.image, "", kUnnamedRoot);
}

INSTANTIATE_TEST_SUITE_P(Volumes, HfsRebuildFixture,
                         ::testing::Values(VolumeSource::kNewfsHFS, VolumeSource::kHformat, VolumeSource::kSampleDiskHFS),
                         [](const ::testing::TestParamInfo<VolumeSource>& info) {
                           switch (info.param) {
                             case VolumeSource::kNewfsHFS: return std::string("NewfsHFS");
                             case VolumeSource::kHformat: return std::string("Hformat");
                             // Test names must be unique within a suite, so a further volume
                             // source needs its own case here rather than sharing this name.
                             default: return std::string("SampleDisk");
                           }
                         });

}  // namespace
