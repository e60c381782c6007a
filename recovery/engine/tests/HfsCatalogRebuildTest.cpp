// The HFS catalog rebuild's format pieces: clump rules, the estimate,
// records and names, the catalog operations on new trees and the preview's
// root rename, each new tree laid down as an image and checked by our
// B-tree checker.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/JmHfsCatalogRebuild.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/io/ZHandleIO.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using btreetest::CheckerFindsNothing;

// STR# 201 and 203 of a private resource file, on top of the chain while
// the object lives.
class RebuildTexts {
 public:
  RebuildTexts(const std::string& foundItems, const std::string& placeholderBase, const std::string& unnamedRoot,
               const std::string& previewName)
      : dir_("hfs-rebuild-texts") {
    const std::string path = dir_ / "texts.rsrc";
    EXPECT_EQ(CreateResFileAtPath(path.c_str(), kResFileDataFork, 'RWjm', 'rsrc'), noErr);
    ref_ = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdWrPerm);
    EXPECT_GT(ref_, 0);
    UseResFile(ref_);
    Add(201, {"", "", "", "", "", "", "", foundItems, placeholderBase, unnamedRoot});
    Add(203, {previewName});
  }
  ~RebuildTexts() {
    if (ref_ > 0) CloseResFile(ref_);
  }

 private:
  void Add(SInt16 id, const std::vector<std::string>& items) {
    std::vector<UInt8> bytes{UInt8(items.size() >> 8), UInt8(items.size())};
    for (const std::string& s : items) {
      bytes.push_back(UInt8(s.size()));
      bytes.insert(bytes.end(), s.begin(), s.end());
    }
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    AddResource(h, 'STR#', id, reinterpret_cast<ConstStr255Param>("\0"));
    EXPECT_EQ(ResError(), noErr);
  }
  testsupport::TempDir dir_;
  SInt16 ref_ = 0;
};

// The rebuild with its pieces in reach and a scan extents tree of its own.
class Rebuild : public JmHfsCatalogRebuild {
 public:
  Rebuild(ZMemoryBTree* scanExtents, UInt32 blockSize = 512, UInt32 blockCount = 4000)
      : JmHfsCatalogRebuild(nullptr, Scan(scanExtents)) {
    fBlockSize = blockSize;
    fBlockCount = blockCount;
    fBitmap.assign((blockCount + 7) / 8, 0);
  }
  static JmScanResults Scan(ZMemoryBTree* extents) {
    JmScanResults r;
    r.extentsTree = extents;
    return r;
  }
  using JmCatalogRebuild::fFolderCount;
  using JmCatalogRebuild::fFileCount;
  using JmCatalogRebuild::fFormatWord1;
  using JmCatalogRebuild::fFormatWord2;
  using JmCatalogRebuild::fFoundItemsFolderID;
  using JmCatalogRebuild::fMissingList;
  using JmCatalogRebuild::fDuplicateList;
  using JmCatalogRebuild::fNextID;
  using JmHfsCatalogRebuild::CatalogName;
};

HFSUniStr255 Units(const std::string& s) {
  HFSUniStr255 u{};
  u.length = UInt16(s.size());
  for (size_t i = 0; i < s.size(); i++) u.unicode[i] = UInt8(s[i]);
  return u;
}

std::string Text(const HFSUniStr255& u) {
  std::string s;
  for (UInt16 i = 0; i < u.length; i++) s += char(u.unicode[i]);
  return s;
}

ScanCatalogEntry Folder(UInt32 id, UInt32 parent) {
  ScanCatalogEntry e(id, ScanCatalogEntry::kFolder);
  e.SetParentID(parent);
  e.SetDate(ScanCatalogEntry::kCreateDate, 0xA0000000);
  e.SetDate(ScanCatalogEntry::kContentModDate, 0xA0000010);
  return e;
}

ScanCatalogEntry File(UInt32 id, UInt32 parent, UInt64 dataSize, UInt32 dataBlocks, UInt16 flags = 0x82) {
  ScanCatalogEntry e(id, ScanCatalogEntry::kFile);
  e.SetParentID(parent);
  e.SetFlags(flags);
  e.SetFork(kDataForkType, dataSize, 0, dataBlocks);
  return e;
}

class HfsRebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZMemoryBTree::Create(&scanExtentsRaw, keys, 8, 512, 0, 8, 0), noErr);
    scanExtents.reset(scanExtentsRaw);
    rebuild = std::make_unique<Rebuild>(scanExtents.get());
    ASSERT_EQ(rebuild->CreateTempTrees(), noErr);
    ScanCatalogEntry root = Folder(2, 1);
    ASSERT_EQ(rebuild->AddFolder(root, Units("Disk")), noErr);
  }
  void TearDown() override { keys->Release(); }

  void AddExtent(UInt32 file, UInt8 fork, UInt32 start, UInt32 first, UInt32 count) {
    ScanExtentEntry e(file, fork, start, first, count, 2);
    ASSERT_EQ(scanExtents->Insert(e.Bytes(), ScanExtentEntry::kSize, nullptr), noErr);
  }

  // Both trees laid down as images and checked.
  void ExpectTreesCheckClean() {
    for (ZBTree* tree : {rebuild->GetNewCatalogTree(), rebuild->GetNewExtentsTree()}) {
      ZHandleIORef image(0);
      const UInt64 bytes = rebuild->TreeImageBytes(tree) + 4 * 512;
      ASSERT_EQ(rebuild->WriteTreeImage(tree, image.Get(), bytes), noErr);
      EXPECT_TRUE(CheckerFindsNothing(image.Get(), tree->GetRecordDescriptor()));
    }
  }

  // The catalog's records as "parent/name type".
  std::vector<std::string> Listing() {
    std::vector<std::string> out;
    ZBTreeIterator it(rebuild->GetNewCatalogTree());
    UInt8* r = nullptr;
    UInt32 length = 0;
    while (it.Next(&r, &length)) {
      const std::string name(reinterpret_cast<char*>(r + kHFSCatalogKeyName + 1), r[kHFSCatalogKeyName]);
      const UInt8* data = r + ((r[0] + 2) & ~1);
      out.push_back(std::to_string(GetBE32(r + kHFSCatalogKeyParentID)) + "/" + name + " " +
                    std::to_string(data[0]));
    }
    return out;
  }

  const UInt8* FindRecord(UInt32 parent, const std::string& name, UInt32* length = nullptr) {
    Str31 key;
    key[0] = UInt8(name.size());
    std::memcpy(key + 1, name.data(), name.size());
    UInt8* r = nullptr;
    UInt32 n = 0;
    if (FindSmallCatalogRecord(rebuild->GetNewCatalogTree(), parent, key, nullptr, &r, &n) != noErr) return nullptr;
    if (length) *length = n;
    return r + ((r[0] + 2) & ~1);
  }

  TestRecoveryHost host;
  RebuildTexts texts{"Found Items", "Lost Folder ", "Untitled", "Preview of the rebuilt volume"};
  ZBTreeRecord* keys = new JmScavengeExtentRecord();
  ZMemoryBTree* scanExtentsRaw = nullptr;
  std::unique_ptr<ZMemoryBTree> scanExtents;
  std::unique_ptr<Rebuild> rebuild;
};

TEST(HfsRebuildRules, DefaultClumpSizes) {
  struct Row {
    UInt32 blockSize, blockCount, clump;
  } rows[] = {
      {512, 1600, 6144},         // 800 KB: four times the sectors, one block less
      {512, 2048, 8704},         // any other size: one block more
      {1024, 800, 5632},         // 1600 sectors of 1 KB blocks
      {512, 65535, 262144},      // 262140 rounded up
      {4096, 65535, 1048576},    // beyond 1 MB: the largest multiple up to it
      {12288, 65535, 1044480},   // 85 blocks of 12 KB
      {2097152, 100, 2097152},   // a block beyond 1 MB: one block, never 0
  };
  for (const Row& r : rows)
    EXPECT_EQ(JmHfsCatalogRebuild::DefaultClumpSize(r.blockSize, r.blockCount), r.clump)
        << r.blockSize << " x " << r.blockCount;
}

TEST(HfsRebuildRules, ChooseClumpSize) {
  struct Row {
    UInt32 p, a, clump;
  } rows[] = {
      {4096, 4096, 4096},   // agreed
      {4096, 0, 4096},      // A not valid
      {4096, 1000, 4096},   // A not a multiple of the block size
      {8192, 6144, 6144},   // both valid: the smallest of P, A and D
      {2048, 4096, 2048},
      {16384, 12288, 8192},  // the default is smaller still
      {0, 4096, 4096},      // P not valid: A up to the default
      {100, 16384, 8192},
      {0, 0, 8192},         // neither: the default
  };
  for (const Row& r : rows)
    EXPECT_EQ(JmHfsCatalogRebuild::ChooseClumpSize(r.p, r.a, 8192, 512), r.clump) << r.p << " " << r.a;
}

TEST(HfsRebuildRules, VolumeClumpSizesAgree) {
  // D = 4 x 512.
  struct Row {
    UInt32 p, a, p2, a2;
  } rows[] = {
      {2048, 7168, 2048, 2048},  // P is D
      {7168, 2048, 2048, 2048},  // A is D
      {4096, 4096, 4096, 4096},  // agreed and valid
      {100, 100, 2048, 2048},    // agreed, not valid
      {8192, 4096, 4096, 4096},  // both valid: the smaller
      {4096, 8192, 4096, 4096},
      {8192, 100, 8192, 8192},   // P valid, A not: A takes P
      {100, 1024, 1024, 1024},   // P not valid, A below D
      {100, 8192, 2048, 2048},   // P not valid, A above D
  };
  for (const Row& r : rows) {
    UInt32 p = r.p, a = r.a;
    JmHfsCatalogRebuild::ReconcileClumpSizes(&p, &a, 512);
    EXPECT_EQ(p, r.p2) << r.p << " " << r.a;
    EXPECT_EQ(a, r.a2) << r.p << " " << r.a;
  }
}

TEST(HfsRebuildRules, EstimateOfBothTrees) {
  // Nothing scanned: one node each.
  EXPECT_EQ(JmHfsCatalogRebuild::EstimateBytes(0, 0, 0), 2u * 512);
  // 1000 entries, 900 extents, 20000 name bytes: x = 400, d = 1 + 50 + 3 =
  // 54; y = (110000 + 10000) / 440 = 272, f = 1 + 272 + 34 + 4 = 311.
  EXPECT_EQ(JmHfsCatalogRebuild::EstimateBytes(1000, 900, 20000), (54u + 311u) * 512);
  // Large counts stay in 64 bits.
  EXPECT_GT(JmHfsCatalogRebuild::EstimateBytes(0xFFFFFFFFu, 0xFFFFFFFFu, 1ull << 40), 0xFFFFFFFFull);
}

TEST(HfsRebuildRules, NamesNarrowWidenAndCut) {
  HFSUniStr255 u = Units(std::string(40, 'n'));
  u.unicode[0] = 0x01E9;  // the low byte is taken
  Str31 name;
  Rebuild::CatalogName(u, 77, name);
  EXPECT_EQ(name[0], 31);
  EXPECT_EQ(name[1], 0xE9);
  HFSUniStr255 back{};
  JmHfsCatalogRebuild::BytesToUnits(name, &back);
  EXPECT_EQ(back.length, 31);
  EXPECT_EQ(back.unicode[0], 0xE9);
  // A nameless item is named by its ID.
  Rebuild::CatalogName(Units(""), 4711, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "4711");
}

TEST(HfsRebuildRules, RecordsOfTheFormatsSizes) {
  UInt8 record[200];
  Str31 name = "\x05Hello";
  ScanCatalogEntry folder = Folder(20, 2);
  folder.SetValence(0x12345);
  folder.SetFlags(0x4000);
  UInt32 length = JmHfsCatalogRebuild::BuildFolderRecord(folder, name, record);
  EXPECT_EQ(length, 12u + kHFSFolderRecordSize);
  const UInt8* d = record + 12;
  EXPECT_EQ(d[0], kCatalogFolderRecord);
  EXPECT_EQ(GetBE16(d + kHFSFolderFlags), 0x4000);
  EXPECT_EQ(GetBE16(d + kHFSFolderValence), 0x2345);  // the low 16 bits
  EXPECT_EQ(GetBE32(d + kHFSFolderID), 20u);
  EXPECT_EQ(GetBE32(d + kHFSFolderModifyDate), 0xA0000010u);
  UInt16 checked = UInt16(length);
  EXPECT_EQ(ZCatalogRecord().ValidateLeafRecord(record, &checked), noErr);

  ScanCatalogEntry file = File(21, 20, 100, 1);
  length = JmHfsCatalogRebuild::BuildFileRecord(file, name, 99, record);
  EXPECT_EQ(length, 12u + kHFSFileRecordSize);
  EXPECT_EQ(GetBE32(record + 12 + kHFSFileID), 99u);
  EXPECT_EQ(record[12 + kHFSFileFlags], 0x82);

  length = JmHfsCatalogRebuild::BuildThreadRecord(kCatalogFileThreadRecord, 21, 20, name, record);
  EXPECT_EQ(length, 54u);  // 8-byte key, 46-byte record
  EXPECT_EQ(GetBE32(record + 8 + kHFSThreadParentID), 20u);
  EXPECT_EQ(record[8 + kHFSThreadName], 5);
  checked = UInt16(length);
  EXPECT_EQ(ZCatalogRecord().ValidateLeafRecord(record, &checked), noErr);
}

TEST_F(HfsRebuild, RootLevelFoldersAndFoundItemsRaiseBothCounts) {
  EXPECT_EQ(rebuild->fFolderCount, 1u);
  EXPECT_EQ(rebuild->fFormatWord2, 0u);  // the root is not in itself
  ASSERT_EQ(rebuild->AddFolder(Folder(20, 2), Units("Docs")), noErr);
  EXPECT_EQ(rebuild->fFolderCount, 2u);
  EXPECT_EQ(rebuild->fFormatWord2, 1u);
  ASSERT_EQ(rebuild->AddFolder(Folder(21, 20), Units("Inner")), noErr);
  EXPECT_EQ(rebuild->fFolderCount, 3u);
  EXPECT_EQ(rebuild->fFormatWord2, 1u);
  rebuild->fNextID = 21;  // as the main pass leaves it
  ASSERT_EQ(rebuild->MakeFoundItemsFolder(), noErr);
  EXPECT_EQ(rebuild->fFolderCount, 4u);  // counted, or the header's folder count would miss it
  EXPECT_EQ(rebuild->fFormatWord2, 2u);
  EXPECT_EQ(rebuild->fFoundItemsFolderID, 22u);  // next ID was 21
  // Found again rather than made twice.
  ASSERT_EQ(rebuild->MakeFoundItemsFolder(), noErr);
  EXPECT_EQ(rebuild->fFoundItemsFolderID, 22u);
  EXPECT_EQ(rebuild->fFormatWord2, 2u);
  EXPECT_EQ(rebuild->fFolderCount, 4u);
  // The taken key puts the folder onto the duplicate list.
  ASSERT_EQ(rebuild->AddFolder(Folder(30, 2), Units("Docs")), noErr);
  ASSERT_TRUE(rebuild->fDuplicateList);
  EXPECT_EQ(*rebuild->fDuplicateList, std::vector<UInt32>{30});
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, FileThreadsOnlyWithTheThreadBit) {
  AddExtent(20, kDataForkType, 0, 100, 2);
  AddExtent(21, kDataForkType, 0, 110, 1);
  ASSERT_EQ(rebuild->AddFile(File(20, 2, 1000, 2, 0x82), Units("threaded"), 0), noErr);
  ASSERT_EQ(rebuild->AddFile(File(21, 2, 10, 1, 0x80), Units("plain"), 0), noErr);
  const std::vector<std::string> expected = {"1/Disk 1", "2/ 3", "2/plain 2", "2/threaded 2", "20/ 4"};
  EXPECT_EQ(Listing(), expected);
  EXPECT_EQ(rebuild->fFileCount, 2u);
  EXPECT_EQ(rebuild->fFormatWord1, 2u);
  // A taken key skips the file without counting it.
  ASSERT_EQ(rebuild->AddFile(File(22, 2, 0, 0), Units("plain"), 0), noErr);
  EXPECT_EQ(rebuild->fFileCount, 2u);
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, ExtentsBeyondThreeGoToOverflowRecords) {
  // Seven data runs and four resource runs, keyed by the old ID; the file
  // gets a new one.
  for (UInt32 i = 0; i < 7; i++) AddExtent(40, kDataForkType, i * 2, 100 + i * 10, 2);
  for (UInt32 i = 0; i < 4; i++) AddExtent(40, kResourceForkType, i, 300 + i * 10, 1);
  AddExtent(41, kDataForkType, 0, 500, 1);  // another file's
  ScanCatalogEntry file = File(40, 2, 14 * 512 - 3, 14);
  file.SetFork(kResourceForkType, 4 * 512, 0, 4);
  ASSERT_EQ(rebuild->AddFile(file, Units("many"), 60), noErr);

  UInt32 length = 0;
  const UInt8* d = FindRecord(2, "many", &length);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetBE32(d + kHFSFileID), 60u);
  EXPECT_EQ(GetBE32(d + kHFSFileDataLogicalSize), 14u * 512 - 3);
  EXPECT_EQ(GetBE32(d + kHFSFileDataPhysicalSize), 14u * 512);
  HFSExtentDescriptor data[3], rsrc[3];
  DecodeHFSExtentRecord(d + kHFSFileDataExtents, data);
  DecodeHFSExtentRecord(d + kHFSFileRsrcExtents, rsrc);
  EXPECT_EQ(data[2].startBlock, 120);
  EXPECT_EQ(rsrc[0].startBlock, 300);

  std::vector<std::string> overflow;
  ZBTreeIterator it(rebuild->GetNewExtentsTree());
  UInt8* r = nullptr;
  while (it.Next(&r, &length)) {
    HFSExtentDescriptor e[3];
    DecodeHFSExtentRecord(r + kHFSExtentKeySize, e);
    overflow.push_back(std::to_string(r[kHFSExtentKeyForkType]) + ":" + std::to_string(GetBE32(r + 2)) + ":" +
                       std::to_string(GetBE16(r + kHFSExtentKeyStartBlock)) + ":" + std::to_string(e[0].startBlock) +
                       "," + std::to_string(e[1].startBlock) + "," + std::to_string(e[2].startBlock));
  }
  const std::vector<std::string> expected = {"0:60:6:130,140,150", "0:60:12:160,0,0", "255:60:3:330,0,0"};
  EXPECT_EQ(overflow, expected);
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, DamagedForkSizesStillPassTheChecker) {
  // A fork whose blocks times the block size passes 32 bits, one with no
  // extents found, one with extents but no block count, one claiming more
  // bytes than blocks.
  struct Row {
    const char* name;
    UInt64 logical;
    UInt32 blocks;
    bool extents;
    UInt32 physical, logicalOut;
  } rows[] = {
      // The physical length is what the extents found hold, whatever the
      // record's block count says.
      {"huge", 0x1FFFFFFFFull, 0x00900000, true, 1024, 1024},
      {"lost", 5000, 10, false, 0, 0},
      {"nocount", 700, 0, true, 1024, 700},
      {"toolong", 9000, 2, true, 1024, 1024},
  };
  UInt32 id = 50;
  for (const Row& row : rows) {
    if (row.extents) AddExtent(id, kDataForkType, 0, 1000 + 2 * id, 2);
    ASSERT_EQ(rebuild->AddFile(File(id, 2, row.logical, row.blocks), Units(row.name), 0), noErr);
    const UInt8* d = FindRecord(2, row.name);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetBE32(d + kHFSFileDataPhysicalSize), row.physical) << row.name;
    EXPECT_EQ(GetBE32(d + kHFSFileDataLogicalSize), row.logicalOut) << row.name;
    id++;
  }
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, LongNamesAreCutToThirtyOneBytes) {
  const std::string longName(60, 'L');
  ASSERT_EQ(rebuild->AddFolder(Folder(20, 2), Units(longName)), noErr);
  AddExtent(21, kDataForkType, 0, 100, 1);
  ASSERT_EQ(rebuild->AddFile(File(21, 20, 10, 1), Units(longName + "x"), 0), noErr);
  EXPECT_NE(FindRecord(2, longName.substr(0, 31)), nullptr);
  EXPECT_NE(FindRecord(20, longName.substr(0, 31)), nullptr);
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, FoundItemNamesFitThirtyOneBytes) {
  // A base of 30 bytes: the numbers still make new names, never cut off.
  RebuildTexts longBase("Found Items", std::string(30, 'B'), "Untitled", "Preview");
  ASSERT_EQ(rebuild->MakeFoundItemsFolder(), noErr);
  std::vector<std::string> names;
  for (UInt32 n = 0; n < 12; n++) {
    HFSUniStr255 name{};
    TextEncoding encoding = 99;
    ASSERT_EQ(rebuild->MakeFoundItemName(&name, &encoding), noErr);
    EXPECT_EQ(encoding, 0u);
    ASSERT_LE(name.length, 31);
    names.push_back(Text(name));
    ScanCatalogEntry placeholder = Folder(100 + n, rebuild->fFoundItemsFolderID);
    ASSERT_EQ(rebuild->AddFolder(placeholder, name), noErr);
  }
  EXPECT_EQ(names[0], std::string(30, 'B') + "1");
  EXPECT_EQ(names[9], std::string(29, 'B') + "10");
  EXPECT_EQ(names[11], std::string(29, 'B') + "12");
  EXPECT_FALSE(rebuild->fDuplicateList);
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, FoundItemsNameHeldByAFileTakesTheNextName) {
  AddExtent(20, kDataForkType, 0, 100, 1);
  ASSERT_EQ(rebuild->AddFile(File(20, 2, 10, 1), Units("Found Items"), 0), noErr);
  ASSERT_EQ(rebuild->MakeFoundItemsFolder(), noErr);
  const UInt8* d = FindRecord(2, "Found Items 2");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0], kCatalogFolderRecord);
  EXPECT_EQ(GetBE32(d + kHFSFolderID), rebuild->fFoundItemsFolderID);
}

TEST_F(HfsRebuild, DuplicateFoldersAndEmptiness) {
  ASSERT_EQ(rebuild->AddFolder(Folder(20, 2), Units("Same")), noErr);
  ASSERT_EQ(rebuild->AddFolder(Folder(30, 2), Units("Same")), noErr);  // duplicate list
  EXPECT_TRUE(rebuild->FolderIsEmpty(20));
  EXPECT_TRUE(rebuild->FolderIsEmpty(30));
  EXPECT_TRUE(rebuild->FolderIsEmpty(999));
  EXPECT_FALSE(rebuild->FolderIsEmpty(2));
  // The kept folder is empty: the duplicate takes its place and thread.
  ASSERT_EQ(rebuild->ReplaceDuplicateFolder(Folder(30, 2), Units("Same")), noErr);
  const UInt8* d = FindRecord(2, "Same");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetBE32(d + kHFSFolderID), 30u);
  EXPECT_EQ(FindRecord(20, ""), nullptr);
  EXPECT_NE(FindRecord(30, ""), nullptr);

  // A kept folder with children stays; the duplicate becomes missing.
  ASSERT_EQ(rebuild->AddFolder(Folder(31, 30), Units("child")), noErr);
  EXPECT_FALSE(rebuild->FolderIsEmpty(30));
  ASSERT_EQ(rebuild->ReplaceDuplicateFolder(Folder(40, 2), Units("Same")), noErr);
  // A file holding the name is never replaced by a folder.
  AddExtent(50, kDataForkType, 0, 100, 1);
  ASSERT_EQ(rebuild->AddFile(File(50, 2, 10, 1), Units("Taken"), 0), noErr);
  ASSERT_EQ(rebuild->ReplaceDuplicateFolder(Folder(41, 2), Units("Taken")), noErr);
  d = FindRecord(2, "Taken");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d[0], kCatalogFileRecord);
  ASSERT_TRUE(rebuild->fMissingList);
  EXPECT_EQ(*rebuild->fMissingList, (std::vector<UInt32>{40, 41}));
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, ValencesAndCountsComeFromTheCatalog) {
  ASSERT_EQ(rebuild->AddFolder(Folder(20, 2), Units("A")), noErr);
  ASSERT_EQ(rebuild->AddFolder(Folder(21, 20), Units("B")), noErr);
  for (UInt32 i = 0; i < 5; i++) {
    AddExtent(30 + i, kDataForkType, 0, 100 + i, 1);
    ASSERT_EQ(rebuild->AddFile(File(30 + i, i < 2 ? 2 : 20, 10, 1, i % 2 ? 0x80 : 0x82),
                               Units("f" + std::to_string(i)), 0),
              noErr);
  }
  ASSERT_EQ(rebuild->MakeFoundItemsFolder(), noErr);
  rebuild->fFolderCount = 77;  // whatever the passes counted
  ASSERT_EQ(rebuild->FixFolderValences(), noErr);
  EXPECT_EQ(GetBE16(FindRecord(1, "Disk") + kHFSFolderValence), 4u);  // A, Found Items, f0, f1
  EXPECT_EQ(GetBE16(FindRecord(2, "A") + kHFSFolderValence), 4u);     // B, f2, f3, f4
  EXPECT_EQ(GetBE16(FindRecord(20, "B") + kHFSFolderValence), 0u);
  EXPECT_EQ(rebuild->fFolderCount, 4u);  // the root, A, B, Found Items
  EXPECT_EQ(rebuild->fFileCount, 5u);
  EXPECT_EQ(rebuild->fFormatWord1, 2u);
  EXPECT_EQ(rebuild->fFormatWord2, 2u);
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, PreviewRenamesTheRootDownTheIndexNodes) {
  // Enough folders for three levels of 512-byte nodes.
  for (UInt32 i = 0; i < 1500; i++)
    ASSERT_EQ(rebuild->AddFolder(Folder(100 + i, 2), Units("folder " + std::to_string(i))), noErr);
  ASSERT_GE(rebuild->GetNewCatalogTree()->GetHeader().treeDepth, 3);
  ASSERT_EQ(rebuild->RenameRootForPreview(), noErr);
  // Longer than "Disk", cut only to a volume name's 27 bytes; the first
  // leaf's record grows and the index keys above it follow.
  const std::string name = "Preview of the rebuilt volu";
  const UInt8* root = FindRecord(1, name);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root[0], kCatalogFolderRecord);
  EXPECT_EQ(GetBE32(root + kHFSFolderID), kHFSRootFolderID);
  EXPECT_EQ(FindRecord(1, "Disk"), nullptr);
  EXPECT_EQ(Listing().front(), "1/" + name + " 1");
  const UInt8* thread = FindRecord(2, "");
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread[kHFSThreadName], name.size());
  EXPECT_EQ(std::memcmp(thread + kHFSThreadName + 1, name.data(), name.size()), 0);
  EXPECT_EQ(GetBE32(thread + kHFSThreadParentID), 1u);
  ExpectTreesCheckClean();
}

TEST_F(HfsRebuild, NamelessRootFromTheTexts) {
  HFSUniStr255 name{};
  TextEncoding encoding = 5;
  ASSERT_EQ(rebuild->GetRootName(&name, &encoding), noErr);  // no volume: the text
  EXPECT_EQ(Text(name), "Untitled");
  EXPECT_EQ(encoding, 0u);
}

}  // namespace
