/*
 * Presents a disk that is a single volume as one made-up partition map entry, and supplies the
 * byte readers used to recognise it. WholeDiskVolumeEntry first tests the disk, then builds the
 * entry and adds the volume's name and type. The readers report failure as a short or zero count,
 * not as an error code.
 */
#include "devices/WholeDiskVolume.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "devices/DeviceNode.h"
#include "devices/ZBlockedDevice.h"
#include "formats/HFSFormat.h"
#include "foundation/UnicodeNames.h"
#include "platform/disks/HFSSpecialForks.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt64 kSector = 512;

// The volume's name as GetName of the volume models gives it: the MDB's
// for HFS (also a wrapper's), the catalog's for HFS Plus, in Mac Roman.
void VolumeName(const ByteReader& disk, UInt64 diskBytes, Str255 name) {
  name[0] = 0;
  UInt8 header[kHFSHeaderSize];
  if (disk(kHFSHeaderOffset, header, sizeof header) != int64_t(sizeof header)) return;
  if (HFSHeaderSignature(header) == kHFSSigWord) {
    name[0] = std::min<UInt8>(header[kMDBVN], kHFSMaxVolumeNameLength);
    std::memcpy(name + 1, header + kMDBVN + 1, name[0]);
    return;
  }
  const std::vector<uint16_t> units = ReadVolumeNameUnits(disk, diskBytes);
  if (units.empty()) return;
  HFSUniStr255 unicode{};
  unicode.length = UInt16(std::min<size_t>(units.size(), 255));
  std::copy_n(units.begin(), unicode.length, unicode.unicode);
  if (UnicodeToPascalName(&unicode, name, kTextEncodingMacRoman, false, 0) != noErr) name[0] = 0;
}

}  // namespace

bool WholeDiskVolumeEntry(const ByteReader& disk, UInt64 diskBytes, UInt8* entry) {
  std::memset(entry, 0, kMapEntrySize);
  if (!IsWholeDiskVolume(disk, diskBytes)) return false;
  // The map's block count has 32 bits, so a larger disk is capped instead of wrapping to a small
  // size.
  const UInt32 blocks = UInt32(std::min<UInt64>(diskBytes / kSector, 0xFFFFFFFFu));
  BuildMapEntry(entry, 1, 0, blocks, 0);
  Str255 name;
  VolumeName(disk, diskBytes, name);
  SetMapEntryName(entry, name + 1, name[0]);
  SetMapEntryType(entry, "Apple_HFS", 9);
  return true;
}

// Handles ranges that do not start or end on a sector: 100 bytes at offset 1000 take 24 bytes from
// byte 488 of sector 1, then 76 from sector 2. The device is held by reference and must outlive
// the reader.
ByteReader DeviceSectorReader(ZBlockedDevice& device) {
  return [&device](uint64_t offset, void* buffer, size_t count) -> int64_t {
    UInt8 sector[kSector];
    UInt8* out = static_cast<UInt8*>(buffer);
    size_t done = 0;
    while (done < count) {
      const UInt64 at = offset + done;
      if (device.ReadSector512(sector, at / kSector) != noErr) break;
      const size_t within = size_t(at % kSector);
      const size_t n = std::min(count - done, size_t(kSector) - within);
      std::memcpy(out + done, sector + within, n);
      done += n;
    }
    return int64_t(done);
  };
}

ByteReader NodeByteReader(DeviceNode& node) {
  return [&node](uint64_t offset, void* buffer, size_t count) -> int64_t {
    const ssize_t n = node.ReadAt(offset, buffer, count);
    return n < 0 ? 0 : int64_t(n);
  };
}

ByteReader StoreByteReader(ZIO& store) {
  return [&store](uint64_t offset, void* buffer, size_t count) -> int64_t {
    UInt32 done = 0;
    // The store takes a 32-bit count, so a larger request is refused, not cut.
    if (count > 0xFFFFFFFFu || store.ReadAt(buffer, offset, UInt32(count), &done) != noErr) return 0;
    return int64_t(done);
  };
}
