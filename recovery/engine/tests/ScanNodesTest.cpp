// The block loop on streams built in memory: the leaf test, probing, the
// record walk's bounds, the window at the stream's end, the declared record
// count and the skip list of snapshot volume files.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanTestSupport.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "snapshot/KwVolumeHeader.h"
#include "storage/io/ZHandleIO.h"

using namespace scantest;

namespace {

// A leaf node of HFS Plus records, offsets written from the end.
class Leaf {
 public:
  explicit Leaf(UInt32 size) : fBytes(size, 0), fFree(kNodeDescriptorSize) {
    fBytes[kNodeKind] = 0xFF;
    fBytes[kNodeHeight] = 1;
  }
  // Places the record at the next free offset (or at `at`).
  Leaf& Add(const std::vector<UInt8>& record, UInt32 at = 0) {
    const UInt32 o = at ? at : fFree;
    const UInt32 i = NodeRecordCount(fBytes.data());
    // A record too long for the node is cut where the offset table begins.
    const size_t table = fBytes.size() - 2 * (i + 2);
    std::memcpy(fBytes.data() + o, record.data(), std::min<size_t>(record.size(), table - o));
    fFree = o + UInt32((record.size() + 1) & ~size_t(1));
    SetNodeOffset(fBytes.data(), UInt32(fBytes.size()), i, UInt16(o));
    SetNodeRecordCount(fBytes.data(), UInt16(i + 1));
    SetNodeOffset(fBytes.data(), UInt32(fBytes.size()), i + 1, UInt16(fFree));
    return *this;
  }
  Leaf& Count(UInt16 count) {
    SetNodeRecordCount(fBytes.data(), count);
    return *this;
  }
  const std::vector<UInt8>& Bytes() const { return fBytes; }

 private:
  std::vector<UInt8> fBytes;
  UInt32 fFree;
};

std::vector<UInt8> Key(UInt32 parent, const std::string& name) {
  std::vector<UInt8> k(8 + 2 * name.size(), 0);
  PutBE16(k.data(), UInt16(6 + 2 * name.size()));
  PutBE32(k.data() + 2, parent);
  PutBE16(k.data() + 6, UInt16(name.size()));
  for (size_t i = 0; i < name.size(); i++) PutBE16(k.data() + 8 + 2 * i, UInt8(name[i]));
  return k;
}

std::vector<UInt8> FolderRecord(UInt32 parent, const std::string& name, UInt32 id) {
  std::vector<UInt8> r = Key(parent, name);
  std::vector<UInt8> data(kHFSPlusFolderRecordSize, 0);
  PutBE16(data.data(), kCatalogFolderRecord);
  PutBE32(data.data() + kHFSPlusFolderID, id);
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<UInt8> FileRecord(UInt32 parent, const std::string& name, UInt32 id, UInt32 first, UInt32 count) {
  std::vector<UInt8> r = Key(parent, name);
  std::vector<UInt8> data(kHFSPlusFileRecordSize, 0);
  PutBE16(data.data(), kCatalogFileRecord);
  PutBE32(data.data() + kHFSPlusFileID, id);
  PutBE64(data.data() + kHFSPlusFileDataFork + kForkLogicalSize, UInt64(count) * 4096);
  PutBE32(data.data() + kHFSPlusFileDataFork + kForkTotalBlocks, count);
  PutBE32(data.data() + kHFSPlusFileDataFork + kForkExtents, first);
  PutBE32(data.data() + kHFSPlusFileDataFork + kForkExtents + 4, count);
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<UInt8> ExtentRecord(UInt32 fileID, UInt32 start, UInt32 first, UInt32 count) {
  std::vector<UInt8> r(kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize, 0);
  PutBE16(r.data(), kHFSPlusExtentKeyLengthValue);
  PutBE32(r.data() + kHFSPlusExtentKeyFileID, fileID);
  PutBE32(r.data() + kHFSPlusExtentKeyStartBlock, start);
  PutBE32(r.data() + kHFSPlusExtentKeySize, first);
  PutBE32(r.data() + kHFSPlusExtentKeySize + 4, count);
  return r;
}

ScanGeometry Geometry(UInt64 ioLength) {
  ScanGeometry g;
  g.blockSize = 4096;
  g.totalBlocks = 100000;
  g.ioLength = ioLength;
  return g;
}

// A stream in memory that keeps the reads asked of it; a read that touches
// a sector in `bad` fails and moves nothing.
class ReadLogIO : public ZIO {
 public:
  explicit ReadLogIO(std::vector<UInt8> bytes) : fBytes(std::move(bytes)) {}
  UInt64 GetLength() override { return fBytes.size(); }
  OSErr SetLength(UInt64) override { return kIOErrFixedLength; }
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override {
    Report(outCount, 0);
    if (ticksPerRead != 0) AdvanceTicks(ticksPerRead);
    reads.push_back({fPosition, count});
    if (fPosition >= fBytes.size()) return eofErr;
    const UInt32 n = UInt32(std::min<UInt64>(count, fBytes.size() - fPosition));
    for (UInt64 s = fPosition / 512; s <= (fPosition + n - 1) / 512; s++)
      if (bad.count(s)) return ioErr;
    std::memcpy(buffer, fBytes.data() + fPosition, n);
    fPosition += n;
    Report(outCount, n);
    return n == count ? noErr : eofErr;
  }
  OSErr Write(const void*, UInt32, UInt32* outCount) override {
    Report(outCount, 0);
    return wPrErr;
  }
  std::vector<std::pair<UInt64, UInt32>> reads;  // position, count
  std::set<UInt64> bad;
  UInt32 ticksPerRead = 0;  // the driven clock moves on by this at each read

 protected:
  ZIO* NewCopy() override { return new ReadLogIO(fBytes); }

 private:
  std::vector<UInt8> fBytes;
};

class ScanNodes : public ::testing::Test {
 protected:
  // A stream of `bytes` with the pieces written at their positions.
  void Stream(std::vector<UInt8> bytes) { fStream = std::move(bytes); }
  void Put(UInt64 at, const std::vector<UInt8>& piece) {
    if (fStream.size() < at + piece.size()) fStream.resize(at + piece.size());
    std::memcpy(fStream.data() + at, piece.data(), piece.size());
  }
  // Scans the stream (all of it, or `length` bytes) with the node sizes.
  void Scan(SInt16 catalog, SInt16 extents, UInt64 length = 0) {
    ZHandleIORef store(0);
    UInt32 moved = 0;
    store->WriteAt(fStream.data(), 0, UInt32(fStream.size()), &moved);
    scan.PrepareWithoutVolume(Geometry(fStream.size()), catalog, extents);
    scan.SetStream(store, {{0, length ? length : fStream.size()}});
    ASSERT_EQ(scan.ScanRanges(), noErr);
  }
  // The same over a store that logs its reads.
  void Scan(ReadLogIO* store, SInt16 catalog, SInt16 extents) {
    scan.PrepareWithoutVolume(Geometry(fStream.size()), catalog, extents);
    scan.SetStream(store, {{0, fStream.size()}});
    ASSERT_EQ(scan.ScanRanges(), noErr);
  }
  std::map<UInt32, ScannedItem> Items() { return ScannedItems(scan); }

  TestRecoveryHost host;
  JmScavenge scan{&host.progress, &host.mainWindow};
  std::vector<UInt8> fStream;
};

}  // namespace

TEST_F(ScanNodes, LeavesAreFoundAtAnySectorAndOnlyWhenTheirLastWordIs14) {
  Put(512 * 3, Leaf(4096).Add(FolderRecord(2, "Found", 20)).Bytes());
  Leaf bad(4096);
  bad.Add(FolderRecord(2, "Lost", 21));
  std::vector<UInt8> b = bad.Bytes();
  PutBE16(b.data() + 4094, 16);
  Put(8192 * 2, b);
  Put(8192 * 4 - 1, {0});
  Scan(4096, 4096);
  const auto items = Items();
  EXPECT_EQ(items.count(20), 1u);
  EXPECT_EQ(items.count(21), 0u);
  // A short stream steps its progress by one sector.
  scan.ReportPhase(JmScavenge::kPhaseScanStart);
  EXPECT_EQ(host.progress.GetMax(), 64u);
}

// The loop passes over steps in runs (to the next report, to the window's
// end) and judges a step whole only where it may be a leaf: leaves on both
// sides of every such edge, next to each other, and right after a step
// that only looks like one are all found.
TEST_F(ScanNodes, LeavesAtTheEdgesOfTheLoopsRunsAreFound) {
  const UInt64 windowSectors = JmScavenge::kWindowSize / 512;
  const UInt64 sectors = 2 * windowSectors + 3;
  const std::vector<UInt64> at = {0, 1, 2, 63, 64, 65, 127, 128, windowSectors - 1, windowSectors,
                                  windowSectors + 1, sectors - 1};
  Put(sectors * 512 - 1, {0});
  UInt32 id = 100;
  for (UInt64 s : at) Put(s * 512, Leaf(512).Add(FolderRecord(2, "L", id++)).Bytes());
  // Kind and height of a leaf, but no offset table: passed over, and the
  // leaf right after it still found.
  Put(300 * 512 + kNodeKind, {0xFF, 1});
  Put(301 * 512, Leaf(512).Add(FolderRecord(2, "N", 99)).Bytes());
  Scan(512, 512);
  const auto items = Items();
  for (UInt32 i = 99; i < id; i++) EXPECT_EQ(items.count(i), 1u) << "folder " << i;
  EXPECT_EQ(items.size(), at.size() + 1);
}

// A node that starts in one read and ends in the next.
TEST_F(ScanNodes, ALeafAcrossTwoReadsIsFound) {
  Put(JmScavenge::kWindowSize - 512, Leaf(4096).Add(FolderRecord(2, "Across", 20)).Bytes());
  Put(JmScavenge::kWindowSize + 4096 - 1 + 512 * 8, {0});
  Scan(4096, 4096);
  EXPECT_EQ(Items().count(20), 1u);
}

TEST_F(ScanNodes, ProbingFindsEachNodeAtItsOwnSize) {
  Put(0, Leaf(4096).Add(FolderRecord(2, "Four", 20)).Bytes());
  Put(8192, Leaf(2048).Add(FolderRecord(2, "Two", 21)).Bytes());
  Put(16384, Leaf(512).Add(FileRecord(2, "Half", 22, 7, 1)).Bytes());
  Put(32768 - 1, {0});
  Scan(0, 0);
  EXPECT_FALSE(scan.NodeSizesKnown());
  const auto items = Items();
  EXPECT_EQ(items.count(20) + items.count(21) + items.count(22), 3u);
}

// Every field a parser reads lies before the record's offset word: a file
// record that runs into the offset table is skipped, its neighbours kept.
TEST_F(ScanNodes, ARecordRunningIntoTheOffsetTableIsSkipped) {
  Leaf leaf(512);
  leaf.Add(FolderRecord(2, "Kept", 20));
  // 14 + 102 = 116; the file record needs 8 + 248 bytes from 256: past 510.
  const std::vector<UInt8> file = FileRecord(2, "Cut", 30, 9, 1);
  std::vector<UInt8> bytes = leaf.Add(file, 256).Bytes();
  PutBE16(bytes.data() + 512 - 6, 0);  // the free-space word
  Put(0, bytes);
  Scan(512, 512);
  const auto items = Items();
  EXPECT_EQ(items.count(20), 1u);
  EXPECT_EQ(items.count(30), 0u);
  EXPECT_TRUE(ScannedExtents(scan).empty());
}

TEST_F(ScanNodes, RecordsBeyondTheDeclaredCountOnlyWithThePreference) {
  for (bool past : {false, true}) {
    SCOPED_TRACE(past);
    host.scanPastRecordCount = past;
    fStream.clear();
    Put(0, Leaf(4096).Add(FolderRecord(2, "In", 20)).Add(FolderRecord(2, "Out", 21)).Count(1).Bytes());
    Put(8192, Leaf(4096).Add(ExtentRecord(40, 0, 100, 1)).Add(ExtentRecord(41, 0, 200, 1)).Count(1).Bytes());
    Put(16384 - 1, {0});
    // Extents first: no catalog record has been filed when they are met.
    std::vector<UInt8> reordered(fStream.size());
    std::memcpy(reordered.data(), fStream.data() + 8192, 8192);
    std::memcpy(reordered.data() + 8192, fStream.data(), 8192);
    fStream = reordered;
    Scan(4096, 4096);
    const auto items = Items();
    EXPECT_EQ(items.at(20).position, 2);
    EXPECT_EQ(items.count(21), past ? 1u : 0u);
    if (past) {
      EXPECT_EQ(items.at(21).position, 1);
    }
    const auto runs = ScannedExtents(scan);
    EXPECT_EQ(runs.count({40, kDataForkType}), 1u);
    EXPECT_EQ(runs.count({41, kDataForkType}), 0u);
  }
}

// Past the stream's end the window holds zeros, not what an earlier fill
// left there: a node cut by the end cannot borrow its offset table.
TEST_F(ScanNodes, BytesPastTheStreamsEndReadAsZeros) {
  const UInt32 node = 8192;
  const UInt32 window = JmScavenge::kWindowSize;
  const UInt64 length = window + 4096;
  // The window is refilled at the first step whose node leaves it.
  const UInt64 refill = window - node + 512;
  const UInt64 last = length - 512;
  // In the last sector a leaf descriptor and a folder record...
  std::vector<UInt8> head(512, 0);
  head[kNodeKind] = 0xFF;
  head[kNodeHeight] = 1;
  SetNodeRecordCount(head.data(), 1);
  const std::vector<UInt8> folder = FolderRecord(2, "Ghost", 99);
  std::memcpy(head.data() + 14, folder.data(), folder.size());
  Put(last, head);
  // ...and where its offset table would lie in the refilled window, the
  // bytes an earlier fill had there.
  const UInt64 stale = (last - refill) + node - 2;
  std::vector<UInt8> word(2);
  PutBE16(word.data(), 14);
  Put(stale, word);
  Put(length - 1, {0});
  Scan(SInt16(node), SInt16(node));
  EXPECT_EQ(Items().count(99), 0u);
}

// The window reads the stream in whole pieces at multiples of their size,
// each byte once; a node that runs past a piece is judged whole.
TEST_F(ScanNodes, TheWindowReadsWholeAlignedPiecesOnce) {
  const UInt64 piece = JmScavenge::kWindowSize;
  Put(0, Leaf(4096).Add(FolderRecord(2, "First", 20)).Bytes());
  Put(piece - 2048, Leaf(4096).Add(FolderRecord(2, "Across", 21)).Bytes());
  Put(2 * piece - 512, Leaf(4096).Add(FolderRecord(2, "Late", 22)).Bytes());
  Put(3 * piece + 4096 - 1, {0});
  ZIORef store(new ReadLogIO(fStream), false);
  auto* log = static_cast<ReadLogIO*>(store.Get());
  Scan(log, 4096, 4096);
  const auto items = Items();
  EXPECT_EQ(items.count(20) + items.count(21) + items.count(22), 3u);
  const std::vector<std::pair<UInt64, UInt32>> reads = {
      {0, UInt32(piece)}, {piece, UInt32(piece)}, {2 * piece, UInt32(piece)}, {3 * piece, 4096}};
  EXPECT_EQ(log->reads, reads);
}

// A read that fails is tried again as a 128 KB window at the step: the loop
// goes on up to the window that meets the bad sector, as it did when every
// read was one, and ends there.
TEST_F(ScanNodes, AReadErrorEndsTheLoopWhereASmallWindowMeetsIt) {
  const UInt64 piece = JmScavenge::kWindowSize, small = JmScavenge::kFallbackWindowSize;
  static_assert(JmScavenge::kFallbackWindowSize < JmScavenge::kWindowSize);
  Put(piece - 8192, Leaf(4096).Add(FolderRecord(2, "Before", 20)).Bytes());
  Put(piece + 20 * 1024, Leaf(4096).Add(FolderRecord(2, "Near", 21)).Bytes());
  Put(piece + small - 28 * 1024, Leaf(4096).Add(FolderRecord(2, "Closer", 22)).Bytes());
  Put(2 * piece - 16 * 1024, Leaf(4096).Add(FolderRecord(2, "After", 23)).Bytes());
  Put(2 * piece - 1, {0});
  ZIORef store(new ReadLogIO(fStream), false);
  auto* log = static_cast<ReadLogIO*>(store.Get());
  // Past the first small window, before the last node.
  log->bad.insert((piece + small + (piece - small) / 2) / 512);
  Scan(log, 4096, 4096);
  const auto items = Items();
  EXPECT_EQ(items.count(20) + items.count(21) + items.count(22), 3u);
  EXPECT_EQ(items.count(23), 0u);
  EXPECT_EQ(log->reads.back().second, JmScavenge::kFallbackWindowSize) << "the last read is the small one";
}

// The progress is reported by the clock, not by the record or the sector:
// 10^5 records under a clock that stands still give a report at the start
// and one at the end; with the clock moving on at each read (a second each),
// one report per read at most.
TEST_F(ScanNodes, ReportsComeByTheClockNotByTheRecord) {
  testsupport::DrivenClock clock;
  // Leaves of 29 folders and a file each.
  constexpr UInt32 kRecords = 100000, kPerLeaf = 30;
  UInt64 files = 0;
  for (UInt32 n = 0; n < kRecords; n += kPerLeaf) {
    Leaf leaf(4096);
    for (UInt32 k = n; k < std::min(n + kPerLeaf, kRecords); ++k) {
      const std::string name = "F" + std::to_string(k);
      const bool file = k % kPerLeaf == 0;
      leaf.Add(file ? FileRecord(2, name, 100 + k, 0, 0) : FolderRecord(2, name, 100 + k));
      files += file ? 1 : 0;
    }
    Put(UInt64(n / kPerLeaf) * 4096, leaf.Bytes());
  }
  for (const UInt32 ticks : {0u, 60u}) {
    SCOPED_TRACE(ticks);
    JmScavenge counted(&host.progress, &host.mainWindow);
    int reports = 0;
    host.progress.onSetValue = [&] { ++reports; };
    ZIORef store(new ReadLogIO(fStream), false);
    auto* log = static_cast<ReadLogIO*>(store.Get());
    log->ticksPerRead = ticks;
    counted.PrepareWithoutVolume(Geometry(fStream.size()), 4096, 4096);
    counted.SetStream(log, {{0, fStream.size()}});
    ASSERT_EQ(counted.ScanRanges(), noErr);
    host.progress.onSetValue = nullptr;
    EXPECT_EQ(ScannedItems(counted).size(), kRecords);
    EXPECT_EQ(host.progress.foundCount, files) << "the last report shows every file found";
    EXPECT_LE(reports, ticks == 0 ? 2 : int(log->reads.size()) + 2);
  }
}

// The skip list: a snapshot volume header met in the stream, its table read
// by its version's layout and only its first `count` entries, in 64 bits.
TEST_F(ScanNodes, SnapshotFileExtentsAreSkippedToTheirFirstByte) {
  const UInt32 bs = 4096;
  KwVolumeHeader header;
  header.SetSignature(KwVolumeHeader::kSignature);
  header.SetVersion(KwVolumeHeader::kVersion);
  header.SetFileType(KwVolumeHeader::kFileType);
  header.SetBlockSize(bs);
  header.SetExtents({{8, 2}});
  // A stale entry beyond the count.
  KwExtent{16, 4}.Write(header.Bytes() + KwVolumeHeader::kExtentsOffset + KwExtent::kSize);
  Put(0, std::vector<UInt8>(header.Bytes(), header.Bytes() + KwVolumeHeader::kSize));
  // A leaf whose last byte touches the first skipped byte, one before it,
  // one inside the extent and one in the stale entry's blocks.
  Put(8 * bs - 4096, Leaf(4096).Add(FolderRecord(2, "Touching", 20)).Bytes());
  Put(8 * bs - 8192, Leaf(4096).Add(FolderRecord(2, "Before", 21)).Bytes());
  Put(9 * bs, Leaf(4096).Add(FolderRecord(2, "Inside", 22)).Bytes());
  Put(17 * bs, Leaf(4096).Add(FolderRecord(2, "Stale", 23)).Bytes());
  Put(24 * bs - 1, {0});
  Scan(4096, 4096);
  const auto items = Items();
  EXPECT_EQ(items.count(20), 0u);
  EXPECT_EQ(items.count(21), 1u);
  EXPECT_EQ(items.count(22), 0u);
  EXPECT_EQ(items.count(23), 1u);
  ASSERT_EQ(scan.GetSkipList().size(), 1u);
}

TEST_F(ScanNodes, SkipRangesAre64BitAndInTheVolumesBytes) {
  struct Row {
    const char* label;
    bool hfsPlus;
    UInt32 version;
    UInt32 allocationStart;
    UInt64 embedded;
    UInt64 start, length;
  } rows[] = {
      {"HFS Plus beyond 4 GiB", true, KwVolumeHeader::kVersion, 0, 0, 0x300000ull * 4096, 0x20000ull * 4096},
      {"wrapped HFS Plus", true, KwVolumeHeader::kVersion, 0, 0x8000, 0x8000 + 0x300000ull * 4096,
       0x20000ull * 4096},
      {"HFS: after the allocation start", false, KwVolumeHeader::kVersion, 6, 0, 6 * 512 + 0x300000ull * 4096,
       0x20000ull * 4096},
      {"older layout", true, 0x6002, 0, 0, 0x300000ull * 4096, 0x20000ull * 4096},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    KwVolumeHeader header;
    header.SetSignature(KwVolumeHeader::kSignature);
    header.SetVersion(row.version);
    header.SetFileType(KwVolumeHeader::kFileType);
    header.SetBlockSize(4096);
    header.SetAllocationStart(row.allocationStart);
    if (row.version == KwVolumeHeader::kVersion) {
      header.SetExtents({{0x300000, 0x20000}});
    } else {
      PutBE16(header.Bytes() + KwVolumeHeader::kOldExtentCountOffset, 1);
      KwExtent{0x300000, 0x20000}.Write(header.Bytes() + KwVolumeHeader::kOldExtentsOffset);
    }
    ScanGeometry g = Geometry(1 << 20);
    g.hfsPlus = row.hfsPlus;
    g.embeddedOffset = row.embedded;
    JmScavenge s(&host.progress, &host.mainWindow);
    s.PrepareWithoutVolume(g, 4096, 4096);
    s.NoteSnapshotHeader(header.Bytes(), KwVolumeHeader::kSize);
    ASSERT_EQ(s.GetSkipList().size(), 1u);
    EXPECT_EQ(s.GetSkipList()[0].start, row.start);
    EXPECT_EQ(s.GetSkipList()[0].length, row.length);
  }
}
