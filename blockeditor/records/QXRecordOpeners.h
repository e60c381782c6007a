// The ways into an item's catalog record from outside the sector windows:
// where the record lies in the catalog tree, a sector editor at its node,
// and a record window on it, for an item of a mounted volume (its volume,
// parent folder and name) or for a catalog-search hit (a partition and a
// tree position). Failures the user can act on show an alert of STR# 2001 and
// answer -43; others answer or throw their error.
#pragma once

#include <memory>

#include "formats/BTreeFormat.h"
#include "platform/files/FilesTypes.h"

class QXBTRecWindow;
class ZBasicDeviceList;
class ZBlockedDevice;
class ZMacFsVolume;
class ZPartitionDriver;

// A shared object's reference held for a scope.
struct QXReleaseShared {
  template <class T>
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};
template <class T>
using QXHeld = std::unique_ptr<T, QXReleaseShared>;

// What the item openers share: the partition of a mounted volume, a volume
// object on it, and the partition bound to its place on the device list
// (the one given, or one made for the call), so that the volume's unmount
// and mount go through its map entry's node.
struct QXItemVolume {
  QXItemVolume();
  ~QXItemVolume();
  // nsvErr when the volume has no partition; `volume` stays null when no
  // volume object opens on the partition.
  OSErr Open(SInt16 vRefNum, ZBasicDeviceList* list);

  QXHeld<ZPartitionDriver> partition;
  QXHeld<ZMacFsVolume> volume;
  std::unique_ptr<ZBasicDeviceList> ownList;
  ZBasicDeviceList* devices = nullptr;
};

// Items of STR# 2001 the openers show.
enum : SInt16 { kQXNoCatalogTreeItem = 16, kQXNoSuchItemItem = 17 };

// The position of the item's record (by its parent ID and name; a volume
// row, parent 1 and the volume's name, finds the root folder) in the
// catalog of the partition's volume.
OSErr FindCatalogPositionOfItem(const FSSpec& item, TreePosition* outPosition, ZBlockedDevice* partition);

// A sector editor on the item's volume at the catalog node holding its
// record. A null device list: one is made for the call.
OSErr ShowCatalogNodeOfItem(const FSSpec& item, ZBasicDeviceList* devices);

// A record window on the item's catalog record: templates 300/301 (HFS
// Plus folder/file) or 200/201 (HFS). *outWindow (when given) is the
// window or null.
OSErr OpenRecordWindowForItem(const FSSpec& item, ZBasicDeviceList* devices, QXBTRecWindow** outWindow = nullptr);

// The same for a record a catalog search found at that position of the
// partition's volume; `file` chooses the file or folder template.
OSErr OpenRecordWindowForCatalogHit(ZBlockedDevice* partition, TreePosition position, Boolean file,
                                    QXBTRecWindow** outWindow = nullptr);
