// ZBasicDevice: reading the Apple partition map into partition records, and
// the driver partition test.
#include <cstring>

#include "devices/PartitionMapEntry.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicPartition.h"
#include "platform/toolbox/BigEndian.h"

namespace {

constexpr UInt16 kHFSSignature = 0x4244;
constexpr UInt16 kHFSPlusSignature = 0x482B;
constexpr OSErr kDriverNotFound = -26;  // the driver partition is missing
constexpr UInt16 kSCSIDriverType = 1;
constexpr UInt16 kATADriverType = 0x0701;

bool IsHFSHeader(const UInt8* sector) {
  UInt16 signature = GetBE16(sector);
  return signature == kHFSSignature || signature == kHFSPlusSignature;
}

bool TypeIs(const UInt8* entry, const char* wanted) {
  Str255 type;
  MapEntryType(entry, type);
  size_t n = std::strlen(wanted);
  return type[0] == n && std::memcmp(type + 1, wanted, n) == 0;
}

}  // namespace

// A record for a map entry (null for the whole disk): its volume header
// read from the partition and the record appended.
OSErr ZBasicDevice::RecordPartition(const UInt8* entry, SInt16 mapIndex, UInt32 start, UInt32 size, bool setMember,
                                    bool findMounted) {
  ++fPartitionCount;
  if (fPartitions == nullptr) {
    UInt32 growth = fMapEntryCount > 0 ? UInt32(fMapEntryCount) : 1;
    if (OSErr err = ZObjectArray<ZBasicPartition>::Create(growth, 0, &fPartitions)) return err;
  }
  UInt8 header[512];
  UInt64 headerSector = (UInt64(start) * UInt64(fMapBlockSize) + 1024) / 512;
  if (OSErr err = ReadSector512(header, headerSector)) return err;
  if (GetBE16(header) == kHFSPlusSignature) {
    // HFS Plus keeps no name in its header: the map entry's name takes the
    // place HFS gives it, beside the creation date.
    Str255 name;
    name[0] = 0;
    if (entry) MapEntryName(entry, name);
    std::memcpy(header + 36, name, size_t(name[0]) + 1);
    std::memcpy(header + 2, header + 16, 4);
  }
  ZBasicPartition* record = new (std::nothrow) ZBasicPartition(entry, mapIndex, header, setMember, start, size,
                                                                findMounted);
  if (record == nullptr) return memFullErr;
  if (OSErr err = fPartitions->AppendValue(record)) {
    delete record;
    return err;
  }
  return noErr;
}

OSErr ZBasicDevice::ReadPartitionMap(bool findMounted) {
  if (fNoAppleMap || fPartitionCount != 0) return noErr;
  fMapBlockSize = 512;
  fMapPresent = true;

  UInt8 sector[kMapEntrySize];
  if (ReadSector512(sector, 2) == noErr && IsHFSHeader(sector)) {
    // One volume on the whole disk, no map.
    UInt32 size = UInt32(fBlockCount * UInt64(fBlockSize / 512));
    OSErr err = RecordPartition(nullptr, 0, 0, size, false, findMounted);
    if (fPartitions) fPartitions->Compact();
    return err;
  }

  OSErr lastErr = ReadSector512(sector, 1);
  if (lastErr == noErr && !IsMapEntry(sector)) {
    // The CD layout: the map in the device's own blocks.
    fMapBlockSize = fBlockSize;
    lastErr = fBlockSize > 512 ? ReadSector512(sector, UInt64(fBlockSize / 512)) : OSErr(noErr);
    if (lastErr == noErr && !IsMapEntry(sector)) lastErr = kDeviceErrNoAppleMap;
  }
  if (lastErr != noErr) {
    fMapPresent = false;
    return lastErr == kDeviceErrNoAppleMap ? OSErr(noErr) : lastErr;
  }

  UInt8 block0[kMapEntrySize];
  bool haveBlock0 = ReadSector512(block0, 0) == noErr;
  bool setMember = false;
  UInt32 count = 1;
  UInt8 entry[kMapEntrySize];
  for (UInt32 i = 1;; ++i) {
    OSErr err = ReadSector512(entry, UInt64(i) * UInt64(fMapBlockSize) / 512);
    if (err != noErr) {
      lastErr = err;
      break;
    }
    if (i == 1) fMapPresent = IsMapEntry(entry);
    if (!IsMapEntry(entry)) break;
    UInt32 announced = std::min(MapEntryCount(entry), kMapEntryCountLimit);
    if (i == 1 || announced > count) {
      count = announced;
      fMapEntryCount = SInt16(count);
    }
    if (!setMember) setMember = MapEntryMarksSetMember(entry, haveBlock0 ? block0 : nullptr);
    if (setMember || TypeIs(entry, "Apple_HFS")) {
      err = RecordPartition(entry, SInt16(i), GetPartitionStart(entry), MapEntryBlockCount(entry), setMember,
                            findMounted);
      if (err != noErr) lastErr = err;
    }
    if (i >= count) break;
  }

  if (fPartitions) {
    fPartitions->Compact();
    if (setMember)
      for (UInt32 k = 0; k < fPartitions->GetCount(); ++k) fPartitions->ValueAt(k)->SetSetMember(true);
  }
  return lastErr == kDeviceErrNoAppleMap ? OSErr(noErr) : lastErr;
}

OSErr ZBasicDevice::HasDriverPartition() {
  UInt16 wantedType;
  if (fDeviceKind == kBlockedDeviceKindSCSI)
    wantedType = kSCSIDriverType;
  else if (fDeviceKind == kBlockedDeviceKindATA)
    wantedType = kATADriverType;
  else
    return kDriverNotFound;

  UInt8 block0[kMapEntrySize];
  if (OSErr err = ReadSector512(block0, 0)) return err;
  bool haveStart = false;
  UInt32 expectedStart = 0;
  if (IsDriverDescriptor(block0)) {
    UInt32 drivers = std::min<UInt32>(GetBE16(block0 + 16), (kMapEntrySize - 18) / 8);
    for (UInt32 d = 0; d < drivers; ++d) {
      const UInt8* descriptor = block0 + 18 + d * 8;
      if (GetBE16(descriptor + 6) == wantedType) {
        expectedStart = GetBE32(descriptor);
        haveStart = true;
        break;
      }
    }
  }

  UInt32 mapBlockSize = fMapBlockSize > 0 ? UInt32(fMapBlockSize) : 512;
  UInt32 count = kMapEntryCountLimit;
  bool countKnown = false;
  UInt8 entry[kMapEntrySize];
  for (UInt32 i = 1; i <= count; ++i) {
    if (OSErr err = ReadSector512(entry, UInt64(i) * mapBlockSize / 512)) return err;
    if (!IsMapEntry(entry)) continue;
    if (!countKnown) {
      countKnown = true;
      count = std::min(MapEntryCount(entry), kMapEntryCountLimit);
    }
    bool typeHit = wantedType == kSCSIDriverType ? TypeIs(entry, "Apple_Driver") || TypeIs(entry, "Apple_Driver43")
                                                 : TypeIs(entry, "Apple_Driver_ATA");
    if (typeHit && (!haveStart || MapEntryPhysicalStart(entry) == expectedStart)) return noErr;
  }
  return kDriverNotFound;
}

void NormalizeVolumeHeaderForCompare(UInt8* buffer, UInt32* modifyDate, UInt32* writeCount) {
  UInt8* header = buffer + 1024;
  UInt16 signature = GetBE16(header);
  if (signature == kHFSSignature || GetBE16(header + 124) == kHFSPlusSignature) {
    PutBE16(header + 10, GetBE16(header + 10) & ~0x0100);
    *modifyDate = GetBE32(header + 6);
    *writeCount = GetBE32(header + 70);
    PutBE32(header + 6, 0);
    PutBE32(header + 70, 0);
  } else if (signature == kHFSPlusSignature) {
    PutBE32(header + 4, GetBE32(header + 4) & ~0x0100u);
    *modifyDate = GetBE32(header + 20);
    *writeCount = GetBE32(header + 68);
    PutBE32(header + 20, 0);
    PutBE32(header + 68, 0);
  } else {
    *modifyDate = 0;
    *writeCount = 0;
  }
}
