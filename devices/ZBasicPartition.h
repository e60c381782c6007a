// One partition of a device that can hold an HFS or HFS Plus volume (or any
// partition of a disk in a striped or RAID set), as its device's map
// reading records it. Owned by its device; holds one reference on the
// volume opened on it.
#pragma once

#include "devices/DeviceAddress.h"
#include "platform/toolbox/ToolboxTypes.h"

struct DiskPlace;
class ZPartitionVolume;

class ZBasicPartition {
 public:
  // Opens a volume object on a mounted volume ({0xED, 0, vRefNum}) whose
  // signature word is 'BD' or 'H+'; the volume models install it.
  typedef ZPartitionVolume* (*VolumeFactory)(DeviceAddress mountedVolume, UInt16 signature);
  static void SetVolumeFactory(VolumeFactory factory);

  // `header` holds the 512 bytes of the partition's volume header, with the
  // name (length-prefixed at 36) and creation date (at 2) where HFS keeps them.
  // `place`: where the partition starts, null when that is not known.
  ZBasicPartition(const UInt8* entry, SInt16 mapIndex, const UInt8* header, bool setMember, UInt32 start, UInt32 size,
                  bool findMounted, const DiskPlace* place = nullptr);
  ~ZBasicPartition();
  ZBasicPartition(const ZBasicPartition&) = delete;
  ZBasicPartition& operator=(const ZBasicPartition&) = delete;

  // The volume mounted from where the partition starts; where that is not
  // known, the mounted volume with this partition's creation date (or, an
  // hour off, its name too). 0 when none. Opens a volume object on it.
  SInt16 FindMountedVolume(const DiskPlace* place);
  // Holds another volume (retained; the previous one released).
  void SetVolume(ZPartitionVolume* volume);

  UInt32 GetCreationDate() const { return fCreationDate; }
  ZPartitionVolume* GetVolume() const { return fVolume; }
  SInt16 GetMapIndex() const { return fMapIndex; }
  SInt16 GetVRefNum() const { return fVRefNum; }
  void SetVRefNum(SInt16 vRefNum) { fVRefNum = vRefNum; }
  ConstStr255Param GetName() const { return fName; }
  UInt32 GetStart() const { return fStart; }
  UInt32 GetSize() const { return fSize; }
  UInt32 GetSetLong() const { return fSetLong; }
  UInt16 GetSetWord() const { return fSetWord; }
  bool HasSetData() const { return fHasSetData; }
  bool IsSetMember() const { return fSetMember; }
  void SetSetMember(bool member) { fSetMember = member; }

 private:
  UInt32 fCreationDate;
  ZPartitionVolume* fVolume;
  SInt16 fMapIndex;
  SInt16 fVRefNum;
  Str63 fName;
  UInt32 fStart;
  UInt32 fSize;
  UInt32 fSetLong;
  UInt16 fSetWord;
  bool fHasSetData;
  bool fSetMember;
};
