// ZBasicDevice: reading the Apple partition map into partition records, and
// the driver partition test.
#include <algorithm>
#include <cstring>

#include "devices/VolumePlace.h"
#include "devices/WholeDiskVolume.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicPartition.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/BigEndian.h"

namespace {

constexpr OSErr kDriverNotFound = -26;  // the driver partition is missing

}  // namespace

// A record for a map entry: its volume header read from the partition and
// the record appended.
OSErr ZBasicDevice::RecordPartition(const UInt8* entry, SInt16 mapIndex, UInt32 start, UInt32 size, bool setMember,
                                    bool findMounted) {
  // The count goes up before a step that can fail, so it can exceed the number of records stored.
  // ReadPartitionMap takes a non-zero count to mean that the map has been read.
  ++fPartitionCount;
  if (fPartitions == nullptr) {
    UInt32 growth = fMapEntryCount > 0 ? UInt32(fMapEntryCount) : 1;
    if (OSErr err = ZObjectArray<ZBasicPartition>::Create(growth, 0, &fPartitions)) return err;
  }
  UInt8 header[kHFSHeaderSize];
  // Map blocks are converted to 512-byte sectors in 64 bits, so a start past 4 GB does not wrap.
  // With 2048-byte map blocks, start 16 is byte 32768; the header lies 1024 bytes further on, in
  // sector 66.
  UInt64 headerSector = (UInt64(start) * UInt64(fMapBlockSize) + kHFSHeaderOffset) / kHFSSectorSize;
  if (OSErr err = ReadSector512(header, headerSector)) return err;
  if (GetBE16(header + kVHSignature) == kHFSPlusSigWord) {
    // HFS Plus keeps no name in its header: the map entry's name takes the
    // place HFS gives it, beside the creation date.
    Str255 name;
    name[0] = 0;
    if (entry) MapEntryName(entry, name);
    // The length byte goes along with the characters. The longest Str255 still fits, since 36 +
    // 256 stays within the 512 bytes of the header.
    std::memcpy(header + kMDBVN, name, size_t(name[0]) + 1);
    std::memcpy(header + kMDBCrDate, header + kVHCreateDate, 4);
  }
  // A volume is mounted from where it lies: a copy of this disk holds
  // volumes with the same dates.
  DiskPlace place;
  // The device's place is looked up just when mounted volumes are wanted. If it is not known, the
  // record gets a null place and searches by creation date instead.
  const bool placed = findMounted && PlaceOfDevice(this, &place);
  place.offset += UInt64(start) * UInt64(fMapBlockSize);
  ZBasicPartition* record = new (std::nothrow)
      ZBasicPartition(entry, mapIndex, header, setMember, start, size, findMounted, placed ? &place : nullptr);
  if (record == nullptr) return memFullErr;
  // Until the append succeeds the record belongs to this method, which must delete it on failure.
  if (OSErr err = fPartitions->AppendValue(record)) {
    delete record;
    return err;
  }
  return noErr;
}

OSErr ZBasicDevice::ReadPartitionMap(bool findMounted) {
  // Once a partition has been counted, further calls do nothing, so records are not added twice. A
  // device on which none was counted is read again at each call.
  if (fNoAppleMap || fPartitionCount != 0) return noErr;
  fMapBlockSize = 512;
  fMapPresent = true;

  UInt8 sector[kMapEntrySize];
  // A negative block size counts as 0 here; converted to unsigned, it would become a huge disk
  // size.
  if (WholeDiskVolumeEntry(DeviceSectorReader(*this), fBlockCount * UInt64(std::max<SInt32>(fBlockSize, 0)),
                           sector)) {
    // One volume on the whole disk, no map: the partition it presents.
    fMapEntryCount = 1;
    // The start is 0, so the volume header is read from sector 2 of the disk itself.
    OSErr err = RecordPartition(sector, kWholeDiskVolumeIndex, 0, MapEntryBlockCount(sector), false, findMounted);
    if (fPartitions) fPartitions->Compact();
    return err;
  }

  OSErr lastErr = ReadSector512(sector, 1);
  if (lastErr == noErr && !IsMapEntry(sector)) {
    // The CD layout: the map in the device's own blocks.
    fMapBlockSize = fBlockSize;
    // With 2048-byte blocks, block 1 of the device is sector 4. With blocks of 512 bytes or less
    // there is no second place to look, and the sector already read decides.
    lastErr = fBlockSize > 512 ? ReadSector512(sector, UInt64(fBlockSize / 512)) : OSErr(noErr);
    if (lastErr == noErr && !IsMapEntry(sector)) lastErr = kDeviceErrNoAppleMap;
  }
  if (lastErr == kDeviceErrNoAppleMap) {
    // A CD image on a device of 512-byte blocks: the map in the blocks the
    // driver descriptor names.
    UInt8 descriptor[kMapEntrySize];
    // An unreadable or foreign block 0 gives size 0, which fails the test below and leaves the
    // device without a map.
    const UInt16 size = ReadSector512(descriptor, 0) == noErr && IsDriverDescriptor(descriptor)
                            ? DriverDescriptorBlockSize(descriptor)
                            : UInt16(0);
    // A size equal to the device's own was tried in the step before. A descriptor naming 2048 on a
    // device of 512-byte blocks leads to sector 4.
    if (size > 512 && size % 512 == 0 && SInt32(size) != fBlockSize &&
        ReadSector512(sector, UInt64(size / 512)) == noErr && IsMapEntry(sector)) {
      fMapBlockSize = size;
      lastErr = noErr;
    }
  }
  if (lastErr != noErr) {
    fMapPresent = false;
    // A device without a map is not a failure: the caller gets noErr and fMapPresent is false. A
    // read error is passed on.
    return lastErr == kDeviceErrNoAppleMap ? OSErr(noErr) : lastErr;
  }

  UInt8 block0[kMapEntrySize];
  // Block 0 just helps to recognise set members, so failing to read it does not stop the map
  // reading.
  bool haveBlock0 = ReadSector512(block0, 0) == noErr;
  bool setMember = false;
  UInt32 count = 1;
  UInt8 entry[kMapEntrySize];
  // The loop has no bound of its own: it ends at a read error, at a block that is not a map entry,
  // or after the announced count.
  for (UInt32 i = 1;; ++i) {
    OSErr err = ReadSector512(entry, UInt64(i) * UInt64(fMapBlockSize) / 512);
    if (err != noErr) {
      lastErr = err;
      break;
    }
    if (i == 1) fMapPresent = IsMapEntry(entry);
    if (!IsMapEntry(entry)) break;
    UInt32 announced = std::min(MapEntryCount(entry), kMapEntryCountLimit);
    // After entry 1 the count can grow but not shrink: if entry 1 announces 4 and entry 3
    // announces 6, six entries are read.
    if (i == 1 || announced > count) {
      count = announced;
      fMapEntryCount = SInt16(count);
    }
    // Once one entry marks the disk as a set member the flag stays on, and from there on entries
    // are recorded whatever their type.
    if (!setMember) setMember = MapEntryMarksSetMember(entry, haveBlock0 ? block0 : nullptr);
    if (setMember || MapEntryTypeIs(entry, "Apple_HFS")) {
      err = RecordPartition(entry, SInt16(i), GetPartitionStart(entry), MapEntryBlockCount(entry), setMember,
                            findMounted);
      // One bad partition does not hide those after it. The loop goes on, and the last error met
      // is returned although records may exist.
      if (err != noErr) lastErr = err;
    }
    if (i >= count) break;
  }

  if (fPartitions) {
    fPartitions->Compact();
    // HFS entries recorded before the mark was met were created as non-members, so the mark is put
    // on them here.
    if (setMember)
      for (UInt32 k = 0; k < fPartitions->GetCount(); ++k) fPartitions->ValueAt(k)->SetSetMember(true);
  }
  return lastErr == kDeviceErrNoAppleMap ? OSErr(noErr) : lastErr;
}

// Answers noErr when a driver partition for this kind of device exists and kDriverNotFound when
// not. Block 0 may name the driver's start block; the map is then walked for an entry of the right
// type at that start.
OSErr ZBasicDevice::HasDriverPartition() {
  UInt16 wantedType;
  if (fDeviceKind == kBlockedDeviceKindSCSI)
    wantedType = kDriverTypeSCSI;
  else if (fDeviceKind == kBlockedDeviceKindATA)
    wantedType = kDriverTypeATA;
  else
    return kDriverNotFound;

  UInt8 block0[kMapEntrySize];
  if (OSErr err = ReadSector512(block0, 0)) return err;
  bool haveStart = false;
  UInt32 expectedStart = 0;
  if (IsDriverDescriptor(block0)) {
    UInt32 drivers = DriverDescriptorCount(block0, kMapEntrySize);
    for (UInt32 d = 0; d < drivers; ++d) {
      const UInt8* descriptor = DriverDescriptorAt(block0, d);
      if (DriverType(descriptor) == wantedType) {
        expectedStart = DriverStartBlock(descriptor);
        haveStart = true;
        break;
      }
    }
  }

  UInt32 mapBlockSize = fMapBlockSize > 0 ? UInt32(fMapBlockSize) : 512;
  // The limit stands in for the count until a valid entry announces the real one. Unlike
  // ReadPartitionMap, this loop passes over blocks that are not map entries.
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
    bool typeHit = wantedType == kDriverTypeSCSI
                       ? MapEntryTypeIs(entry, "Apple_Driver") || MapEntryTypeIs(entry, "Apple_Driver43")
                       : MapEntryTypeIs(entry, "Apple_Driver_ATA");
    // Without a descriptor of the wanted type in block 0, the entry's type alone decides.
    if (typeHit && (!haveStart || MapEntryPhysicalStart(entry) == expectedStart)) return noErr;
  }
  return kDriverNotFound;
}

// Makes two copies of one volume's header comparable although it was mounted or written between
// the readings. The fields that change are cleared in the buffer, and the date and write count are
// handed back so that the caller can compare them loosely. The buffer starts at the volume's first
// byte, not at the header.
void NormalizeVolumeHeaderForCompare(UInt8* buffer, UInt32* modifyDate, UInt32* writeCount) {
  UInt8* header = buffer + kHFSHeaderOffset;
  UInt16 signature = HFSHeaderSignature(header);
  // The embedded signature marks an HFS wrapper around an HFS Plus volume; its fields lie where a
  // master directory block has them.
  if (signature == kHFSSigWord || GetBE16(header + kMDBEmbedSigWord) == kHFSPlusSigWord) {
    PutBE16(header + kMDBAtrb, GetBE16(header + kMDBAtrb) & ~kVolumeUnmountedMask);
    *modifyDate = GetBE32(header + kMDBLsMod);
    *writeCount = GetBE32(header + kMDBWrCnt);
    PutBE32(header + kMDBLsMod, 0);
    PutBE32(header + kMDBWrCnt, 0);
  } else if (signature == kHFSPlusSigWord) {
    PutBE32(header + kVHAttributes, GetBE32(header + kVHAttributes) & ~UInt32(kVolumeUnmountedMask));
    *modifyDate = GetBE32(header + kVHModifyDate);
    *writeCount = GetBE32(header + kVHWriteCount);
    PutBE32(header + kVHModifyDate, 0);
    PutBE32(header + kVHWriteCount, 0);
  } else {
    *modifyDate = 0;
    *writeCount = 0;
  }
}
