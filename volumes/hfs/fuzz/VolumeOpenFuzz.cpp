// Opens volumes whose sectors the input has overwritten: sound HFS Plus,
// wrapped HFS Plus and HFS volumes of the formatter, patched sector by
// sector. Whatever the damage, opening, the header searches, the trees,
// the bitmap and the names must answer without reading or writing outside
// their buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace {

// 1 MiB, or 2,048 sectors. Patch positions are reduced to this range.
constexpr UInt64 kVolumeBytes = 1 << 20;

// Formats in a memory store and copies the bytes out, so the store can be released here. The fixed
// creation time keeps that field the same from run to run.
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
  // Built once, on the first call; later inputs reuse the three images.
  static const std::vector<UInt8> images[] = {Format(HFSVolumeKind::kHFSPlus),
                                              Format(HFSVolumeKind::kHFSPlusWrapped), Format(HFSVolumeKind::kHFS)};
  return images[which % 3];
}

void Exercise(ZMacFsVolume* volume) {
  UInt32 blockSize = 0, total = 0, free = 0, count = 0;
  UInt64 first = 0;
  volume->GetGeometry(&blockSize, &first, &total, &free);
  volume->GetFileCount(&count);
  Str255 name;
  volume->GetName(name);
  ZIOBTree* catalog = nullptr;
  if (volume->GetCatalogTree(&catalog, nullptr) == noErr) {
    TreePosition position = 0;
    UInt8* record = nullptr;
    UInt32 length = 0;
    OSErr err = catalog->FirstLeafRecord(&position, &record, &length, false);
    // At most 64 steps, so leaf links that a patch has bent into a loop cannot hang the run.
    for (int i = 0; err == noErr && i < 64; ++i) err = catalog->NextRecord(&position, &record, &length);
  }
  if (volume->LoadAllocationBitmap() == noErr) {
    volume->IsBlockUsed(0);
    // With a total of 0, block 0 is asked for again, as 0 - 1 would wrap to the highest 32-bit
    // number.
    volume->IsBlockUsed(total ? total - 1 : 0);
  }
  ZIO* blocks = nullptr;
  if (volume->GetAllocationBlockIO(&blocks, true) == noErr && blocks) {
    UInt8 byte;
    UInt32 moved = 0;
    blocks->ReadAt(&byte, 0, 1, &moved);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A copy, so the patches never reach the shared image. The first byte picks the kind: 4 % 3 is
  // 1, the wrapped volume.
  std::vector<UInt8> image = Base(data[0]);
  // Patches: sector (16 bits), offset in it (16 bits), length (8 bits), bytes.
  for (size_t at = 1; at + 5 <= size;) {
    // Two bytes reach 65,535, so the remainder brings them into the volume: 2,049 becomes sector
    // 1.
    UInt64 sector = (UInt64(data[at]) << 8 | data[at + 1]) % (kVolumeBytes / 512);
    UInt32 offset = (UInt32(data[at + 2]) << 8 | data[at + 3]) % 512;
    size_t length = data[at + 4];
    at += 5;
    // Cut to the input that is left and to the end of the sector, which keeps the copy inside both
    // buffers. At offset 510 a length of 200 copies 2 bytes at most, and the next patch starts
    // right after the bytes used.
    length = std::min({length, size - at, size_t(512 - offset)});
    std::memcpy(image.data() + sector * 512 + offset, data + at, length);
    at += length;
  }
  ZHandleIO* store = new ZHandleIO(0);
  UInt32 moved = 0;
  store->WriteAt(image.data(), 0, UInt32(image.size()), &moved);
  {
    ZHFSPlusVolume* volume = nullptr;
    // Refusing a damaged image is a valid answer, so an error just skips the block.
    if (ZHFSPlusVolume::CreateOnIO(&volume, store) == noErr) {
      Exercise(volume);
      volume->LocateAlternateHeader();
      HFSUniStr255 unicode;
      volume->GetUnicodeName(&unicode);
      ZIOBTree* attributes = nullptr;
      volume->GetAttributesTree(&attributes, nullptr);
      bool journaled = false, clean = false;
      volume->GetJournalState(&journaled, &clean);
      volume->Release();
    }
  }
  {
    ZHFSVolume* volume = nullptr;
    // Tried on the same bytes whatever kind was chosen, so the HFS code meets HFS Plus sectors as
    // well.
    if (ZHFSVolume::CreateOnIO(&volume, store) == noErr) {
      Exercise(volume);
      volume->Release();
    }
  }
  // Goes last, because both volumes above were opened on this store.
  store->Release();
  return 0;
}
