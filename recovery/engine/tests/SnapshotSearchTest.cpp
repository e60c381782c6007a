// The snapshot file search on a volume in memory whose catalog does not
// name its snapshot files: the index found in the last 2 % leads to both
// volume files, window probes list each file once, and damaged or stale
// headers are passed over. The search only reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/system/PowerSpindown.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/RecordingStore.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "snapshot/KwIndexHeader.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using namespace enginetest;

// In 512-byte sectors this is 32768, so valid sector numbers run from 0 to 32767; the index header
// test relies on that limit.
constexpr UInt64 kSearchedVolumeBytes = 16ull << 20;

// The user data must point to a UInt64 that outlives the search, because each call adds one
// through that pointer.
SInt32 CountCalls(UInt64, UInt64, UInt32, void* userData) {
  ++*static_cast<UInt64*>(userData);
  return 1;
}

// A volume holding two snapshot volume files (one older) and an index in
// its last 2 %, none of them named in its catalog.
class SnapshotSearch : public ::testing::Test {
 protected:
  // The order matters: Place needs both blockSize and the filled volume, and the index can only be
  // written once both files have their blocks.
  void SetUp() override {
    resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
    ASSERT_GT(resources, 0);
    disk = MakeTestDisk(HFSVolumeKind::kHFSPlus, kSearchedVolumeBytes);
    blockSize = disk.formatted.blockSize;
    // Only the volume's own bytes are taken from the disk image, so block n starts at n *
    // blockSize in this vector.
    volume.assign(disk.bytes.begin() + disk.volumeOffset, disk.bytes.begin() + disk.volumeOffset + kSearchedVolumeBytes);
    const UInt32 total = disk.formatted.totalBlocks;
    // One third and two thirds keep the files apart and outside the last 2 %. With 4096 blocks
    // they start at 1365 and 2730, while the last 2 % begins near block 4014.
    current = Place(total / 3, 0x7A000000, 0x7A000100);
    older = Place(2 * (total / 3), 0x79000000, 0x79000100);
    KwIndexHeader index;
    index.MakeFresh(KwIndexHeader::kFileType, 0x7A000000);
    index.SetCurrentSlot(KwIndexHeader::kSecondSlot);
    // Slots hold 512-byte sector numbers, not blocks, hence the factor: with 4096-byte blocks,
    // block 1365 is sector 10920. The second slot is the current one, so it has to point at the
    // newer file.
    index.SetSlotLocation(KwIndexHeader::kFirstSlot, older.block * (blockSize / 512), 1);
    index.SetSlotLocation(KwIndexHeader::kSecondSlot, current.block * (blockSize / 512), 1);
    // Ten blocks from the end is inside the last 2 % yet leaves the volume's closing blocks alone,
    // where HFS Plus keeps its alternate volume header.
    indexBlock = total - 10;
    std::memcpy(volume.data() + UInt64(indexBlock) * blockSize, index.Bytes(), KwIndexHeader::kSize);
  }
  void TearDown() override {
    if (resources > 0) CloseResFile(resources);
  }

  // The bytes are kept as they were first written, so tests can compare against them even after
  // changing the volume.
  struct Placed {
    UInt32 block = 0;
    std::vector<UInt8> bytes;
  };
  // A snapshot file written into the volume's free blocks from `block`.
  Placed Place(UInt32 block, UInt32 start, UInt32 finish) {
    // The file is built twice because its extents are part of the input. The first build, with a
    // one-block extent, only gives the size; the second carries the real block count. Both use a
    // single extent, and the size must come out the same.
    SnapshotOptions options;
    options.lowLevel = false;
    options.saveStart = start;
    options.saveFinish = finish;
    options.fileExtents = {KwExtent{block, 1}};
    std::vector<UInt8> file = MakeSnapshotFile(disk, options);
    // Rounds up to whole blocks: 10000 bytes in 4096-byte blocks take 3.
    const UInt32 blocks = UInt32((file.size() + blockSize - 1) / blockSize);
    options.fileExtents = {KwExtent{block, blocks}};
    file = MakeSnapshotFile(disk, options);
    // The copy has no bounds check, so the caller must pick a block with room for the whole file
    // before the volume's end.
    std::copy(file.begin(), file.end(), volume.begin() + UInt64(block) * blockSize);
    return Placed{block, file};
  }

  // A search over the volume as it stands now.
  struct Run {
    // Tests make their changes to the volume before constructing a Run. The counter is already
    // zero here, since member initializers run before the constructor body.
    explicit Run(const std::vector<UInt8>& bytes) {
      store = new RecordingStore(bytes);
      model = ZMacFsVolume::CreateForIO(store, true);
      search = std::make_unique<JmSnapshotSearch>(model, nullptr, CountCalls, &calls, false);
    }
    // The search goes first because it was given the model, and the model was made on the store.
    // Checking after the search is gone also catches a write made by its destructor.
    ~Run() {
      search.reset();
      EXPECT_TRUE(store->writes.empty()) << "the search wrote";
      if (model) model->Release();
      store->Release();
    }
    // The list pointer is null when there is nothing to report, which counts as zero here.
    size_t Found() const { return search->GetFoundFiles() ? search->GetFoundFiles()->size() : 0; }
    RecordingStore* store;
    ZMacFsVolume* model;
    std::unique_ptr<JmSnapshotSearch> search;
    UInt64 calls = 0;
  };

  // Members are built in declaration order and destroyed in reverse, so the platform root is there
  // before the host and outlasts it.
  testsupport::ScopedPlatformRoot root;
  TestRecoveryHost host;
  SInt16 resources = 0;
  TestDisk disk;
  UInt32 blockSize = 0;
  std::vector<UInt8> volume;
  Placed current, older;
  UInt32 indexBlock = 0;
};

TEST_F(SnapshotSearch, NamesComeFromTheProgramsStringList) {
  Str255 name;
  GetIndString(name, JmSnapshotSearch::kFileNamesListID, 2);
  // A Str255 starts with its length byte, so the text begins at name + 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Halvik KW Index");
  GetIndString(name, JmSnapshotSearch::kFileNamesListID, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Halvik KW Volume");
  GetIndString(name, JmSnapshotSearch::kFileNamesListID, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Halvik KW Volume 2");
}

TEST_F(SnapshotSearch, TheLastWindowLeadsThroughTheIndexToBothFiles) {
  Run run(volume);
  ASSERT_NE(run.model, nullptr);
  EXPECT_EQ(run.search->RunStep(2), noErr);
  EXPECT_EQ(run.Found(), 0u);  // the catalog does not name them
  EXPECT_TRUE(run.search->GetStateFlags() & JmSnapshotSearch::kNameStepDone);

  EXPECT_EQ(run.search->RunStep(3), noErr);
  ASSERT_EQ(run.Found(), 2u);
  const UInt32 flags = run.search->GetStateFlags();
  EXPECT_TRUE(flags & JmSnapshotSearch::kIndexFollowed);
  // Comparing with the full mask demands all of its bits; a plain truth test would pass with just
  // one of them set.
  EXPECT_EQ(flags & JmSnapshotSearch::kBothFilesFound, UInt32(JmSnapshotSearch::kBothFilesFound));
  for (const VsResult& r : *run.search->GetFoundFiles()) {
    UInt8 head[512];
    UInt32 got = 0;
    ASSERT_EQ(r.fileIO->ReadAt(head, 0, 512, &got), noErr);
    // The list's order is not assumed. Each result is identified by its first 512 bytes, which
    // works only while the two files differ there.
    const bool isOlder = std::equal(head, head + 512, older.bytes.begin());
    EXPECT_TRUE(isOlder || std::equal(head, head + 512, current.bytes.begin()));
    EXPECT_EQ(r.older, isOlder);
    EXPECT_EQ(r.fileType, OSType('VStp'));
    // The rebuilt file reads back whole.
    const std::vector<UInt8>& want = isOlder ? older.bytes : current.bytes;
    std::vector<UInt8> all(want.size());
    ASSERT_EQ(r.fileIO->ReadAt(all.data(), 0, UInt32(all.size()), &got), noErr);
    EXPECT_TRUE(all == want);
  }
  EXPECT_GT(run.calls, 0u);
  // Whole device: none here, but the step completes.
  EXPECT_EQ(run.search->RunStep(6), noErr);
  EXPECT_TRUE(run.search->GetStateFlags() & JmSnapshotSearch::kWholeVolumeDone);
  // A step number past the last is refused, and the search still accepts a valid step afterwards.
  EXPECT_EQ(run.search->RunStep(7), paramErr);
  EXPECT_EQ(run.search->RunStep(1), noErr);
}

TEST_F(SnapshotSearch, AllWindowsListEachFileOnceAndPassOverStaleHeaders) {
  // A stale copy of the current file's header (an earlier save) in free space.
  std::vector<UInt8> stale(current.bytes.begin(), current.bytes.begin() + 1024);
  // The altered date falls after the save's start, 0x7A000000, but before the current file's
  // finish, 0x7A000100. The copy therefore looks like a finished save, newer than the older file,
  // and its extents still describe the current file.
  PutBE32(stale.data() + KwVolumeHeader::kSaveFinishDateOffset, 0x7A000080);
  std::copy(stale.begin(), stale.end(), volume.begin() + UInt64(disk.formatted.totalBlocks / 2) * blockSize);
  Run run(volume);
  // Step 5 is run without the earlier steps, so it has to find both files by itself.
  EXPECT_EQ(run.search->RunStep(5), noErr);
  EXPECT_EQ(run.Found(), 2u);
  EXPECT_TRUE(run.search->GetStateFlags() & JmSnapshotSearch::kWindowsExhausted);
  // Found again: not listed twice.
  EXPECT_EQ(run.search->RunStep(4), noErr);
  EXPECT_EQ(run.Found(), 2u);
}

TEST_F(SnapshotSearch, AnUnfinishedSaveIsNeverListed) {
  // A finish date of zero marks the save as unfinished. The index still points to this file, so
  // neither route may list it.
  PutBE32(volume.data() + UInt64(current.block) * blockSize + KwVolumeHeader::kSaveFinishDateOffset, 0);
  Run run(volume);
  EXPECT_EQ(run.search->RunStep(5), noErr);
  ASSERT_EQ(run.Found(), 1u);
  UInt8 head[512];
  UInt32 got = 0;
  ASSERT_EQ((*run.search->GetFoundFiles())[0].fileIO->ReadAt(head, 0, 512, &got), noErr);
  EXPECT_TRUE(std::equal(head, head + 512, older.bytes.begin()));
}

TEST_F(SnapshotSearch, IndexHeadersAreChecked) {
  Run run(volume);
  KwIndexHeader index;
  std::memcpy(index.Bytes(), volume.data() + UInt64(indexBlock) * blockSize, KwIndexHeader::kSize);
  EXPECT_EQ(run.search->CheckIndexHeader(index.Bytes(), nullptr), noErr);
  KwIndexHeader bad = index;
  // Each bad header starts from the good one and differs in a single field, so a refusal can only
  // come from that field.
  bad.SetCurrentSlot(5);
  EXPECT_EQ(run.search->CheckIndexHeader(bad.Bytes(), nullptr), fnfErr);
  bad = index;
  // 16 MB / 512 = 32768, the first sector past the volume's end.
  bad.SetSlotLocation(KwIndexHeader::kFirstSlot, UInt32(kSearchedVolumeBytes / 512), 1);
  EXPECT_EQ(run.search->CheckIndexHeader(bad.Bytes(), nullptr), fnfErr);
}

TEST_F(SnapshotSearch, ExtentTablesAreHeldToTheirLayoutAndTheVolume) {
  Run run(volume);
  KwVolumeHeader header;
  std::memcpy(header.Bytes(), current.bytes.data(), KwVolumeHeader::kSize);
  std::vector<KwExtent> extents;
  // Starts run 100, 102, up to 290, leaving a gap after each block so that no two extents adjoin.
  // The table is full at 96.
  for (UInt32 i = 0; i < 96; ++i) extents.push_back(KwExtent{100 + 2 * i, 1});
  header.SetExtents(extents);
  EXPECT_TRUE(run.search->ExtentsInsideVolume(header, nullptr, 0));
  // The count is written straight into the header, so only the count is wrong and the 96 entries
  // stay valid.
  PutBE32(header.Bytes() + KwVolumeHeader::kExtentCountOffset, 97);
  EXPECT_FALSE(run.search->ExtentsInsideVolume(header, nullptr, 0));
  // The older layout holds 100.
  KwVolumeHeader old;
  std::memcpy(old.Bytes(), current.bytes.data(), KwVolumeHeader::kSize);
  // The version selects the older layout, which has its own offsets, a 16-bit count and 8 bytes
  // per extent.
  old.SetVersion(0x5001);
  PutBE16(old.Bytes() + KwVolumeHeader::kOldExtentCountOffset, 100);
  for (UInt32 i = 0; i < 100; ++i) KwExtent{100 + i, 1}.Write(old.Bytes() + KwVolumeHeader::kOldExtentsOffset + 8 * i);
  EXPECT_TRUE(run.search->ExtentsInsideVolume(old, nullptr, 0));
  PutBE16(old.Bytes() + KwVolumeHeader::kOldExtentCountOffset, 101);
  EXPECT_FALSE(run.search->ExtentsInsideVolume(old, nullptr, 0));
  // Past the volume's end, and a sum that would wrap 32 bits.
  header.SetExtents({KwExtent{disk.formatted.totalBlocks - 1, 2}});
  EXPECT_FALSE(run.search->ExtentsInsideVolume(header, nullptr, 0));
  // 0xFFFFFFFF + 2 is 1 in 32 bits, which would pass a simple end check.
  header.SetExtents({KwExtent{0xFFFFFFFFu, 2}});
  EXPECT_FALSE(run.search->ExtentsInsideVolume(header, nullptr, 0));
}

TEST_F(SnapshotSearch, SpinDownStaysOffWhileTheSearchLives) {
  // Checked before, during and after, so a setting left over from elsewhere is not mistaken for
  // the search's own; the inner scope ends the search before the last check.
  EXPECT_FALSE(IsSpindownDisabled());
  {
    Run run(volume);
    EXPECT_TRUE(run.search->DisabledSpindown());
    EXPECT_TRUE(IsSpindownDisabled());
  }
  EXPECT_FALSE(IsSpindownDisabled());
}

}  // namespace
