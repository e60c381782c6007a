#include "recovery/engine/JMVirtualRebuild.h"

#include <algorithm>
#include <cstring>

#include "formats/HFSFormat.h"
#include "storage/io/ZHandleIO.h"

namespace {

constexpr UInt32 kSectorSize = 512;
// Zeros and data go to the store in pieces of at most this many bytes.
constexpr UInt32 kTransferBytes = 1 << 20;
constexpr UInt64 kMaxRunSectors = ~UInt64(0) / kSectorSize;

const UInt8* ZeroBlock() {
  static const UInt8 zeros[64 * 1024] = {};
  return zeros;
}
constexpr UInt32 kZeroBlockBytes = 64 * 1024;

}  // namespace

JMVirtualRebuild::JMVirtualRebuild(ZVolume* volume) : JMVirtualRebuild(volume, nullptr) {}

JMVirtualRebuild::JMVirtualRebuild(ZVolume* volume, ZIO* store)
    : fVolume(volume),
      fStore(store),
      fVolumeSectorBase(0),
      fPrimaryMapped(false),
      fAlternateMapped(false) {
  if (fStore != nullptr)
    fStore->Retain();
  else
    fStore = new ZHandleIO(0);
}

JMVirtualRebuild::~JMVirtualRebuild() {
  std::lock_guard<std::mutex> hold(fStoreLock);
  fStore->Release();
  fStore = nullptr;
}

std::vector<VirtualMapEntry>* JMVirtualRebuild::RangeList(UInt32 fileID) {
  switch (fileID) {
    case kHFSExtentsFileID:
      return &fExtentsRuns;
    case kHFSCatalogFileID:
      return &fCatalogRuns;
    case kHFSAllocationFileID:
      return &fBitmapRuns;
    default:
      return nullptr;
  }
}

bool JMVirtualRebuild::Overlaps(UInt64 first, UInt64 count) const {
  for (const VirtualMapEntry& e : fSectorMap) {
    // [first, first + count) against [e.first, e.first + e.count), without
    // forming either end (both fit, checked when mapped).
    if (first < e.firstSector + e.sectorCount && e.firstSector < first + count) return true;
  }
  return false;
}

OSErr JMVirtualRebuild::AppendRun(UInt64 first, UInt64 count, VirtualMapEntry* outEntry) {
  if (count == 0 || count > kMaxRunSectors || first > ~UInt64(0) - count) return paramErr;
  if (Overlaps(first, count)) return paramErr;
  const UInt64 offset = fStore->GetLength();
  UInt64 left = count * kSectorSize;
  // The run's length at once: a store in memory grows by little more than
  // each write asks, which copies it over and over for a large run.
  if (left > ~UInt64(0) - offset) return dskFulErr;
  if (OSErr err = fStore->SetLength(offset + left)) {
    fStore->SetLength(offset);
    return err;
  }
  UInt64 at = offset;
  while (left > 0) {
    const UInt32 n = UInt32(std::min<UInt64>(left, kZeroBlockBytes));
    if (OSErr err = WriteStore(at, ZeroBlock(), n)) {
      // Nothing half-mapped stays behind.
      fStore->SetLength(offset);
      return err;
    }
    at += n;
    left -= n;
  }
  VirtualMapEntry entry;
  entry.firstSector = first;
  entry.sectorCount = count;
  entry.storeOffset = offset;
  fSectorMap.push_back(entry);
  *outEntry = entry;
  return noErr;
}

OSErr JMVirtualRebuild::MapPrimaryHeader(UInt64 sector) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  if (OSErr err = AppendRun(sector, 1, &fPrimaryHeader)) return err;
  fPrimaryMapped = true;
  return noErr;
}

OSErr JMVirtualRebuild::MapAlternateHeader(UInt64 sector) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  if (OSErr err = AppendRun(sector, 1, &fAlternateHeader)) return err;
  fAlternateMapped = true;
  return noErr;
}

OSErr JMVirtualRebuild::WriteHeader(const VirtualMapEntry& entry, bool mapped, const void* bytes) {
  // An unmapped header would land on whatever lies at offset 0.
  if (!mapped) return eofErr;
  return WriteStore(entry.storeOffset, bytes, kSectorSize);
}

OSErr JMVirtualRebuild::WritePrimaryHeader(const void* bytes) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  return WriteHeader(fPrimaryHeader, fPrimaryMapped, bytes);
}

OSErr JMVirtualRebuild::WriteAlternateHeader(const void* bytes) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  return WriteHeader(fAlternateHeader, fAlternateMapped, bytes);
}

OSErr JMVirtualRebuild::MapFileRange(UInt32 fileID, UInt64 firstSector, UInt64 sectorCount) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  std::vector<VirtualMapEntry>* runs = RangeList(fileID);
  if (runs == nullptr) return paramErr;
  if (firstSector > ~UInt64(0) - fVolumeSectorBase) return paramErr;
  VirtualMapEntry entry;
  if (OSErr err = AppendRun(firstSector + fVolumeSectorBase, sectorCount, &entry)) return err;
  runs->push_back(entry);
  return noErr;
}

OSErr JMVirtualRebuild::WriteFileData(UInt32 fileID, const void* bytes, UInt64 length) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  std::vector<VirtualMapEntry>* runs = RangeList(fileID);
  if (runs == nullptr) return paramErr;
  if (runs->empty()) return eofErr;
  const UInt8* data = static_cast<const UInt8*>(bytes);
  OSErr result = noErr;
  while (length > 0) {
    if (runs->empty()) return eofErr;  // more data than the runs hold
    VirtualMapEntry& run = runs->front();
    const UInt64 room = run.sectorCount * kSectorSize;
    if (length <= room) {
      result = WriteStore(run.storeOffset, data, length);
      // A partial last sector uses up the sector; its tail stays zero.
      const UInt64 used = (length + kSectorSize - 1) / kSectorSize;
      if (used == run.sectorCount) {
        runs->erase(runs->begin());
      } else {
        run.sectorCount -= used;
        run.storeOffset += used * kSectorSize;
      }
      return result;
    }
    result = WriteStore(run.storeOffset, data, room);
    runs->erase(runs->begin());
    if (result != noErr) return result;
    data += room;
    length -= room;
  }
  return result;
}

OSErr JMVirtualRebuild::ReadSector(UInt64 sector, void* buffer) {
  std::lock_guard<std::mutex> hold(fStoreLock);
  for (const VirtualMapEntry& e : fSectorMap) {
    if (sector >= e.firstSector && sector - e.firstSector < e.sectorCount)
      return ReadStore(e.storeOffset + (sector - e.firstSector) * kSectorSize, buffer, kSectorSize);
  }
  return eofErr;
}

UInt32 JMVirtualRebuild::CountMapEntries() const {
  std::lock_guard<std::mutex> hold(fStoreLock);
  return UInt32(fSectorMap.size());
}

OSErr JMVirtualRebuild::GetMapEntry(UInt32 index, UInt64* firstSector, UInt64* sectorCount) const {
  std::lock_guard<std::mutex> hold(fStoreLock);
  *firstSector = 0;
  *sectorCount = 0;
  if (index >= fSectorMap.size()) return paramErr;
  *firstSector = fSectorMap[index].firstSector;
  *sectorCount = fSectorMap[index].sectorCount;
  return noErr;
}

OSErr JMVirtualRebuild::WriteStore(UInt64 offset, const void* bytes, UInt64 length) {
  const UInt64 saved = fStore->GetPosition();
  const UInt8* data = static_cast<const UInt8*>(bytes);
  OSErr err = noErr;
  while (length > 0 && err == noErr) {
    const UInt32 n = UInt32(std::min<UInt64>(length, kTransferBytes));
    UInt32 moved = 0;
    err = fStore->WriteAt(data, offset, n, &moved);
    if (err == noErr && moved != n) err = ioErr;
    data += n;
    offset += n;
    length -= n;
  }
  fStore->SetPosition(saved);
  return err;
}

OSErr JMVirtualRebuild::ReadStore(UInt64 offset, void* buffer, UInt32 length) {
  // The memory store is read in place: its position is not touched at all.
  if (ZMemoryIO* memory = dynamic_cast<ZMemoryIO*>(fStore)) {
    const UInt8* data = static_cast<const UInt8*>(memory->GetDataPtr());
    const UInt64 end = memory->GetLength();
    if (data == nullptr || offset > end || end - offset < length) return eofErr;
    std::memcpy(buffer, data + offset, length);
    return noErr;
  }
  const UInt64 saved = fStore->GetPosition();
  UInt32 moved = 0;
  OSErr err = fStore->ReadAt(buffer, offset, length, &moved);
  if (err == noErr && moved != length) err = eofErr;
  fStore->SetPosition(saved);
  return err;
}
