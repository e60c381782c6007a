/*
 * Goes from a file system item, or from a position a catalog search has found, to a window on its
 * catalog record or to the editor at its node. For an item, the mounted volume's partition and a
 * volume object over it come first, because the catalog lookup runs on that partition and the
 * window's device model is built on that volume. The lookup yields a tree position, which is later
 * split into node and index, and the file system or the caller says whether the record is a
 * folder's or a file's. That and the volume format select the record template. Failures the user
 * can act on raise an alert here and come back as fnfErr.
 */
#include "blockeditor/records/QXRecordOpeners.h"

#include <memory>

#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXNavigation.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/records/QXBTRecWindow.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/files/Files.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LWindow.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// The result that means "no such record" within the lookup. FindCatalogPositionOfItem also sets it
// itself when the file system cannot find the name, and turns it into an alert and fnfErr before
// returning.
constexpr OSErr kNoSuchRecord = 23004;

void Tell(SInt16 item) { ShowEditorListAlert(kQXMessagesListID, item, nullptr); }

template <class T>
using Held = QXHeld<T>;

// The item's volume, or the alert the user can act on.
struct ItemVolume : QXItemVolume {
  // Hides the base Open and narrows its outcome: after noErr the volume is never null, so callers
  // use it unchecked. Errors other than nsvErr go back without an alert.
  OSErr Open(const FSSpec& item, ZBasicDeviceList* list) {
    const OSErr err = QXItemVolume::Open(item.vRefNum, list);
    if (err == nsvErr) {
      Tell(kQXNoSuchItemItem);
      return fnfErr;
    }
    if (err != noErr) return err;
    if (volume == nullptr) {
      Tell(kQXNoCatalogTreeItem);
      return fnfErr;
    }
    return noErr;
  }
};

// A record window from PPob 137 on the record at the position of the
// device's catalog, with the template; null when it could not show it.
QXBTRecWindow* ShowRecordAt(QXDevice* device, TreePosition position, SInt16 recordTemplate,
                            TextEncoding encoding) {
  // The position packs both numbers: the node to read and the record's index within it.
  const UInt32 node = PositionNode(position).Value();
  const UInt32 index = PositionIndex(position);
  const UInt32 nodeSize = device->GetCatalogNodeSize();
  // Checked before the window is created, so that throwing here leaves nothing to delete.
  if (!QXIsUsableNodeSize(nodeSize) || device->GetIO() == nullptr) ThrowOSErr(kErrNilPointer);
  QXDeviceNavigationHandler navigation(device);
  const UInt64 sector = navigation.CatalogNodeToSector(node);
  LWindow* window = LWindow::CreateWindow(kQXRecordWindowID, LCommander::GetTopCommander());
  // The cast also gives null when no window was created; deleting a null pointer is harmless, so
  // both cases share one exit.
  auto* record = dynamic_cast<QXBTRecWindow*>(window);
  if (record == nullptr) {
    delete window;
    ThrowOSErr(kErrNilPointer);
  }
  // ShowRecord gets no node copies below, so it needs this IO to read the node.
  Held<ZIO> io(new QXLogicalDiskIO(device->GetIO()));
  Boolean shown = false;
  try {
    // The setter only stores the encoding, so it must come before ShowRecord lays out the fields.
    record->SetTextEncoding(encoding);
    shown = record->ShowRecord(device, node, index, recordTemplate, nullptr, nullptr, io.get(), nodeSize, sector);
  } catch (...) {
    delete window;
    throw;
  }
  // A record that does not fit in its node is no exception: the window goes and the caller gets
  // null.
  if (!shown) {
    delete window;
    return nullptr;
  }
  return record;
}

// A device model over the volume, held (one use) until the window has
// taken its own.
QXBTRecWindow* OpenOnVolume(ZMacFsVolume* volume, TreePosition position, SInt16 recordTemplate,
                            TextEncoding encoding) {
  TSharablePtr<QXDevice> device(new QXDevice(volume, false));
  return ShowRecordAt(device.Get(), position, recordTemplate, encoding);
}

}  // namespace

QXItemVolume::QXItemVolume() = default;
QXItemVolume::~QXItemVolume() = default;

// Uses the caller's list without owning it, or collects one that ownList keeps alive as long as
// this object. `devices` points at whichever is in use.
OSErr QXItemVolume::Open(SInt16 vRefNum, ZBasicDeviceList* list) {
  devices = list;
  if (devices == nullptr) {
    ZBasicDeviceList* made = nullptr;
    const OSErr err = CollectAllDevices(&made);
    ownList.reset(made);
    // The list decides, not the error: a list that came with an error is still used, and a missing
    // list with noErr becomes memFullErr.
    if (made == nullptr) return err != noErr ? err : OSErr(memFullErr);
    devices = made;
  }
  ZPartitionDriver* driver = nullptr;
  // Any failure to find the partition is reported as nsvErr, which ItemVolume::Open turns into its
  // alert.
  if (GetPartitionOfMountedVolume(vRefNum, &driver) != 0 || driver == nullptr) return nsvErr;
  partition.reset(driver);
  volume.reset(ZMacFsVolume::CreateForDevice(driver, true));
  // A partition without a usable volume still returns noErr; callers must test `volume` to tell
  // the cases apart.
  if (volume == nullptr) return noErr;
  // The driver bound to its map entry (found through the volume).
  SInt16 mapIndex = 0;
  // Called for its effect on the driver; the device it returns is not needed, so its reference is
  // given up at once.
  if (ZBasicDevice* device = LocatePartitionOnDevices(driver, devices, volume.get(), &mapIndex, false))
    device->Release();
  return noErr;
}

// Makes its own volume over the partition for the search. The result is a plain number, so it
// stays usable after that volume is gone. A null partition ends in the same alert as a missing
// catalog tree.
OSErr FindCatalogPositionOfItem(const FSSpec& item, TreePosition* outPosition, ZBlockedDevice* partition) {
  *outPosition = 0;
  Held<ZMacFsVolume> volume(partition != nullptr ? ZMacFsVolume::CreateForDevice(partition, true) : nullptr);
  ZIOBTree* tree = nullptr;
  if (volume == nullptr || volume->GetCatalogTree(&tree, nullptr) != noErr || tree == nullptr) {
    Tell(kQXNoCatalogTreeItem);
    return fnfErr;
  }
  OSErr err = noErr;
  if (volume->IsHFSPlus()) {
    // The name as the file system holds it (its decomposition is the
    // key's); an item it cannot find has no record either.
    HFSUniStr255 name{};
    // A parent of fsRtParID means the item is the volume itself, so its name comes from the volume
    // reference.
    err = item.parID == fsRtParID ? GetVolumeUnicodeName(item.vRefNum, &name) : GetFSSpecUnicodeName(&item, &name);
    if (err == noErr)
      err = FindLargeCatalogRecord(tree, UInt32(item.parID), name, outPosition, nullptr, nullptr);
    else if (err == fnfErr || err == dirNFErr || err == nsvErr)
      err = kNoSuchRecord;
  } else {
    // HFS keys hold the short name, so the item's own name serves without asking the file system.
    err = FindSmallCatalogRecord(tree, UInt32(item.parID), item.name, outPosition, nullptr, nullptr);
  }
  if (err == kNoSuchRecord) {
    *outPosition = 0;
    Tell(kQXNoSuchItemItem);
    return fnfErr;
  }
  return err;
}

OSErr ShowCatalogNodeOfItem(const FSSpec& item, ZBasicDeviceList* devices) {
  ItemVolume place;
  if (OSErr err = place.Open(item, devices)) return err;
  TreePosition position = 0;
  if (OSErr err = FindCatalogPositionOfItem(item, &position, place.partition.get())) return err;
  OpenEditorAtCatalogNode(place.volume.get(), position);
  return noErr;
}

// noErr does not promise a window: when the record does not fit in its node, *outWindow stays
// null.
OSErr OpenRecordWindowForItem(const FSSpec& item, ZBasicDeviceList* devices, QXBTRecWindow** outWindow) {
  if (outWindow != nullptr) *outWindow = nullptr;
  ItemVolume place;
  if (OSErr err = place.Open(item, devices)) return err;
  TreePosition position = 0;
  if (OSErr err = FindCatalogPositionOfItem(item, &position, place.partition.get())) return err;
  FSRef ref{};
  FSCatalogInfo info{};
  // The root needs no catalog info: it is known to be a folder, and `info` stays zeroed, which
  // gives encoding 0 below.
  const bool root = item.parID == fsRtParID;
  OSErr err = root ? OSErr(noErr) : FSpMakeFSRef(&item, &ref);
  if (err == noErr && !root) err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoTextEncoding, &info,
                                                    nullptr, nullptr, nullptr);
  if (err != noErr) {
    Tell(kQXNoSuchItemItem);
    return fnfErr;
  }
  // A volume's row names its root folder.
  const bool folder = root || (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  const bool plus = place.volume->IsHFSPlus();
  // For example, a file on HFS Plus gives 300 + 1 = 301, and a folder on HFS gives 200 + 0 = 200.
  const SInt16 recordTemplate = SInt16((plus ? 300 : 200) + (folder ? 0 : 1));
  // HFS Plus names are Unicode, so the encoding hint matters only for HFS.
  QXBTRecWindow* window = OpenOnVolume(place.volume.get(), position, recordTemplate,
                                       plus ? TextEncoding(0) : info.textEncodingHint);
  if (outWindow != nullptr) *outWindow = window;
  return noErr;
}

// The partition stays the caller's, and a null one throws instead of returning an error.
OSErr OpenRecordWindowForCatalogHit(ZBlockedDevice* partition, TreePosition position, Boolean file,
                                    QXBTRecWindow** outWindow) {
  if (outWindow != nullptr) *outWindow = nullptr;
  if (partition == nullptr) ThrowOSErr(kErrNilPointer);
  ZBasicDeviceList* made = nullptr;
  CollectAllDevices(&made);
  std::unique_ptr<ZBasicDeviceList> devices(made);
  Held<ZMacFsVolume> volume(ZMacFsVolume::CreateForDevice(partition, true));
  if (volume == nullptr) {
    Tell(kQXNoCatalogTreeItem);
    return fnfErr;
  }
  // Without a device list, or with a partition of another class, only this binding is skipped; the
  // window can still open.
  if (auto* driver = dynamic_cast<ZPartitionDriver*>(partition); driver != nullptr && devices != nullptr) {
    SInt16 mapIndex = 0;
    if (ZBasicDevice* device = LocatePartitionOnDevices(driver, devices.get(), volume.get(), &mapIndex, false))
      device->Release();
  }
  // The hit is read once more: a record no longer there opens no window.
  ZIOBTree* tree = nullptr;
  if (volume->GetCatalogTree(&tree, nullptr) == noErr && tree != nullptr) {
    UInt8* record = nullptr;
    UInt32 length = 0;
    // Position 0 stands for no record and is turned away before the tree is asked.
    if (position == 0 || tree->GetRecord(position, &record, &length, true) != noErr) {
      Tell(kQXNoSuchItemItem);
      return fnfErr;
    }
  }
  const SInt16 recordTemplate = SInt16((volume->IsHFSPlus() ? 300 : 200) + (file ? 1 : 0));
  // There is no item here to ask for an encoding hint, so 0 is passed for both formats.
  QXBTRecWindow* window = OpenOnVolume(volume.get(), position, recordTemplate, 0);
  if (outWindow != nullptr) *outWindow = window;
  return noErr;
}
