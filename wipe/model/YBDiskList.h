// The program's list of mounted HFS and HFS Plus volumes: the 'Disk'
// elements of its object model and the volume chooser's rows. The list owns
// its volume objects; a rebuild replaces them, except those a wipe or a
// script's request still holds, which carry over when their volume is still
// mounted and are otherwise let go once nothing holds them.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/LBroadcaster.h"

class LModelObject;
class YBDisk;
class ZBasicDeviceList;
class ZPartitionDriver;

// Messages: a volume was appended (its position from 1), the list was
// rebuilt (no parameter).
constexpr MessageT msg_DiskAdded = 0x44736B41;    // 'DskA'
constexpr MessageT msg_DisksRebuilt = 0x44736B52;  // 'DskR'

class YBDiskList : public LBroadcaster {
 public:
  // `container` is the volumes' container in the object model.
  explicit YBDiskList(LModelObject* container);
  ~YBDiskList() override;

  // A new list in place of `*ioList` (deleted), rebuilt; the rebuild's
  // error is returned with the new list kept.
  static OSErr Create(YBDiskList** ioList, LModelObject* container);
  // The mounted volumes again; the first error ends the walk. Always stores
  // the count in the program's state and broadcasts 'DskR'.
  OSErr Rebuild();
  // A volume object set up from the driver, appended; 'DskA'.
  OSErr AddVolume(ZPartitionDriver* driver, YBDisk** outDisk);

  UInt32 Count() const { return UInt32(fDisks.size()); }
  // From 1; none for 0 or past the end.
  YBDisk* DiskAt(UInt32 position) const;
  // ASCII case ignored.
  YBDisk* FindByName(ConstStr255Param name) const;
  YBDisk* FindByVRefNum(SInt16 vRefNum) const;
  // From 1; 0 when absent.
  UInt32 IndexOf(const YBDisk* disk) const;
  ZBasicDeviceList* GetDevices() const { return fDevices; }

 private:
  void Append(YBDisk* disk);
  // Deletes a volume object nothing holds; a held one is let go when its
  // last holder is.
  static void Discard(YBDisk* disk);

  LModelObject* fContainer;
  std::vector<YBDisk*> fDisks;
  ZBasicDeviceList* fDevices = nullptr;
  std::vector<YBDisk*> fCarried;  // held objects of the last list, during a rebuild
};
