// The scan trees: key order, filing rules, name cleaning and the parent
// pass, on records handed to the filing steps directly.
#include <gtest/gtest.h>

#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "foundation/ZCompactStringList.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanTestSupport.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"

using scantest::ScannedExtents;
using scantest::ScannedItems;
using scantest::U16;

namespace {

// Blocks 0 to 999 are valid. The tests pick runs against this limit: a run at 998 of 5 blocks ends
// at 1003 and so lies partly outside.
ScanGeometry SmallVolume() {
  ScanGeometry g;
  g.hfsPlus = true;
  g.blockSize = 4096;
  g.totalBlocks = 1000;
  g.ioLength = 4096 * 1000;
  return g;
}

// Eight on-disk HFS Plus descriptors from (start, count) pairs, as an
// extents leaf record holds them.
std::vector<UInt8> Descriptors(std::initializer_list<std::pair<UInt32, UInt32>> runs) {
  // Zero filling makes every descriptor not given an empty run. Callers pass at most eight pairs,
  // as the index below is not checked against the buffer.
  std::vector<UInt8> bytes(kHFSPlusExtentRecordSize, 0);
  size_t i = 0;
  for (auto [start, count] : runs) {
    PutBE32(bytes.data() + 8 * i, start);
    PutBE32(bytes.data() + 8 * i + 4, count);
    i++;
  }
  return bytes;
}

// Each test gets a fresh scan, and whatever its helpers file adds up in that one scan's trees,
// name list, block map and totals. The order of the helper calls is therefore part of what a test
// checks.
class ScanTrees : public ::testing::Test {
 protected:
  void SetUp() override { scan.PrepareWithoutVolume(SmallVolume(), 4096, 4096); }

  // The parent is checked before the folder is filed, so a parent not yet in the tree gets its
  // placeholder first. The name stays in a local string because the filing step takes a bare
  // pointer and a length.
  void Folder(UInt32 id, UInt32 parent, const std::string& name) {
    ScanCatalogEntry e(id, ScanCatalogEntry::kFolder);
    e.SetParentID(parent);
    const std::u16string n = U16(name);
    scan.CheckParent(parent);
    scan.FileFolder(e, reinterpret_cast<const UniChar*>(n.data()), UInt32(n.size()));
  }
  // Unlike the other two helpers this makes no CheckParent call: a placeholder that shows up for a
  // thread's parent comes from FileFolderThread itself.
  void Thread(UInt32 id, UInt32 parent, const std::string& name) {
    ScanCatalogEntry e(id, ScanCatalogEntry::kFolderThread);
    e.SetParentID(parent);
    const std::u16string n = U16(name);
    scan.FileFolderThread(e, reinterpret_cast<const UniChar*>(n.data()), UInt32(n.size()));
  }
  // The declared size comes from totalBlocks alone and is independent of the runs, so a test can
  // let the two disagree. The data runs fill the first descriptors, the rest stay empty, and the
  // resource fork has none.
  void File(UInt32 id, UInt32 parent, const std::string& name, std::initializer_list<std::pair<UInt32, UInt32>> data,
            UInt32 totalBlocks = 0) {
    ScanCatalogEntry e(id, ScanCatalogEntry::kFile);
    e.SetParentID(parent);
    e.SetFork(kDataForkType, UInt64(totalBlocks) * 4096, 0, totalBlocks);
    const std::u16string n = U16(name);
    HFSPlusExtentDescriptor d[kHFSPlusExtentRecordCount] = {}, r[kHFSPlusExtentRecordCount] = {};
    size_t i = 0;
    for (auto [start, count] : data) d[i++] = {start, count};
    scan.CheckParent(parent);
    scan.FileFile(e, reinterpret_cast<const UniChar*>(n.data()), UInt32(n.size()), d, r, kHFSPlusExtentRecordCount);
  }
  void ExpectSoundTrees() {
    EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetCatalogTree()));
    EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetExtentsTree()));
  }

  TestRecoveryHost host;
  // Declared after host because it is built with pointers into it: host is constructed first and
  // destroyed last.
  JmScavenge scan{&host.progress, &host.mainWindow};
};

}  // namespace

// Read as signed, 0x80000000 would be negative and sort before 1; the last two cases catch that.
TEST(ScanRecords, CatalogKeysCompareItemIDsUnsigned) {
  JmScavengeCatalogRecord d;
  UInt8 a[6], b[6];
  const struct {
    UInt32 x, y;
    SInt32 sign;
  } cases[] = {{1, 2, -1}, {2, 2, 0}, {0x80000000u, 1, 1}, {0xFFFFFFFFu, 0x7FFFFFFFu, 1}};
  for (const auto& c : cases) {
    ScanCatalogEntry::MakeKey(c.x, a);
    ScanCatalogEntry::MakeKey(c.y, b);
    EXPECT_EQ(d.CompareKeys(a, b), c.sign) << c.x << " vs " << c.y;
  }
  EXPECT_EQ(d.GetMaxKeyLength(), 5);
}

TEST(ScanRecords, ExtentKeysCompareFileThenForkThenStart) {
  JmScavengeExtentRecord d;
  const struct {
    ScanExtentEntry a, b;
    int sign;
  } cases[] = {
      {{20, 0, 0, 1, 1, 2}, {21, 0, 0, 1, 1, 2}, -1},
      {{0x80000000u, 0, 0, 1, 1, 2}, {5, 0xFF, 0, 1, 1, 2}, 1},  // file IDs unsigned, before forks
      {{20, 0xFF, 0, 1, 1, 2}, {20, 0, 9, 1, 1, 2}, 1},            // fork before start
      {{20, 0, 0x80000000u, 1, 1, 2}, {20, 0, 3, 9, 9, 2}, 1},      // starts unsigned
      {{20, 0, 3, 1, 1, 2}, {20, 0, 3, 7, 7, 0}, 0},                // the run is no part of the key
  };
  for (const auto& c : cases) {
    const SInt32 r = d.CompareKeys(c.a.Bytes(), c.b.Bytes());
    // Only the sign of the result is compared, so CompareKeys may return a difference of any size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  EXPECT_EQ(d.GetMaxKeyLength(), 9);
}

// The private folder's name is exempt only as an exact match. With its last letter changed to a
// colon, the four leading NULs are replaced too. These strings are built with an explicit length
// of 21, since a plain literal would end at its first NUL.
TEST(ScanRecords, NameCleaningReplacesNulAndColonButKeepsThePrivateFolder) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"a:b", u"a_b"},
      {std::u16string(u"x\0y", 3), u"x_y"},
      {u"plain", u"plain"},
      {std::u16string(u"\0\0\0\0HFS+ Private Data", 21), std::u16string(u"\0\0\0\0HFS+ Private Data", 21)},
      {std::u16string(u"\0\0\0\0HFS+ Private Dat:", 21), u"____HFS+ Private Dat_"},
  };
  for (const auto& c : cases) {
    std::u16string name = c.in;
    JmScavenge::CleanName(reinterpret_cast<UniChar*>(name.data()), UInt32(name.size()));
    EXPECT_EQ(name, c.out);
  }
}

TEST_F(ScanTrees, AThreadFiledFirstGivesWayToItsFolderAndTheNameIsKeptOnce) {
  Thread(20, 2, "Docs");
  Folder(20, 2, "Docs");
  const auto items = ScannedItems(scan);
  ASSERT_EQ(items.count(20), 1u);
  EXPECT_EQ(items.at(20).kind, ScanCatalogEntry::kFolder);
  EXPECT_EQ(items.at(20).name, u"Docs");
  // The thread and the folder carried the same name, so the second filing adds no string.
  EXPECT_EQ(scan.GetNameList()->GetStringCount(), 1u);
  // A second folder record for the ID is dropped, its name still listed.
  Folder(20, 2, "Other");
  EXPECT_EQ(ScannedItems(scan).at(20).name, u"Docs");
  EXPECT_EQ(scan.GetNameList()->GetStringCount(), 2u);
  ExpectSoundTrees();
}

TEST_F(ScanTrees, MissingParentsGetPlaceholdersThatFoldersAndThreadsReplace) {
  File(30, 25, "a:b", {{10, 2}}, 2);
  auto items = ScannedItems(scan);
  EXPECT_EQ(items.at(25).kind, ScanCatalogEntry::kPlaceholder);
  EXPECT_EQ(items.at(30).name, u"a_b");
  // The file's own ID, 30, is higher than its placeholder parent's, 25.
  EXPECT_EQ(scan.GetHighestID(), 30u);
  // A thread takes the placeholder's place and brings its own parent.
  Thread(25, 40, "Mid");
  items = ScannedItems(scan);
  EXPECT_EQ(items.at(25).kind, ScanCatalogEntry::kFolderThread);
  EXPECT_EQ(items.at(40).kind, ScanCatalogEntry::kPlaceholder);
  // Placeholder IDs count as well: 40 has been seen only as a parent.
  EXPECT_EQ(scan.GetHighestID(), 40u);
  Folder(25, 40, "Mid");
  EXPECT_EQ(ScannedItems(scan).at(25).kind, ScanCatalogEntry::kFolder);
  // Reserved parents never get one.
  Folder(50, 1, "Root");
  Folder(51, 15, "Odd");
  items = ScannedItems(scan);
  // IDs below 16 are reserved in HFS Plus. The sum is zero only if neither 1 nor 15 was given an
  // entry.
  EXPECT_EQ(items.count(1) + items.count(15), 0u);
  ExpectSoundTrees();
}

TEST_F(ScanTrees, AFileWhoseIDIsTakenIsDroppedWithItsExtents) {
  Folder(60, 2, "Taken");
  File(60, 2, "f", {{100, 5}}, 5);
  EXPECT_EQ(ScannedItems(scan).at(60).kind, ScanCatalogEntry::kFolder);
  EXPECT_TRUE(ScannedExtents(scan).empty());
  // A dropped file must not claim blocks either, so the first block of its run stays clear in the
  // map.
  EXPECT_FALSE(TestBit(scan.GetUsedBlockMap(), 100));
  EXPECT_EQ(scan.GetFileCount(), 0u);
}

TEST_F(ScanTrees, ExtentsOutsideTheVolumeAreNotFiledEvenWhenTheir32BitSumWraps) {
  // With 1000 blocks, {998, 5} ends at 1003. {0xFFFFFFF0, 0x20} would end at 0x10 in 32 bits and
  // look valid, so the end has to be computed in 64. Runs of 3 and 1 blocks remain, which gives
  // the 4 used bits below.
  File(70, 2, "f", {{10, 3}, {998, 5}, {0xFFFFFFF0u, 0x20}, {20, 1}}, 9);
  const auto runs = ScannedExtents(scan);
  ASSERT_EQ(runs.count({70, kDataForkType}), 1u);
  EXPECT_EQ(runs.at({70, kDataForkType}), (scantest::ScannedRuns{{10, 3}, {20, 1}}));
  EXPECT_EQ(CountSetBits(scan.GetUsedBlockMap(), 0, 1000), 4u);
  // The file-relative start counts every non-empty run before, filed or not.
  ZBTreeIterator it(scan.GetExtentsTree());
  UInt8* record;
  UInt32 length;
  std::vector<UInt32> starts;
  while (it.Next(&record, &length)) starts.push_back(ScanExtentEntry::FromRecord(record, length).GetFileStart());
  // The run at block 20 starts at 3 + 5 + 32 = 40 within the file, although the two runs before it
  // were rejected. Closing the gap would assign its data to the wrong offset.
  EXPECT_EQ(starts, (std::vector<UInt32>{0, 3 + 5 + 0x20}));
  EXPECT_EQ(scan.GetFileCount(), 1u);
  // The total follows the declared size of 9 blocks, not the 4 blocks filed.
  EXPECT_EQ(scan.GetByteTotal(), 9u * 4096);

  // Extents leaf records: the same 64-bit test, the running start kept.
  const std::vector<UInt8> d = Descriptors({{0xFFFFFFFFu, 2}, {30, 2}, {0, 0}, {40, 1}});
  scan.FileExtentRecord(71, kResourceForkType, 7, d.data(), true);
  // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so the first run is rejected. The run at 40 lies inside
  // the volume yet is absent: the empty descriptor before it ends the record.
  EXPECT_EQ(ScannedExtents(scan).at({71, kResourceForkType}), (scantest::ScannedRuns{{30, 2}}));
  ExpectSoundTrees();
}

TEST_F(ScanTrees, ItemsWhoseParentIsAFileMoveUnderOnePlaceholderAndFilesWithExtentsAreMarked) {
  File(100, 2, "Host", {{50, 2}}, 2);
  File(101, 100, "Child file", {{60, 1}}, 1);
  Folder(102, 100, "Child folder");
  File(103, 2, "Outside", {{995, 9}}, 9);  // its only run lies beyond the volume
  Folder(104, 2, "Plain");
  File(105, 104, "Normal", {}, 0);
  ASSERT_EQ(scan.FixParentLinks(), noErr);
  const auto items = ScannedItems(scan);
  // The highest ID filed is 105, and the parent pass takes the next one.
  const UInt32 placeholder = 106;
  ASSERT_EQ(items.count(placeholder), 1u);
  EXPECT_EQ(items.at(placeholder).kind, ScanCatalogEntry::kPlaceholder);
  EXPECT_EQ(items.at(placeholder).parent, 0u);
  EXPECT_EQ(items.at(101).parent, placeholder);
  EXPECT_EQ(items.at(102).parent, placeholder);
  EXPECT_EQ(items.at(105).parent, 104u);
  // Items 101 and 102 share the parent 100, so one redirect serves both.
  ASSERT_EQ(scan.GetRedirects().size(), 1u);
  EXPECT_EQ(scan.GetRedirects()[0].oldParentID, 100u);
  EXPECT_TRUE(items.at(100).marked);
  EXPECT_TRUE(items.at(101).marked);
  // The run 995 + 9 ends at 1004, beyond the volume, so it was never filed and the file counts as
  // having no extents.
  EXPECT_FALSE(items.at(103).marked);
  EXPECT_FALSE(items.at(105).marked);
  ExpectSoundTrees();
}

// The child's parent is a file, which would normally call for a new placeholder, but the highest
// ID plus one would wrap to 0. The pass still succeeds, leaves the child's parent as it was and
// records no redirect.
TEST_F(ScanTrees, NoPlaceholderIDWrapsPastTheLastID) {
  File(0xFFFFFFFFu, 2, "Last", {}, 0);
  File(200, 0xFFFFFFFFu, "Child", {}, 0);
  ASSERT_EQ(scan.GetHighestID(), 0xFFFFFFFFu);
  ASSERT_EQ(scan.FixParentLinks(), noErr);
  const auto items = ScannedItems(scan);
  EXPECT_EQ(items.at(200).parent, 0xFFFFFFFFu);
  EXPECT_EQ(items.count(0), 0u);
  EXPECT_TRUE(scan.GetRedirects().empty());
}
