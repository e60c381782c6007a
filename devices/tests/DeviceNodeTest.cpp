// The device node: partial device blocks read, patched and written back on
// raw nodes of 512- and 4096-byte blocks, the open order, a partition driver
// on device blocks of 8192 bytes, and a large read through a whole device's
// store moving in few calls over a node opened once (counted by a route of
// the POSIX seam standing in for the node).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <random>

#include "devices/DeviceNode.h"
#include "devices/DeviceNodeIO.h"
#include "devices/VolumeID.h"
#include "devices/ZBlockDeviceIORef.h"
#include "devices/ZBlockedDeviceRef.h"
#include "devices/ZPartitionDriver.h"
#include "devices/tests/DeviceTestSupport.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/PosixRoute.h"
#include "platform/posix/PosixSeam.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"

namespace {

class DeviceNodeTest : public devicetest::DeviceTest {
 protected:
  // An attached image of `blocks` blocks of pseudo-random bytes; its disk number.
  int AttachRandom(const std::string& name, UInt32 blockSize, UInt32 blocks, std::vector<UInt8>* model) {
    model->resize(size_t(blockSize) * blocks);
    std::mt19937 fill(blockSize + blocks);
    for (UInt8& b : *model) b = UInt8(fill());
    image = dir / name;
    testsupport::WriteFile(image, *model);
    return Attach(image, blockSize);
  }
  std::string image;
};

TEST_F(DeviceNodeTest, PartialBlocksAreReadPatchedAndWrittenBackOnRawNodes) {
  struct Range {
    UInt64 offset;
    size_t count;
  };
  for (UInt32 blockSize : {512u, 4096u}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    const UInt64 b = blockSize;
    std::vector<UInt8> model;
    int n = AttachRandom("rmw" + std::to_string(blockSize) + ".img", blockSize, 16, &model);
    const std::string bsd = DiskNamespace::BSDName(n, 0);

    DeviceNode node;
    ASSERT_EQ(node.Open(bsd.c_str(), O_RDWR), 0);
    EXPECT_TRUE(node.IsRawPath());
    EXPECT_EQ(node.GetPath(), "/dev/r" + bsd);
    EXPECT_EQ(node.GetTransferUnit(), blockSize);
    // The node itself refuses a partial block: the rule is the node's.
    UInt8 probe[100];
    EXPECT_EQ(seam::pread(node.GetDescriptor(), probe, sizeof probe, 0), -1);

    const Range ranges[] = {
        {b + 10, 20},              // inside one block
        {2 * b - 7, 14},           // across one block boundary
        {3 * b + 1, 3 * b},        // head, two whole blocks, tail
        {6 * b, b + 5},            // one whole block, then a tail
        {8 * b + b / 2, b / 2},    // a head that ends on the boundary
        {9 * b, 2 * b},            // whole blocks only
        {16 * b - 3, 3},           // the last bytes of the node
        {0, 1},                    // the first byte
    };
    std::mt19937 data(blockSize);
    for (const Range& r : ranges) {
      SCOPED_TRACE("at " + std::to_string(r.offset) + " count " + std::to_string(r.count));
      std::vector<UInt8> bytes(r.count);
      for (UInt8& x : bytes) x = UInt8(data());
      ASSERT_EQ(node.WriteAt(r.offset, bytes.data(), bytes.size()), ssize_t(r.count));
      std::memcpy(model.data() + r.offset, bytes.data(), r.count);
      std::vector<UInt8> back(r.count);
      ASSERT_EQ(node.ReadAt(r.offset, back.data(), back.size()), ssize_t(r.count));
      EXPECT_TRUE(back == bytes);
    }
    // Every neighbour of a patched range kept its bytes.
    ASSERT_EQ(node.Synchronize(), 0);
    EXPECT_TRUE(testsupport::ReadFile(image) == model);

    // At the end: a read gives what is there; a write whose edge block
    // lies past the end writes nothing.
    std::vector<UInt8> tail(2 * blockSize);
    EXPECT_EQ(node.ReadAt(16 * b - 10, tail.data(), tail.size()), 10);
    EXPECT_EQ(std::memcmp(tail.data(), model.data() + 16 * b - 10, 10), 0);
    EXPECT_EQ(node.ReadAt(16 * b + 1, tail.data(), 5), 0);
    EXPECT_EQ(node.WriteAt(16 * b + 1, tail.data(), 5), 0);
    EXPECT_EQ(node.WriteAt(16 * b - 10, tail.data(), 20), 0);
    EXPECT_TRUE(testsupport::ReadFile(image) == model);

    // Block node first: the buffered node, which takes any byte range.
    ASSERT_EQ(node.Open(bsd.c_str(), O_RDONLY, DeviceNode::Order::kBlockFirst), 0);
    EXPECT_FALSE(node.IsRawPath());
    EXPECT_EQ(node.GetTransferUnit(), 1u);
    EXPECT_EQ(node.ReadAt(b + 3, probe, sizeof probe), ssize_t(sizeof probe));
    EXPECT_EQ(std::memcmp(probe, model.data() + b + 3, sizeof probe), 0);
  }
}

// The store over a node: any byte range on a raw node of 4096-byte blocks,
// and a length given by its opener that no transfer crosses.
TEST_F(DeviceNodeTest, StoreOverANodeKeepsItsLength) {
  std::vector<UInt8> model;
  int n = AttachRandom("store.img", 4096, 8, &model);
  DeviceNode node;
  ASSERT_EQ(node.Open(DiskNamespace::BSDName(n, 0).c_str(), O_RDWR), 0);
  ASSERT_TRUE(node.IsRawPath());
  const UInt64 length = 5 * 4096 + 100;  // ends inside a device block
  ZIORef store;
  store.Adopt(new DeviceNodeIO(std::move(node), length));
  EXPECT_TRUE(store->IsWritable());
  EXPECT_EQ(store->GetLength(), length);
  EXPECT_EQ(store->SetLength(length + 1), kIOErrFixedLength);

  UInt8 bytes[300];
  std::memset(bytes, 0x5A, sizeof bytes);
  UInt32 moved = 0;
  EXPECT_EQ(store->WriteAt(bytes, 4096 - 7, 20, &moved), noErr);
  EXPECT_EQ(moved, 20u);
  std::memset(model.data() + 4096 - 7, 0x5A, 20);
  // Running past the length: what fits, then the error.
  EXPECT_EQ(store->WriteAt(bytes, length - 40, sizeof bytes, &moved), dskFulErr);
  EXPECT_EQ(moved, 40u);
  std::memset(model.data() + length - 40, 0x5A, 40);
  EXPECT_EQ(store->WriteAt(bytes, length + 1, 1, &moved), eofErr);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(store->ReadAt(bytes, length - 10, sizeof bytes, &moved), eofErr);
  EXPECT_EQ(moved, 10u);
  EXPECT_EQ(std::memcmp(bytes, model.data() + length - 10, 10), 0);

  // A clone shares the node; the last to go lets it go.
  ZIO* clone = nullptr;
  ASSERT_EQ(store->Clone(&clone, false), noErr);
  store.Adopt(nullptr);
  EXPECT_EQ(clone->ReadAt(bytes, 4096 - 50, 100, &moved), noErr);
  EXPECT_EQ(std::memcmp(bytes, model.data() + 4096 - 50, 100), 0);
  EXPECT_EQ(clone->Flush(), noErr);
  clone->Release();
  EXPECT_TRUE(testsupport::ReadFile(image) == model);

  ASSERT_EQ(node.Open(DiskNamespace::BSDName(n, 0).c_str(), O_RDONLY), 0);
  store.Adopt(new DeviceNodeIO(std::move(node), length));
  EXPECT_FALSE(store->IsWritable());
  EXPECT_EQ(store->WriteAt(bytes, 0, 1, &moved), wPrErr);
}

TEST_F(DeviceNodeTest, NodesThatDoNotOpenAndHandingTheDescriptorOver) {
  std::vector<UInt8> model;
  int n = AttachRandom("handed.img", 512, 8, &model);
  DeviceNode node;
  EXPECT_EQ(node.Open("disk999", O_RDONLY), darwin::kENOENT);
  EXPECT_FALSE(node.IsOpen());
  // No name is no device, not the folder "/dev/".
  EXPECT_EQ(node.Open("", O_RDWR), darwin::kENXIO);
  EXPECT_FALSE(node.IsOpen());
  UInt8 byte;
  EXPECT_EQ(node.ReadAt(0, &byte, 1), -1);
  EXPECT_EQ(errno, darwin::kEBADF);

  ASSERT_EQ(node.Open(DiskNamespace::BSDName(n, 0).c_str(), O_RDONLY), 0);
  DeviceNode copy;
  ASSERT_EQ(copy.Duplicate(node), 0);
  EXPECT_EQ(copy.GetTransferUnit(), 512u);
  DeviceNode moved(std::move(node));
  EXPECT_FALSE(node.IsOpen());
  int fd = moved.Release();
  EXPECT_FALSE(moved.IsOpen());
  ASSERT_GE(fd, 0);
  UInt8 first[512];
  EXPECT_EQ(seam::pread(fd, first, sizeof first, 0), 512);
  EXPECT_EQ(seam::close(fd), 0);
  // The duplicate is its own descriptor.
  EXPECT_EQ(copy.ReadAt(0, first, sizeof first), 512);
  EXPECT_EQ(std::memcmp(first, model.data(), sizeof first), 0);
}

// Device blocks larger than the driver's size probe tries (4096): the
// partition's raw node still moves whole blocks of its own size, so its
// 512-byte sectors read and write as on any other device.
TEST_F(DeviceNodeTest, APartitionDriverOnDeviceBlocksOf8192Bytes) {
  constexpr UInt32 kMapBlock = 2048, kStart = 32, kBlocks = 64;  // in map blocks
  testsupport::ApplePartitionMapBuilder b(kMapBlock, 128, 16);
  int index = b.AddPartition("Big", "Apple_HFS", kStart, kBlocks);
  std::vector<UInt8> model = b.Build();
  for (size_t i = kStart * kMapBlock; i < model.size(); ++i) model[i] = UInt8(i * 7 + i / 512);
  image = dir / "big.img";
  testsupport::WriteFile(image, model);
  ZBlockedDeviceRef device;
  device.Adopt(ImageDevice(Attach(image, 8192)));
  ASSERT_NE(device.Get(), nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(index), 0), device->GetIOObject()};
  ZBlockedDeviceRef held;
  held.Adopt(new ZPartitionDriver(address, SInt16(index)));
  auto* driver = static_cast<ZPartitionDriver*>(held.Get());
  ASSERT_EQ(driver->GetBlockCount(), UInt64(kBlocks) * kMapBlock / 512);
  UInt8* partition = model.data() + kStart * kMapBlock;

  std::vector<UInt8> sectors(3 * 512);
  UInt32 done = 0;
  ASSERT_EQ(driver->ReadBlocks(sectors.data(), 15, 3, &done), noErr);  // across a device block's end
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::memcmp(sectors.data(), partition + 15 * 512, sectors.size()), 0);

  std::memset(sectors.data(), 0xC3, sectors.size());
  ASSERT_EQ(driver->WriteBlocks(sectors.data(), 31, 3, &done), noErr);
  EXPECT_EQ(done, 3u);
  std::memcpy(partition + 31 * 512, sectors.data(), sectors.size());
  driver->Close();
  EXPECT_TRUE(testsupport::ReadFile(image) == model);
}

// Serves one disk's two nodes from its image file with a raw node's rule,
// counting the opens and the transfers.
class CountingRoute : public seam::Route {
 public:
  CountingRoute(const std::string& bsdName, const std::string& image, UInt32 blockSize)
      : fRaw("/dev/r" + bsdName), fBlock("/dev/" + bsdName), fImage(image), fBlockSize(blockSize) {}

  bool Serves(const char* path) const override { return path == fRaw || path == fBlock; }
  int Open(const char* path, int flags, mode_t) override {
    ++opens;
    int fd = ::open(fImage.c_str(), (flags & O_ACCMODE) | O_CLOEXEC);
    if (fd >= 0) fRawDescriptors[fd] = path == fRaw;
    return fd;
  }
  int Close(int fd) override {
    fRawDescriptors.erase(fd);
    return ::close(fd);
  }
  ssize_t Pread(int fd, void* buffer, size_t count, off_t offset) override {
    ++transfers;
    if (!Whole(fd, count, offset)) return -1;
    return ::pread(fd, buffer, count, offset);
  }
  ssize_t Pwrite(int fd, const void* buffer, size_t count, off_t offset) override {
    ++transfers;
    if (!Whole(fd, count, offset)) return -1;
    return ::pwrite(fd, buffer, count, offset);
  }
  int Fstat(int fd, struct stat* st) override {
    std::memset(st, 0, sizeof *st);
    st->st_mode = fRawDescriptors[fd] ? S_IFCHR : S_IFBLK;
    st->st_blksize = blksize_t(fBlockSize);
    return 0;
  }
  int Fadvise(int, off_t offset, off_t length, int advice) override {
    advised.push_back({UInt64(offset), UInt64(length), UInt64(advice)});
    return 0;
  }

  int opens = 0;
  int transfers = 0;
  std::vector<std::vector<UInt64>> advised;  // offset, length, advice

 private:
  bool Whole(int fd, size_t count, off_t offset) {
    if (!fRawDescriptors[fd] || (count % fBlockSize == 0 && UInt64(offset) % fBlockSize == 0)) return true;
    errno = EINVAL;
    return false;
  }

  std::string fRaw, fBlock, fImage;
  UInt32 fBlockSize;
  std::map<int, bool> fRawDescriptors;
};

TEST_F(DeviceNodeTest, AStoreReadsALargeRunInFewCallsThroughANodeOpenedOnce) {
  for (UInt32 blockSize : {512u, 4096u}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    std::vector<UInt8> model;
    int n = AttachRandom("large" + std::to_string(blockSize) + ".img", blockSize, (8u << 20) / blockSize, &model);
    ZBasicDevice* device = ImageDevice(n);
    ASSERT_NE(device, nullptr);
    CountingRoute route(DiskNamespace::BSDName(n, 0), image, blockSize);
    seam::AddRoute(&route);
    {
      ZBlockDeviceIORef io(device);
      ASSERT_NE(io.Get(), nullptr);
      // 4 MiB starting inside a block: its head block, the whole blocks in
      // one call, its tail block.
      std::vector<UInt8> bytes(4u << 20);
      const UInt64 at = 3 * blockSize + 100;
      UInt32 moved = 0;
      ASSERT_EQ(io->ReadAt(bytes.data(), at, UInt32(bytes.size()), &moved), noErr);
      EXPECT_EQ(moved, bytes.size());
      EXPECT_EQ(std::memcmp(bytes.data(), model.data() + at, bytes.size()), 0);
      EXPECT_EQ(route.opens, 1);
      EXPECT_EQ(route.transfers, 3);
      // The rest of the device, whole blocks: one more call on the same node.
      const UInt64 rest = (at + bytes.size()) / blockSize * blockSize + blockSize;
      bytes.resize(model.size() - rest);
      ASSERT_EQ(io->ReadAt(bytes.data(), rest, UInt32(bytes.size()), &moved), noErr);
      EXPECT_EQ(std::memcmp(bytes.data(), model.data() + rest, bytes.size()), 0);
      EXPECT_EQ(route.opens, 1);
      EXPECT_EQ(route.transfers, 4);
      // Read-ahead hints reach the node as the blocks holding the range,
      // cut at the device's end; nothing past it or empty is passed on.
      const UInt64 size = model.size(), bs = blockSize;
      io->WillRead(at, 2 * bs);
      io->WillRead(size - 10, 100);
      io->WillRead(size, 100);
      io->WillRead(0, 0);
      EXPECT_EQ(route.advised, (std::vector<std::vector<UInt64>>{{3 * bs, 3 * bs, POSIX_FADV_WILLNEED},
                                                                 {size - bs, bs, POSIX_FADV_WILLNEED}}));
      EXPECT_EQ(route.transfers, 4);
    }
    // Without a store holding it, the device opens its node for one
    // transfer only.
    UInt8 sector[512];
    ASSERT_EQ(device->ReadSector512(sector, 1), noErr);
    EXPECT_EQ(std::memcmp(sector, model.data() + 512, 512), 0);
    EXPECT_EQ(route.opens, 2);
    EXPECT_EQ(device->GetDescriptor(), -1);
    seam::RemoveRoute(&route);
    device->Release();
  }
}

}  // namespace
