// Reads snapshot files as the recovery program finds them on a damaged
// disk: the input is the file. Its first 100 bytes are taken for an index
// header, and the whole for a volume file (either extent layout, as its
// version says) opened by the reader variant, whose every read op runs
// with a buffer of exactly the size it asks for. Whatever the header
// claims, nothing may be read or written outside those buffers, and the
// store must stay as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "snapshot/KwIndexHeader.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "storage/io/ZHandleIO.h"

namespace {

// Runs longer than this are not read whole (the caller sizes its buffer
// from the run, and no snapshot of a fuzzed file is that large).
constexpr UInt64 kMaxWholeRun = 1 << 20;

const KwRun kAllRuns[] = {
    kRunBlock0, kRunPartitionMap, kRunDriverData, kRunHFSBootSector, kRunHFSMasterDirectoryBlock,
    kRunHFSAlternateMasterDirectoryBlock, kRunHFSBitmap, kRunHFSCatalogBitmap, kRunHFSCatalogNodes,
    kRunHFSExtentsBitmap, kRunHFSExtentsNodes, kRunHFSPlusHeader, kRunHFSPlusAlternateHeader,
    kRunHFSPlusAllocation, kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes, kRunHFSPlusCatalogBitmap,
    kRunHFSPlusCatalogNodes, kRunHFSPlusAttributesBitmap, kRunHFSPlusAttributesNodes, kRunHFSPlusStartup,
};

// A heap buffer of exactly `size` bytes, so that the sanitizer sees any
// byte beyond it.
struct Exact {
  explicit Exact(size_t size) : bytes(static_cast<UInt8*>(std::malloc(size ? size : 1))) {}
  ~Exact() { std::free(bytes); }
  UInt8* bytes;
};

void ReadIndexHeader(const uint8_t* data, size_t size) {
  KwIndexHeader header;
  std::memcpy(header.Bytes(), data, std::min<size_t>(size, KwIndexHeader::kSize));
  if (header.IsAcceptableToReader()) {
    volatile UInt32 sink = header.GetSlotVolumeSector(header.GetCurrentSlot()) ^
                           header.GetSlotDeviceSector(header.GetCurrentSlot()) ^ header.GetSwitchDate() ^
                           header.GetLastSnapshotDate();
    (void)sink;
  }
}

void ReadVolumeFile(ZIO* store) {
  KwVolumeSaverFile reader(store);
  if (reader.Open() != noErr) return;
  const KwVolumeHeader& header = reader.GetHeader();

  std::vector<KwExtent> extents;
  (void)header.GetExtents(&extents);
  UInt64 volumeSector = 0, deviceSector = 0;
  reader.GetLocation(&volumeSector, &deviceSector);
  for (UInt32 entry = 0; entry < 140; entry += 7) (void)header.IsEntrySaved(entry);

  {
    Exact sector(512);
    (void)reader.ReadBlock0(sector.bytes);
    (void)reader.ReadHFSBootSector(sector.bytes);
    (void)reader.ReadMDB(sector.bytes, false);
    (void)reader.ReadMDB(sector.bytes, true);
    (void)reader.ReadHFSPlusHeader(sector.bytes, false);
    (void)reader.ReadHFSPlusHeader(sector.bytes, true);
    (void)reader.ReadDriverData(sector.bytes, 0, 512);
    (void)reader.ReadDriverData(sector.bytes, 1000, 100);
  }
  const UInt64 driverBytes = header.GetRun(kRunDriverData).ByteLength();
  if (driverBytes <= kMaxWholeRun) {
    Exact whole{size_t(driverBytes)};
    (void)reader.ReadAllDriverData(whole.bytes);
  }
  const UInt64 bitmapBytes = header.GetRun(kRunHFSBitmap).ByteLength();
  if (bitmapBytes <= kMaxWholeRun) {
    Exact whole{size_t(bitmapBytes)};
    (void)reader.ReadHFSBitmap(whole.bytes);
  }
  for (KwRun run : kAllRuns) {
    const UInt64 length = std::min<UInt64>(header.GetRun(run).ByteLength(), 4096);
    Exact part{size_t(length)};
    (void)reader.ReadRun(run, 0, part.bytes, UInt32(length));
    (void)reader.ReadRun(run, header.GetRun(run).ByteLength(), part.bytes, UInt32(length));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  ReadIndexHeader(data, size);

  ZHandleIO* store = new ZHandleIO(0);
  UInt32 moved = 0;
  if (size > 0) store->WriteAt(data, 0, UInt32(size), &moved);
  ReadVolumeFile(store);
  // The reader never writes: the store holds the input still.
  if (store->GetLength() != size) std::abort();
  std::vector<UInt8> after(size);
  if (size > 0 && (store->ReadAt(after.data(), 0, UInt32(size), &moved) != noErr || moved != size ||
                   std::memcmp(after.data(), data, size) != 0))
    std::abort();
  store->Release();
  return 0;
}
