// The facts of the device windows on damaged volumes: sound HFS Plus,
// wrapped HFS Plus and HFS volumes of the formatter, patched sector by
// sector. The capacity must come out readable with free <= total and a
// non-zero block size, or unreadable; the bad-block count must answer
// without reading outside its buffers, whatever the header and the extents
// tree say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "infowindows/DeviceInfoFacts.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt64 kVolumeBytes = 1 << 20;

std::vector<UInt8> Format(HFSVolumeKind kind) {
  ZHandleIO* store = new ZHandleIO(0);
  store->SetLength(kVolumeBytes);
  HFSFormatOptions options;
  options.kind = kind;
  options.name = "Fuzz";
  options.createTime = 1000000000;
  HFSFormatter(options).Format(store, 0, kVolumeBytes);
  std::vector<UInt8> bytes(kVolumeBytes);
  UInt32 moved = 0;
  store->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  store->Release();
  return bytes;
}

const std::vector<UInt8>& Base(UInt8 which) {
  static const std::vector<UInt8> images[] = {Format(HFSVolumeKind::kHFSPlus),
                                              Format(HFSVolumeKind::kHFSPlusWrapped), Format(HFSVolumeKind::kHFS)};
  return images[which % 3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<UInt8> image = Base(data[0]);
  // Patches: sector (16 bits), offset in it (16 bits), length (8 bits), bytes.
  for (size_t at = 1; at + 5 <= size;) {
    UInt64 sector = (UInt64(data[at]) << 8 | data[at + 1]) % (kVolumeBytes / 512);
    UInt32 offset = (UInt32(data[at + 2]) << 8 | data[at + 3]) % 512;
    size_t length = data[at + 4];
    at += 5;
    length = std::min({length, size - at, size_t(512 - offset)});
    std::memcpy(image.data() + sector * 512 + offset, data + at, length);
    at += length;
  }
  ZHandleIO* store = new ZHandleIO(0);
  UInt32 moved = 0;
  store->WriteAt(image.data(), 0, UInt32(image.size()), &moved);
  if (ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store, true)) {
    VolumeCapacity capacity;
    if (ReadVolumeCapacity(volume, &capacity) == noErr) {
      // Never a wrapped used size.
      if (capacity.blockSize == 0 || capacity.freeBlocks > capacity.totalBlocks) std::abort();
    }
    Str255 text;
    auto pascal = [](const char* s) { return reinterpret_cast<ConstStr255Param>(s); };
    ComposeCapacityText(ReadVolumeCapacity(volume, &capacity), capacity, pascal("\x07 used, "), pascal("\x05 free"),
                        pascal("\x01?"), text);
    UInt64 blocks = 0;
    CountBadBlocks(volume, &blocks);
    volume->Release();
  }
  store->Release();
  return 0;
}
