/*
 * Turns a device, partition, volume or mounted volume number into a sector editor window. The
 * usual path is to get a counted object, construct a QXWindow on it, drop the local reference
 * whether or not the constructor threw, and let Finish build the panes, which deletes the window
 * if that fails. The block openers go through ShowSector, which checks the sector against the
 * device model before any pane exists. Opening without a target answers null when there is nothing
 * to open, while opening at a block or node throws instead.
 */
#include "blockeditor/sector/QXEditorOpeners.h"

#include <memory>

#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZPartitionDriver.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/URegistrar.h"
#include "foundation/ui/ZBusyCursor.h"
#include "ui/ZWindowMenu.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Finishes a new window; one that fails is closed again.
QXWindow* Finish(QXWindow* editor) {
  try {
    editor->FinishCreate();
  } catch (...) {
    delete editor;
    throw;
  }
  return editor;
}

LCommander* Super(LCommander* super) { return super != nullptr ? super : LCommander::GetTopCommander(); }

// Takes over the editor: a sector out of range deletes it before FinishCreate, so no window
// appears on screen for it. A volume of 1000 sectors accepts 0 to 999 and throws -1 for 1000.
QXWindow* ShowSector(QXWindow* editor, UInt64 sector) {
  if (editor == nullptr) ThrowOSErr(kErrNilPointer);
  QXDevice* device = editor->GetDevice();
  if (device == nullptr || sector >= device->GetSectorCount()) {
    // Sector n of a volume of n sectors is past its end too.
    delete editor;
    ThrowOSErr(-1);
  }
  Finish(editor);
  if (editor->GetContentView() == nullptr) ThrowOSErr(kErrNilPointer);
  editor->GoToBlock(sector);
  return editor;
}

}  // namespace

QXWindow* OpenEditorWithPicker(LCommander* super) {
  ZBusyCursor busy(128, true, 12);
  QXDevicePickerDialog picker(Super(super));
  if (!picker.Run()) return nullptr;
  QXDeviceList* list = picker.GetList();
  const Boolean wrapper = picker.GetOpenWrapper();
  QXWindow* editor = nullptr;
  if (picker.GetMode() == kQXDevicesMode) {
    ZBasicDevice* device = list->CopySelectedDevice();
    if (device == nullptr) return nullptr;
    try {
      // The picker's partition number goes in as it is: 0 opens the whole device, n its n-th HFS
      // partition.
      editor = new QXWindow(Super(super), device, picker.GetPartition(), wrapper);
    } catch (...) {
      device->Release();
      throw;
    }
    // CopySelectedDevice handed over a reference that this function must drop, here after success
    // and in the handler above after a throw. The volume branch follows the same rule.
    device->Release();
  } else {
    ZMacFsVolume* volume = list->CopySelectedVolume();
    if (volume == nullptr) return nullptr;
    try {
      editor = new QXWindow(Super(super), volume, wrapper);
    } catch (...) {
      volume->Release();
      throw;
    }
    volume->Release();
  }
  return Finish(editor);
}

QXWindow* OpenEditorOnVolumeOf(ZBlockedDevice* device, LCommander* super) {
  ZBusyCursor busy(128, true, 12);
  if (device == nullptr) return nullptr;
  ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(device, true);
  if (volume == nullptr) return nullptr;
  QXWindow* editor = nullptr;
  try {
    editor = new QXWindow(Super(super), volume, false);
  } catch (...) {
    volume->Release();
    throw;
  }
  volume->Release();
  return Finish(editor);
}

QXWindow* OpenEditorOnVolume(ZMacFsVolume* volume, LCommander* super) {
  ZBusyCursor busy(128, true, 12);
  if (volume == nullptr) return nullptr;
  return Finish(new QXWindow(Super(super), volume, false));
}

QXWindow* OpenEditorAtBlockOfVolume(ZBlockedDevice* partition, UInt64 sector) {
  if (partition == nullptr) ThrowOSErr(kErrNilPointer);
  ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(partition, true);
  if (volume == nullptr) ThrowOSErr(kErrNilPointer);
  QXWindow* editor = nullptr;
  try {
    editor = new QXWindow(LCommander::GetTopCommander(), volume, false);
  } catch (...) {
    volume->Release();
    throw;
  }
  volume->Release();
  return ShowSector(editor, sector);
}

// Finds the partition driver behind the mounted volume and opens through it. The driver reference
// is released on both ways out, since OpenEditorAtBlockOfVolume may throw for a bad sector.
QXWindow* OpenEditorAtBlock(SInt16 vRefNum, UInt64 sector) {
  ZPartitionDriver* partition = nullptr;
  if (GetPartitionOfMountedVolume(vRefNum, &partition) != 0 || partition == nullptr) ThrowOSErr(kErrNilPointer);
  try {
    QXWindow* editor = OpenEditorAtBlockOfVolume(partition, sector);
    partition->Release();
    return editor;
  } catch (...) {
    partition->Release();
    throw;
  }
}

QXWindow* OpenEditorAtCatalogNode(ZMacFsVolume* volume, UInt32 treePosition) {
  QXWindow* editor = OpenEditorOnVolume(volume, nullptr);
  if (editor == nullptr) ThrowOSErr(kErrNilPointer);
  QXTemplateView* view = editor->GetContentView();
  if (view == nullptr) ThrowOSErr(kErrNilPointer);
  // The high 16 bits are the node number and the low half is dropped: 0x00050003 goes to node 5.
  editor->GoToBlock(view->CatalogNodeToSector(treePosition >> 16));
  return editor;
}

LCommander* NewEditorForApplication(LCommander* super, SInt16 vRefNum) {
  if (vRefNum == 0) return OpenEditorWithPicker(super);
  ZPartitionDriver* partition = nullptr;
  if (GetPartitionOfMountedVolume(vRefNum, &partition) != 0 || partition == nullptr) return nullptr;
  ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(partition, true);
  partition->Release();
  if (volume == nullptr) return nullptr;
  // The driver is bound to its device's map entry first, as the picker
  // does: found through the volume, so that Unmount reaches its node.
  ZBasicDeviceList* devices = nullptr;
  // The error is not looked at, because a list may come back along with one; the pointer decides
  // whether the lookup runs.
  CollectAllDevices(&devices);
  if (devices != nullptr) {
    SInt16 mapIndex = 0;
    // Called for the binding it makes on the volume's driver. The device it returns is not needed,
    // so that reference is dropped at once.
    if (ZBasicDevice* device = LocatePartitionOnDevices(volume->GetPartitionDriver(), devices, volume, &mapIndex, false))
      device->Release();
    delete devices;
  }
  QXWindow* editor = nullptr;
  try {
    editor = OpenEditorOnVolume(volume, super);
  } catch (...) {
    volume->Release();
    throw;
  }
  volume->Release();
  return editor;
}

// Must run before the first editor window is made, since FinishCreate builds the window from a
// layout that names these classes.
void RegisterSectorWindowClasses() {
  RegisterWindowMenuClasses();  // the layout carries the Window menu attachment
  URegistrar::RegisterClass<QXEditorLWindow>(QXEditorLWindow::class_ID);
}
