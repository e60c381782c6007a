// The block device byte stores: random unaligned transfers against a byte
// vector, over an in-memory device with faults on the edge-block reads and
// over attached images of 512-, 2048- and 4096-byte blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "devices/ZBlockDeviceIORef.h"
#include "devices/ZDiskDriverIO.h"
#include "devices/ZPartitionDriver.h"
#include "devices/bus/ZATADeviceIO.h"
#include "devices/bus/ZDiskImageDeviceIO.h"
#include "devices/bus/ZFireWireDeviceIO.h"
#include "devices/bus/ZSCSIDeviceIO.h"
#include "devices/bus/ZUSBDeviceIO.h"
#include "devices/tests/DeviceTestSupport.h"
#include "platform/disks/IOKitLib.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// A device whose blocks live in memory; it logs its calls and fails the
// single-block reads of the blocks it is told to.
class MemoryDevice : public ZBlockedDevice {
 public:
  // One logged block transfer. The comparison lets a test check a whole log, order included,
  // against a list.
  struct Call {
    bool write;
    UInt64 first;
    UInt32 count;
    bool operator==(const Call& o) const { return write == o.write && first == o.first && count == o.count; }
  };

  // Fills in the base class's fields directly and starts with zeroed blocks.
  MemoryDevice(SInt32 blockSize, UInt64 blocks, SInt32 kind = kBlockedDeviceKindDiskImage) {
    fBlockSize = blockSize;
    fBlockCount = blocks;
    fDeviceKind = kind;
    bytes.resize(size_t(blockSize * blocks));
  }
  void SetLocked(bool locked) { fLocked = locked; }

  OSErr Clone(ZBlockedDevice**) override { return paramErr; }
  OSErr ReadSector512(void* buffer, UInt64 sector) override {
    std::memcpy(buffer, bytes.data() + sector * 512, 512);
    return noErr;
  }
  OSErr ReadBlocks(void* buffer, UInt64 first, UInt32 count, UInt32* done) override {
    // Logged before the fault check, so a failed read appears in the log too.
    calls.push_back({false, first, count});
    if (done) *done = 0;
    // A partly covered block is read by itself, so a fault on single-block reads hits the edges. A
    // longer run that includes a failing block still succeeds.
    if (count == 1 && failing.count(first)) return ioErr;
    std::memcpy(buffer, bytes.data() + first * fBlockSize, size_t(count) * fBlockSize);
    if (done) *done = count;
    return noErr;
  }
  OSErr WriteBlocks(const void* buffer, UInt64 first, UInt32 count, UInt32* done) override {
    calls.push_back({true, first, count});
    std::memcpy(bytes.data() + first * fBlockSize, buffer, size_t(count) * fBlockSize);
    if (done) *done = count;
    return noErr;
  }
  OSErr Synchronize() override {
    ++syncs;
    return noErr;
  }

  std::vector<UInt8> bytes;
  std::vector<Call> calls;
  std::set<UInt64> failing;
  int syncs = 0;
};

// Random transfers through `io` checked against `model`; `memory` (may be
// null) gets faults on the edge blocks of some writes.
void RunModel(ZBlockDeviceIO* io, std::vector<UInt8>& model, MemoryDevice* memory, int operations, unsigned seed) {
  // A fixed seed repeats the same operations, so a failure can be run again from its trace line.
  std::mt19937 rng(seed);
  const UInt64 length = model.size();
  const UInt64 blockSize = io->GetBlockSize();
  ASSERT_EQ(io->GetLength(), length);
  std::vector<UInt8> buffer, expected;
  for (int op = 0; op < operations; ++op) {
    // Positions reach up to a block past the end. With 48 blocks of 512 bytes the length is 24576
    // and the last possible position is 25087.
    UInt64 pos = rng() % (length + blockSize);
    // Counts go up to three blocks and 16 bytes, enough for two edges with whole blocks between
    // them. About one in eight is replaced by 0 to 8 bytes, so that empty and tiny transfers come
    // up as well.
    UInt32 count = UInt32(rng() % (3 * blockSize + 17));
    if (rng() % 8 == 0) count = UInt32(rng() % 9);
    SCOPED_TRACE("op " + std::to_string(op) + " at " + std::to_string(pos) + " count " + std::to_string(count));
    buffer.assign(count, 0);
    // Larger than the longest transfer here, which is 3 * 4096 + 16 = 12304 bytes, so a count that
    // was not set would be noticed.
    UInt32 moved = 12345;
    if (rng() % 2) {
      OSErr err = io->ReadAt(buffer.data(), pos, count, &moved);
      if (pos > length) {
        EXPECT_EQ(err, eofErr);
        EXPECT_EQ(moved, 0u);
        continue;
      }
      // What lies before the end is still moved. At 24500 of 24576, a read of 100 bytes moves 76
      // and reports eofErr. Starting exactly at the end is allowed and moves nothing.
      UInt64 fits = std::min<UInt64>(count, length - pos);
      EXPECT_EQ(err, pos + count > length ? eofErr : noErr);
      ASSERT_EQ(moved, fits);
      ASSERT_EQ(std::memcmp(buffer.data(), model.data() + pos, size_t(fits)), 0);
      EXPECT_EQ(io->GetPosition(), pos + fits);
      continue;
    }
    for (UInt32 i = 0; i < count; ++i) buffer[i] = UInt8(rng());
    if (pos > length) {
      // The store cannot grow, so a write that would leave a gap after the end is refused and the
      // model stays as it was.
      EXPECT_EQ(io->WriteAt(buffer.data(), pos, count, &moved), kIOErrFixedLength);
      continue;
    }
    // A fault on one of the edge blocks' reads: nothing may be written.
    bool fault = false;
    // Faults are tried just on writes that fit in the device, so ioErr is the one error to expect.
    if (memory && count > 0 && pos + count <= length && rng() % 4 == 0) {
      std::vector<UInt64> edges;
      // An edge is a block the write covers in part. With 512-byte blocks, 1536 bytes at 256 end
      // at 1792 and have the edges 0 and 3. A write inside one block may list it twice, which does
      // no harm.
      if (pos % blockSize) edges.push_back(pos / blockSize);
      if ((pos + count) % blockSize) edges.push_back((pos + count) / blockSize);
      if (!edges.empty()) {
        memory->failing.insert(edges[rng() % edges.size()]);
        memory->calls.clear();
        fault = true;
      }
    }
    OSErr err = io->WriteAt(buffer.data(), pos, count, &moved);
    if (fault) {
      memory->failing.clear();
      EXPECT_EQ(err, ioErr);
      EXPECT_EQ(moved, 0u);
      // Both edges have to be read before the first write. If the front were written first, a
      // fault on the last edge would leave half the change on the device.
      for (const MemoryDevice::Call& c : memory->calls) EXPECT_FALSE(c.write);
      ASSERT_TRUE(memory->bytes == model);
      continue;
    }
    UInt64 fits = std::min<UInt64>(count, length - pos);
    std::memcpy(model.data() + pos, buffer.data(), size_t(fits));
    // The error depends on how the write runs past the end: a whole block finds the disk full,
    // while a partial one finds no edge block to read.
    if (pos + count > length) {
      EXPECT_TRUE(err == eofErr || err == dskFulErr) << err;
    } else {
      EXPECT_EQ(err, noErr);
    }
    ASSERT_EQ(moved, fits);
    if (memory) {
      // Comparing the whole device also catches bytes changed outside the range of the write.
      ASSERT_TRUE(memory->bytes == model);
    }
  }
}

class BlockDeviceIO : public devicetest::DeviceTest {};

TEST_F(BlockDeviceIO, RandomTransfersOverAMemoryDeviceWithEdgeFaults) {
  for (SInt32 blockSize : {512, 2048, 4096}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    MemoryDevice* device = new MemoryDevice(blockSize, 48);
    std::mt19937 fill(blockSize);
    for (UInt8& b : device->bytes) b = UInt8(fill());
    std::vector<UInt8> model = device->bytes;
    ZDiskImageDeviceIO* io = new ZDiskImageDeviceIO(device);
    device->Release();  // the store holds it
    // The device can still be used here because the store keeps a reference until its own release
    // below.
    RunModel(io, model, device, 3000, unsigned(blockSize));
    io->Release();
  }
}

TEST_F(BlockDeviceIO, RandomTransfersOverAttachedImages) {
  for (UInt32 blockSize : {512u, 2048u, 4096u}) {
    SCOPED_TRACE("block size " + std::to_string(blockSize));
    std::vector<UInt8> model(blockSize * 40);
    std::mt19937 fill(blockSize + 1);
    for (UInt8& b : model) b = UInt8(fill());
    std::string img = dir / ("model" + std::to_string(blockSize) + ".img");
    testsupport::WriteFile(img, model);
    int n = Attach(img, blockSize);
    ZBasicDevice* device = ImageDevice(n);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->GetBlockSize(), SInt32(blockSize));
    ZBlockDeviceIO* io = nullptr;
    ASSERT_EQ(ZBlockDeviceIO::CreateForDevice(device, &io), noErr);
    device->Release();
    ASSERT_NE(dynamic_cast<ZDiskImageDeviceIO*>(io), nullptr);
    // There is no memory device to look into here, so the writes are checked by later reads and by
    // the image file at the end.
    RunModel(io, model, nullptr, 400, blockSize + 7);
    EXPECT_EQ(io->Flush(), noErr);
    EXPECT_EQ(io->Close(), noErr);
    io->Release();
    // The file is read after Flush and Close. The model followed each successful write, so equal
    // bytes show that the writes reached the image.
    EXPECT_TRUE(testsupport::ReadFile(img) == model);
  }
}

TEST_F(BlockDeviceIO, EdgeBlocksMoveThroughTheScratchBlockAndWholeBlocksInOneCall) {
  MemoryDevice* device = new MemoryDevice(512, 8);
  // The pattern repeats every 768 bytes and not every 512, so neighbouring blocks differ and a
  // read of the wrong one shows.
  for (size_t i = 0; i < device->bytes.size(); ++i) device->bytes[i] = UInt8(i / 3);
  std::vector<UInt8> before = device->bytes;
  ZDiskImageDeviceIO* io = new ZDiskImageDeviceIO(device);
  device->Release();

  UInt8 ten[10];
  UInt32 moved = 0;
  // Bytes 1000 to 1009 lie inside block 1 (512 to 1023), so one read of that block is enough.
  ASSERT_EQ(io->ReadAt(ten, 1000, 10, &moved), noErr);
  EXPECT_EQ(moved, 10u);
  EXPECT_EQ(std::memcmp(ten, before.data() + 1000, 10), 0);
  EXPECT_EQ(device->calls, (std::vector<MemoryDevice::Call>{{false, 1, 1}}));

  device->calls.clear();
  std::vector<UInt8> data(1536, 0xAB);
  // The write covers bytes 256 to 1791: the second half of block 0, blocks 1 and 2 whole, and the
  // first half of block 3. Both edge blocks are read first, then the three writes go out in order,
  // with the whole blocks in one call.
  ASSERT_EQ(io->WriteAt(data.data(), 256, 1536, &moved), noErr);
  EXPECT_EQ(moved, 1536u);
  EXPECT_EQ(device->calls, (std::vector<MemoryDevice::Call>{
                               {false, 0, 1}, {false, 3, 1}, {true, 0, 1}, {true, 1, 2}, {true, 3, 1}}));
  EXPECT_EQ(std::memcmp(device->bytes.data(), before.data(), 256), 0);
  EXPECT_EQ(std::memcmp(device->bytes.data() + 1792, before.data() + 1792, 256), 0);
  EXPECT_EQ(device->bytes[256], 0xAB);
  EXPECT_EQ(device->bytes[1791], 0xAB);

  std::vector<UInt8> big(4096);
  // The read starts at 3072, so 1024 of the 4096 bytes asked for are left before the end.
  EXPECT_EQ(io->ReadAt(big.data(), 4096 - 1024, 4096, &moved), eofErr);
  EXPECT_EQ(moved, 1024u);

  // The position is in bytes, and 4096 is the end of this device. There a read reports the end and
  // a write a full disk, while one byte further is beyond the device for either.
  EXPECT_EQ(io->ReadWriteBlocks(big.data(), 4096, 1, false, &moved), eofErr);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(io->ReadWriteBlocks(big.data(), 4096, 1, true, &moved), dskFulErr);
  EXPECT_EQ(io->ReadWriteBlocks(big.data(), 4097, 1, false, &moved), kIOErrBeyondDevice);
  // A write at the end: a whole block finds the disk full, less than a
  // block finds no edge block to read.
  EXPECT_EQ(io->WriteAt(big.data(), 4096, 512, &moved), dskFulErr);
  EXPECT_EQ(io->WriteAt(big.data(), 4096, 100, &moved), eofErr);

  IOInfo info = 0;
  EXPECT_EQ(io->GetInfo(kIOInfoBlockSize, &info), noErr);
  EXPECT_EQ(info, 512);
  EXPECT_EQ(io->GetInfo(kIOInfoLengthSettable, &info), noErr);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(io->SetLength(100), kIOErrFixedLength);
  EXPECT_EQ(io->Flush(), noErr);
  EXPECT_EQ(device->syncs, 1);

  // Out of memory for the scratch block: nothing moves.
  SetMemoryFailureCountdown(1);
  // The read starts inside a block and needs the scratch block. Earlier partial reads worked, so
  // this failure also shows that the memory is asked for again in this transfer.
  EXPECT_EQ(io->ReadAt(ten, 3, 10, &moved), memFullErr);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(moved, 0u);
  io->Release();
}

TEST_F(BlockDeviceIO, LockedDevicesTheFactoryAndHolders) {
  MemoryDevice* locked = new MemoryDevice(512, 4);
  locked->SetLocked(true);
  ZBlockDeviceIO* io = nullptr;
  ASSERT_EQ(ZBlockDeviceIO::CreateForDevice(locked, &io), noErr);
  EXPECT_FALSE(io->IsWritable());
  UInt8 byte = 1;
  UInt32 moved = 9;
  EXPECT_EQ(io->Write(&byte, 1, &moved), wPrErr);
  // "moved" began as 9, so the zero was set by the refused write, which also leaves the position
  // where it was.
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(io->GetPosition(), 0u);
  io->Release();
  locked->Release();

  struct KindCase {
    SInt32 kind;
    bool made;
  };
  for (KindCase c : {KindCase{1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}, {7, false}}) {
    MemoryDevice* d = new MemoryDevice(512, 4, c.kind);
    // An address no store can have, to show that the factory leaves the result alone when it
    // refuses a kind.
    ZBlockDeviceIO* made = reinterpret_cast<ZBlockDeviceIO*>(0x1);
    EXPECT_EQ(ZBlockDeviceIO::CreateForDevice(d, &made), c.made ? OSErr(noErr) : OSErr(kDeviceErrUnsupported));
    if (c.made) {
      EXPECT_EQ(made->GetDevice(), d);
      // Kind 1 alone gets the driver store; the other supported kinds have classes of their own.
      EXPECT_EQ(dynamic_cast<ZDiskDriverIO*>(made) != nullptr, c.kind == 1);
      made->Release();
    } else {
      EXPECT_EQ(made, reinterpret_cast<ZBlockDeviceIO*>(0x1));
    }
    d->Release();
  }

  MemoryDevice* a = new MemoryDevice(512, 4);
  MemoryDevice* b = new MemoryDevice(2048, 4);
  {
    ZBlockDeviceIORef ref(a);
    ZBlockDeviceIO* first = ref.Get();
    // Setting the same device again must keep the store, not build a new one. Another device
    // replaces it, as the new block size and length (4 * 2048 = 8192) show.
    ref.SetDevice(a);
    EXPECT_EQ(ref.Get(), first);
    ref.SetDevice(b);
    ASSERT_NE(ref.Get(), nullptr);
    EXPECT_EQ(ref->GetBlockSize(), 2048u);
    EXPECT_EQ(ref->GetLength(), 8192u);
  }
  // One reference each is the test's own, so the holder gave back the first device when it was
  // replaced and the second when it went out of scope.
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
  a->Release();
  b->Release();

  // A driver store keeps its driver for the same volume ID and entry.
  ZDiskDriverIO* driverIO = new ZDiskDriverIO(0xEE030000u, 0);
  ZBlockedDevice* driver = driverIO->GetDevice();
  ASSERT_NE(driver, nullptr);
  driverIO->SetVolumeID(driver->GetIDWord(), 0);
  EXPECT_EQ(driverIO->GetDevice(), driver);
  driverIO->SetVolumeID(0, 0);
  EXPECT_EQ(driverIO->GetDevice(), nullptr);
  // A store without a device answers with length zero, so callers can ask without checking for a
  // device first.
  EXPECT_EQ(driverIO->GetLength(), 0u);
  driverIO->Release();
}

// Each bus's store is a class of its own, and its copies stay of that class
// over the same device; a store opened from an identification holds the
// device it names, or none.
TEST_F(BlockDeviceIO, EachBusHasItsStoreClassFromIdentificationToCopies) {
  // Pairs a device kind with a test for its store class. Lambdas without captures turn into plain
  // function pointers. Kind 1, the driver store, is checked in the test above.
  struct BusCase {
    SInt32 kind;
    bool (*isClass)(ZIO*);
  } cases[] = {
      {2, [](ZIO* io) { return dynamic_cast<ZSCSIDeviceIO*>(io) != nullptr; }},
      {3, [](ZIO* io) { return dynamic_cast<ZATADeviceIO*>(io) != nullptr; }},
      {4, [](ZIO* io) { return dynamic_cast<ZFireWireDeviceIO*>(io) != nullptr; }},
      {5, [](ZIO* io) { return dynamic_cast<ZUSBDeviceIO*>(io) != nullptr; }},
      {6, [](ZIO* io) { return dynamic_cast<ZDiskImageDeviceIO*>(io) != nullptr; }},
  };
  for (const BusCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    MemoryDevice* device = new MemoryDevice(512, 4, c.kind);
    ZBlockDeviceIO* io = nullptr;
    ASSERT_EQ(ZBlockDeviceIO::CreateForDevice(device, &io), noErr);
    EXPECT_TRUE(c.isClass(io));
    ZIO* copy = nullptr;
    ASSERT_EQ(io->Clone(&copy, false), noErr);
    EXPECT_TRUE(c.isClass(copy));
    // The copy works on the same device object, not on a copy of the device.
    EXPECT_EQ(static_cast<ZBlockDeviceIO*>(copy)->GetDevice(), device);
    copy->Release();
    io->Release();
    // Both stores have dropped their references, and the test's own is left.
    EXPECT_EQ(device->GetRefCount(), 1);
    device->Release();
  }

  std::string img = dir / "named.img";
  testsupport::WriteFile(img, std::vector<UInt8>(512 * 16, 0x5A));
  ZBasicDevice* device = ImageDevice(Attach(img, 512));
  ASSERT_NE(device, nullptr);
  ZBlockDeviceIO* named = nullptr;
  ASSERT_EQ(ZDiskImageDeviceIO::Create(device->GetIDWord(), device->GetIOObject(), &named), noErr);
  ASSERT_NE(named->GetDevice(), nullptr);
  // The IO objects are compared and not the pointers, since the store finds the device by its
  // identification and may hold another object for it.
  EXPECT_EQ(named->GetDevice()->GetIOObject(), device->GetIOObject());
  EXPECT_EQ(named->GetLength(), 512u * 16);
  named->Release();
  device->Release();
  ZBlockDeviceIO* nameless = nullptr;
  // An identification that names no device is no error: the store is made and simply has none.
  ASSERT_EQ(ZDiskImageDeviceIO::Create(0, 0, &nameless), noErr);
  EXPECT_EQ(nameless->GetDevice(), nullptr);
  nameless->Release();
}

}  // namespace
