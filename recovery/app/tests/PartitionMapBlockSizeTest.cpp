// GetPartitionMapBlockSize over maps written by independent programs and by
// hand: the answer, and 0 for every map it must not trust.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/ZBlockedDevice.h"
#include "formats/PartitionMapFormat.h"
#include "recovery/app/JMDiskRegistry.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A device over bytes in memory; reads past the end, or every read when
// told to, fail.
class MemoryDevice : public ZBlockedDevice {
 public:
  // Takes the image by value and moves it in, so each device owns its bytes. With failReads set,
  // every read fails whatever the image holds.
  explicit MemoryDevice(std::vector<UInt8> bytes, bool failReads = false)
      : fBytes(std::move(bytes)), fFail(failReads) {
    fBlockSize = 512;
    // The division drops a trailing partial block, and ReadSector512 refuses that block too, so
    // count and reads agree.
    fBlockCount = fBytes.size() / 512;
  }
  OSErr Clone(ZBlockedDevice**) override { return paramErr; }
  OSErr ReadSector512(void* buffer, UInt64 sector) override {
    // Counted before the check, so refused reads count as well and the limits on reads below cover
    // attempts.
    ++reads;
    if (fFail || (sector + 1) * 512 > fBytes.size()) return ioErr;
    std::memcpy(buffer, fBytes.data() + sector * 512, 512);
    return noErr;
  }
  OSErr ReadBlocks(void* buffer, UInt64 first, UInt32 count, UInt32* done) override {
    if (done) *done = 0;
    // Goes sector by sector, so a read of 4 blocks adds 4 to reads. If one fails, done stays 0
    // although earlier sectors are already in the buffer.
    for (UInt32 i = 0; i < count; ++i)
      if (OSErr err = ReadSector512(static_cast<UInt8*>(buffer) + i * 512, first + i)) return err;
    if (done) *done = count;
    return noErr;
  }
  OSErr WriteBlocks(const void*, UInt64, UInt32, UInt32*) override { return wPrErr; }
  UInt64 reads = 0;

 private:
  std::vector<UInt8> fBytes;
  bool fFail;
};

// A map by hand: the descriptor's block size, entries at `spacing`, each
// entry's count field `count`, `entries` entries written.
std::vector<UInt8> HandMap(UInt16 descriptorSize, UInt32 spacing, UInt32 count, UInt32 entries, size_t bytes) {
  std::vector<UInt8> image(bytes, 0);
  PutBE16(image.data() + kDDSig, kDriverDescriptorSignature);
  PutBE16(image.data() + kDDBlkSize, descriptorSize);
  // Entries start at 1 because block 0 holds the descriptor: at spacing 2048 they lie at 2048,
  // 4096, 6144.
  for (UInt32 i = 1; i <= entries; ++i) {
    const size_t at = size_t(spacing) * i;
    // More entries may be asked for than fit: 100 at spacing 2048 in 64 KiB stop after 31, the
    // last at 63488.
    if (at + 512 > image.size()) break;
    PutBE16(image.data() + at + kPMSig, kMapEntrySignature);
    PutBE32(image.data() + at + kPMMapBlkCnt, count);
  }
  return image;
}

// Where count exceeds entries (6 against 3), the fourth slot is still zero and breaks the map.
// With five entries at 512 under a descriptor of 2048, the fourth also lies at 2048, so the first
// probe there finds a signature, but 4096 holds none; the answer must still be 512.
TEST(PartitionMapBlockSize, HandMadeMaps) {
  struct Case {
    const char* what;
    std::vector<UInt8> image;
    UInt32 expected;
  } cases[] = {
      {"descriptor says 512", HandMap(512, 512, 3, 3, 64 * 1024), 512},
      {"entries at 2048", HandMap(2048, 2048, 4, 4, 64 * 1024), 2048},
      {"entries at 512 though the descriptor says 2048", HandMap(2048, 512, 5, 5, 64 * 1024), 512},
      {"an entry without the signature", HandMap(2048, 2048, 6, 3, 64 * 1024), 0},
      {"no map at either spacing", HandMap(2048, 2048, 0, 0, 64 * 1024), 0},
      {"descriptor block size 0", HandMap(0, 512, 3, 3, 64 * 1024), 0},
      {"descriptor block size not a multiple of 512", HandMap(1000, 512, 3, 3, 64 * 1024), 0},
      {"a count past the end of the device", HandMap(2048, 2048, 100, 100, 64 * 1024), 0},
  };
  for (Case& c : cases) {
    MemoryDevice device(c.image);
    EXPECT_EQ(GetPartitionMapBlockSize(device), c.expected) << c.what;
  }
}

TEST(PartitionMapBlockSize, ACountOfAllOnesStopsAtTheDevicesEnd) {
  // Every 2048 bytes carries the signature and says 0xFFFFFFFF entries.
  MemoryDevice device(HandMap(2048, 2048, 0xFFFFFFFFu, 1000, 256 * 1024));
  EXPECT_EQ(GetPartitionMapBlockSize(device), 0u);
  // At most 516 sector reads for 512 sectors, so the loop must end with the device and not with
  // the count.
  EXPECT_LE(device.reads, 256u * 1024 / 512 + 4);
  // The same on 512-byte entries whose map ends early.
  MemoryDevice small(HandMap(2048, 512, 0xFFFFFFFFu, 1000, 64 * 1024));
  // Entries every 512 bytes also put a signature at every multiple of 2048, so neither spacing
  // meets a gap before the end.
  EXPECT_EQ(GetPartitionMapBlockSize(small), 0u);
  EXPECT_LE(small.reads, 64u * 1024 / 512 + 4);
}

// The same map gives 2048 in HandMadeMaps, so only the failing reads can make this 0. The empty
// device has no blocks, and even sector 0 fails.
TEST(PartitionMapBlockSize, ADeviceThatFailsReads) {
  MemoryDevice device(HandMap(2048, 2048, 4, 4, 64 * 1024), true);
  EXPECT_EQ(GetPartitionMapBlockSize(device), 0u);
  MemoryDevice empty(std::vector<UInt8>{});
  EXPECT_EQ(GetPartitionMapBlockSize(empty), 0u);
}

class AttachedMaps : public testsupport::ImageDiskTest {
 protected:
  UInt32 BlockSizeOf(const std::string& image) {
    const int disk = Attach(image);
    // 0xDEAD is neither 0 nor a size expected below, so a failed attach cannot pass for an answer.
    if (disk == 0) return 0xDEAD;
    ZBasicDevice* device = ImageDevice(disk);
    if (device == nullptr) return 0xDEAD;
    const UInt32 size = GetPartitionMapBlockSize(*device);
    // The device is released here, once the size has been read from it.
    device->Release();
    return size;
  }
};

TEST_F(AttachedMaps, TheSampleDiskPartedAndXorriso) {
  const std::string sample = dir.path() + "/sample.img";
  SampleVolume plus, hfs;
  recoverytest::MakeSmallSampleDisk(sample, &plus, &hfs);
  // A fatal assertion inside a helper returns only from that helper, so the test must check for it
  // and stop itself.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(BlockSizeOf(sample), 512u);

  // Without the tool this part is passed over and the test can still pass.
  if (testsupport::HaveProgram("parted")) {
    const std::string parted = dir.path() + "/parted.img";
    testsupport::WriteFile(parted, std::vector<uint8_t>(8u << 20, 0));
    ASSERT_EQ(testsupport::Run({"parted", "-s", parted, "mklabel", "mac", "mkpart", "Data", "hfs+", "1MiB", "4MiB"}).exitCode,
              0);
    EXPECT_EQ(BlockSizeOf(parted), 512u);
  }
  if (testsupport::HaveProgram("xorriso")) {
    const std::string tree = dir.path() + "/tree";
    testsupport::MakeDirs(tree);
    testsupport::WriteFile(tree + "/file.txt", std::string("some text\n"));
    const std::string iso = dir.path() + "/apm2048.iso";
    ASSERT_EQ(testsupport::RunTool(
                  {"xorriso", "-as", "mkisofs", "-quiet", "-hfsplus", "-apm-block-size", "2048", "-o", iso, tree})
                  .exitCode,
              0);
    EXPECT_EQ(BlockSizeOf(iso), 2048u);
  }
}

}  // namespace
