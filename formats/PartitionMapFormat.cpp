/*
 * Reads and writes Apple partition map entries and the driver descriptor block directly in
 * caller-supplied byte buffers, keeping no state between calls. Names and types leave their fixed
 * fields as length-prefixed strings, which the type test and the set-member check then compare.
 * For writing, the builders clear the whole buffer, so they must run before the name and type
 * setters or any added driver.
 */
#include "formats/PartitionMapFormat.h"

#include <cstring>
#include <initializer_list>

namespace {

// Writes up to 33 bytes to out, the length byte and at most 32 characters, with no terminator
// after them.
void FieldString(const UInt8* field, StringPtr out) {
  size_t n = 0;
  while (n < kPMNameSize && field[n] != 0) ++n;
  out[0] = UInt8(n);
  std::memcpy(out + 1, field, n);
}

bool Equal(ConstStr255Param s, const char* text) {
  size_t n = std::strlen(text);
  return s[0] == n && std::memcmp(s + 1, text, n) == 0;
}

void PutField(UInt8* field, const void* text, size_t length) {
  std::memset(field, 0, kPMNameSize);
  std::memcpy(field, text, length < kPMNameSize ? length : size_t(kPMNameSize));
}

}  // namespace

void MapEntryName(const UInt8* entry, StringPtr name) { FieldString(entry + kPMPartName, name); }
void MapEntryType(const UInt8* entry, StringPtr type) { FieldString(entry + kPMParType, type); }

bool MapEntryTypeIs(const UInt8* entry, const char* type) {
  Str255 text;
  MapEntryType(entry, text);
  return Equal(text, type);
}

UInt32 GetPartitionStart(const UInt8* entry) {
  UInt32 start = MapEntryPhysicalStart(entry);
  // The replacement start counts only when the sentinel start and both markers are present;
  // otherwise the stored start is returned unchanged, even if it is 0xFFFFFF00.
  if (start == kPMReplacedStart && MapEntryHasSetData(entry) && GetBE32(entry + kPMSecondMarker) == kPMSecondMarkerValue)
    return GetBE32(entry + kPMReplacementStart);
  return start;
}

bool MapEntryMarksSetMember(const UInt8* entry, const UInt8* block0) {
  // This compares raw field bytes, so the mark is found even behind a zero that ends the type
  // string early.
  if (std::memcmp(entry + kPMRaidDriverMark, "RaiDvr", kPMRaidDriverMarkSize) == 0) return true;
  Str255 type, name;
  MapEntryType(entry, type);
  MapEntryName(entry, name);
  for (const char* prefix : {"Apple_HFS_0", "Apple_HFS_1", "Apple_HFS_S", "Apple_HFS_M"})
    if (type[0] >= 11 && std::memcmp(type + 1, prefix, 11) == 0) return true;
  for (const char* whole : {"Apple_HFS_ATTO", "ATTO_Options", "ATTO_ExpressStripe", "Apple_HFS_Remus", "Bs_Join"})
    if (Equal(type, whole)) return true;
  if (Equal(name, "T_StripeHead") || Equal(name, "T_SpanHead")) return true;
  return block0 != nullptr && GetBE32(block0 + kDDSetMarker) == kDDSetMarkerValue && block0[kDDSetMarkerFlag] != 0x25;
}

void BuildMapEntry(UInt8* entry, UInt32 mapEntries, UInt32 start, UInt32 blocks, UInt32 status) {
  std::memset(entry, 0, kMapEntrySize);
  PutBE16(entry + kPMSig, kMapEntrySignature);
  PutBE32(entry + kPMMapBlkCnt, mapEntries);
  PutBE32(entry + kPMPyPartStart, start);
  PutBE32(entry + kPMPartBlkCnt, blocks);
  PutBE32(entry + kPMLgDataStart, 0);
  PutBE32(entry + kPMDataCnt, blocks);
  PutBE32(entry + kPMPartStatus, status);
}

void SetMapEntryName(UInt8* entry, const void* name, size_t length) { PutField(entry + kPMPartName, name, length); }
void SetMapEntryType(UInt8* entry, const void* type, size_t length) { PutField(entry + kPMParType, type, length); }

void BuildDriverDescriptor(UInt8* block0, UInt32 blockBytes, UInt16 blockSize, UInt32 blockCount) {
  std::memset(block0, 0, blockBytes);
  PutBE16(block0 + kDDSig, kDriverDescriptorSignature);
  PutBE16(block0 + kDDBlkSize, blockSize);
  PutBE32(block0 + kDDBlkCount, blockCount);
}

bool AddDriverDescriptor(UInt8* block0, UInt32 blockBytes, UInt32 start, UInt16 blocks, UInt16 type) {
  const UInt32 count = GetBE16(block0 + kDDDrvrCount);
  // A 512-byte block takes 61 drivers, since 18 + 61 * 8 = 506 while a 62nd would need 514. The
  // 0xFFFF test keeps the 16-bit count from wrapping to 0.
  if (count >= 0xFFFF || kDDDrivers + (count + 1) * kDDDriverSize > blockBytes) return false;
  UInt8* driver = block0 + kDDDrivers + count * kDDDriverSize;
  PutBE32(driver + kDriverBlock, start);
  PutBE16(driver + kDriverBlockCount, blocks);
  PutBE16(driver + kDriverType, type);
  PutBE16(block0 + kDDDrvrCount, UInt16(count + 1));
  return true;
}
