// Scan completeness over the damage matrix: volumes written by our
// formatter through the File Manager, by hfsutils, by xorriso and by Mac OS
// X, listed by sleuthkit or hfsutils before any damage, then damaged in one
// way per row and scanned. Each row checks the range choice, that the scan
// trees hold exactly the listed items less those whose only records were
// destroyed, that every file's extents are the reader's blocks and lead to
// the reader's bytes, that the trees are sound B-trees, and that the image
// was not written.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "formats/HFSFormat.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/ScanRecords.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/ScanTestSupport.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace scanfix;

// What the range choice must do for a row.
enum class Choice {
  kPrimary,    // the primary's extents and catalog files, no prompt
  kAlternate,  // the alternate's, no prompt
  kWhole,      // the whole volume after prompt 2013; HFS Plus node sizes probed
};

const char* ChoiceName(Choice c) {
  return c == Choice::kPrimary ? "primary's ranges" : c == Choice::kAlternate ? "alternate's ranges" : "whole volume";
}

struct DamageChoiceRow {
  VolumeSource source;
  Damage damage;
  Choice choice;
};

// The fixtures, made once for the test program.
class Fixtures {
 public:
  const FixtureVolume* Get(VolumeSource source, std::string* problem) {
    auto found = fMade.find(source);
    if (found != fMade.end()) return &found->second;
    if (!fFailed[source].empty()) {
      *problem = fFailed[source];
      return nullptr;
    }
    FixtureVolume v;
    if (!MakeFixtureVolume(source, fDir.path(), &v, problem)) {
      fFailed[source] = *problem;
      return nullptr;
    }
    fHashes[source] = testsupport::Sha256(v.image);
    return &(fMade[source] = v);
  }
  // The made image's sha256, before any row damaged a copy.
  const std::string& Hash(VolumeSource source) { return fHashes[source]; }
  const std::string& dir() const { return fDir.path(); }

 private:
  testsupport::TempDir fDir{"scan-completeness"};
  std::map<VolumeSource, FixtureVolume> fMade;
  std::map<VolumeSource, std::string> fFailed;
  std::map<VolumeSource, std::string> fHashes;
};

// The expected stream of a ranges-mode choice: the extents file's extents,
// then the catalog file's, in bytes of the partition.
std::vector<IORange> TreeFileRanges(const FixtureVolume& v) {
  std::vector<IORange> ranges;
  const UInt64 base = v.embeddedOffset + v.allocationStart;
  for (const TreeFileLayout* file : {&v.extents, &v.catalog})
    for (const ListedExtent& e : file->extents)
      ranges.push_back({base + UInt64(e.firstBlock) * v.blockSize, UInt64(e.blockCount) * v.blockSize});
  return ranges;
}

std::string Blocks(const std::vector<ListedExtent>& runs) {
  std::ostringstream out;
  for (const ListedExtent& e : runs) out << e.firstBlock << "+" << e.blockCount << " ";
  return out.str();
}

void CheckRow(Fixtures& fixtures, const DamageChoiceRow& row, int index) {
  const bool plus = row.source != VolumeSource::kNewfsHFS && row.source != VolumeSource::kHformat &&
                    row.source != VolumeSource::kSampleDiskHFS;
  SCOPED_TRACE(std::string(SourceName(row.source)) + ", " + DamageName(row.damage) + ": " + ChoiceName(row.choice));
  std::string problem;
  const FixtureVolume* made = fixtures.Get(row.source, &problem);
  ASSERT_NE(made, nullptr) << problem;
  ASSERT_EQ(made->hfsPlus, plus);
  FixtureVolume v;
  ASSERT_TRUE(CopyFixture(*made, fixtures.dir() + "/row" + std::to_string(index), &v, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(v, row.damage, &report, &problem)) << problem;
  const std::string before = testsupport::Sha256(v.image);
  // Each damage changes the image; only zeroed leaves lose records, and
  // whole items go with them.
  EXPECT_EQ(before == fixtures.Hash(row.source), row.damage == Damage::kNone);
  const std::map<UInt32, ExpectedEntry> expected = ExpectedAfterDamage(v, report);
  if (row.damage == Damage::kLeafNodesZeroed) {
    EXPECT_GE(report.zeroedNodes.size(), 2u);
    EXPECT_FALSE(report.lost.empty());
    size_t gone = 0;
    for (const ListedItem& item : v.items) gone += !expected.count(item.id);
    EXPECT_GT(gone, 0u);
  } else {
    EXPECT_TRUE(report.lost.empty());
  }

  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    OpenedVolume volume(v);
    ASSERT_TRUE(volume.ok()) << "the volume model does not open: " << volume.error();
    ASSERT_EQ(scan.CollectRecordsResult(volume.get(), false), 0);
  }
  EXPECT_EQ(testsupport::Sha256(v.image), before) << "the scan wrote to the image";
  EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetCatalogTree()));
  EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetExtentsTree()));

  // The range choice.
  const std::vector<IORange> ranges = scan.GetStreamRanges();
  if (row.choice == Choice::kWhole) {
    EXPECT_EQ(host.prompts, std::vector<SInt16>{kPromptWholeVolumeNeeded});
    EXPECT_TRUE(scan.IsWholeVolume());
    // Node sizes unknown: HFS Plus probes them (HFS nodes are 512 bytes
    // whatever the flag says).
    EXPECT_FALSE(scan.NodeSizesKnown());
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back().start, v.embeddedOffset);
    EXPECT_EQ(ranges.back().start + ranges.back().length, v.partitionBytes);
  } else {
    EXPECT_TRUE(host.prompts.empty());
    EXPECT_FALSE(scan.IsWholeVolume());
    EXPECT_TRUE(scan.NodeSizesKnown());
    EXPECT_EQ(scan.GetCatalogNodeSize(), v.catalog.nodeSize);
    EXPECT_EQ(scan.GetExtentsNodeSize(), v.extents.nodeSize);
    const std::vector<IORange> expected = TreeFileRanges(v);
    ASSERT_EQ(ranges.size(), expected.size());
    for (size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].start, expected[i].start) << "range " << i;
      EXPECT_EQ(ranges[i].length, expected[i].length) << "range " << i;
    }
  }

  // Exactly the surviving items.
  const std::map<UInt32, scantest::ScannedItem> items = scantest::ScannedItems(scan);
  const auto runs = scantest::ScannedExtents(scan);
  for (const auto& [id, item] : items) {
    if (expected.count(id)) continue;
    // Records the maker left in free nodes come back as they were.
    const ListedItem* deleted = nullptr;
    for (const ListedItem& d : v.deletedItems)
      if (d.id == id) deleted = &d;
    if (deleted && item.kind == deleted->kind && item.parent == deleted->parentID &&
        item.name == CleanedName(deleted->name) && item.dataSize == deleted->data.logicalSize)
      continue;
    ADD_FAILURE() << "scanned item " << id << " (kind " << item.kind << ", parent " << item.parent << ", \""
                  << Printable(item.name) << "\") is not listed";
  }
  for (const auto& [id, e] : expected) {
    SCOPED_TRACE("item " + std::to_string(id) + " \"" + Printable(e.name) + "\"");
    auto found = items.find(id);
    if (found == items.end()) {
      ADD_FAILURE() << "missing (kind " << e.kind << ")";
      continue;
    }
    const scantest::ScannedItem& item = found->second;
    EXPECT_EQ(item.kind, e.kind);
    EXPECT_EQ(item.parent, e.parentID);
    if (e.kind == ScanCatalogEntry::kPlaceholder) continue;
    EXPECT_EQ(Printable(item.name), Printable(e.name));
    if (e.kind != ScanCatalogEntry::kFile) continue;
    const ListedItem& listed = *e.listed;
    EXPECT_EQ(item.dataSize, listed.data.logicalSize);
    EXPECT_EQ(item.rsrcSize, listed.rsrc.logicalSize);
    for (UInt8 fork : {kDataForkType, kResourceForkType}) {
      const ListedFork& want = fork == kDataForkType ? listed.data : listed.rsrc;
      std::vector<ListedExtent> got;
      auto r = runs.find({id, fork});
      if (r != runs.end())
        for (const auto& [first, count] : r->second) got.push_back({first, count});
      got = MergeRuns(got);
      EXPECT_EQ(Blocks(got), Blocks(want.extents)) << (fork ? "resource" : "data") << " fork extents";
      EXPECT_EQ(ContentHash(ReadThroughExtents(v, got, want.logicalSize)), want.contentHash)
          << (fork ? "resource" : "data") << " fork bytes";
    }
  }
}

TEST(ScanCompleteness, EachDamageRowFilesExactlyTheSurvivingItems) {
  const DamageChoiceRow rows[] = {
      // Every damage on one HFS Plus and one HFS volume of our formatter.
      {VolumeSource::kNewfsHFSPlus, Damage::kNone, Choice::kPrimary},
      {VolumeSource::kNewfsHFSPlus, Damage::kCatalogHeaderZeroed, Choice::kWhole},
      {VolumeSource::kNewfsHFSPlus, Damage::kIndexNodesZeroed, Choice::kPrimary},
      {VolumeSource::kNewfsHFSPlus, Damage::kExtentsHeaderZeroed, Choice::kWhole},
      {VolumeSource::kNewfsHFSPlus, Damage::kPrimaryCatalogSizeInconsistent, Choice::kAlternate},
      {VolumeSource::kNewfsHFSPlus, Damage::kAlternateDisagrees, Choice::kWhole},
      {VolumeSource::kNewfsHFSPlus, Damage::kLeafNodesZeroed, Choice::kPrimary},
      {VolumeSource::kNewfsHFS, Damage::kNone, Choice::kPrimary},
      // HFS nodes are always 512 bytes: no header node is needed to read them.
      {VolumeSource::kNewfsHFS, Damage::kCatalogHeaderZeroed, Choice::kPrimary},
      {VolumeSource::kNewfsHFS, Damage::kIndexNodesZeroed, Choice::kPrimary},
      {VolumeSource::kNewfsHFS, Damage::kExtentsHeaderZeroed, Choice::kWhole},
      {VolumeSource::kNewfsHFS, Damage::kPrimaryCatalogSizeInconsistent, Choice::kAlternate},
      {VolumeSource::kNewfsHFS, Damage::kAlternateDisagrees, Choice::kWhole},
      {VolumeSource::kNewfsHFS, Damage::kLeafNodesZeroed, Choice::kPrimary},
      // The others undamaged and without their catalog header (HFS Plus:
      // probing finds xorriso's 4096- and 2048-byte nodes and the wrapper's
      // embedded volume).
      {VolumeSource::kHformat, Damage::kNone, Choice::kPrimary},
      {VolumeSource::kHformat, Damage::kCatalogHeaderZeroed, Choice::kPrimary},
      {VolumeSource::kSampleDiskHFSPlus, Damage::kNone, Choice::kPrimary},
      {VolumeSource::kSampleDiskHFSPlus, Damage::kCatalogHeaderZeroed, Choice::kWhole},
      {VolumeSource::kSampleDiskHFS, Damage::kNone, Choice::kPrimary},
      {VolumeSource::kSampleDiskHFS, Damage::kCatalogHeaderZeroed, Choice::kPrimary},
      {VolumeSource::kWrapper, Damage::kNone, Choice::kPrimary},
      {VolumeSource::kWrapper, Damage::kCatalogHeaderZeroed, Choice::kWhole},
      {VolumeSource::kMacOSX, Damage::kNone, Choice::kPrimary},
      {VolumeSource::kMacOSX, Damage::kCatalogHeaderZeroed, Choice::kWhole},
      {VolumeSource::kXorriso, Damage::kNone, Choice::kPrimary},
      {VolumeSource::kXorriso, Damage::kCatalogHeaderZeroed, Choice::kWhole},
  };
  testsupport::ScopedPlatformRoot root;
  Fixtures fixtures;
  int index = 0;
  for (const DamageChoiceRow& row : rows) {
    std::string missing;
    if (!CanMake(row.source, &missing)) {
      std::cout << "[ SKIPPED  ] " << SourceName(row.source) << ": needs " << missing << "\n";
      continue;
    }
    CheckRow(fixtures, row, index++);
  }
}

}  // namespace
