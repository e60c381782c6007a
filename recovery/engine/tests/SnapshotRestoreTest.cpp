// The restore from a snapshot volume file on disks in memory: damaged
// structures are put back byte for byte, and a snapshot that does not fit
// its target is refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "recovery/engine/JMRepair.h"
#include "recovery/engine/tests/support/RecordingStore.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using namespace enginetest;

constexpr UInt64 kRestoredVolumeBytes = 8ull << 20;

std::vector<UInt8> SnapshotBytes(const TestDisk& disk, const SnapshotOptions& options = {}) {
  return MakeSnapshotFile(disk, options);
}

// Both results start at -1, which is not noErr, so a step that was never reached reads as a
// failure. When Open fails, run keeps its -1.
struct Outcome {
  OSErr open = -1;
  OSErr run = -1;
  std::vector<UInt8> bytes;
  std::vector<IORange> writes;
  bool skippedDrivers = false;
};

// Restores `file` onto a copy of `target` as a whole device.
Outcome Restore(const std::vector<UInt8>& target, const std::vector<UInt8>& file, bool asDevice = true) {
  Outcome out;
  ZIORef disk(new RecordingStore(target), false);
  ZIORef snapshot(new RecordingStore(file), false);
  VsResult entry;
  entry.fileIO = snapshot.Get();
  entry.baseIO = disk.Get();
  // Without a device the entry names only the base store, so a test can pass a bare volume instead
  // of a whole disk.
  entry.deviceIO = asDevice ? disk.Get() : nullptr;
  entry.fileType = 'VStp';
  {
    // The repair lives in its own scope so that it is destroyed before the target's bytes and
    // writes are read. Whatever its destructor does to the store is then part of the outcome.
    JMRepair repair(entry, nullptr, nullptr);
    out.open = repair.Open();
    if (out.open == noErr) out.run = repair.Run();
    out.skippedDrivers = repair.SkippedDrivers();
  }
  // The entry was only lent the stores. It lets go of them while the two references above still
  // hold them.
  entry.fileIO = entry.baseIO = entry.deviceIO = nullptr;
  auto* recorded = static_cast<RecordingStore*>(disk.Get());
  out.bytes = recorded->Bytes();
  out.writes = recorded->writes;
  // Each test that goes through Restore also checks here that the snapshot is only read.
  EXPECT_TRUE(static_cast<RecordingStore*>(snapshot.Get())->writes.empty()) << "the snapshot file was written";
  return out;
}

// Damage of the kind the tests of the real disks make, on disk bytes.
void Zero(std::vector<UInt8>& bytes, UInt64 at, UInt64 length) {
  std::fill(bytes.begin() + at, bytes.begin() + at + length, 0);
}

// The damage reaches the volume's trees as well as the low-level area before it, so a full restore
// has to use the saved trees, block 0, the map and the driver data. The caller's intact copy in
// disk.bytes stays as the yardstick.
void DamageEverything(const TestDisk& disk, std::vector<UInt8>& bytes) {
  Zero(bytes, CatalogPlace(disk).offset, 512);           // catalog header node
  Zero(bytes, ExtentsPlace(disk).offset, 512);           // extents header node
  // With the 512-byte nodes of an HFS catalog these 4096 bytes are nodes 8 to 15. With 4096-byte
  // nodes they are node 1 alone.
  Zero(bytes, CatalogPlace(disk).offset + 4096, 4096);   // an index or leaf node
  std::fill(bytes.begin(), bytes.begin() + 512, 0xA5);   // block 0
  PutBE32(bytes.data() + 512 + kPMPartBlkCnt, 17);       // the map's own entry
  Zero(bytes, disk.driverOffset, disk.driverBytes);      // the driver partition
}

// Offsets inside the snapshot file.
UInt64 RunOffset(const std::vector<UInt8>& file, KwRun run) {
  // A run is a pair of big-endian words in the file's header: first sector, then sector count. The
  // run's value is the offset of that pair. A first sector of 3 gives byte 1536; widening before
  // the multiplication keeps large sector numbers from wrapping.
  return UInt64(GetBE32(file.data() + run)) * 512;
}

class SnapshotRestore : public ::testing::Test {
 protected:
  // Restore hands JMRepair no window or device, yet its window and its calls show up here, so the
  // host has to exist while a restore runs.
  TestRecoveryHost host;
};

TEST_F(SnapshotRestore, PutsBackEveryDamagedStructureOfEachKind) {
  for (HFSVolumeKind kind : {HFSVolumeKind::kHFSPlus, HFSVolumeKind::kHFS, HFSVolumeKind::kHFSPlusWrapped}) {
    SCOPED_TRACE(int(kind));
    const TestDisk disk = MakeTestDisk(kind, kRestoredVolumeBytes);
    const std::vector<UInt8> file = SnapshotBytes(disk);
    std::vector<UInt8> damaged = disk.bytes;
    DamageEverything(disk, damaged);
    const Outcome out = Restore(damaged, file);
    ASSERT_EQ(out.open, noErr);
    ASSERT_EQ(out.run, noErr);
    EXPECT_FALSE(out.skippedDrivers);
    // Comparing the whole disk catches both a structure left damaged and a stray write elsewhere.
    EXPECT_TRUE(out.bytes == disk.bytes) << "the disk differs from the one saved";

    // Our checker finds nothing on the restored trees.
    ZIORef store(new RecordingStore(std::vector<UInt8>(out.bytes.begin() + disk.volumeOffset,
                                                       out.bytes.begin() + disk.volumeOffset + disk.volumeBytes)),
                 false);
    ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store.Get(), true);
    ASSERT_NE(volume, nullptr);
    ZIOBTree* tree = nullptr;
    ASSERT_EQ(volume->GetCatalogTree(&tree, nullptr), noErr);
    EXPECT_EQ(tree->Verify(nullptr), noErr);
    ASSERT_EQ(volume->GetExtentsTree(&tree, nullptr), noErr);
    EXPECT_EQ(tree->Verify(nullptr), noErr);
    volume->Release();
  }
  // The three rounds share one host, so these two checks hold for the rounds together, not for
  // each kind.
  EXPECT_GT(host.repairWindowIdles, 0);
  EXPECT_TRUE(host.Called("RepairWindow Show"));
}

TEST_F(SnapshotRestore, AWrappedVolumeIsRestoredBeforeItsWrapper) {
  const TestDisk disk = MakeTestDisk(HFSVolumeKind::kHFSPlusWrapped, kRestoredVolumeBytes);
  // With an embedded offset of 0 the two headers looked up below would be the same place, and
  // their order would mean nothing.
  ASSERT_NE(disk.formatted.embeddedOffset, 0u);
  const Outcome out = Restore(disk.bytes, SnapshotBytes(disk));
  ASSERT_EQ(out.run, noErr);
  const UInt64 plusHeader = disk.volumeOffset + disk.formatted.embeddedOffset + 1024;
  const UInt64 wrapperMDB = disk.volumeOffset + 1024;
  // Gives the index of the earliest write that covers a byte, or -1 if none does. Ranges are
  // half-open: a write of 512 bytes at 0 covers byte 511 but not 512.
  auto first = [&](UInt64 at) {
    for (size_t i = 0; i < out.writes.size(); ++i)
      if (out.writes[i].start <= at && at < out.writes[i].start + out.writes[i].length) return long(i);
    return -1L;
  };
  // A missing write has to be ruled out first, because -1 would pass the order check below.
  ASSERT_GE(first(plusHeader), 0);
  ASSERT_GE(first(wrapperMDB), 0);
  EXPECT_LT(first(plusHeader), first(wrapperMDB));
  // Block 0 and the map come first of all.
  EXPECT_EQ(out.writes.front().start, 0u);
}

TEST_F(SnapshotRestore, AlternateHeaderGoesByTheSavedBlockCountWithoutMapOrWrapper) {
  const TestDisk disk = MakeTestDisk(HFSVolumeKind::kHFSPlus, kRestoredVolumeBytes);
  SnapshotOptions options;
  options.lowLevel = false;
  const std::vector<UInt8> file = SnapshotBytes(disk, options);
  // The volume alone as the write target, with room behind it.
  std::vector<UInt8> partition(disk.bytes.begin() + disk.volumeOffset,
                               disk.bytes.begin() + disk.volumeOffset + disk.volumeBytes);
  // The tail makes the store longer than the volume, so a place counted from the store's end
  // differs from one counted in blocks. If the blocks fill 8388608 bytes, the alternate header
  // belongs at 8387584, while counting from the store's end would give 8453120, inside the tail.
  partition.resize(partition.size() + 65536, 0xEE);
  std::vector<UInt8> damaged = partition;
  Zero(damaged, disk.volumeBytes - 1024, 512);
  const Outcome out = Restore(damaged, file, false);
  ASSERT_EQ(out.run, noErr);
  const UInt64 where = UInt64(disk.formatted.blockSize) * disk.formatted.totalBlocks - 1024;
  EXPECT_TRUE(std::equal(out.bytes.begin() + where, out.bytes.begin() + where + 512,
                         file.begin() + RunOffset(file, kRunHFSPlusAlternateHeader)));
  EXPECT_TRUE(std::all_of(out.bytes.end() - 65536, out.bytes.end(), [](UInt8 b) { return b == 0xEE; }));
}

TEST_F(SnapshotRestore, FreeNodesBetweenMarkedOnesAreWrittenAsZeros) {
  const TestDisk disk = MakeTestDisk(HFSVolumeKind::kHFSPlus, kRestoredVolumeBytes);
  std::vector<UInt8> file = SnapshotBytes(disk);
  // The run begins with node 0, the header node, so the node size and node count can be read from
  // the saved copy itself.
  const UInt64 nodesAt = RunOffset(file, kRunHFSPlusCatalogNodes);
  const UInt32 nodeSize = GetBE16(file.data() + nodesAt + kHeaderRecordOffset + kHdrNodeSize);
  const UInt32 total = GetBE32(file.data() + nodesAt + kHeaderRecordOffset + kHdrTotalNodes);
  ASSERT_GE(total, 6u);
  // Nodes 0, 1 and 5 marked: the file's second and third nodes become 1 and
  // 5. The catalog's nodes are the file's last run: give it a third node.
  ASSERT_EQ(nodesAt + GetBE32(file.data() + kRunHFSPlusCatalogNodes + 4) * 512ull, file.size());
  file.resize(nodesAt + 3ull * nodeSize, 0x3C);
  // Runs count sectors: three nodes of 4096 bytes make 24.
  PutBE32(file.data() + kRunHFSPlusCatalogNodes + 4, UInt32(3ull * nodeSize / 512));
  UInt8* bitmap = file.data() + RunOffset(file, kRunHFSPlusCatalogBitmap);
  std::memset(bitmap, 0, (total + 7) / 8);
  // The highest bit of a byte is its first node: 0x80 is node 0, 0x40 node 1 and 0x04 node 5.
  bitmap[0] = 0x80 | 0x40 | 0x04;
  std::vector<UInt8> target = disk.bytes;
  const UInt64 catalog = CatalogPlace(disk).offset;
  // Nodes that were zero already would hide a restore that skips them. After this fill, only a
  // real write can turn nodes 2 to 4 into zeros.
  std::fill(target.begin() + catalog, target.begin() + catalog + 6 * nodeSize, 0x5A);
  const Outcome out = Restore(target, file);
  ASSERT_EQ(out.run, noErr);
  for (UInt32 j = 2; j <= 4; ++j)
    EXPECT_TRUE(std::all_of(out.bytes.begin() + catalog + j * nodeSize, out.bytes.begin() + catalog + (j + 1) * nodeSize,
                            [](UInt8 b) { return b == 0; }))
        << j;
  // The run holds marked nodes only, packed in order, so node 5 of the tree comes from position 2
  // of the run.
  EXPECT_TRUE(std::equal(out.bytes.begin() + catalog + 5 * nodeSize, out.bytes.begin() + catalog + 6 * nodeSize,
                         file.begin() + nodesAt + 2 * nodeSize));
}

// One damage of the snapshot per row; each refused with the disk unchanged.
struct Refusal {
  const char* name;
  HFSVolumeKind kind;
  // Gets the intact disk for its layout and changes only the snapshot file.
  std::function<void(const TestDisk&, std::vector<UInt8>&)> damage;
};

// More sectors at the end of the file; the first one's number.
UInt32 Grow(std::vector<UInt8>& file, UInt32 sectors) {
  // Counts on a file of whole sectors: at 10240 bytes the first new sector is 20.
  const UInt32 first = UInt32(file.size() / 512);
  file.resize(file.size() + size_t(sectors) * 512, 0);
  return first;
}

void SetRun(std::vector<UInt8>& file, KwRun run, UInt32 first, UInt32 count) {
  PutBE32(file.data() + run, first);
  PutBE32(file.data() + run + 4, count);
}

TEST_F(SnapshotRestore, RefusesASnapshotThatDoesNotFitBeforeWritingAnything) {
  const std::vector<Refusal> rows = {
      {"node size 0", HFSVolumeKind::kHFSPlus,
       [](const TestDisk&, std::vector<UInt8>& f) {
         PutBE16(f.data() + RunOffset(f, kRunHFSPlusCatalogNodes) + kHeaderRecordOffset + kHdrNodeSize, 0);
       }},
      {"total nodes beyond the fork", HFSVolumeKind::kHFSPlus,
       [](const TestDisk& d, std::vector<UInt8>& f) {
         const UInt64 at = RunOffset(f, kRunHFSPlusCatalogNodes) + kHeaderRecordOffset;
         const UInt32 nodeSize = GetBE16(f.data() + at + kHdrNodeSize);
         // One node more than the fork can hold: a fork of 65536 bytes with 4096-byte nodes has
         // room for 16, so the header claims 17.
         PutBE32(f.data() + at + kHdrTotalNodes, UInt32(CatalogPlace(d).bytes / nodeSize + 1));
       }},
      {"node bitmap run short", HFSVolumeKind::kHFSPlus,
       [](const TestDisk&, std::vector<UInt8>& f) { PutBE32(f.data() + kRunHFSPlusCatalogBitmap + 4, 0); }},
      {"nodes run short of the marked nodes", HFSVolumeKind::kHFS,
       [](const TestDisk&, std::vector<UInt8>& f) {
         // Marks the first sixteen nodes but leaves the nodes run at its old length.
         UInt8* bitmap = f.data() + RunOffset(f, kRunHFSCatalogBitmap);
         bitmap[0] = 0xFF;
         bitmap[1] = 0xFF;
       }},
      {"HFS bitmap run too long", HFSVolumeKind::kHFS,
       [](const TestDisk& d, std::vector<UInt8>& f) {
         HFSMasterDirectoryBlock mdb;
         DecodeMasterDirectoryBlock(d.bytes.data() + d.volumeOffset + 1024, &mdb);
         // The volume bitmap has to end before the first allocation block. With drVBMSt 3 and
         // drAlBlSt 7 there is room for 4 sectors, and this asks for 5. Grow puts those sectors in
         // the file, so the run is sound there and only its destination is too small.
         const UInt32 sectors = UInt32(mdb.drAlBlSt - mdb.drVBMSt + 1);
         SetRun(f, kRunHFSBitmap, Grow(f, sectors), sectors);
       }},
      {"map with pmMapBlkCnt 0", HFSVolumeKind::kHFSPlus,
       [](const TestDisk&, std::vector<UInt8>& f) { PutBE32(f.data() + RunOffset(f, kRunPartitionMap) + 4, 0); }},
      {"extents outside the volume", HFSVolumeKind::kHFSPlus,
       [](const TestDisk& d, std::vector<UInt8>& f) {
         UInt8* vh = f.data() + RunOffset(f, kRunHFSPlusHeader);
         PutBE32(vh + kVHCatalogFile + kForkExtents, d.formatted.totalBlocks + 64);
       }},
      {"HFS extents outside the volume", HFSVolumeKind::kHFS,
       [](const TestDisk&, std::vector<UInt8>& f) {
         UInt8* mdb = f.data() + RunOffset(f, kRunHFSMasterDirectoryBlock);
         // Start block 65520 cannot exist here, since 8 MiB holds at most 16384 blocks of 512
         // bytes.
         PutBE16(mdb + kMDBCTExtRec, 0xFFF0);
       }},
      {"blocks beyond the volume", HFSVolumeKind::kHFSPlus,
       [](const TestDisk& d, std::vector<UInt8>& f) {
         // The saved extents stay as they were; only the claimed volume size outgrows the
         // partition.
         PutBE32(f.data() + RunOffset(f, kRunHFSPlusHeader) + kVHTotalBlocks, d.formatted.totalBlocks * 2);
       }},
      {"a destination over the snapshot file", HFSVolumeKind::kHFSPlus,
       [](const TestDisk& d, std::vector<UInt8>& f) {
         // The header says the file lies where the catalog does.
         const UInt32 block = UInt32((CatalogPlace(d).offset - d.volumeOffset) / d.formatted.blockSize);
         // Blocks count from the volume's start, not the disk's: a catalog 1 MiB into the volume
         // is block 256 when blocks are 4096 bytes. Restoring it would overwrite the snapshot
         // being read.
         PutBE32(f.data() + KwVolumeHeader::kExtentsOffset, block);
       }},
      {"a saved map without the volume's partition", HFSVolumeKind::kHFSPlus,
       [](const TestDisk& d, std::vector<UInt8>& f) {
         // Map entries count from 1, so entry 2 lies 512 bytes into the run.
         UInt8* entry = f.data() + RunOffset(f, kRunPartitionMap) + (d.volumeIndex - 1) * 512;
         PutBE32(entry + kPMPyPartStart, kVolumeStart + 8);
       }},
      {"a run past the end of the file", HFSVolumeKind::kHFSPlus,
       [](const TestDisk&, std::vector<UInt8>& f) {
         // The count alone equals the whole file, and the run starts after the header, so its end
         // must lie past the file's end.
         PutBE32(f.data() + kRunHFSPlusCatalogNodes + 4, UInt32(f.size() / 512));
       }},
      {"an unfinished save", HFSVolumeKind::kHFSPlus,
       [](const TestDisk&, std::vector<UInt8>& f) { PutBE32(f.data() + KwVolumeHeader::kSaveFinishDateOffset, 0); }},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh disk and snapshot for each row keep one row's damage out of the next.
    const TestDisk disk = MakeTestDisk(row.kind, kRestoredVolumeBytes);
    std::vector<UInt8> file = SnapshotBytes(disk);
    row.damage(disk, file);
    std::vector<UInt8> damaged = disk.bytes;
    DamageEverything(disk, damaged);
    // The host outlives the rows; clearing its calls makes the checks below speak for this row
    // only.
    host.calls.clear();
    const Outcome out = Restore(damaged, file);
    // A refusal may come from Open or from Run. Run's result counts only when Open succeeded.
    EXPECT_NE(out.open == noErr ? out.run : out.open, noErr);
    EXPECT_TRUE(out.writes.empty());
    EXPECT_TRUE(out.bytes == damaged);
    // The refusal has to come before volumes are closed and before the window is shown, not just
    // before the first write.
    EXPECT_FALSE(host.Called("CloseAllVolumes"));
    EXPECT_FALSE(host.Called("RepairWindow Show"));
  }
}

TEST_F(SnapshotRestore, ADriverRunShorterThanItsEntriesSkipsTheDriversOnly) {
  const TestDisk disk = MakeTestDisk(HFSVolumeKind::kHFSPlus, kRestoredVolumeBytes);
  std::vector<UInt8> file = SnapshotBytes(disk);
  // One sector less than was saved, so the run no longer covers the driver entries.
  PutBE32(file.data() + kRunDriverData + 4, GetBE32(file.data() + kRunDriverData + 4) - 1);
  std::vector<UInt8> damaged = disk.bytes;
  DamageEverything(disk, damaged);
  const Outcome out = Restore(damaged, file);
  ASSERT_EQ(out.run, noErr);
  EXPECT_TRUE(out.skippedDrivers);
  // The driver partition keeps its damage; everything else is back.
  std::vector<UInt8> expected = disk.bytes;
  // DamageEverything left zeros in the driver partition, so the expected disk is the saved one
  // with that range zeroed.
  Zero(expected, disk.driverOffset, disk.driverBytes);
  EXPECT_TRUE(out.bytes == expected);
}

TEST_F(SnapshotRestore, WritesStayInsideWhatTheCheckRecorded) {
  const TestDisk disk = MakeTestDisk(HFSVolumeKind::kHFSPlus, kRestoredVolumeBytes);
  const Outcome out = Restore(disk.bytes, SnapshotBytes(disk));
  ASSERT_EQ(out.run, noErr);
  const UInt64 volumeEnd = disk.volumeOffset + disk.volumeBytes;
  for (const IORange& w : out.writes) {
    const bool lowLevel = w.start + w.length <= UInt64(kVolumeStart) * 512;
    // A write that starts before the volume and runs into it meets neither condition and fails.
    const bool inVolume = w.start >= disk.volumeOffset && w.start + w.length <= volumeEnd;
    EXPECT_TRUE(lowLevel || inVolume) << w.start << "+" << w.length;
  }
}

}  // namespace

// An entry with no store to read the snapshot through answers an I/O
// error (the program's text follows the number) and still gets its window.
TEST(SnapshotRestoreOpen, AnEntryWithoutItsStoreIsAnIOError) {
  TestRecoveryHost host;
  VsResult entry;
  entry.fileType = 'VStp';
  JMRepair repair(entry, nullptr, nullptr);
  EXPECT_EQ(repair.Open(), ioErr);
  // The error from Open stays readable afterwards, without a call to Run.
  EXPECT_EQ(repair.GetResult(), ioErr);
}
