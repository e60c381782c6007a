// The preview's sector store: runs mapped and filled in order, sectors
// served from the matching store offset, the volume sector base, refused
// overlaps, the end of a file's runs, offsets beyond 4 GiB, only written
// pieces kept, and reads from a second thread that leave the store's
// position alone.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "formats/HFSFormat.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt32 kExtents = kHFSExtentsFileID;
constexpr UInt32 kCatalog = kHFSCatalogFileID;
constexpr UInt32 kBitmap = kHFSAllocationFileID;

// Sectors whose bytes say which sector of which data they are.
std::vector<UInt8> Sectors(UInt32 count, UInt8 tag) {
  std::vector<UInt8> bytes(size_t(count) * 512);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = UInt8(tag + i / 512 * 7 + i % 251);
  return bytes;
}

std::vector<UInt8> Sector(const std::vector<UInt8>& data, UInt32 index) {
  return std::vector<UInt8>(data.begin() + index * 512, data.begin() + (index + 1) * 512);
}

std::vector<UInt8> Read(JMVirtualRebuild& store, UInt64 sector, OSErr* err = nullptr) {
  std::vector<UInt8> buffer(512, 0xEE);
  OSErr e = store.ReadSector(sector, buffer.data());
  if (err) *err = e;
  return buffer;
}

// A store of any length that keeps only the 4 KB blocks written to it.
class SparseStore : public ZIO {
 public:
  SparseStore() { fWritable = true; }
  UInt64 GetLength() override { return fLength; }
  OSErr SetLength(UInt64 length) override {
    fLength = length;
    for (auto it = fBlocks.lower_bound((length + kBlock - 1) / kBlock); it != fBlocks.end();) it = fBlocks.erase(it);
    return noErr;
  }
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override {
    Report(outCount, 0);
    if (fPosition >= fLength) return eofErr;
    const UInt32 n = UInt32(std::min<UInt64>(count, fLength - fPosition));
    UInt8* out = static_cast<UInt8*>(buffer);
    for (UInt32 i = 0; i < n; i++) {
      auto it = fBlocks.find((fPosition + i) / kBlock);
      out[i] = it == fBlocks.end() ? 0 : it->second[(fPosition + i) % kBlock];
    }
    fPosition += n;
    Report(outCount, n);
    return n == count ? noErr : eofErr;
  }
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    const UInt8* in = static_cast<const UInt8*>(buffer);
    for (UInt32 i = 0; i < count; i++) {
      const UInt64 at = fPosition + i;
      auto it = fBlocks.find(at / kBlock);
      if (it == fBlocks.end()) {
        if (in[i] == 0) continue;
        it = fBlocks.emplace(at / kBlock, std::array<UInt8, kBlock>{}).first;
      }
      it->second[at % kBlock] = in[i];
    }
    fPosition += count;
    fLength = std::max(fLength, fPosition);
    Report(outCount, count);
    ++writes;
    return noErr;
  }
  int writes = 0;

 protected:
  ZIO* NewCopy() override { return new SparseStore(); }

 private:
  static constexpr UInt64 kBlock = 4096;
  UInt64 fLength = 0;
  std::map<UInt64, std::array<UInt8, kBlock>> fBlocks;
};

TEST(JMVirtualRebuild, RunsAreFilledInMappingOrderAndServedSectorBySector) {
  JMVirtualRebuild store(nullptr);
  ASSERT_EQ(store.MapPrimaryHeader(2), noErr);
  ASSERT_EQ(store.MapAlternateHeader(20478), noErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 300, 3), noErr);
  ASSERT_EQ(store.MapFileRange(kExtents, 100, 4), noErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 200, 2), noErr);
  ASSERT_EQ(store.MapFileRange(kBitmap, 3, 1), noErr);

  const std::vector<UInt8> catalog = Sectors(5, 1), extents = Sectors(4, 90), header = Sectors(1, 200);
  EXPECT_EQ(store.WriteFileData(kCatalog, catalog.data(), catalog.size()), noErr);
  EXPECT_EQ(store.WriteFileData(kExtents, extents.data(), extents.size()), noErr);
  EXPECT_EQ(store.WritePrimaryHeader(header.data()), noErr);

  // The catalog's first run is the one mapped first, wherever it lies.
  EXPECT_EQ(Read(store, 300), Sector(catalog, 0));
  EXPECT_EQ(Read(store, 301), Sector(catalog, 1));  // the middle of a run
  EXPECT_EQ(Read(store, 302), Sector(catalog, 2));
  EXPECT_EQ(Read(store, 200), Sector(catalog, 3));
  EXPECT_EQ(Read(store, 201), Sector(catalog, 4));
  EXPECT_EQ(Read(store, 103), Sector(extents, 3));
  EXPECT_EQ(Read(store, 2), header);
  EXPECT_EQ(Read(store, 20478), std::vector<UInt8>(512, 0));  // reserved, never written
  EXPECT_EQ(Read(store, 3), std::vector<UInt8>(512, 0));

  // The sector after a run is not mapped, unless another run starts there.
  OSErr err;
  Read(store, 104, &err);
  EXPECT_EQ(err, eofErr);
  Read(store, 1, &err);
  EXPECT_EQ(err, eofErr);
  ASSERT_EQ(store.MapFileRange(kExtents, 104, 1), noErr);
  const std::vector<UInt8> more = Sectors(1, 33);
  EXPECT_EQ(store.WriteFileData(kExtents, more.data(), more.size()), noErr);
  EXPECT_EQ(Read(store, 104), more);

  // The map in mapping order, for the preview image's extents.
  ASSERT_EQ(store.CountMapEntries(), 7u);
  const UInt64 expected[7][2] = {{2, 1}, {20478, 1}, {300, 3}, {100, 4}, {200, 2}, {3, 1}, {104, 1}};
  for (UInt32 i = 0; i < 7; i++) {
    UInt64 first, count;
    ASSERT_EQ(store.GetMapEntry(i, &first, &count), noErr);
    EXPECT_EQ(first, expected[i][0]);
    EXPECT_EQ(count, expected[i][1]);
  }
  UInt64 first = 1, count = 1;
  EXPECT_EQ(store.GetMapEntry(7, &first, &count), paramErr);
  EXPECT_EQ(first + count, 0u);
}

TEST(JMVirtualRebuild, WritingPastAFilesRunsGivesEndOfFile) {
  JMVirtualRebuild store(nullptr);
  const std::vector<UInt8> data = Sectors(6, 5);
  // No run at all.
  EXPECT_EQ(store.WriteFileData(kCatalog, data.data(), 512), eofErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 50, 2), noErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 60, 2), noErr);
  ASSERT_EQ(store.MapFileRange(kExtents, 62, 1), noErr);
  // Six sectors for four: the runs are filled, the rest has no room.
  EXPECT_EQ(store.WriteFileData(kCatalog, data.data(), data.size()), eofErr);
  EXPECT_EQ(Read(store, 50), Sector(data, 0));
  EXPECT_EQ(Read(store, 61), Sector(data, 3));
  // Nothing spilled into the next file's run.
  EXPECT_EQ(Read(store, 62), std::vector<UInt8>(512, 0));
  EXPECT_EQ(store.WriteFileData(kCatalog, data.data(), 512), eofErr);

  // A part of a sector uses up the sector; the rest of it stays zero.
  std::vector<UInt8> piece(700, 0x5A);
  ASSERT_EQ(store.MapFileRange(kBitmap, 70, 3), noErr);
  EXPECT_EQ(store.WriteFileData(kBitmap, piece.data(), piece.size()), noErr);
  EXPECT_EQ(store.WriteFileData(kBitmap, data.data(), 512), noErr);
  std::vector<UInt8> second = Read(store, 71);
  EXPECT_EQ(second[187], 0x5A);
  EXPECT_EQ(second[188], 0);
  EXPECT_EQ(Read(store, 72), Sector(data, 0));
  EXPECT_EQ(store.WriteFileData(kBitmap, data.data(), 1), eofErr);
  EXPECT_EQ(store.WriteFileData(99, data.data(), 512), paramErr);
}

TEST(JMVirtualRebuild, FileRunsMoveByTheVolumeSectorBaseAndHeadersDoNot) {
  // An HFS Plus volume embedded at sector 1024: primary header at 1026.
  JMVirtualRebuild store(nullptr);
  store.SetVolumeSectorBase(1026 - 2);
  ASSERT_EQ(store.MapFileRange(kCatalog, 8, 4), noErr);
  ASSERT_EQ(store.MapPrimaryHeader(1026), noErr);
  ASSERT_EQ(store.MapAlternateHeader(40958), noErr);
  UInt64 first, count;
  ASSERT_EQ(store.GetMapEntry(0, &first, &count), noErr);
  EXPECT_EQ(first, 1032u);
  EXPECT_EQ(count, 4u);
  ASSERT_EQ(store.GetMapEntry(1, &first, &count), noErr);
  EXPECT_EQ(first, 1026u);
  ASSERT_EQ(store.GetMapEntry(2, &first, &count), noErr);
  EXPECT_EQ(first, 40958u);
  const std::vector<UInt8> data = Sectors(4, 77);
  ASSERT_EQ(store.WriteFileData(kCatalog, data.data(), data.size()), noErr);
  EXPECT_EQ(Read(store, 1033), Sector(data, 1));
  OSErr err;
  Read(store, 9, &err);
  EXPECT_EQ(err, eofErr);
}

// A damaged header must not make one sector be served two ways, nor a run
// wrap around the sector numbers.
TEST(JMVirtualRebuild, OverlappingAndImpossibleRunsAreRefused) {
  JMVirtualRebuild store(nullptr);
  ASSERT_EQ(store.MapPrimaryHeader(2), noErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 100, 4), noErr);
  const UInt64 length = store.GetStore()->GetLength();

  struct Case {
    UInt32 file;
    UInt64 first, count;
  };
  const Case refused[] = {
      {kExtents, 102, 5},           // into the middle
      {kExtents, 90, 11},           // its first sector
      {kBitmap, 103, 1},            // its last sector
      {kCatalog, 99, 10},           // around it
      {kExtents, 0, 3},             // the header
      {kExtents, 50, 0},            // empty
      {kExtents, ~0ull - 2, 5},     // past 2^64
      {kExtents, 10, ~0ull / 256},  // bytes past 2^64
      {2, 500, 1},                  // not a special file of the store
  };
  for (const Case& c : refused)
    EXPECT_EQ(store.MapFileRange(c.file, c.first, c.count), paramErr) << c.first << " " << c.count;
  EXPECT_EQ(store.MapPrimaryHeader(101), paramErr);
  EXPECT_EQ(store.MapAlternateHeader(2), paramErr);
  EXPECT_EQ(store.CountMapEntries(), 2u);
  EXPECT_EQ(store.GetStore()->GetLength(), length);

  // Neighbours on both sides are fine.
  EXPECT_EQ(store.MapFileRange(kExtents, 104, 1), noErr);
  EXPECT_EQ(store.MapFileRange(kExtents, 99, 1), noErr);
  store.SetVolumeSectorBase(~0ull - 10);
  EXPECT_EQ(store.MapFileRange(kExtents, 20, 1), paramErr);

  // Headers that were never mapped are not written anywhere.
  JMVirtualRebuild fresh(nullptr);
  const std::vector<UInt8> header = Sectors(1, 3);
  EXPECT_EQ(fresh.WritePrimaryHeader(header.data()), eofErr);
  EXPECT_EQ(fresh.WriteAlternateHeader(header.data()), eofErr);
  EXPECT_EQ(fresh.GetStore()->GetLength(), 0u);
}

// Offsets are as wide as the store: a store past 4 GiB serves the runs at
// their own place, not at the offset's low 32 bits.
TEST(JMVirtualRebuild, StoreOffsetsBeyondFourGigabytes) {
  SparseStore* sparse = new SparseStore();
  const UInt64 kBase = (5ull << 30) + 4096;
  ASSERT_EQ(sparse->SetLength(kBase), noErr);
  // What a wrapped offset would serve instead.
  const std::vector<UInt8> decoy = Sectors(8, 111);
  UInt32 moved;
  ASSERT_EQ(sparse->WriteAt(decoy.data(), kBase & 0xFFFFFFFF, UInt32(decoy.size()), &moved), noErr);

  JMVirtualRebuild store(nullptr, sparse);
  sparse->Release();
  ASSERT_EQ(store.MapPrimaryHeader(2), noErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 40, 3), noErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 80, 3), noErr);

  const std::vector<UInt8> header = Sectors(1, 9), data = Sectors(6, 50);
  ASSERT_EQ(store.WritePrimaryHeader(header.data()), noErr);
  ASSERT_EQ(store.WriteFileData(kCatalog, data.data(), data.size()), noErr);
  EXPECT_EQ(store.GetStore()->GetLength(), kBase + 7 * 512);
  EXPECT_EQ(Read(store, 2), header);
  EXPECT_EQ(Read(store, 41), Sector(data, 1));
  EXPECT_EQ(Read(store, 82), Sector(data, 5));
  // The decoy is where it was, untouched.
  std::vector<UInt8> low(decoy.size());
  ASSERT_EQ(sparse->ReadAt(low.data(), kBase & 0xFFFFFFFF, UInt32(low.size()), &moved), noErr);
  EXPECT_EQ(low, decoy);
}

// A special file sized to its clump: the store keeps what was written and
// nothing for the zeroed rest, which still reads as zeros; written back and
// forth through the file's store, the bytes land across its runs.
TEST(JMVirtualRebuild, StoresOnlyWhatWasWrittenAndReadsTheRestAsZeros) {
  JMVirtualRebuild store(nullptr);
  const UInt64 kLong = 40 * JMVirtualRebuild::kPieceSectors;
  ASSERT_EQ(store.MapFileRange(kCatalog, 1000, kLong), noErr);
  ASSERT_EQ(store.MapFileRange(kCatalog, 100, 3), noErr);
  ZIO* raw = nullptr;
  ASSERT_EQ(store.OpenFileStore(kCatalog, &raw), noErr);
  ZIORef file(raw, false);
  EXPECT_EQ(file->GetLength(), (kLong + 3) * 512);

  // The whole file zeroed, as the tree image writer lays it down: nothing
  // is kept for it.
  const std::vector<UInt8> zeros(8192, 0);
  UInt32 moved = 0;
  for (UInt64 at = 0; at < file->GetLength(); at += moved)
    ASSERT_EQ(file->WriteAt(zeros.data(), at, UInt32(std::min<UInt64>(zeros.size(), file->GetLength() - at)), &moved),
              noErr);
  EXPECT_EQ(store.GetStore()->GetLength(), 0u);

  // Bytes across the end of the long run and into the next one, and a
  // few bytes in the middle of a sector.
  const std::vector<UInt8> data = Sectors(4, 61);
  ASSERT_EQ(file->WriteAt(data.data(), (kLong - 1) * 512, UInt32(data.size()), &moved), noErr);
  ASSERT_EQ(file->WriteAt("abc", 5 * 512 + 7, 3, &moved), noErr);
  EXPECT_EQ(Read(store, 1000 + kLong - 1), Sector(data, 0));
  EXPECT_EQ(Read(store, 100), Sector(data, 1));
  EXPECT_EQ(Read(store, 102), Sector(data, 3));
  std::vector<UInt8> sector = Read(store, 1005);
  EXPECT_EQ(std::string(sector.begin() + 7, sector.begin() + 10), "abc");
  EXPECT_EQ(sector[6], 0);
  EXPECT_EQ(Read(store, 1000 + kLong / 2), std::vector<UInt8>(512, 0));
  std::vector<UInt8> back(data.size());
  ASSERT_EQ(file->ReadAt(back.data(), (kLong - 1) * 512, UInt32(back.size()), &moved), noErr);
  EXPECT_EQ(back, data);
  // Three pieces: the long run's first and last, and the short run.
  EXPECT_EQ(store.GetStore()->GetLength(), (2 * JMVirtualRebuild::kPieceSectors + 3) * 512);
  // The file's end is its end.
  EXPECT_EQ(file->WriteAt(data.data(), (kLong + 2) * 512, 1024, &moved), dskFulErr);
  EXPECT_EQ(moved, 512u);
  EXPECT_EQ(store.OpenFileStore(2, &raw), paramErr);
}

// The sector server reads on its own thread: reads never move the store's
// position and give the right bytes while the main thread looks on.
TEST(JMVirtualRebuild, ReadsFromAnotherThreadLeaveThePositionAlone) {
  SparseStore* sparse = new SparseStore();
  JMVirtualRebuild fileBacked(nullptr, sparse);
  sparse->Release();
  JMVirtualRebuild memory(nullptr);
  const std::vector<UInt8> data = Sectors(64, 21);
  for (JMVirtualRebuild* store : {&fileBacked, &memory}) {
    ASSERT_EQ(store->MapFileRange(kCatalog, 1000, 64), noErr);
    ASSERT_EQ(store->WriteFileData(kCatalog, data.data(), data.size()), noErr);
    ASSERT_EQ(store->GetStore()->SetPosition(12345), noErr);
    bool allRight = true;
    std::thread server([&] {
      for (int round = 0; round < 20; round++)
        for (UInt32 s = 0; s < 64; s++) allRight = allRight && Read(*store, 1000 + s) == Sector(data, s);
    });
    for (int i = 0; i < 200; i++) EXPECT_EQ(store->CountMapEntries(), 1u);
    server.join();
    EXPECT_TRUE(allRight);
    EXPECT_EQ(store->GetStore()->GetPosition(), 12345u);
  }
}

}  // namespace
