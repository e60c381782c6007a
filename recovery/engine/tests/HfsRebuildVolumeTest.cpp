// The HFS rebuild's volume write on images made by our formatter: new
// trees built through the format's operations, the volume written by
// WriteVolume and the tree images laid over the new special files, then
// read back by hfsutils and our tree checker. A preview leaves the image as
// it was and puts both blocks, the bitmap and the special files' runs in
// the store.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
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
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

using btreetest::CheckerFindsNothing;
using testsupport::ReadFile;

// At 1024-byte blocks this makes fewer than 4096 allocation blocks, so the whole bitmap fits in
// one 512-byte sector. The tests count bits on that basis. The image has 8192 sectors, which puts
// the alternate block at sector 8190.
constexpr UInt64 kRebuiltVolumeBytes = 4ull << 20;
// Longer than the 27 bytes a volume name field can hold, so the preview test also sees the text
// cut to fit.
const char kPreviewedVolumeText[] = "The rebuilt volume, as previewed here";  // 37 bytes

// Keeps a temporary resource file current for as long as the object lives, so string list lookups
// start there. The destructor closes the file before the member directory that holds it is
// destroyed.
class TextsFile {
 public:
  TextsFile() : dir_("hfs-volume-texts") {
    const std::string path = dir_ / "texts.rsrc";
    EXPECT_EQ(CreateResFileAtPath(path.c_str(), kResFileDataFork, 'RWjm', 'rsrc'), noErr);
    ref_ = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdWrPerm);
    UseResFile(ref_);
    // Position in the list is what counts: string list indexes start at one, so "Found Items" is
    // item 8, "Lost Folder " item 9 and "Untitled" item 10.
    Add(201, {"", "", "", "", "", "", "", "Found Items", "Lost Folder ", "Untitled"});
    Add(203, {kPreviewedVolumeText});
  }
  ~TextsFile() {
    // A failed open leaves a reference of -1, which must not be closed.
    if (ref_ > 0) CloseResFile(ref_);
  }

 private:
  // Builds the 'STR#' layout by hand: a big-endian 16-bit count, then each string behind its
  // length byte. Ten items start with 00 0A. The single length byte limits an item to 255 bytes.
  void Add(SInt16 id, const std::vector<std::string>& items) {
    std::vector<UInt8> bytes{UInt8(items.size() >> 8), UInt8(items.size())};
    for (const std::string& s : items) {
      bytes.push_back(UInt8(s.size()));
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    // From here the resource file owns the handle, so it is not disposed of here; closing the file
    // frees it.
    AddResource(h, 'STR#', id, reinterpret_cast<ConstStr255Param>("\0"));
  }
  testsupport::TempDir dir_;
  SInt16 ref_ = 0;
};

// Opens the base class's working state to the tests, which read the block geometry, set the last
// used ID and mark bitmap blocks by hand.
class VolumeRebuild : public JmHfsCatalogRebuild {
 public:
  VolumeRebuild(ZMacFsVolume* volume, const JmScanResults& scan) : JmHfsCatalogRebuild(volume, scan) {
    // One bit for each block, rounded up to whole bytes: 4090 blocks take 512 bytes. All blocks
    // start free.
    fBitmap.assign((fBlockCount + 7) / 8, 0);
  }
  using JmCatalogRebuild::fBitmap;
  using JmCatalogRebuild::fBlockCount;
  using JmCatalogRebuild::fBlockSize;
  using JmCatalogRebuild::fFirstBlockSector;
  using JmCatalogRebuild::fNextID;
};

// Widens each byte to one UTF-16 unit, which is right for the ASCII names used here. The cast to
// UInt8 stops a char above 127 from being sign-extended. Names must fit the 255 units of the
// array.
HFSUniStr255 WideName(const std::string& s) {
  HFSUniStr255 u{};
  u.length = UInt16(s.size());
  for (size_t i = 0; i < s.size(); i++) u.unicode[i] = UInt8(s[i]);
  return u;
}

// Fills in what files and folders share. Fork sizes are left out, so a file's caller must add them
// with SetFork before AddFile.
ScanCatalogEntry Item(UInt32 id, UInt32 parent, ScanCatalogEntry::Kind kind) {
  ScanCatalogEntry e(id, kind);
  e.SetParentID(parent);
  e.SetDate(ScanCatalogEntry::kCreateDate, 0xB0000000);
  e.SetDate(ScanCatalogEntry::kContentModDate, 0xB0000100);
  if (kind == ScanCatalogEntry::kFile) e.SetFlags(0x82);
  return e;
}

// Holds one open volume and its store for a scope. The checks are EXPECT because gtest's ASSERT
// macros return from the function, which a constructor does not allow.
struct HfsImageVolume {
  explicit HfsImageVolume(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    store = new ZBSDFileIO(fd, true);
    volume = new JMHFSVolume();
    EXPECT_EQ(volume->OpenOnIO(store, nullptr), noErr);
  }
  ~HfsImageVolume() {
    // The volume was opened on the store, so it is released first.
    volume->Release();
    store->Release();
  }
  ZIO* store;
  JMHFSVolume* volume;
};

std::vector<UInt8> ImageSector(const std::string& image, UInt64 sector) {
  const std::vector<UInt8> bytes = ReadFile(image);
  return std::vector<UInt8>(bytes.begin() + sector * 512, bytes.begin() + (sector + 1) * 512);
}

class HfsRebuildVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    image = dir / "hfs.img";
    ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFS, kRebuiltVolumeBytes, "Rebuilt", 1024));
    ASSERT_EQ(ZMemoryBTree::Create(&extentsRaw, extentKeys, 8, 512, 0, 8, 0), noErr);
    // The fixture owns the tree from here; extentsRaw stays only as the out parameter of Create.
    scanExtents.reset(extentsRaw);
  }
  void TearDown() override { extentKeys->Release(); }

  // A file's data laid on the image and its runs filed as the scan would
  // (the rebuild sets their blocks when it adds the file).
  void PlaceFile(VolumeRebuild& r, UInt32 id, UInt8 fork, const std::vector<std::pair<UInt32, UInt32>>& runs,
                 const std::string& bytes) {
    std::vector<UInt8> all = ReadFile(image);
    UInt32 fileStart = 0;
    size_t at = 0;
    for (auto [first, count] : runs) {
      // The key uses the block's place within the fork, not on the disk: the six two-block runs of
      // "big" are filed at 0, 2, 4, 6, 8 and 10.
      ScanExtentEntry e(id, fork, fileStart, first, count, 2);
      ASSERT_EQ(scanExtents->Insert(e.Bytes(), ScanExtentEntry::kSize, nullptr), noErr);
      const UInt64 offset = UInt64(r.fFirstBlockSector) * 512 + UInt64(first) * r.fBlockSize;
      // The position in the data carries on from run to run, and zeros fill what is left. The 12
      // bytes of "small" are followed by 1012 zeros in block 1500.
      for (UInt64 b = 0; b < UInt64(count) * r.fBlockSize; b++) all[offset + b] = at < bytes.size() ? bytes[at++] : 0;
      fileStart += count;
    }
    testsupport::WriteFile(image, all);
  }

  // Root, a folder, a small file, one with both forks and one in six runs.
  void BuildTrees(VolumeRebuild& r) {
    ASSERT_EQ(r.CreateTempTrees(), noErr);
    ASSERT_EQ(r.AddFolder(Item(2, 1, ScanCatalogEntry::kFolder), WideName("Rebuilt")), noErr);
    ASSERT_EQ(r.AddFolder(Item(16, 2, ScanCatalogEntry::kFolder), WideName("Docs")), noErr);
    // The runs must be filed before AddFile, which looks to them for the file's blocks.
    PlaceFile(r, 17, kDataForkType, {{1500, 1}}, small);
    ScanCatalogEntry a = Item(17, 16, ScanCatalogEntry::kFile);
    a.SetFork(kDataForkType, small.size(), 0, 1);
    ASSERT_EQ(r.AddFile(a, WideName("small"), 0), noErr);
    PlaceFile(r, 18, kDataForkType, {{1600, 2}}, dataFork);
    PlaceFile(r, 18, kResourceForkType, {{1700, 1}}, rsrcFork);
    ScanCatalogEntry b = Item(18, 2, ScanCatalogEntry::kFile);
    b.SetFork(kDataForkType, dataFork.size(), 0, 2);
    b.SetFork(kResourceForkType, rsrcFork.size(), 0, 1);
    ASSERT_EQ(r.AddFile(b, WideName("forks"), 0), noErr);
    std::vector<std::pair<UInt32, UInt32>> runs;
    // Runs start at 1800, 1810 and so on to 1850. An HFS catalog record holds three extents, so
    // the other three need a record in the extents tree.
    for (UInt32 i = 0; i < 6; i++) runs.push_back({1800 + 10 * i, 2});
    PlaceFile(r, 19, kDataForkType, runs, big);
    ScanCatalogEntry c = Item(19, 16, ScanCatalogEntry::kFile);
    c.SetFork(kDataForkType, big.size(), 0, 12);
    ASSERT_EQ(r.AddFile(c, WideName("big"), 0), noErr);
    // The last ID given out, not the next one: the disk test expects 20 in the volume block.
    r.fNextID = 19;
    // Runs after every item is in, because the folders' item counts depend on the finished tree.
    ASSERT_EQ(r.FixFolderValences(), noErr);
  }

  // What follows WriteVolume on the disk: the trees, bitmap and blocks
  // written in their order.
  void WriteTrees(VolumeRebuild& r, JMHFSVolume*) { EXPECT_EQ(r.CommitVolume(), noErr); }

  // The tree is lent, not copied. Tests build the rebuild object before BuildTrees, and runs
  // inserted later are still seen through this pointer.
  JmScanResults Scan() {
    JmScanResults s;
    s.extentsTree = scanExtents.get();
    return s;
  }

  testsupport::TempDir dir{"hfs-rebuild-volume"};
  std::string image;
  TestRecoveryHost host;
  TextsFile texts;
  ZBTreeRecord* extentKeys = new JmScavengeExtentRecord();
  ZMemoryBTree* extentsRaw = nullptr;
  std::unique_ptr<ZMemoryBTree> scanExtents;
  const std::string small = "a small file";
  const std::string dataFork = std::string(1500, 'd');
  const std::string rsrcFork = "resource bytes";
  // The 12188 bytes end 100 short of twelve blocks. A run is 2048 bytes and the pattern repeats
  // every 26, so the six runs begin with different letters and swapping two would change the
  // content hash.
  std::string big = [] {
    std::string s;
    for (int i = 0; i < 12 * 1024 - 100; i++) s += char('a' + i % 26);
    return s;
  }();
};

// Damages the primary block, rebuilds on the disk, then compares the volume blocks, the bitmap,
// the hfsutils listing and both trees with what BuildTrees put in.
TEST_F(HfsRebuildVolume, DiskRebuildReadsBackWithHfsutils) {
  // A damaged primary block: its bitmap start points at the boot blocks.
  {
    std::vector<UInt8> bytes = ReadFile(image);
    PutBE16(bytes.data() + 1024 + kMDBVBMSt, 0);
    PutBE32(bytes.data() + 1024 + kMDBXTClpSiz, 1000);  // not a block multiple
    testsupport::WriteFile(image, bytes);
  }
  // Taken after the damage and compared after the write: a bitmap written at the damaged start
  // would land on sector 0.
  const std::vector<UInt8> bootBlocks = ImageSector(image, 0);
  {
    HfsImageVolume v(image);
    VolumeRebuild r(v.volume, Scan());
    // The run lengths and fork block counts in BuildTrees are worked out for this block size.
    ASSERT_EQ(r.fBlockSize, 1024u);
    BuildTrees(r);
    ASSERT_EQ(r.WriteVolume(false), noErr);
    EXPECT_EQ(r.GetExtentsFileSize() % r.fBlockSize, 0u);
    WriteTrees(r, v.volume);
  }
  EXPECT_EQ(ImageSector(image, 0), bootBlocks);

  HFSMasterDirectoryBlock p, a;
  DecodeMasterDirectoryBlock(ImageSector(image, 2).data(), &p);
  DecodeMasterDirectoryBlock(ImageSector(image, kRebuiltVolumeBytes / 512 - 2).data(), &a);
  EXPECT_EQ(p.drVBMSt, 3);  // the alternate's
  EXPECT_EQ(a.drVBMSt, 3);
  EXPECT_EQ(p.drFilCnt, 3u);
  // The root is not counted, which leaves only "Docs". The root itself holds one file, "forks",
  // and that one folder.
  EXPECT_EQ(p.drDirCnt, 1u);
  EXPECT_EQ(p.drNmFls, 1);
  EXPECT_EQ(p.drNmRtDirs, 1);
  EXPECT_EQ(p.drNxtCNID, 20u);
  EXPECT_EQ(p.drXTClpSiz % 1024, 0u);
  EXPECT_EQ(p.drXTFlSize, a.drXTFlSize);
  EXPECT_EQ(p.drCTFlSize, a.drCTFlSize);
  // The free count is the bitmap's clear bits, none set past the last block.
  const std::vector<UInt8> all = ReadFile(image);
  const UInt8* bitmap = all.data() + 3 * 512;
  EXPECT_EQ(p.drFreeBks, p.drNmAlBlks - CountSetBits(bitmap, 0, p.drNmAlBlks));
  EXPECT_EQ(CountSetBits(bitmap, p.drNmAlBlks, 512 * 8 - p.drNmAlBlks), 0u);

  std::vector<scanfix::ListedItem> items;
  std::string problem;
  ASSERT_TRUE(scanfix::ListWithHfsutils(image, 0, kRebuiltVolumeBytes, &items, &problem)) << problem;
  std::map<std::string, const scanfix::ListedItem*> byName;
  for (const scanfix::ListedItem& item : items) byName[scanfix::Printable(item.name)] = &item;
  // The root, "Docs" and the three files.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(byName["Rebuilt"]->id, 2u);
  EXPECT_EQ(byName["small"]->parentID, 16u);
  EXPECT_EQ(byName["small"]->data.contentHash, scanfix::ContentHash(small));
  EXPECT_EQ(byName["forks"]->data.contentHash, scanfix::ContentHash(dataFork));
  EXPECT_EQ(byName["forks"]->rsrc.contentHash, scanfix::ContentHash(rsrcFork));
  EXPECT_EQ(byName["big"]->data.contentHash, scanfix::ContentHash(big));

  // No block in two files: the special files' runs against every fork's.
  std::set<UInt32> taken;
  // Inserting a block already in the set returns false, so any overlap is reported with its
  // number. Unused descriptors have a zero count and claim nothing.
  auto claim = [&](UInt32 first, UInt32 count) {
    for (UInt32 b = first; b < first + count; b++) EXPECT_TRUE(taken.insert(b).second) << "block " << b;
  };
  for (const HFSExtentDescriptor& e : p.drXTExtRec) claim(e.startBlock, e.blockCount);
  for (const HFSExtentDescriptor& e : p.drCTExtRec) claim(e.startBlock, e.blockCount);
  for (const scanfix::ListedItem& item : items)
    for (const scanfix::ListedFork* fork : {&item.data, &item.rsrc})
      for (const scanfix::ListedExtent& e : fork->extents) claim(e.firstBlock, e.blockCount);

  // Both trees pass our checker.
  HfsImageVolume v(image);
  ZIO* io = nullptr;
  ASSERT_EQ(v.volume->OpenExtentsFile(&io, false), noErr);
  EXPECT_TRUE(CheckerFindsNothing(io, ZExtentsRecord::GetShared()));
  io->Release();
  ASSERT_EQ(v.volume->OpenCatalogFile(&io, false), noErr);
  EXPECT_TRUE(CheckerFindsNothing(io, ZCatalogRecord::GetShared()));
  io->Release();
  hfstest::Hfsutils hfs(image);
  ASSERT_TRUE(hfs.ok());
  EXPECT_EQ(hfs.FreeBytes(), UInt64(p.drFreeBks) * 1024);
}

// BuildTrees itself lays file data on the image, so the hash to keep is taken after it and before
// the preview write.
TEST_F(HfsRebuildVolume, PreviewLeavesTheImageAndFillsTheStore) {
  const std::string before = testsupport::Sha256(image);
  HfsImageVolume v(image);
  VolumeRebuild r(v.volume, Scan());
  BuildTrees(r);
  const std::string filled = testsupport::Sha256(image);  // the files' data, as a disk would hold it
  JMVirtualRebuild store(v.volume);
  // The preview write reaches the store through the host. The host outlives this local store, so
  // the pointer is cleared again after the write.
  host.virtualRebuild = &store;
  ASSERT_EQ(r.RenameRootForPreview(), noErr);
  ASSERT_EQ(r.WriteVolume(true), noErr);
  host.virtualRebuild = nullptr;
  EXPECT_EQ(testsupport::Sha256(image), filled);
  // Shows that the hash does notice a changed image, so the equality above means something.
  EXPECT_NE(before, filled);

  // Both blocks in the store carry the whole text, up to the field's 27
  // bytes, as the catalog's root does.
  for (UInt64 sector : {UInt64(2), kRebuiltVolumeBytes / 512 - 2}) {
    UInt8 block[512];
    ASSERT_EQ(store.ReadSector(sector, block), noErr);
    HFSMasterDirectoryBlock mdb;
    DecodeMasterDirectoryBlock(block, &mdb);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mdb.drVN + 1), mdb.drVN[0]), std::string(kPreviewedVolumeText, 27));
  }
  UInt8 block[512];
  ASSERT_EQ(store.ReadSector(2, block), noErr);
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(block, &mdb);
  // The bitmap's sectors and every run of both files are mapped.
  UInt64 mapped = 0;
  for (UInt32 i = 0; i < store.CountMapEntries(); i++) {
    UInt64 first = 0, count = 0;
    ASSERT_EQ(store.GetMapEntry(i, &first, &count), noErr);
    mapped += count;
  }
  // Two volume blocks, one bitmap sector, and both special files at their full sizes.
  EXPECT_EQ(mapped, 2 + 1 + (UInt64(mdb.drXTFlSize) + mdb.drCTFlSize) / 512);
  ASSERT_EQ(store.ReadSector(mdb.drVBMSt, block), noErr);
  EXPECT_EQ(mdb.drFreeBks, mdb.drNmAlBlks - CountSetBits(block, 0, mdb.drNmAlBlks));
}

TEST_F(HfsRebuildVolume, FullBitmapFailsBeforeAnyWrite) {
  const std::string before = testsupport::Sha256(image);
  HfsImageVolume v(image);
  VolumeRebuild r(v.volume, Scan());
  ASSERT_EQ(r.CreateTempTrees(), noErr);
  ASSERT_EQ(r.AddFolder(Item(2, 1, ScanCatalogEntry::kFolder), WideName("Rebuilt")), noErr);
  // With no free block there is no room for the special files, and the error must come before the
  // first sector is written.
  std::fill(r.fBitmap.begin(), r.fBitmap.end(), 0xFF);
  EXPECT_EQ(r.WriteVolume(false), dskFulErr);
  EXPECT_EQ(testsupport::Sha256(image), before);
}

TEST_F(HfsRebuildVolume, CatalogInManyRunsGetsOverflowRecordsForFileFour) {
  HfsImageVolume v(image);
  VolumeRebuild r(v.volume, Scan());
  ASSERT_EQ(r.CreateTempTrees(), noErr);
  ASSERT_EQ(r.AddFolder(Item(2, 1, ScanCatalogEntry::kFolder), WideName("Rebuilt")), noErr);
  for (UInt32 i = 0; i < 300; i++)
    ASSERT_EQ(r.AddFolder(Item(100 + i, 2, ScanCatalogEntry::kFolder), WideName("folder " + std::to_string(i))),
              noErr);
  r.fNextID = 400;
  ASSERT_EQ(r.FixFolderValences(), noErr);
  // Past block 64 every other block is in use: the extents file fits the
  // free start, the catalog runs on in one-block runs.
  for (UInt32 b = 64; b < r.fBlockCount; b += 2) SetBit(r.fBitmap.data(), b);
  ASSERT_EQ(r.WriteVolume(false), noErr);
  // The volume block has room for only three catalog extents, so the remaining one-block runs go
  // to overflow records.
  EXPECT_GT(r.GetOverflowRecordCount(), 0u);
  UInt32 catalogRecords = 0;
  {
    ZBTreeIterator it(r.GetNewExtentsTree());
    UInt8* record = nullptr;
    UInt32 length = 0;
    while (it.Next(&record, &length)) {
      // Only folders were added, so no other file can own a record here, and the total must match
      // the rebuild's own count.
      EXPECT_EQ(GetBE32(record + kHFSExtentKeyFileID), kHFSCatalogFileID);
      catalogRecords++;
    }
  }
  EXPECT_EQ(catalogRecords, r.GetOverflowRecordCount());
  WriteTrees(r, v.volume);

  HfsImageVolume again(image);
  ZIO* io = nullptr;
  ASSERT_EQ(again.volume->OpenExtentsFile(&io, false), noErr);
  EXPECT_TRUE(CheckerFindsNothing(io, ZExtentsRecord::GetShared()));
  io->Release();
  ASSERT_EQ(again.volume->OpenCatalogFile(&io, false), noErr);
  EXPECT_TRUE(CheckerFindsNothing(io, ZCatalogRecord::GetShared()));
  io->Release();
  hfstest::Hfsutils hfs(image);
  ASSERT_TRUE(hfs.ok());
  // The root is not among the paths, only the 300 folders.
  EXPECT_EQ(hfs.Paths().size(), 300u);
}

}  // namespace
