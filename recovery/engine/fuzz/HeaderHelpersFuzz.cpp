// The header helpers on a damaged disk: the input is the disk's first
// bytes, read as a store (headers, a wrapper's embedded volume, the start
// compare) and as a device of 512-byte blocks (the map entry spacing).
// Whatever the fields claim, nothing may be read outside the input, and
// the spacing walk must end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devices/ZBlockedDevice.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/HeaderHelpers.h"
#include "storage/btree/ExtentLists.h"
#include "storage/io/ZHandleIO.h"

namespace {

class InputDevice : public ZBlockedDevice {
 public:
  InputDevice(const uint8_t* data, size_t size) : fData(data), fSize(size) {
    fBlockSize = 512;
    fBlockCount = size / 512;
  }
  OSErr Clone(ZBlockedDevice**) override { return paramErr; }
  OSErr ReadSector512(void* buffer, UInt64 sector) override {
    if (sector >= fSize / 512) return ioErr;
    std::memcpy(buffer, fData + sector * 512, 512);
    return noErr;
  }
  OSErr ReadBlocks(void*, UInt64, UInt32, UInt32*) override { return paramErr; }
  OSErr WriteBlocks(const void*, UInt64, UInt32, UInt32*) override { return wPrErr; }

 private:
  const uint8_t* fData;
  size_t fSize;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZHandleIO* store = new ZHandleIO(0);
  store->SetLength(size);
  UInt32 moved = 0;
  if (size) store->WriteAt(data, 0, UInt32(size), &moved);

  UInt8 header[512];
  (void)ReadPrimaryHeader(store, header, true);
  (void)ReadAlternateHeader(store, header, true);
  bool wrapper = false;
  UInt64 start = 0, count = 0;
  (void)GetWrapperInfo(store, &wrapper, &start, &count);
  GetEmbeddedVolumeStart(store, &start);
  (void)SameVolumeStart(store, store);

  // The master directory block's extent records as extent lists.
  if (size >= kHFSHeaderOffset + kMDBSize) {
    const uint8_t* mdb = data + kHFSHeaderOffset;
    Handle list = nullptr;
    if (NewSmallExtentList(&list, 3) == noErr) {
      HFSExtentDescriptor extents[kHFSExtentRecordCount];
      DecodeHFSExtentRecord(mdb + kMDBXTExtRec, extents);
      for (UInt32 i = 0; i < kHFSExtentRecordCount; ++i)
        GetSmallExtents(list)[i] = {extents[i].startBlock, extents[i].blockCount};
      std::vector<IORange> ranges;
      (void)SmallExtentListToRanges(list, &ranges, GetBE16(mdb + kMDBAlBlSt), GetBE32(mdb + kMDBAlBlkSiz) / 512);
      DisposeHandle(list);
    }
  }

  InputDevice device(data, size);
  (void)ProbeMapEntrySpacing(&device);
  store->Release();
  return 0;
}
