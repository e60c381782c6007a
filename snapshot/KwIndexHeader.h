// The 100-byte header that is the whole of a snapshot index file: which of
// the volume's two snapshot volume files is current, where each starts on
// the disk, and the dates that drive the daily switch. Big-endian; dates
// are seconds since 1904 in local time.
#pragma once

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

class KwIndexHeader {
 public:
  static constexpr UInt32 kSize = 100;
  static constexpr OSType kSignature = 'KW05';
  static constexpr UInt32 kVersion = 0x5001;
  static constexpr OSType kFileType = 'IXtp';
  // The slots name the two volume files: 3 "Halvik KW Volume", 4 "Halvik KW Volume 2".
  static constexpr UInt32 kFirstSlot = 3;
  static constexpr UInt32 kSecondSlot = 4;

  enum Offset : UInt32 {
    kSignatureOffset = 0,
    kVersionOffset = 4,
    kFileTypeOffset = 8,
    kHeaderDateOffset = 12,
    kFlagWord1Offset = 16,
    kEnabledOffset = 20,
    kFlagWord3Offset = 24,
    kCurrentSlotOffset = 28,
    kSlot3VolumeSectorOffset = 32,
    kSlot3DeviceSectorOffset = 36,
    kSlot4VolumeSectorOffset = 40,
    kSlot4DeviceSectorOffset = 44,
    kSwitchDateOffset = 48,
    kLastSnapshotDateOffset = 56,
    kReserved64Offset = 68,
  };

  KwIndexHeader() { Clear(); }

  void Clear();
  // All zero but the signature, version and file type, the header and
  // switch dates (now), the three flag words (1) and slot 4 current.
  void MakeFresh(OSType fileType, UInt32 now);

  UInt8* Bytes() { return fBytes; }
  const UInt8* Bytes() const { return fBytes; }

  OSType GetSignature() const { return Get(kSignatureOffset); }
  UInt32 GetVersion() const { return Get(kVersionOffset); }
  OSType GetFileType() const { return Get(kFileTypeOffset); }
  UInt32 GetHeaderDate() const { return Get(kHeaderDateOffset); }
  void SetHeaderDate(UInt32 date) { Put(kHeaderDateOffset, date); }
  UInt32 GetFlagWord1() const { return Get(kFlagWord1Offset); }
  UInt32 GetEnabled() const { return Get(kEnabledOffset); }
  void SetEnabled(UInt32 value) { Put(kEnabledOffset, value); }
  UInt32 GetFlagWord3() const { return Get(kFlagWord3Offset); }
  UInt32 GetCurrentSlot() const { return Get(kCurrentSlotOffset); }
  void SetCurrentSlot(UInt32 slot) { Put(kCurrentSlotOffset, slot); }
  // Slot 3's pair for slot 3, slot 4's for any other value.
  UInt32 GetSlotVolumeSector(UInt32 slot) const {
    return Get(slot == kFirstSlot ? kSlot3VolumeSectorOffset : kSlot4VolumeSectorOffset);
  }
  UInt32 GetSlotDeviceSector(UInt32 slot) const {
    return Get(slot == kFirstSlot ? kSlot3DeviceSectorOffset : kSlot4DeviceSectorOffset);
  }
  void SetSlotLocation(UInt32 slot, UInt32 volumeSector, UInt32 deviceSector);
  UInt32 GetSwitchDate() const { return Get(kSwitchDateOffset); }
  void SetSwitchDate(UInt32 date) { Put(kSwitchDateOffset, date); }
  UInt32 GetLastSnapshotDate() const { return Get(kLastSnapshotDateOffset); }
  void SetLastSnapshotDate(UInt32 date) { Put(kLastSnapshotDateOffset, date); }

  // 3 becomes 4, anything else 3.
  void ToggleSlot() { SetCurrentSlot(GetCurrentSlot() == kFirstSlot ? kSecondSlot : kFirstSlot); }

  // The recovery program's test of a header found on disk: "KW04".."KW06",
  // version 0x4000..0x6003, an index file type, flag words at 16 and 20 of
  // 1 or 2 and slot 3 or 4. The slot locations are the caller's to check.
  bool IsAcceptableToReader() const;

 private:
  UInt32 Get(UInt32 offset) const { return GetBE32(fBytes + offset); }
  void Put(UInt32 offset, UInt32 value) { PutBE32(fBytes + offset, value); }

  UInt8 fBytes[kSize];
};

// Signatures and versions a reader of snapshot files accepts.
inline bool IsKnownSnapshotSignature(OSType signature) {
  return signature == 'KW04' || signature == 'KW05' || signature == 'KW06';
}
inline bool IsKnownSnapshotVersion(UInt32 version) { return version >= 0x4000 && version <= 0x6003; }
