// The header and extent helpers: byte ranges of extent lists, headers read
// through a wrapper of our newfs_hfs, the 128 KB start compare, and the map
// entry spacing of the sample disk, of xorriso's 2048-byte map and of
// crafted maps.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/HeaderHelpers.h"
#include "storage/btree/ExtentLists.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/HFSFormatter.h"

namespace {

// Both tools come from the build tree, so they must be built before these tests run.
const std::string kNewfs = std::string(HALVIK_BINARY_DIR) + "/tools/newfs_hfs/newfs_hfs";
const std::string kSampleDisk = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";

// A store over bytes in memory.
ZIO* MemoryStore(const std::vector<UInt8>& bytes) {
  // The caller takes over the new store; each use in these tests hands it straight to
  // ZIORef::Adopt.
  ZHandleIO* store = new ZHandleIO(0);
  store->SetLength(bytes.size());
  UInt32 moved = 0;
  // An empty vector leaves a store of length 0. The count is cast to 32 bits, so the bytes must
  // stay below 4 GB.
  if (!bytes.empty()) store->WriteAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  return store;
}

// Gives nullptr when the file can't be opened, so the caller must check the store before using it.
ZIO* FileStore(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  return new ZBSDFileIO(fd, true);
}

// A device over bytes in memory, for maps the disk layer itself would not
// list; `blockSize` is what the device reports.
class MemoryDevice : public ZBlockedDevice {
 public:
  // The size is taken from fBytes because the parameter has already been moved from. blockSize
  // must not be 0, and a partial last block is not counted.
  MemoryDevice(std::vector<UInt8> bytes, SInt32 blockSize) : fBytes(std::move(bytes)) {
    fBlockSize = blockSize;
    fBlockCount = fBytes.size() / UInt64(blockSize);
  }
  OSErr Clone(ZBlockedDevice**) override { return paramErr; }
  // Sectors are 512 bytes here whatever block size the device reports. Comparing against size /
  // 512 keeps a huge sector number from overflowing the multiplication, and leaves a partial last
  // sector unreadable.
  OSErr ReadSector512(void* buffer, UInt64 sector) override {
    if (sector >= fBytes.size() / 512) return kIOErrBeyondDevice;
    std::memcpy(buffer, fBytes.data() + sector * 512, 512);
    ++reads;
    return noErr;
  }
  // Block transfers fail, so a probe can get its bytes only through ReadSector512, where they are
  // counted.
  OSErr ReadBlocks(void*, UInt64, UInt32, UInt32*) override { return paramErr; }
  OSErr WriteBlocks(const void*, UInt64, UInt32, UInt32*) override { return wPrErr; }
  // Counts successful sector reads only; a read past the end returns before the increment.
  int reads = 0;

 private:
  std::vector<UInt8> fBytes;
};

TEST(ExtentListRanges, EveryPairBecomesSixtyFourBitBytes) {
  Handle small = nullptr;
  ASSERT_EQ(NewSmallExtentList(&small, 2), noErr);
  GetSmallExtents(small)[0] = {2, 3};
  GetSmallExtents(small)[1] = {0xFFFF, 0xFFFF};
  std::vector<IORange> ranges;
  // The list starts at sector 16 with 4 sectors to a block, so the pair {2, 3} starts at (16 + 8)
  // * 512 = 12288 and is 12 * 512 = 6144 bytes long.
  ASSERT_EQ(SmallExtentListToRanges(small, &ranges, 16, 4), noErr);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].start, (16u + 4 * 2) * 512);
  EXPECT_EQ(ranges[0].length, 4u * 3 * 512);
  // 65,535 blocks of 2 KB lie past 32 bits of bytes.
  EXPECT_EQ(ranges[1].start, (16ull + 4ull * 0xFFFF) * 512);
  EXPECT_EQ(ranges[1].length, 4ull * 0xFFFF * 512);
  DisposeHandle(small);

  Handle large = nullptr;
  ASSERT_EQ(NewLargeExtentList(&large, 3), noErr);
  GetLargeExtents(large)[0] = {0, 1};
  GetLargeExtents(large)[1] = {0xFFFFFFFF, 0xFFFFFFFF};
  // An extent of no blocks is kept as a range of length 0, so ranges stay in step with the pairs
  // of the list.
  GetLargeExtents(large)[2] = {7, 0};
  // The vector still holds the two small ranges; the count of 3 below shows that a call replaces
  // them rather than appending.
  ASSERT_EQ(LargeExtentListToRanges(large, &ranges, 0, 8), noErr);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, 0u);
  EXPECT_EQ(ranges[0].length, 4096u);
  EXPECT_EQ(ranges[1].start, 0xFFFFFFFFull * 4096);
  EXPECT_EQ(ranges[1].length, 0xFFFFFFFFull * 4096);
  EXPECT_EQ(ranges[2].start, 7u * 4096);
  EXPECT_EQ(ranges[2].length, 0u);
  // A damaged geometry whose bytes leave 64 bits gives no ranges.
  EXPECT_EQ(LargeExtentListToRanges(large, &ranges, 0, 0x800000), paramErr);
  // With 2^23 sectors to a block, the second pair starts at 2^64 - 2^32 bytes, which still fits;
  // its end does not. The ranges of the earlier call must be gone too, so no caller works on a
  // stale or partial list.
  EXPECT_TRUE(ranges.empty());
  // Here the base alone is too large: 2^64 - 5 sectors times 512 overflows before any extent is
  // added.
  EXPECT_EQ(LargeExtentListToRanges(large, &ranges, ~0ull - 4, 1), paramErr);
  DisposeHandle(large);
}

TEST(WrapperHeaders, TheEmbeddedVolumeOfNewfsHfsIsFoundWhereTheFormatterPutIt) {
  testsupport::TempDir dir;
  // Must equal the "24m" given to the tool, since the formatter below has to lay out a volume of
  // the same size to arrive at the same offsets.
  const UInt64 bytes = 24ull << 20;
  const std::string image = dir / "wrapped.img";
  testsupport::RunResult r = testsupport::Run({kNewfs, "-w", "-v", "Wrapped", "-s", "24m", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Compared again at the end, to show that the header helpers left the image untouched.
  std::string before = testsupport::Sha256(image);
  // Where the formatter puts the embedded volume of a wrapper this size.
  HFSFormatOptions options;
  options.kind = HFSVolumeKind::kHFSPlusWrapped;
  options.name = "Wrapped";
  ZHandleIORef scratch(0);
  scratch->SetLength(bytes);
  HFSFormatter formatter(options);
  ASSERT_EQ(formatter.Format(scratch, 0, bytes), noErr);
  const HFSFormatResult& made = formatter.GetResult();
  // An offset of 0 would look the same as the "no embedded volume" answer and make the comparisons
  // below prove nothing.
  ASSERT_NE(made.embeddedOffset, 0u);

  ZIORef store;
  store.Adopt(FileStore(image));
  ASSERT_NE(store.Get(), nullptr);
  std::vector<UInt8> file = testsupport::ReadFile(image);
  // A volume's header lies 1024 bytes after its start, for the embedded volume as for the wrapper
  // around it.
  const UInt8* embedded = file.data() + made.embeddedOffset + 1024;
  ASSERT_EQ(GetBE16(embedded + kVHSignature), kHFSPlusSigWord);

  bool wrapper = false;
  UInt64 start = 0, count = 0;
  EXPECT_TRUE(GetWrapperInfo(store, &wrapper, &start, &count));
  EXPECT_TRUE(wrapper);
  // The formatter's result is in bytes, the helpers answer in 512-byte sectors.
  EXPECT_EQ(start, made.embeddedOffset / 512);
  EXPECT_EQ(count, made.embeddedBytes / 512);
  UInt64 embeddedStart = 0;
  GetEmbeddedVolumeStart(store, &embeddedStart);
  EXPECT_EQ(embeddedStart, made.embeddedOffset / 512);

  // The wrapper's own block without following, the embedded primary with;
  // the alternate master directory block leads to the same primary.
  UInt8 header[512];
  ASSERT_EQ(ReadPrimaryHeader(store, header, false), noErr);
  EXPECT_EQ(std::memcmp(header, file.data() + 1024, 512), 0);
  ASSERT_EQ(ReadPrimaryHeader(store, header, true), noErr);
  EXPECT_EQ(std::memcmp(header, embedded, 512), 0);
  ASSERT_EQ(ReadAlternateHeader(store, header, false), noErr);
  // The alternate block is the second-last sector of the volume, 1024 bytes before its end.
  EXPECT_EQ(std::memcmp(header, file.data() + bytes - 1024, 512), 0);
  ASSERT_EQ(ReadAlternateHeader(store, header, true), noErr);
  EXPECT_EQ(std::memcmp(header, embedded, 512), 0);

  // With the primary block gone the alternate still names the start.
  std::vector<UInt8> damaged = file;
  std::memset(damaged.data() + 1024, 0, 512);
  ZIORef copy;
  copy.Adopt(MemoryStore(damaged));
  // Cleared so that the answer from the intact image can't pass for a new one.
  embeddedStart = 0;
  GetEmbeddedVolumeStart(copy, &embeddedStart);
  EXPECT_EQ(embeddedStart, made.embeddedOffset / 512);
  // Unlike GetEmbeddedVolumeStart, this call does not fall back to the alternate block. It fails
  // and also clears the start it had filled in earlier.
  EXPECT_FALSE(GetWrapperInfo(copy, &wrapper, &start, &count));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(testsupport::Sha256(image), before);
}

TEST(WrapperHeaders, PlainShortAndMissingStores) {
  std::vector<UInt8> plain(64 * 1024, 0);
  PutBE16(plain.data() + 1024, kHFSPlusSigWord);
  ZIORef store;
  store.Adopt(MemoryStore(plain));
  // The outputs begin with wrong values, so the checks show that each one is written even for a
  // volume without a wrapper.
  bool wrapper = true;
  UInt64 start = 1, count = 1;
  // True means that the header was read and understood; whether there is a wrapper is told only by
  // the flag.
  EXPECT_TRUE(GetWrapperInfo(store, &wrapper, &start, &count));
  EXPECT_FALSE(wrapper);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(count, 0u);
  UInt64 embedded = 0;
  GetEmbeddedVolumeStart(store, &embedded);
  EXPECT_EQ(embedded, 0u);
  EXPECT_FALSE(GetWrapperInfo(nullptr, &wrapper, &start, &count));

  // A store shorter than a header: an error, never bytes from elsewhere.
  ZIORef tiny;
  // A primary header would need 1024 + 512 = 1536 bytes, and this store ends 176 bytes into it.
  tiny.Adopt(MemoryStore(std::vector<UInt8>(1200, 0x42)));
  UInt8 header[512];
  EXPECT_NE(ReadPrimaryHeader(tiny, header, true), noErr);
  EXPECT_NE(ReadAlternateHeader(tiny, header, true), noErr);
  GetEmbeddedVolumeStart(tiny, &embedded);
  EXPECT_EQ(embedded, 0u);
}

TEST(SameVolumeStart, OnlyTheFirst128KBCount) {
  std::vector<UInt8> base(256 * 1024);
  // The i / 512 term tells neighbouring sectors apart. Without it all sectors would be equal, as
  // 512 * 7 = 3584 is a multiple of 256, and a compare that read the wrong sector could still
  // match.
  for (size_t i = 0; i < base.size(); ++i) base[i] = UInt8(i * 7 + i / 512);
  struct Row {
    const char* what;
    std::function<void(std::vector<UInt8>&)> change;
    bool same;
  };
  // The rows sit on both sides of the limit: byte 255 * 512 + 511 = 131071 is the last that
  // counts, byte 256 * 512 = 131072 the first that doesn't.
  const std::vector<Row> rows = {
      {"identical", [](std::vector<UInt8>&) {}, true},
      {"one byte of sector 255", [](std::vector<UInt8>& b) { b[255 * 512 + 511] ^= 1; }, false},
      {"one byte of sector 0", [](std::vector<UInt8>& b) { b[0] ^= 0x80; }, false},
      {"one byte of sector 256", [](std::vector<UInt8>& b) { b[256 * 512] ^= 1; }, true},
      {"shorter than 128 KB", [](std::vector<UInt8>& b) { b.resize(100 * 1024); }, false},
  };
  ZIORef first;
  first.Adopt(MemoryStore(base));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<UInt8> other = base;
    row.change(other);
    ZIORef second;
    second.Adopt(MemoryStore(other));
    EXPECT_EQ(SameVolumeStart(first, second), row.same);
    // Asked both ways round, so that the short store is once the second argument and once the
    // first.
    EXPECT_EQ(SameVolumeStart(second, first), row.same);
  }
  EXPECT_FALSE(SameVolumeStart(first, nullptr));
  EXPECT_FALSE(SameVolumeStart(nullptr, first));
}

class MapSpacing : public testsupport::ImageDiskTest {
 protected:
  // A missing device gives ~0, which no test expects as a spacing, so the caller's comparison
  // fails as well. The device is released only after the probe is done with it.
  UInt32 SpacingOf(const std::string& image, UInt32 attachBlockSize) {
    int disk = Attach(image, attachBlockSize, true);
    ZBasicDevice* device = ImageDevice(disk);
    EXPECT_NE(device, nullptr);
    if (device == nullptr) return ~0u;
    UInt32 spacing = ProbeMapEntrySpacing(device);
    device->Release();
    return spacing;
  }
};

TEST_F(MapSpacing, TheSampleDiskAndXorrisoMaps) {
  const std::string sample = dir / "sample.img";
  testsupport::RunResult r = testsupport::Run({kSampleDisk, sample});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SpacingOf(sample, 512), 512u);

  // The skip comes after the sample disk's check, which therefore runs on machines without xorriso
  // too.
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "xorriso missing";
  testsupport::MakeDirs(dir / "tree/folder");
  testsupport::WriteFile(dir / "tree/folder/file.txt", std::string("contents\n"));
  const std::string iso = dir / "apm2048.iso";
  r = testsupport::RunTool(
      {"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-V", "SPACED", "-o", iso, dir / "tree"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<UInt8> bytes = testsupport::ReadFile(iso);
  ASSERT_EQ(GetBE16(bytes.data() + kDDBlkSize), 2048);
  ASSERT_TRUE(IsMapEntry(bytes.data() + 2048));
  // Entry 2 has to belong to the map, or wiping its signature further down would not damage
  // anything.
  ASSERT_GE(MapEntryCount(bytes.data() + 2048), 3u);
  EXPECT_EQ(SpacingOf(iso, 2048), 2048u);

  // Entry 2's signature wiped: the map is corrupt.
  PutBE16(bytes.data() + 2 * 2048, 0);
  const std::string corrupt = dir / "corrupt.iso";
  testsupport::WriteFile(corrupt, bytes);
  EXPECT_EQ(SpacingOf(corrupt, 2048), 0u);
}

TEST(MapSpacingOfCraftedMaps, EachRowsAnswer) {
  using testsupport::ApplePartitionMapBuilder;
  // Each row edits a map built with `built`-byte entries; 64 KB disks.
  struct Row {
    const char* what;
    UInt32 built;
    std::function<void(std::vector<UInt8>&)> edit;
    UInt32 spacing;
  };
  // Makes an edit that changes only the block size in the driver descriptor, leaving the entries
  // where they were built. The size is captured by value because the edit runs after this call has
  // returned.
  auto blockSize = [](UInt16 size) { return [size](std::vector<UInt8>& b) { PutBE16(b.data() + kDDBlkSize, size); }; };
  const std::vector<Row> rows = {
      {"2048-byte blocks, entries 512 bytes apart", 512, blockSize(2048), 512},
      {"2048-byte blocks and entries", 2048, [](std::vector<UInt8>&) {}, 2048},
      {"a stray 'PM' in sector 1 of a 2048-byte map", 2048,
       [](std::vector<UInt8>& b) {
         // Sector 1 now looks like the first entry of a five-entry map spaced 512 bytes apart. One
         // matching signature must not settle the spacing.
         PutBE16(b.data() + 512 + kPMSig, kMapEntrySignature);
         PutBE32(b.data() + 512 + kPMMapBlkCnt, 5);
       },
       2048},
      {"block size 0", 512, blockSize(0), 0},
      {"block size not a multiple of 512", 512, blockSize(1000), 0},
      {"no entry where either spacing puts entry 1", 2048,
       [](std::vector<UInt8>& b) { PutBE16(b.data() + 2048 + kPMSig, 0); }, 0},
      {"entry 2 missing at 512 and at the block size", 512,
       [](std::vector<UInt8>& b) {
         PutBE16(b.data() + kDDBlkSize, 2048);
         PutBE16(b.data() + 2 * 512 + kPMSig, 0);
       },
       0},
      // Every sector an entry claiming 2^32 - 1 of them: the walk stops at the
      // device's end.
      {"an entry count beyond the device", 512,
       [](std::vector<UInt8>& b) {
         PutBE16(b.data() + kDDBlkSize, 2048);
         // Starts at 512 to keep the descriptor in sector 0; the other 127 sectors of the 64 KB
         // all become entries.
         for (size_t at = 512; at < b.size(); at += 512) {
           PutBE16(b.data() + at + kPMSig, kMapEntrySignature);
           PutBE32(b.data() + at + kPMMapBlkCnt, 0xFFFFFFFF);
         }
       },
       512},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.what);
    ApplePartitionMapBuilder b(row.built, 65536 / row.built, 4);
    // Start blocks depend on the entry size: 8 + 4 = 12 for 512-byte blocks, 2 + 4 = 6 for 2048.
    // "Two" follows directly after the eight blocks of "One".
    b.AddPartition("One", "Apple_HFS", 8 * 512 / row.built + 4, 8);
    b.AddPartition("Two", "Apple_Free", 8 * 512 / row.built + 12, 8);
    std::vector<UInt8> bytes = b.Build();
    // Fixes the disk at 128 sectors whatever length the builder returned, which the edits and the
    // read limit below count on.
    bytes.resize(65536);
    row.edit(bytes);
    // The device reports 512 in every row, so an answer of 2048 can come only from the map's own
    // bytes.
    MemoryDevice device(bytes, 512);
    EXPECT_EQ(ProbeMapEntrySpacing(&device), row.spacing);
    // The disk has 128 sectors, so this leaves room for one pass over it and two more reads, but
    // not for a second full walk.
    EXPECT_LE(device.reads, 130);
  }
  EXPECT_EQ(ProbeMapEntrySpacing(nullptr), 0u);
}

}  // namespace
