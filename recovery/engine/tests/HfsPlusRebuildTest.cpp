// The HFS Plus rebuild's own pieces: the clump, mounted-version, reserve and
// header rules as tables, the records it writes (folder flags, file extents
// with overflow records, valences), and WriteVolume on real images: the
// attributes file of a volume from the system kept whole, the journal
// dropped, and a catalog spread over more runs than its header holds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

typedef JmHfsPlusCatalogRebuild R;

// ---- rules -------------------------------------------------------------------

TEST(HfsPlusRebuildRules, DefaultClumpIsAtLeastANodeAndFitsBlocksAndNodes) {
  struct Row {
    UInt32 node, block, total, expected;
  } rows[] = {
      {8192, 512, 2000, 8192},     // v below a node: the plain rule gives 0
      {4096, 512, 100, 4096},      // tiny volume
      {8192, 4096, 1014, 24576},   // N > B: N x (v / N)
      {4096, 4096, 1014, 32768},   // N = B: rounded to blocks
      {512, 1 << 20, 50, 1 << 20},  // a block past the cap is the clump
      {8192, 1024, 0, 8192},       // no blocks at all
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.node) + "/" + std::to_string(r.block) + "/" + std::to_string(r.total));
    const UInt32 clump = R::DefaultClumpSize(r.node, r.block, r.total);
    EXPECT_EQ(clump, r.expected);
    EXPECT_GE(clump, r.node);
    EXPECT_EQ(clump % r.node, 0u);
    EXPECT_EQ(clump % r.block, 0u);
  }
}

TEST(HfsPlusRebuildRules, ChooseClumpSize) {
  struct Row {
    UInt32 p, a, expected;
  } rows[] = {
      {20480, 20480, 24576},  // multiples of the block, not of the node: the default
      {20480, 12288, 24576},
      {32768, 32768, 32768},
      {32768, 16384, 16384},  // both valid, differing: the smallest of P, A, default
      {32768, 65536, 24576},
      {32768, 0, 32768},      // A not valid: P
      {32768, 20480, 32768},
      {0, 65536, 24576},      // P not valid: A, at most the default
      {0, 16384, 16384},
      {8192 * 3 + 4096, 0, 24576},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.p) + "/" + std::to_string(r.a));
    EXPECT_EQ(R::ChooseClumpSize(r.p, r.a, 24576, 8192, 4096), r.expected);
  }
}

TEST(HfsPlusRebuildRules, MountedVersions) {
  struct Row {
    UInt32 value;
    bool known;
  } rows[] = {{'8.10', true}, {'9.22', true}, {'9.0x', true}, {'10.3', false}, {'HFSJ', false},
              {'10.0', false}, {'12x.', true}, {'02x.', false}, {'fsck', false}, {0, false}};
  for (const Row& r : rows) EXPECT_EQ(R::IsKnownMountedVersion(r.value), r.known) << std::hex << r.value;

  struct Pair {
    UInt32 p, a, expected;
  } pairs[] = {{'HFSJ', '10.3', '8.10'}, {'10.3', 'HFSJ', '8.10'}, {'9.22', 'HFSJ', '9.22'},
               {'HFSJ', '9.22', '9.22'}, {'8.10', '9.22', '8.10'}};
  const UInt32 now = 0xE0000000;
  std::vector<UInt8> bitmap(16, 0);
  for (const Pair& x : pairs) {
    HFSPlusVolumeHeader p, a;
    p.lastMountedVersion = x.p;
    a.lastMountedVersion = x.a;
    R::ReconcileVolumeHeaders(&p, &a, 4096, 100, bitmap.data(), now);
    EXPECT_EQ(p.lastMountedVersion, x.expected) << std::hex << x.p << " " << x.a;
    EXPECT_EQ(a.lastMountedVersion, x.expected);
  }
}

TEST(HfsPlusRebuildRules, HeadersTakeGeometryFreeBlocksDatesAndClumps) {
  const UInt32 now = 0xE0000000, good = 0xD0000000;
  std::vector<UInt8> bitmap(2, 0);
  bitmap[0] = 0xF0;  // 4 used
  bitmap[1] = 0x07;  // bits 13..15 lie past the 13 blocks and do not count
  struct Row {
    UInt32 pCreate, aCreate, pModify, aModify;
    UInt32 create, modify;
  } rows[] = {
      {good, 1, good + 5, 0, good, good + 5},           // valid primary goes to the alternate
      {1, good, 0, good + 9, good, good + 9},           // else a valid alternate
      {1, now + 5, 0, 1, now, now},                     // else both now
      {good, good, good - 3600, good + 1, good, good - 3600},  // primary up to a day before creation passes
  };
  for (const Row& r : rows) {
    HFSPlusVolumeHeader p, a;
    p.createDate = r.pCreate;
    a.createDate = r.aCreate;
    p.modifyDate = r.pModify;
    a.modifyDate = r.aModify;
    R::ReconcileVolumeHeaders(&p, &a, 512, 13, bitmap.data(), now);
    EXPECT_EQ(p.createDate, r.create);
    EXPECT_EQ(a.createDate, r.create);
    EXPECT_EQ(p.modifyDate, r.modify);
    EXPECT_EQ(a.modifyDate, r.modify);
    for (const HFSPlusVolumeHeader* h : {&p, &a}) {
      EXPECT_EQ(h->signature, kHFSPlusSigWord);
      EXPECT_EQ(h->version, kHFSPlusVersion);
      EXPECT_EQ(h->blockSize, 512u);
      EXPECT_EQ(h->totalBlocks, 13u);
      EXPECT_EQ(h->freeBlocks, 9u);
    }
  }

  struct Clump {
    UInt32 p, a, pData, aData;
  } clumps[] = {
      {65536, 4096, 65536, 65536},  // P is the default: A takes it
      {4096, 65536, 65536, 65536},
      {8192, 8192, 8192, 8192},     // equal and valid: kept
      {100, 100, 65536, 65536},     // equal, not valid: the default
      {16384, 8192, 8192, 8192},    // valid P takes a smaller valid A
      {8192, 16384, 8192, 8192},
      {8192, 100, 8192, 8192},
      {100, 8192, 8192, 8192},      // invalid P takes a valid A below the default
      {100, 131072, 65536, 65536},
  };
  for (const Clump& c : clumps) {
    HFSPlusVolumeHeader p, a;
    p.dataClumpSize = c.p;
    a.dataClumpSize = c.a;
    p.rsrcClumpSize = a.rsrcClumpSize = 0;
    R::ReconcileVolumeHeaders(&p, &a, 4096, 13, bitmap.data(), now);
    EXPECT_EQ(p.dataClumpSize, c.pData) << c.p << "/" << c.a;
    EXPECT_EQ(a.dataClumpSize, c.aData) << c.p << "/" << c.a;
    // The resource clump follows with the new data clump as its default.
    EXPECT_EQ(p.rsrcClumpSize, c.pData);
    EXPECT_EQ(a.rsrcClumpSize, c.pData);
  }
}

std::set<UInt32> SetBits(const std::vector<UInt8>& bitmap) {
  std::set<UInt32> bits;
  for (UInt32 b = 0; b < bitmap.size() * 8; b++)
    if (bitmap[b / 8] & (0x80 >> (b % 8))) bits.insert(b);
  return bits;
}

TEST(HfsPlusRebuildRules, ReservedBlocksStayInsideTheBitmap) {
  HFSPlusForkData none;
  struct Row {
    UInt32 blockSize, total;
    std::set<UInt32> expected;
  } rows[] = {
      {512, 100, {0, 1, 2, 98, 99}},
      {1024, 100, {0, 1, 99}},
      {4096, 100, {0, 99}},
      {512, 2, {0, 1}},  // smaller than what is reserved: nothing past the end
      {4096, 13, {0, 12}},
  };
  for (const Row& r : rows) {
    std::vector<UInt8> bitmap((r.total + 7) / 8, 0);
    R::ReserveFixedBlocks(bitmap.data(), r.total, r.blockSize, none);
    EXPECT_EQ(SetBits(bitmap), r.expected) << r.blockSize << "/" << r.total;
  }

  // A plausible startup file: its extents between the reserved ends; one
  // that reaches past the volume is not reserved.
  HFSPlusForkData startup;
  startup.logicalSize = 5 * 4096;
  startup.clumpSize = 4096;
  startup.totalBlocks = 5;
  startup.extents[0] = {10, 3};
  startup.extents[1] = {20, 2};
  startup.extents[2] = {95, 10};
  std::vector<UInt8> bitmap(13, 0);
  R::ReserveFixedBlocks(bitmap.data(), 100, 4096, startup);
  EXPECT_EQ(SetBits(bitmap), (std::set<UInt32>{0, 10, 11, 12, 20, 21, 99}));
  // Implausible fork data reserve nothing of it.
  startup.clumpSize = 1000;
  std::fill(bitmap.begin(), bitmap.end(), 0);
  R::ReserveFixedBlocks(bitmap.data(), 100, 4096, startup);
  EXPECT_EQ(SetBits(bitmap), (std::set<UInt32>{0, 99}));

  // Kept extents from a damaged header: beyond the bitmap, wrapping, or on
  // the reserved ends are not reserved; nothing outside the bitmap is set.
  const HFSPlusExtentDescriptor claims[] = {{5, 2}, {0xFFFFFFF0, 0x20}, {99, 5}, {12, 0xFFFFFFFF}, {0, 4}};
  std::fill(bitmap.begin(), bitmap.end(), 0);
  R::ReserveKeptExtents(bitmap.data(), 100, 4096, claims, 5);
  EXPECT_EQ(SetBits(bitmap), (std::set<UInt32>{5, 6}));
}

// ---- records -------------------------------------------------------------------

// The rebuild with its protected state in reach.
class PlusRebuild : public JmHfsPlusCatalogRebuild {
 public:
  PlusRebuild(ZMacFsVolume* volume, const JmScanResults& scan) : JmHfsPlusCatalogRebuild(volume, scan) {}
  std::vector<UInt8>& Bitmap() { return fBitmap; }
  void SetGeometry(UInt32 blockSize, UInt32 blockCount) {
    fBlockSize = blockSize;
    fBlockCount = blockCount;
    fBitmap.assign((blockCount + 7) / 8, 0);
  }
  void SetNextID(UInt32 id) { fNextID = id; }
  UInt32 Folders() const { return fFolderCount; }
};

struct ScanExtentTree {
  ScanExtentTree() {
    // The tree keeps its own reference to the descriptor.
    auto* descriptor = new JmScavengeExtentRecord();
    EXPECT_EQ(ZMemoryBTree::Create(&extents, descriptor, 32, 512, 0, 32, 3), noErr);
    descriptor->Release();
  }
  ~ScanExtentTree() { delete extents; }
  void AddExtent(UInt32 fileID, UInt8 fork, UInt32 fileStart, UInt32 first, UInt32 count) {
    ScanExtentEntry e(fileID, fork, fileStart, first, count, 2);
    ASSERT_EQ(extents->Insert(e.Bytes(), ScanExtentEntry::kSize, nullptr), noErr);
  }
  JmScanResults Results() const {
    JmScanResults r;
    r.extentsTree = extents;
    return r;
  }
  ZMemoryBTree* extents = nullptr;
};

HFSUniStr255 Name(const std::u16string& s) {
  HFSUniStr255 n{};
  n.length = UInt16(s.size());
  for (size_t i = 0; i < s.size(); i++) n.unicode[i] = s[i];
  return n;
}

ScanCatalogEntry FolderEntry(UInt32 id, UInt32 parent, UInt16 flags = 0) {
  ScanCatalogEntry e(id, ScanCatalogEntry::kFolder);
  e.SetParentID(parent);
  e.SetFlags(flags);
  e.SetValence(77);
  return e;
}

ScanCatalogEntry FileEntry(UInt32 id, UInt32 parent, UInt64 dataSize, UInt32 dataBlocks) {
  ScanCatalogEntry e(id, ScanCatalogEntry::kFile);
  e.SetParentID(parent);
  e.SetFork(0, dataSize, 0, dataBlocks);
  return e;
}

// The data of the catalog record (parent, name); empty when absent.
std::vector<UInt8> CatalogData(ZBTree* tree, UInt32 parent, const std::u16string& name) {
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (FindLargeCatalogRecord(tree, parent, Name(name), nullptr, &record, &length) != noErr) return {};
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  if (LargeCatalogRecordData(record, length, &data, &dataLength) != noErr) return {};
  return std::vector<UInt8>(data, data + dataLength);
}

std::vector<std::vector<UInt8>> OverflowRecords(ZBTree* tree) {
  std::vector<std::vector<UInt8>> out;
  ZBTreeIterator it(tree);
  UInt8* record;
  UInt32 length;
  while (it.Next(&record, &length)) out.emplace_back(record, record + length);
  return out;
}

class HfsPlusRebuildRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    rebuild = std::make_unique<PlusRebuild>(nullptr, scan.Results());
    rebuild->SetGeometry(4096, 1000);
    ASSERT_EQ(rebuild->CreateTempTrees(), noErr);
    ASSERT_EQ(rebuild->GetNewCatalogTree()->GetNodeSize(), 8192u);
    ASSERT_EQ(rebuild->GetNewExtentsTree()->GetNodeSize(), 4096u);
  }

  TestRecoveryHost host;
  ScanExtentTree scan;
  std::unique_ptr<PlusRebuild> rebuild;
};

TEST_F(HfsPlusRebuildRecords, FoldersDropTheFolderCountFlag) {
  ASSERT_EQ(rebuild->AddFolder(FolderEntry(2, 1), Name(u"Disk")), noErr);
  ASSERT_EQ(rebuild->AddFolder(FolderEntry(20, 2, kCatalogHasFolderCountMask | kCatalogHasSecurityMask), Name(u"F")),
            noErr);
  const std::vector<UInt8> data = CatalogData(rebuild->GetNewCatalogTree(), 2, u"F");
  ASSERT_EQ(data.size(), size_t(kHFSPlusFolderRecordSize));
  EXPECT_EQ(GetBE16(data.data() + kHFSPlusFolderFlags), kCatalogHasSecurityMask);
  EXPECT_EQ(GetBE32(data.data() + kHFSPlusFolderFolderCount), 0u);
  EXPECT_EQ(GetBE32(data.data() + kHFSPlusFolderID), 20u);
  EXPECT_EQ(rebuild->Folders(), 2u);

  // The same key again goes onto the duplicate list, not into the tree.
  EXPECT_EQ(rebuild->AddFolder(FolderEntry(21, 2), Name(u"F")), noErr);
  EXPECT_EQ(rebuild->Folders(), 2u);
  EXPECT_TRUE(rebuild->FolderIsEmpty(21));
  EXPECT_TRUE(rebuild->FolderIsEmpty(20));
  EXPECT_FALSE(rebuild->FolderIsEmpty(2));
}

// The bad-block file's extents go into the new extents tree and its blocks
// are never handed to a file or a special file.
TEST_F(HfsPlusRebuildRecords, BadBlocksAreCarriedAndKept) {
  scan.AddExtent(kHFSBadBlocksFileID, kDataForkType, 0, 500, 2);
  scan.AddExtent(kHFSBadBlocksFileID, kDataForkType, 2, 600, 1);
  scan.AddExtent(40, kDataForkType, 0, 498, 4);  // a stale file over them
  ASSERT_EQ(rebuild->ReserveKeptBlocks(), noErr);
  ASSERT_EQ(rebuild->CarryBadBlockExtents(), noErr);
  EXPECT_EQ(SetBits(rebuild->Bitmap()), (std::set<UInt32>{500, 501, 600}));
  const std::vector<std::vector<UInt8>> records = OverflowRecords(rebuild->GetNewExtentsTree());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(GetBE32(records[0].data() + kHFSPlusExtentKeyFileID), UInt32(kHFSBadBlocksFileID));
  EXPECT_EQ(GetBE32(records[0].data() + kHFSPlusExtentKeyStartBlock), 0u);
  HFSPlusExtentDescriptor e[kHFSPlusExtentRecordCount];
  DecodeHFSPlusExtentRecord(records[0].data() + kHFSPlusExtentKeySize, e);
  EXPECT_EQ(e[0].startBlock, 500u);
  EXPECT_EQ(e[0].blockCount, 2u);
  EXPECT_EQ(e[1].startBlock, 600u);
  EXPECT_EQ(e[1].blockCount, 1u);
  EXPECT_EQ(e[2].blockCount, 0u);
  // The file over them keeps nothing there.
  ASSERT_EQ(rebuild->AddFile(FileEntry(40, 2, 4 * 4096, 4), Name(u"stale"), 0), noErr);
  HFSPlusForkData fork;
  DecodeForkData(CatalogData(rebuild->GetNewCatalogTree(), 2, u"stale").data() + kHFSPlusFileDataFork, &fork);
  EXPECT_EQ(fork.totalBlocks, 0u);
  EXPECT_EQ(fork.logicalSize, 0u);
  ASSERT_EQ(rebuild->GetIncompleteFiles().size(), 1u);
}

TEST_F(HfsPlusRebuildRecords, FileExtentsBeyondEightGoToOverflowRecords) {
  // 20 one-block runs of the data fork, two of the resource fork.
  for (UInt32 i = 0; i < 20; i++) scan.AddExtent(30, kDataForkType, i, 100 + 2 * i, 1);
  scan.AddExtent(30, kResourceForkType, 0, 300, 2);
  scan.AddExtent(30, kResourceForkType, 2, 310, 1);
  // A file whose extents have a gap after the first run: cut there.
  scan.AddExtent(31, kDataForkType, 0, 400, 2);
  scan.AddExtent(31, kDataForkType, 5, 410, 2);
  ScanCatalogEntry a = FileEntry(30, 2, 20 * 4096 - 5, 20);
  a.SetFork(0xFF, 3 * 4096, 0, 3);
  ASSERT_EQ(rebuild->AddFile(a, Name(u"a"), 0), noErr);
  ASSERT_EQ(rebuild->AddFile(FileEntry(31, 2, 7 * 4096, 7), Name(u"b"), 0), noErr);
  // A taken key: skipped without an error.
  ASSERT_EQ(rebuild->AddFile(FileEntry(32, 2, 0, 0), Name(u"b"), 0), noErr);
  EXPECT_EQ(rebuild->GetFileCount(), 2u);

  std::vector<UInt8> data = CatalogData(rebuild->GetNewCatalogTree(), 2, u"a");
  ASSERT_EQ(data.size(), size_t(kHFSPlusFileRecordSize));
  HFSPlusForkData dataFork, rsrcFork;
  DecodeForkData(data.data() + kHFSPlusFileDataFork, &dataFork);
  DecodeForkData(data.data() + kHFSPlusFileResourceFork, &rsrcFork);
  EXPECT_EQ(dataFork.totalBlocks, 20u);
  EXPECT_EQ(dataFork.logicalSize, 20u * 4096 - 5);
  for (UInt32 i = 0; i < 8; i++) EXPECT_EQ(dataFork.extents[i].startBlock, 100 + 2 * i);
  EXPECT_EQ(rsrcFork.totalBlocks, 3u);
  EXPECT_EQ(rsrcFork.extents[1].startBlock, 310u);
  EXPECT_EQ(GetBE16(data.data() + kHFSPlusFileFlags) & kCatalogThreadExistsMask, kCatalogThreadExistsMask);

  data = CatalogData(rebuild->GetNewCatalogTree(), 2, u"b");
  ASSERT_EQ(data.size(), size_t(kHFSPlusFileRecordSize));
  DecodeForkData(data.data() + kHFSPlusFileDataFork, &dataFork);
  EXPECT_EQ(dataFork.totalBlocks, 2u);
  EXPECT_EQ(dataFork.logicalSize, 2u * 4096);
  EXPECT_EQ(dataFork.extents[1].blockCount, 0u);

  // Overflow: 8 more from block 8, then 4 from block 16, zero-filled.
  const auto records = OverflowRecords(rebuild->GetNewExtentsTree());
  ASSERT_EQ(records.size(), 2u);
  for (size_t r = 0; r < 2; r++) {
    ASSERT_EQ(records[r].size(), 76u);
    EXPECT_EQ(GetBE16(records[r].data() + kHFSPlusExtentKeyLength), 10u);
    EXPECT_EQ(records[r][kHFSPlusExtentKeyForkType], kDataForkType);
    EXPECT_EQ(GetBE32(records[r].data() + kHFSPlusExtentKeyFileID), 30u);
    EXPECT_EQ(GetBE32(records[r].data() + kHFSPlusExtentKeyStartBlock), 8u + 8 * r);
    HFSPlusExtentDescriptor e[8];
    DecodeHFSPlusExtentRecord(records[r].data() + kHFSPlusExtentKeySize, e);
    EXPECT_EQ(e[0].startBlock, 100u + 2 * (8 + 8 * r));
    if (r == 1) {
      EXPECT_EQ(e[3].blockCount, 1u);
      EXPECT_EQ(e[4].blockCount, 0u);
    }
  }
}

TEST_F(HfsPlusRebuildRecords, ValencesCountChildrenAndReplaceDuplicates) {
  ASSERT_EQ(rebuild->AddFolder(FolderEntry(2, 1), Name(u"Disk")), noErr);
  ASSERT_EQ(rebuild->AddFolder(FolderEntry(20, 2), Name(u"F")), noErr);
  ASSERT_EQ(rebuild->AddFolder(FolderEntry(21, 2), Name(u"G")), noErr);
  ASSERT_EQ(rebuild->AddFile(FileEntry(22, 20, 0, 0), Name(u"x"), 0), noErr);
  ASSERT_EQ(rebuild->AddFile(FileEntry(23, 20, 0, 0), Name(u"y"), 0), noErr);
  // A second "G" with a child of its own: the empty first one gives way.
  ASSERT_EQ(rebuild->AddFolder(FolderEntry(24, 2), Name(u"G")), noErr);
  ASSERT_EQ(rebuild->AddFile(FileEntry(25, 24, 0, 0), Name(u"z"), 0), noErr);
  ASSERT_EQ(rebuild->ReplaceDuplicateFolder(FolderEntry(24, 2), Name(u"G")), noErr);
  // A duplicate "F" while the first "F" has children: gathered elsewhere.
  ASSERT_EQ(rebuild->AddFolder(FolderEntry(26, 2), Name(u"F")), noErr);
  ASSERT_EQ(rebuild->AddFile(FileEntry(27, 26, 0, 0), Name(u"w"), 0), noErr);
  ASSERT_EQ(rebuild->ReplaceDuplicateFolder(FolderEntry(26, 2), Name(u"F")), noErr);

  ASSERT_EQ(rebuild->FixFolderValences(), noErr);
  auto valence = [&](UInt32 parent, const std::u16string& name) {
    const std::vector<UInt8> d = CatalogData(rebuild->GetNewCatalogTree(), parent, name);
    return d.size() == kHFSPlusFolderRecordSize ? GetBE32(d.data() + kHFSPlusFolderValence) : 0xFFFFFFFFu;
  };
  EXPECT_EQ(valence(2, u"F"), 2u);
  EXPECT_EQ(valence(2, u"G"), 1u);
  EXPECT_EQ(valence(1, u"Disk"), 2u);
  EXPECT_EQ(GetBE32(CatalogData(rebuild->GetNewCatalogTree(), 2, u"G").data() + kHFSPlusFolderID), 24u);
  // The old G's thread went, the new one's came.
  EXPECT_EQ(FindLargeCatalogThread(rebuild->GetNewCatalogTree(), 21, nullptr, nullptr, nullptr), kBTreeErrNotFound);
  EXPECT_EQ(FindLargeCatalogThread(rebuild->GetNewCatalogTree(), 24, nullptr, nullptr, nullptr), noErr);
  // The counts the header gets are what the catalog holds.
  EXPECT_EQ(rebuild->GetFileCount(), 4u);
  EXPECT_EQ(rebuild->GetFolderCount(), 3u);
}

// ---- WriteVolume on images ------------------------------------------------------

// Runs of allocation blocks, [first, first + count).
typedef std::vector<std::pair<UInt32, UInt32>> Runs;

Runs ForkRuns(const HFSPlusForkData& fork) {
  Runs runs;
  for (const HFSPlusExtentDescriptor& e : fork.extents)
    if (e.blockCount) runs.push_back({e.startBlock, e.blockCount});
  return runs;
}

bool Overlap(const Runs& a, const Runs& b) {
  for (auto [af, ac] : a)
    for (auto [bf, bc] : b)
      if (af < bf + bc && bf < af + ac) return true;
  return false;
}

HFSPlusVolumeHeader HeaderAt(const std::vector<uint8_t>& image, UInt64 offset) {
  HFSPlusVolumeHeader h;
  DecodeVolumeHeader(image.data() + offset, &h);
  return h;
}

void PatchHeaders(const std::string& path, const std::function<void(HFSPlusVolumeHeader*)>& change) {
  std::vector<uint8_t> image = testsupport::ReadFile(path);
  for (UInt64 at : {UInt64(kHFSHeaderOffset), AlternateHeaderOffset(image.size())}) {
    HFSPlusVolumeHeader h = HeaderAt(image, at);
    change(&h);
    EncodeVolumeHeader(h, image.data() + at);
  }
  testsupport::WriteFile(path, image);
}

// A disk rebuild of an image file's volume with a root folder and what
// `fill` adds, driven through the format's operations: WriteVolume, which
// settles everything, and the writes of the trees, map and headers.
class ImageRebuild {
 public:
  explicit ImageRebuild(const std::string& path) {
    file = btreetest::OpenFileStore(path, true);
    volume = new JMHFSPlusVolume();
    openError = volume->OpenOnIO(file, nullptr);
  }
  ~ImageRebuild() {
    rebuild.reset();
    volume->Release();
    file->Release();
  }

  // The used-block map is the scan's: `used` says which blocks it holds.
  OSErr Run(const std::function<bool(UInt32)>& used, const std::function<void(PlusRebuild*)>& fill = nullptr) {
    if (openError) return openError;
    rebuild = std::make_unique<PlusRebuild>(volume, scan.Results());
    UInt32 blockSize = 0, total = 0;
    UInt64 first = 0;
    if (OSErr err = volume->GetGeometry(&blockSize, &first, &total, nullptr)) return err;
    rebuild->SetGeometry(blockSize, total);
    for (UInt32 b = 0; b < total; b++)
      if (used(b)) rebuild->Bitmap()[b / 8] |= UInt8(0x80 >> (b % 8));
    if (OSErr err = rebuild->CreateTempTrees()) return err;
    if (OSErr err = rebuild->AddFolder(FolderEntry(2, 1), Name(u"Rebuilt"))) return err;
    if (fill) fill(rebuild.get());
    rebuild->SetNextID(100);
    if (OSErr err = rebuild->FixFolderValences()) return err;
    return rebuild->WriteVolumeAndTrees(false);
  }

  TestRecoveryHost host;
  ScanExtentTree scan;
  ZIO* file = nullptr;
  JMHFSPlusVolume* volume = nullptr;
  OSErr openError = noErr;
  std::unique_ptr<PlusRebuild> rebuild;
};

// The written volume as our model and checker see it: both trees sound,
// the free-block count the bitmap's clear bits, the special files apart.
void ExpectSoundVolume(const std::string& path, HFSPlusVolumeHeader* outPrimary) {
  const std::vector<uint8_t> image = testsupport::ReadFile(path);
  const HFSPlusVolumeHeader p = HeaderAt(image, kHFSHeaderOffset);
  const HFSPlusVolumeHeader a = HeaderAt(image, AlternateHeaderOffset(image.size()));
  *outPrimary = p;
  EXPECT_EQ(p.signature, kHFSPlusSigWord);
  EXPECT_EQ(std::memcmp(&p.catalogFile, &a.catalogFile, sizeof p.catalogFile), 0);
  EXPECT_EQ(std::memcmp(&p.extentsFile, &a.extentsFile, sizeof p.extentsFile), 0);
  EXPECT_EQ(p.freeBlocks, a.freeBlocks);

  // The bitmap through the allocation file's runs.
  std::vector<UInt8> bitmap;
  for (auto [first, count] : ForkRuns(p.allocationFile))
    bitmap.insert(bitmap.end(), image.begin() + UInt64(first) * p.blockSize,
                  image.begin() + UInt64(first + count) * p.blockSize);
  ASSERT_GE(bitmap.size() * 8, p.totalBlocks);
  UInt32 clear = 0;
  for (UInt32 b = 0; b < p.totalBlocks; b++) clear += (bitmap[b / 8] & (0x80 >> (b % 8))) == 0;
  EXPECT_EQ(p.freeBlocks, clear);
  for (UInt32 b = p.totalBlocks; b < bitmap.size() * 8; b++) EXPECT_EQ(bitmap[b / 8] & (0x80 >> (b % 8)), 0) << b;
  for (const HFSPlusForkData* f : {&p.allocationFile, &p.extentsFile, &p.catalogFile})
    for (auto [first, count] : ForkRuns(*f))
      for (UInt32 b = first; b < first + count; b++) EXPECT_TRUE(bitmap[b / 8] & (0x80 >> (b % 8))) << b;
  EXPECT_FALSE(Overlap(ForkRuns(p.allocationFile), ForkRuns(p.extentsFile)));
  EXPECT_FALSE(Overlap(ForkRuns(p.allocationFile), ForkRuns(p.catalogFile)));
  EXPECT_FALSE(Overlap(ForkRuns(p.extentsFile), ForkRuns(p.catalogFile)));

  ZIORef store(btreetest::OpenFileStore(path, false), false);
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
}

// A volume from the system has an attributes tree the header keeps: the
// new special files go around it, its blocks are untouched and it still
// reads. The journal is dropped from both headers.
TEST(HfsPlusRebuildVolume, AttributesFileOfASystemVolumeStaysWhole) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  testsupport::TempDir dir("plus-rebuild-attributes");
  const std::string image = dir / "mac.img";
  testsupport::WriteFile(image, testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw")));
  // As a journaled volume would have it.
  PatchHeaders(image, [](HFSPlusVolumeHeader* h) {
    h->attributes |= kVolumeJournaledMask;
    h->journalInfoBlock = 300;
  });
  const std::vector<uint8_t> before = testsupport::ReadFile(image);
  const HFSPlusVolumeHeader old = HeaderAt(before, kHFSHeaderOffset);
  ASSERT_EQ(old.attributesFile.extents[0].blockCount, 16u);

  {
    ImageRebuild run(image);
    // The worst case: a scan that found no file at all.
    ASSERT_EQ(run.Run([](UInt32) { return false; }), noErr);
  }
  HFSPlusVolumeHeader p;
  ExpectSoundVolume(image, &p);
  const std::vector<uint8_t> after = testsupport::ReadFile(image);
  HFSPlusVolumeHeader a = HeaderAt(after, AlternateHeaderOffset(after.size()));
  EXPECT_EQ(std::memcmp(&p.attributesFile, &old.attributesFile, sizeof p.attributesFile), 0);
  const Runs attributes = ForkRuns(old.attributesFile);
  for (const HFSPlusForkData* f : {&p.allocationFile, &p.extentsFile, &p.catalogFile})
    EXPECT_FALSE(Overlap(ForkRuns(*f), attributes));
  for (auto [first, count] : attributes) {
    const UInt64 from = UInt64(first) * old.blockSize, to = UInt64(first + count) * old.blockSize;
    EXPECT_TRUE(std::equal(before.begin() + from, before.begin() + to, after.begin() + from)) << "blocks moved";
  }
  for (const HFSPlusVolumeHeader* h : {&p, &a}) {
    EXPECT_EQ(h->attributes & kVolumeJournaledMask, 0u);
    EXPECT_EQ(h->journalInfoBlock, 0u);
  }
  EXPECT_EQ(p.lastMountedVersion, R::kDefaultMountedVersion);  // '10.0' is not one it knows

  // The attributes tree opens and the checker finds nothing in it.
  ZIORef store(btreetest::OpenFileStore(image, false), false);
  ZHFSPlusVolume* raw = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, store.Get()), noErr);
  ZHFSPlusVolumeRef v(raw);
  ZIOBTree* tree = nullptr;
  ASSERT_EQ(v.Get()->GetAttributesTree(&tree, nullptr), noErr);
  ASSERT_NE(tree, nullptr);
  EXPECT_GT(tree->GetLeafRecordCount(), 0u);
  EXPECT_EQ(tree->Verify(nullptr), noErr);
}

// Free space in single blocks: the catalog takes sixteen runs, eight in
// the header and eight in an overflow record for file 4, and the volume
// still reads its catalog through it.
TEST(HfsPlusRebuildVolume, FragmentedCatalogGetsOverflowRecords) {
  testsupport::TempDir dir("plus-rebuild-fragmented");
  const std::string image = dir / "frag.img";
  const std::string newfs = std::string(HALVIK_BINARY_DIR) + "/tools/newfs_hfs/newfs_hfs";
  ASSERT_EQ(testsupport::Run({newfs, "-s", "4m", "-v", "Frag", image}).exitCode, 0);
  // Clumps of 16 blocks for the catalog, a multiple of its node.
  PatchHeaders(image, [](HFSPlusVolumeHeader* h) { h->catalogFile.clumpSize = 65536; });
  std::vector<UInt32> folderIDs;
  {
    ImageRebuild run(image);
    ASSERT_EQ(run.volume->GetBlockSize(), 4096u);
    ASSERT_EQ(run.Run([](UInt32 b) { return b >= 2 && b % 2 == 0; },
                      [](PlusRebuild* r) {
                        ASSERT_EQ(r->AddFolder(FolderEntry(40, 2), Name(u"Inside")), noErr);
                      }),
              noErr);
  }
  HFSPlusVolumeHeader p;
  ExpectSoundVolume(image, &p);
  EXPECT_EQ(p.catalogFile.totalBlocks, 16u);
  for (const HFSPlusExtentDescriptor& e : p.catalogFile.extents) EXPECT_EQ(e.blockCount, 1u);
  EXPECT_EQ(p.fileCount, 0u);
  EXPECT_EQ(p.folderCount, 1u);
  EXPECT_EQ(p.nextCatalogID, 101u);

  ZIORef store(btreetest::OpenFileStore(image, false), false);
  ZHFSPlusVolume* raw = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, store.Get()), noErr);
  ZHFSPlusVolumeRef v(raw);
  ZIOBTree* extents = nullptr;
  ASSERT_EQ(v.Get()->GetExtentsTree(&extents, nullptr), noErr);
  const auto records = OverflowRecords(extents);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(GetBE32(records[0].data() + kHFSPlusExtentKeyFileID), UInt32(kHFSCatalogFileID));
  EXPECT_EQ(GetBE32(records[0].data() + kHFSPlusExtentKeyStartBlock), 8u);
  HFSPlusExtentDescriptor e[8];
  DecodeHFSPlusExtentRecord(records[0].data() + kHFSPlusExtentKeySize, e);
  for (const HFSPlusExtentDescriptor& d : e) EXPECT_EQ(d.blockCount, 1u);
  ZIOBTree* catalog = nullptr;
  ASSERT_EQ(v.Get()->GetCatalogTree(&catalog, nullptr), noErr);
  EXPECT_EQ(FindLargeCatalogRecord(catalog, 2, Name(u"Inside"), nullptr, nullptr, nullptr), noErr);
}

}  // namespace
