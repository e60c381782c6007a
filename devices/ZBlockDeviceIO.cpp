/*
 * Presents a block device as a byte store with a position. Read and Write split a request at block
 * boundaries into a partial head, whole blocks and a partial tail, and pass each part to
 * ReadWriteBlocks, which cuts it at the device's end and calls the device. They rely on the
 * geometry that UpdateGeometry copies from the device when the store is built or given another
 * one. The store holds a reference on its device and, for a whole device, also keeps the node
 * open. CreateForDevice picks the store class by device kind.
 */
#include "devices/ZBlockDeviceIO.h"

#include <algorithm>
#include <cstring>

#include "devices/ZBasicDevice.h"
#include "devices/ZDiskDriverIO.h"
#include "devices/ZPartitionDriver.h"
#include "devices/bus/ZATADeviceIO.h"
#include "devices/bus/ZDiskImageDeviceIO.h"
#include "devices/bus/ZFireWireDeviceIO.h"
#include "devices/bus/ZSCSIDeviceIO.h"
#include "devices/bus/ZUSBDeviceIO.h"
#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// A scratch area of whole blocks for one transfer, freed with it.
class ScratchBlocks {
 public:
  ~ScratchBlocks() {
    if (fBytes) DisposePtr(Ptr(fBytes));
  }
  // 0, or the Memory Manager's error.
  OSErr Reserve(UInt64 size) {
    // A second call keeps the first area whatever its size, so one transfer must ask for the same
    // size each time, as Read does for head and tail.
    if (fBytes) return noErr;
    fBytes = reinterpret_cast<UInt8*>(NewPtr(Size(size)));
    return fBytes ? OSErr(noErr) : MemErrorOrFull();
  }
  UInt8* Get() const { return fBytes; }

 private:
  UInt8* fBytes = nullptr;
};

// A whole device keeps its node open while a store holds it (a partition
// driver keeps its own open until closed).
void HoldNode(ZBlockedDevice* device, bool hold) {
  auto* whole = dynamic_cast<ZBasicDevice*>(device);
  if (whole == nullptr) return;
  if (hold)
    whole->AddNodeHolder();
  else
    whole->RemoveNodeHolder();
}

}  // namespace

ZBlockDeviceIO::ZBlockDeviceIO(ZBlockedDevice* device)
    : fBlockSizeBytes(512), fBlockCount(0), fByteLength(0), fDevice(device) {
  if (fDevice) {
    fDevice->Retain();
    HoldNode(fDevice, true);
  }
  UpdateGeometry();
}

ZBlockDeviceIO::~ZBlockDeviceIO() {
  if (fDevice) {
    // The node is let go before the reference, since the release may destroy the device.
    HoldNode(fDevice, false);
    fDevice->Release();
  }
}

void ZBlockDeviceIO::UpdateGeometry() {
  if (fDevice && fDevice->GetBlockSize() > 0) {
    fBlockSizeBytes = UInt32(fDevice->GetBlockSize());
    fBlockCount = fDevice->GetBlockCount();
    fByteLength = fBlockCount * fBlockSizeBytes;
    fWritable = !fDevice->IsLocked();
  } else {
    // Without a usable device the store is empty and locked, but the block size stays 512 so that
    // the divisions by it remain valid.
    fBlockSizeBytes = 512;
    fBlockCount = 0;
    fByteLength = 0;
    fWritable = false;
  }
}

void ZBlockDeviceIO::SetDevice(ZBlockedDevice* device) {
  // The new device is taken before the old one is dropped, so setting the same device again does
  // not close its node or lose its last reference in between.
  if (device) {
    device->Retain();
    HoldNode(device, true);
  }
  if (fDevice) {
    HoldNode(fDevice, false);
    fDevice->Release();
  }
  fDevice = device;
  UpdateGeometry();
}

// On success the caller owns the new store. On failure the output pointer is left as it was.
OSErr ZBlockDeviceIO::CreateForDevice(ZBlockedDevice* device, ZBlockDeviceIO** outIO) {
  if (device == nullptr) return kDeviceErrUnsupported;
  ZBlockDeviceIO* io = nullptr;
  switch (device->GetDeviceKind()) {
    case kBlockedDeviceKindPartition:
      io = new (std::nothrow) ZDiskDriverIO(device);
      break;
    case kBlockedDeviceKindSCSI:
      io = new (std::nothrow) ZSCSIDeviceIO(device);
      break;
    case kBlockedDeviceKindATA:
      io = new (std::nothrow) ZATADeviceIO(device);
      break;
    case kBlockedDeviceKindFireWire:
      io = new (std::nothrow) ZFireWireDeviceIO(device);
      break;
    case kBlockedDeviceKindUSB:
      io = new (std::nothrow) ZUSBDeviceIO(device);
      break;
    case kBlockedDeviceKindDiskImage:
      io = new (std::nothrow) ZDiskImageDeviceIO(device);
      break;
    default:
      return kDeviceErrUnsupported;
  }
  if (io == nullptr) return memFullErr;
  *outIO = io;
  return noErr;
}

OSErr ZBlockDeviceIO::SetLength(UInt64) { return kIOErrFixedLength; }

OSErr ZBlockDeviceIO::GetInfo(OSType selector, IOInfo* answer) {
  switch (selector) {
    case kIOInfoBlockSize:
      *answer = IOInfo(fBlockSizeBytes);
      return noErr;
    case kIOInfoLengthSettable:
      *answer = 0;
      return noErr;
    default:
      return ZIO::GetInfo(selector, answer);
  }
}

// Closes the driver or the device's files but keeps the reference, so the store still has its
// device afterwards.
OSErr ZBlockDeviceIO::Close() {
  if (auto* driver = dynamic_cast<ZPartitionDriver*>(fDevice))
    driver->Close();
  else if (auto* device = dynamic_cast<ZBasicDevice*>(fDevice))
    device->CloseAllFiles();
  return noErr;
}

void ZBlockDeviceIO::WillRead(UInt64 position, UInt64 length) {
  if (fDevice == nullptr || fBlockSizeBytes == 0 || position >= fByteLength || length == 0) return;
  // The length is compared with what is left, not added first, so a huge length cannot overflow.
  const UInt64 end = length < fByteLength - position ? position + length : fByteLength;
  const UInt64 first = position / fBlockSizeBytes;
  // The end is rounded up to a whole block. With 512-byte blocks, position 700 and length 1000 end
  // at 1700, which gives blocks 1 to 3.
  fDevice->WillReadBlocks(first, (end + fBlockSizeBytes - 1) / fBlockSizeBytes - first);
}

OSErr ZBlockDeviceIO::Flush() { return fDevice ? fDevice->Synchronize() : OSErr(noErr); }

// Moves whole blocks; the offset is rounded down to a block, so callers pass block starts. The
// byte count is set after a device error too, from the blocks the device says were done.
OSErr ZBlockDeviceIO::ReadWriteBlocks(void* buffer, UInt64 byteOffset, UInt32 blockCount, bool write,
                                      UInt32* outBytes) {
  if (outBytes) *outBytes = 0;
  if (byteOffset > fByteLength) return kIOErrBeyondDevice;
  UInt64 first = byteOffset / fBlockSizeBytes;
  bool cut = false;
  // A request over the end is shortened, not refused. On 100 blocks, 4 blocks from block 98 move 2
  // and then report the end. An offset exactly at the end moves none and reports the same way.
  if (first + blockCount > fBlockCount) {
    blockCount = first < fBlockCount ? UInt32(fBlockCount - first) : 0;
    cut = true;
  }
  OSErr err = noErr;
  if (blockCount != 0 && fDevice) {
    UInt32 done = 0;
    err = write ? fDevice->WriteBlocks(buffer, first, blockCount, &done)
                : fDevice->ReadBlocks(buffer, first, blockCount, &done);
    if (outBytes) *outBytes = UInt32(UInt64(done) * fBlockSizeBytes);
  }
  // A device error takes precedence over the end of the device.
  if (cut && err == noErr) err = write ? dskFulErr : eofErr;
  return err;
}

// With 512-byte blocks, 2000 bytes from position 700 are a head of 324 bytes out of block 1, three
// whole blocks (1536) and a tail of 140. Whole blocks go straight into the caller's buffer; the
// edges pass through the scratch block.
OSErr ZBlockDeviceIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  const UInt64 blockSize = fBlockSizeBytes;
  UInt8* out = static_cast<UInt8*>(buffer);
  UInt64 position = fPosition;
  UInt64 remaining = count;
  UInt64 total = 0;
  OSErr err = noErr;
  ScratchBlocks scratch;

  UInt64 headOffset = position % blockSize;
  if (remaining > 0 && headOffset != 0) {
    err = scratch.Reserve(blockSize);
    if (err == noErr) err = ReadWriteBlocks(scratch.Get(), position - headOffset, 1, false, nullptr);
    if (err == noErr) {
      UInt64 take = std::min(blockSize - headOffset, remaining);
      std::memcpy(out, scratch.Get() + headOffset, size_t(take));
      position += take;
      out += take;
      total += take;
      remaining -= take;
    }
  }
  if (err == noErr && remaining >= blockSize) {
    UInt64 whole = remaining - remaining % blockSize;
    UInt32 moved = 0;
    err = ReadWriteBlocks(out, position, UInt32(whole / blockSize), false, &moved);
    // Blocks moved before an error count too, so the position and the reported count cover what
    // did arrive.
    total += moved;
    if (err == noErr) {
      position += whole;
      out += whole;
      remaining -= whole;
    }
  }
  if (err == noErr && remaining > 0) {
    err = scratch.Reserve(blockSize);
    if (err == noErr) {
      UInt32 moved = 0;
      err = ReadWriteBlocks(scratch.Get(), position, 1, false, &moved);
      // At the device's end no bytes were moved, so nothing is copied from the scratch block.
      UInt64 take = std::min<UInt64>(moved, remaining);
      std::memcpy(out, scratch.Get(), size_t(take));
      total += take;
    }
  }
  fPosition += total;
  Report(outCount, UInt32(total));
  return err;
}

OSErr ZBlockDeviceIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (!IsWritable()) return wPrErr;
  const UInt64 blockSize = fBlockSizeBytes;
  const UInt8* in = static_cast<const UInt8*>(buffer);
  UInt64 position = fPosition;
  UInt64 remaining = count;

  // The edge blocks: a head from `position`, whole blocks, a tail.
  UInt64 headOffset = position % blockSize;
  // A write that stays inside one block is all head: 10 bytes at position 700 give a head of 10
  // and neither whole blocks nor tail.
  UInt64 headTake = headOffset != 0 ? std::min(blockSize - headOffset, remaining) : 0;
  UInt64 whole = (remaining - headTake) - (remaining - headTake) % blockSize;
  UInt64 tailTake = remaining - headTake - whole;
  UInt64 headBlock = position - headOffset;
  // For 2000 bytes at position 700 the tail block starts at 700 + 324 + 1536 = 2560, which is
  // block 5 of 512 bytes.
  UInt64 tailBlock = position + headTake + whole;

  ScratchBlocks scratch;
  if (headTake || tailTake) {
    // Two blocks, because head and tail are both held in memory before the first write.
    if (OSErr err = scratch.Reserve(blockSize * 2)) return err;
  }
  UInt8* headBuffer = scratch.Get();
  UInt8* tailBuffer = scratch.Get() ? scratch.Get() + blockSize : nullptr;

  // Both edge blocks are read before anything is written, so that a block
  // that cannot be read leaves the whole write undone. A tail past the end
  // is left to the whole blocks' write, which reports the full disk.
  if (headTake) {
    if (OSErr err = ReadWriteBlocks(headBuffer, headBlock, 1, false, nullptr)) return err;
  }
  bool tailInside = tailTake && tailBlock / blockSize < fBlockCount;
  if (tailInside) {
    if (OSErr err = ReadWriteBlocks(tailBuffer, tailBlock, 1, false, nullptr)) return err;
  }

  UInt64 total = 0;
  OSErr err = noErr;
  if (headTake) {
    // Just the new bytes are laid over the block read before, so its other bytes go back
    // unchanged.
    std::memcpy(headBuffer + headOffset, in, size_t(headTake));
    err = ReadWriteBlocks(headBuffer, headBlock, 1, true, nullptr);
    if (err == noErr) {
      position += headTake;
      in += headTake;
      total += headTake;
    }
  }
  if (err == noErr && whole) {
    // Blocks written before a cut or an error are reported too.
    UInt32 moved = 0;
    err = ReadWriteBlocks(const_cast<UInt8*>(in), position, UInt32(whole / blockSize), true, &moved);
    total += moved;
    if (err == noErr) {
      position += whole;
      in += whole;
    }
  }
  if (err == noErr && tailTake) {
    if (!tailInside) {
      err = ReadWriteBlocks(tailBuffer, tailBlock, 1, false, nullptr);
    } else {
      std::memcpy(tailBuffer, in, size_t(tailTake));
      err = ReadWriteBlocks(tailBuffer, tailBlock, 1, true, nullptr);
      if (err == noErr) total += tailTake;
    }
  }
  // The position moves by what was written, even when a later part failed.
  fPosition += total;
  Report(outCount, UInt32(total));
  return err;
}
