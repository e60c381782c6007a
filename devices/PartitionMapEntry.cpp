#include "devices/PartitionMapEntry.h"

#include <cstring>

#include "devices/DeviceNode.h"

namespace {

void FieldString(const UInt8* field, StringPtr out) {
  size_t n = 0;
  while (n < 32 && field[n] != 0) ++n;
  out[0] = UInt8(n);
  std::memcpy(out + 1, field, n);
}

bool Equal(ConstStr255Param s, const char* text) {
  size_t n = std::strlen(text);
  return s[0] == n && std::memcmp(s + 1, text, n) == 0;
}

}  // namespace

void MapEntryName(const UInt8* entry, StringPtr name) { FieldString(entry + 16, name); }
void MapEntryType(const UInt8* entry, StringPtr type) { FieldString(entry + 48, type); }

UInt32 GetPartitionStart(const UInt8* entry) {
  UInt32 start = MapEntryPhysicalStart(entry);
  if (start == 0xFFFFFF00u && GetBE32(entry + 256) == 'RING' && GetBE32(entry + 266) == 'HXQ7')
    return GetBE32(entry + 252);
  return start;
}

bool MapEntryMarksSetMember(const UInt8* entry, const UInt8* block0) {
  if (std::memcmp(entry + 64, "RaiDvr", 6) == 0) return true;
  Str255 type, name;
  MapEntryType(entry, type);
  MapEntryName(entry, name);
  for (const char* prefix : {"Apple_HFS_0", "Apple_HFS_1", "Apple_HFS_S", "Apple_HFS_M"})
    if (type[0] >= 11 && std::memcmp(type + 1, prefix, 11) == 0) return true;
  for (const char* whole : {"Apple_HFS_ATTO", "ATTO_Options", "ATTO_ExpressStripe", "Apple_HFS_Remus", "Bs_Join"})
    if (Equal(type, whole)) return true;
  if (Equal(name, "T_StripeHead") || Equal(name, "T_SpanHead")) return true;
  return block0 != nullptr && GetBE32(block0 + 260) == 'ANUB' && block0[264] != 0x25;
}

OSErr LocateMapEntryStart(DeviceNode& node, UInt16 mapIndex, UInt64* startBytes, UInt32* mapBlockSize,
                          UInt8* entryOut) {
  UInt8 block0[kMapEntrySize];
  if (node.ReadAt(0, block0, sizeof block0) != ssize_t(sizeof block0)) return eofErr;
  UInt32 blockSize = 512;
  if (IsDriverDescriptor(block0)) {
    UInt32 declared = DriverDescriptorBlockSize(block0);
    if (declared >= 512 && declared % 512 == 0) blockSize = declared;
  }
  if (mapBlockSize) *mapBlockSize = blockSize;
  if (mapIndex == 0) {
    *startBytes = 0;
    return noErr;
  }
  UInt8 entry[kMapEntrySize];
  if (node.ReadAt(UInt64(mapIndex) * blockSize, entry, sizeof entry) != ssize_t(sizeof entry)) return eofErr;
  if (!IsMapEntry(entry)) return noMacDskErr;
  if (entryOut) std::memcpy(entryOut, entry, sizeof entry);
  *startBytes = UInt64(GetPartitionStart(entry)) * blockSize;
  return noErr;
}
