// The range choice and the block loop over volumes of our formatter, filled
// through the File Manager: what the choice reads after each kind of header
// damage, what the scan files, and that nothing is written to the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanTestSupport.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

using namespace scantest;
using testsupport::ReadFile;
using testsupport::Sha256;
using testsupport::WriteFile;

namespace {

constexpr UInt64 kScannedVolumeBytes = 8ull << 20;
const std::string kBig(300 * 1024, 'B');

// One filled volume per format for the whole suite; tests damage copies.
struct Filled {
  std::string image;
  bool plus = true;
};

std::unique_ptr<testsupport::TempDir> gDir;
std::map<int, Filled> gFilled;

// Nested folders, a name with ':', both forks, and a file broken into more
// runs than its catalog record holds.
std::string MakeFilled(bool plus) {
  if (gFilled.count(plus)) return gFilled[plus].image;
  if (!gDir) gDir = std::make_unique<testsupport::TempDir>("scan-volumes");
  const std::string image = *gDir / (plus ? "plus.img" : "hfs.img");
  testsupport::ScopedPlatformRoot root;
  EXPECT_TRUE(hfstest::MakeImage(image, plus ? HFSVolumeKind::kHFSPlus : HFSVolumeKind::kHFS, kScannedVolumeBytes, "Scan"));
  {
    hfstest::MountedImage volume(image);
    EXPECT_TRUE(volume.ok());
    if (!volume.ok()) return "";
    const FSRef a = hfstest::MakeFolder(volume.root, hfstest::U("Alpha"));
    const FSRef b = hfstest::MakeFolder(a, hfstest::U("Beta"));
    hfstest::MakeFile(b, hfstest::U("deep"), "deep data");
    hfstest::MakeFile(a, hfstest::U("with/slash"), "x");
    hfstest::MakeFile(volume.root, hfstest::U("forks"), "data fork", "resource fork");
    const FSRef blockers = hfstest::MakeFolder(volume.root, hfstest::U("Blockers"));
    // Every fourth block (HFS: 32nd; its blocks are small) taken.
    EXPECT_TRUE(hfstest::FragmentFreeSpace(volume, blockers, plus ? 3 : 31));
    hfstest::MakeFile(volume.root, hfstest::U("big"), kBig);
  }
  gFilled[plus] = {image, plus};
  return image;
}

std::string CopyOf(const std::string& image, const std::string& name) {
  const std::string copy = *gDir / name;
  WriteFile(copy, ReadFile(image));
  return copy;
}

class ScanVolume : public ::testing::Test {
 protected:
  // Runs the record-collecting steps; the result code.
  SInt32 Collect(const std::string& image, bool whole = false) {
    const std::string before = Sha256(image);
    ImageVolume volume(image);
    EXPECT_TRUE(volume.ok()) << volume.error();
    if (!volume.ok()) return -1;
    const SInt32 result = scan.CollectRecordsResult(volume.get(), whole);
    EXPECT_EQ(Sha256(image), before) << "the scan wrote to the image";
    if (result == 0) {
      EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetCatalogTree()));
      EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetExtentsTree()));
    }
    return result;
  }

  // Every item the fill made, with its parent and data size.
  void ExpectFilledItems(bool plus) {
    const auto items = ScannedItems(scan);
    const ScannedItem* deep = FindByPath(items, "Alpha/Beta/deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->kind, ScanCatalogEntry::kFile);
    EXPECT_EQ(deep->dataSize, 9u);
    const ScannedItem* alpha = FindByPath(items, "Alpha");
    ASSERT_NE(alpha, nullptr);
    bool slash = false;
    for (const auto& [id, item] : items) slash |= item.parent == alpha->id && item.name == u"with/slash";
    EXPECT_TRUE(slash);
    const ScannedItem* forks = FindByPath(items, "forks");
    ASSERT_NE(forks, nullptr);
    EXPECT_EQ(forks->rsrcSize, 13u);
    const ScannedItem* big = FindByPath(items, "big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->dataSize, kBig.size());
    EXPECT_TRUE(big->marked);
    const auto runs = ScannedExtents(scan);
    ASSERT_EQ(runs.count({big->id, kDataForkType}), 1u);
    UInt64 blocks = 0;
    for (const auto& run : runs.at({big->id, kDataForkType})) blocks += run.second;
    EXPECT_GT(runs.at({big->id, kDataForkType}).size(), plus ? 8u : 3u) << "no overflow extents";
    EXPECT_EQ(blocks * BlockSize(), (kBig.size() + BlockSize() - 1) / BlockSize() * BlockSize());
  }

  UInt32 BlockSize() const { return blockSize; }

  TestRecoveryHost host;
  JmScavenge scan{&host.progress, &host.mainWindow};
  UInt32 blockSize = 0;
};

// The header's fields patched in a copy of the image.
void Patch(const std::string& image, UInt64 offset, std::initializer_list<std::pair<UInt32, UInt32>> words) {
  std::vector<uint8_t> bytes = ReadFile(image);
  for (auto [at, value] : words) PutBE32(bytes.data() + offset + at, value);
  WriteFile(image, bytes);
}

}  // namespace

TEST_F(ScanVolume, AnIntactVolumeIsReadOverItsTreeFilesAlone) {
  for (bool plus : {true, false}) {
    SCOPED_TRACE(plus ? "HFS Plus" : "HFS");
    const std::string image = MakeFilled(plus);
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(Collect(image), 0);
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_FALSE(scan.IsWholeVolume());
    EXPECT_TRUE(scan.NodeSizesKnown());
    const std::vector<uint8_t> bytes = ReadFile(image);
    const UInt8* header = bytes.data() + kHFSHeaderOffset;
    // The first range is the extents file's first extent, in bytes of the
    // store (HFS: after the allocation start).
    const std::vector<IORange> ranges = scan.GetStreamRanges();
    ASSERT_GE(ranges.size(), 2u);
    if (plus) {
      blockSize = GetBE32(header + kVHBlockSize);
      EXPECT_EQ(ranges[0].start, UInt64(GetBE32(header + kVHExtentsFile + kForkExtents)) * blockSize);
      const UInt8* catalogHeader = bytes.data() + UInt64(GetBE32(header + kVHCatalogFile + kForkExtents)) * blockSize;
      EXPECT_EQ(scan.GetCatalogNodeSize(), GetBE16(catalogHeader + kHeaderRecordOffset + kHdrNodeSize));
    } else {
      blockSize = GetBE32(header + kMDBAlBlkSiz);
      EXPECT_EQ(ranges[0].start, UInt64(GetBE16(header + kMDBAlBlSt)) * 512 +
                                     UInt64(GetBE16(header + kMDBXTExtRec)) * blockSize);
      EXPECT_EQ(scan.GetCatalogNodeSize(), 512u);
    }
    ExpectFilledItems(plus);
  }
}

// A whole volume asked for on an HFS Plus volume whose catalog header node
// is lost: its tree does not open and gives no node size, so the block loop
// probes and still finds every item.
TEST_F(ScanVolume, AWholeVolumeRequestProbesWhenATreeDoesNotOpen) {
  const std::string intact = MakeFilled(true);
  ASSERT_FALSE(intact.empty());
  const std::string image = CopyOf(intact, "no-catalog-header.img");
  std::vector<uint8_t> bytes = ReadFile(image);
  const UInt8* header = bytes.data() + kHFSHeaderOffset;
  blockSize = GetBE32(header + kVHBlockSize);
  const UInt64 catalogHeaderNode = UInt64(GetBE32(header + kVHCatalogFile + kForkExtents)) * blockSize;
  std::fill(bytes.begin() + catalogHeaderNode, bytes.begin() + catalogHeaderNode + 512, 0);
  WriteFile(image, bytes);
  host.defaultAnswer = kPromptOK;
  ASSERT_EQ(Collect(image, true), 0);
  EXPECT_TRUE(scan.IsWholeVolume());
  EXPECT_FALSE(scan.NodeSizesKnown());
  ExpectFilledItems(true);
}

// The range choice after header damage: which ranges, which prompt, which
// node sizes. Each row answers its prompts from the host's script.
TEST_F(ScanVolume, TheRangeChoiceFollowsTheHeaders) {
  const std::string intact = MakeFilled(true);
  ASSERT_FALSE(intact.empty());
  const std::vector<uint8_t> bytes = ReadFile(intact);
  const UInt64 primary = kHFSHeaderOffset, alternate = bytes.size() - 1024;
  const UInt32 bs = GetBE32(bytes.data() + primary + kVHBlockSize);
  const UInt32 catalogSize = UInt32(GetBE64(bytes.data() + primary + kVHCatalogFile));
  const UInt32 catalogStart = GetBE32(bytes.data() + primary + kVHCatalogFile + kForkExtents);
  const UInt64 catalogHeaderNode = UInt64(catalogStart) * bs;

  std::vector<IORange> intactRanges;
  {
    JmScavenge reference(&host.progress, &host.mainWindow);
    ImageVolume volume(intact);
    ASSERT_EQ(reference.CollectRecordsResult(volume.get(), false), 0);
    intactRanges = reference.GetStreamRanges();
  }

  struct Row {
    const char* label;
    std::function<void(const std::string&)> damage;
    bool requestWhole;
    SInt32 answer;  // to every prompt
    SInt32 result;
    std::vector<SInt16> prompts;
    bool whole, sizesKnown;
  };
  const Row rows[] = {
      {"primary inconsistent: the alternate's ranges",
       [&](const std::string& i) { Patch(i, primary, {{UInt32(kVHCatalogFile) + 4, catalogSize + bs}}); }, false,
       kPromptOK, 0, {}, false, true},
      {"headers disagree: whole volume, probing",
       [&](const std::string& i) {
         // Still consistent by itself: the run moved, not resized.
         Patch(i, alternate, {{UInt32(kVHCatalogFile) + kForkExtents, catalogStart + 1}});
       },
       false, kPromptOK, 0, {kPromptWholeVolumeNeeded}, true, false},
      {"a node size the header node does not have: whole volume, probing",
       [&](const std::string& i) {
         std::vector<uint8_t> b = ReadFile(i);
         PutBE16(b.data() + catalogHeaderNode + kHeaderRecordOffset + kHdrNodeSize, 32768);
         WriteFile(i, b);
       },
       false, kPromptOK, 0, {kPromptWholeVolumeNeeded}, true, false},
      {"whole volume asked for", [](const std::string&) {}, true, kPromptOK, 0, {kPromptWholeVolumeRequested}, true,
       true},
      {"whole volume asked for, declined", [](const std::string&) {}, true, kPromptCancel, ScanErrorDeclined,
       {kPromptWholeVolumeRequested}, true, true},
      {"headers disagree, declined",
       [&](const std::string& i) { Patch(i, alternate, {{UInt32(kVHCatalogFile) + kForkExtents, catalogStart + 1}}); },
       false, kPromptCancel, ScanErrorDeclined, {kPromptWholeVolumeNeeded}, true, false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TestRecoveryHost rowHost;
    rowHost.defaultAnswer = row.answer;
    JmScavenge rowScan(&rowHost.progress, &rowHost.mainWindow);
    const std::string image = CopyOf(intact, "row" + std::to_string(n++) + ".img");
    row.damage(image);
    const std::string before = Sha256(image);
    ImageVolume volume(image);
    ASSERT_TRUE(volume.ok());
    EXPECT_EQ(rowScan.CollectRecordsResult(volume.get(), row.requestWhole), row.result);
    EXPECT_EQ(rowHost.prompts, row.prompts);
    EXPECT_EQ(Sha256(image), before);
    if (row.result != 0) continue;
    EXPECT_EQ(rowScan.IsWholeVolume(), row.whole);
    EXPECT_EQ(rowScan.NodeSizesKnown(), row.sizesKnown);
    const std::vector<IORange> ranges = rowScan.GetStreamRanges();
    if (!row.whole) {
      ASSERT_EQ(ranges.size(), intactRanges.size());
      for (size_t i = 0; i < ranges.size(); i++) {
        EXPECT_EQ(ranges[i].start, intactRanges[i].start);
        EXPECT_EQ(ranges[i].length, intactRanges[i].length);
      }
    } else {
      ASSERT_FALSE(ranges.empty());
      EXPECT_EQ(ranges.back().start, 0u);
      EXPECT_EQ(ranges.back().length, bytes.size());
    }
    // Whatever was read, every item is there.
    const auto items = ScannedItems(rowScan);
    EXPECT_NE(FindByPath(items, "Alpha/Beta/deep"), nullptr);
    EXPECT_NE(FindByPath(items, "big"), nullptr);
  }
}

// Once a catalog record is filed, no HFS Plus node is taken for an extents
// node: a stream holding the catalog before the extents file loses the
// overflow extents, the other order keeps them.
TEST_F(ScanVolume, OverflowExtentsMetAfterCatalogRecordsAreNotFiled) {
  const std::string image = MakeFilled(true);
  ASSERT_FALSE(image.empty());
  ImageVolume volume(image);
  ASSERT_TRUE(volume.ok());
  ScanGeometry g;
  UInt64 firstSector = 0;
  ASSERT_EQ(volume->GetGeometry(&g.blockSize, &firstSector, &g.totalBlocks, nullptr), noErr);
  g.ioLength = volume.store()->GetLength();
  const std::vector<uint8_t> bytes = ReadFile(image);
  auto forkRanges = [&](UInt32 fork) {
    std::vector<IORange> r;
    for (int i = 0; i < 8; i++) {
      const UInt8* d = bytes.data() + kHFSHeaderOffset + fork + UInt32(kForkExtents) + 8 * i;
      if (GetBE32(d + 4)) r.push_back({UInt64(GetBE32(d)) * g.blockSize, UInt64(GetBE32(d + 4)) * g.blockSize});
    }
    return r;
  };
  const std::vector<IORange> catalog = forkRanges(kVHCatalogFile), extents = forkRanges(kVHExtentsFile);
  const UInt32 nodeSize = GetBE16(bytes.data() + catalog[0].start + kHeaderRecordOffset + kHdrNodeSize);

  size_t runsOfBig[2] = {0, 0};
  for (int order = 0; order < 2; order++) {
    TestRecoveryHost h;
    JmScavenge s(&h.progress, &h.mainWindow);
    s.PrepareWithoutVolume(g, nodeSize, nodeSize);
    std::vector<IORange> ranges = order == 0 ? catalog : extents;
    for (const IORange& r : order == 0 ? extents : catalog) ranges.push_back(r);
    s.SetStream(volume.store(), ranges);
    ASSERT_EQ(s.ScanRanges(), noErr);
    const auto items = ScannedItems(s);
    const ScannedItem* big = FindByPath(items, "big");
    ASSERT_NE(big, nullptr);
    runsOfBig[order] = ScannedExtents(s)[{big->id, kDataForkType}].size();
  }
  EXPECT_EQ(runsOfBig[0], 8u) << "catalog first: only the record's own runs";
  EXPECT_GT(runsOfBig[1], 8u) << "extents first: the overflow runs too";
}
