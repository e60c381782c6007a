// The main window's four commands, the confirmation of items handed over
// at launch and the offer to finish wipes left unfinished. The item, free-space and whole-volume commands end in
// the wipe event the program sends itself, the road scripts take too; the
// device command wipes the chosen drive itself (WipeDevice), once it is
// confirmed and the drive is still attached as it was listed; a finish
// runs as a wipe task of its own, no element of the scriptable model.
#include <algorithm>
#include <cstring>
#include <string>

#include "appframework/AlertsAndErrors.h"
#include "appframework/FileUtilities.h"
#include "appframework/ZDeferredTask.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "foundation/ZBusyCursorHost.h"
#include "platform/files/Files.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LWindow.h"
#include "wipe/app/YBApplication.h"
#include "wipe/app/YBChooseAndConfirm.h"
#include "wipe/app/YBDeviceWindow.h"
#include "wipe/app/YBSelectVolume.h"
#include "wipe/app/YBWindows.h"
#include "wipe/engine/WipeDevice.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/model/WipeAlerts.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBDeferTasks.h"
#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBObject.h"
#include "wipe/model/YBUnfinishedWipe.h"

namespace {

// Holds a possibly temporary object for the length of a command.
class StHeld {
 public:
  explicit StHeld(YBObject* object) : fObject(object) {
    if (fObject != nullptr) fObject->Hold();
  }
  ~StHeld() {
    if (fObject != nullptr) fObject->Release();
    LModelObject::FinalizeLazies();
  }

 private:
  YBObject* fObject;
};

YBDiskList* Disks() {
  YBAppState* state = YBAppState::Current();
  return state != nullptr ? state->GetDiskList() : nullptr;
}

void SendWipe(YBObject* object, AEEventID id, const std::string& newName) {
  Str255 name;
  name[0] = UInt8(std::min<size_t>(newName.size(), 255));
  std::copy_n(newName.data(), name[0], name + 1);
  if (OSErr err = object->SendWipeEventToSelf(id, newName.empty() ? nullptr : name)) ShowWipeError(err);
}

// A whole volume: authorised, its new name asked, then the wipe event.
void WipeWholeVolume(YBDisk* disk) {
  if (disk == nullptr) return;
  StHeld held(disk);
  if (CheckWipeAuthorization() != noErr) return;
  std::string newName;
  if (!AskNewVolumeName(disk, &newName)) return;
  SendWipe(disk, kWipeEventID, newName);
}

FSSpec SpecOf(const YBHFSObject* object) {
  FSSpec spec{};
  Str255 name;
  object->GetModelName(name);
  if (FSMakeFSSpec(object->GetVRefNum(), SInt32(object->GetParentID()), name, &spec) != noErr) {
    spec.vRefNum = object->GetVRefNum();
    spec.parID = SInt32(object->GetParentID());
    std::copy_n(name, std::min<int>(name[0], 63) + 1, spec.name);
    spec.name[0] = UInt8(std::min<int>(name[0], 63));
  }
  return spec;
}

// Whether the drive is still attached as it was listed: a drive that went
// away, or another one now at its node, is never wiped.
bool StillAttached(ZBasicDevice* device) {
  ZBasicDeviceList* list = nullptr;
  if (YBDeviceListBox::CollectDrives(&list) != noErr || list == nullptr) return false;
  bool found = false;
  for (UInt32 i = 0; i < list->GetCount() && !found; ++i) {
    ZBasicDevice* other = list->ValueAt(i);
    found = other != nullptr && other->IsSameDevice(device) && other->GetBlockCount() == device->GetBlockCount() &&
            std::strcmp(other->GetBSDName(), device->GetBSDName()) == 0;
  }
  delete list;
  return found;
}

}  // namespace

void WipeItemCommand() {
  FSSpec spec{};
  switch (ChooseItemToWipe(&spec)) {
    case 1: {
      YBHFSObject* object = FindFileObject(spec);
      if (object == nullptr) return;
      StHeld held(object);
      if (ConfirmFileWipe(spec, false)) SendWipe(object, kWipeEventID, std::string());
      return;
    }
    case 2: {
      YBHFSObject* object = FindFolderObject(spec);
      if (object == nullptr) return;
      StHeld held(object);
      if (ConfirmFolderWipe(spec)) SendWipe(object, kWipeEventID, std::string());
      return;
    }
    case 3: {
      YBDiskList* list = Disks();
      WipeWholeVolume(list != nullptr ? list->FindByVRefNum(spec.vRefNum) : nullptr);
      return;
    }
    default:
      return;
  }
}

void WipeFreeSpaceCommand() {
  YBDisk* disk = ChooseVolume(kYBChooseFreeSpaceID);
  if (disk == nullptr) return;
  StHeld held(disk);
  if (CheckWipeAuthorization() != noErr) return;
  if (ConfirmFreeSpaceWipe(disk)) SendWipe(disk, kWipeFreeEventID, std::string());
}

void WipeDiskCommand() { WipeWholeVolume(ChooseVolume(kYBChooseWholeVolumeID)); }

void InstallDragWipeConfirmation() {
  SetDragWipeConfirmation([](YBObject* object) {
    auto* item = dynamic_cast<YBHFSObject*>(object);
    if (item == nullptr) return false;
    switch (object->GetModelKind()) {
      case kWipeKindFile: return ConfirmFileWipe(SpecOf(item), true);
      case kWipeKindFolder: return ConfirmFolderWipe(SpecOf(item));
      case kWipeKindDisk:
        return CheckWipeAuthorization() == noErr && ConfirmFreeSpaceWipe(static_cast<YBDisk*>(object));
      default: return false;
    }
  });
}

namespace {

// The offers run from the event loop, outside the open-application event
// that started the program: an Apple event handled while an alert is up
// could not be answered from inside another one's handler.
class OfferUnfinishedWipesTask : public ZDeferredTask {
 public:
  OfferUnfinishedWipesTask() : ZDeferredTask(2) {}
  void Run() override { OfferEach(); }

 private:
  static void OfferEach() {
    for (const UnfinishedWipe& note : FindUnfinishedWipes()) {
      CFStringRef where = CFStringCreateWithUTF8(DescribeUnfinishedWipe(note));
      CFStringRef passes = CFStringCreateWithUTF8(UnfinishedWipePassesText(note.secure));
      SetAlertDefaultButtonTextFromList(kUnfinishedWipeTextsID, 2);
      SetAlertCancelButtonTextFromList(kUnfinishedWipeTextsID, 3);
      // A script that talks to the program meanwhile is answered.
      const UInt16 mask = SetAlertEventMask(0x8400);
      const DialogItemIndex hit = ShowCFParamAlert(kUnfinishedWipeTextsID, 1, where, passes, nullptr, nullptr,
                                                   kAlertLayoutDefaultCancel, kAlertIconCaution);
      (void)SetAlertEventMask(mask);
      if (where) CFRelease(where);
      if (passes) CFRelease(passes);
      if (hit != 1 || CheckWipeAuthorization() != noErr) continue;
      auto* object = new YBUnfinishedWipe(note);
      object->MakeTemporary();
      new YBDeferWipeAll(object, note.secure, note.newName);
    }
  }
};

}  // namespace

void OfferUnfinishedWipes() {
  if (!FindUnfinishedWipes().empty()) new OfferUnfinishedWipesTask;
}

void ShowDeviceWindowCommand() {
  if (CheckWipeAuthorization() != noErr) return;
  ZBasicDevice* device = RunDeviceWindow();
  if (device == nullptr) return;
  struct Released {
    ZBasicDevice* device;
    ~Released() { device->Release(); }
  } released{device};
  Str255 name;
  const std::string shown = ShownDeviceText(device->GetDisplayName());
  name[0] = UInt8(std::min<size_t>(shown.size(), 255));
  std::copy_n(shown.data(), name[0], name + 1);
  YBDevice* object = NewDeviceObject(LApplication::GetApplication(), name, device);
  if (object == nullptr) return;
  object->MakeTemporary();
  StHeld held(object);
  if (!ConfirmDeviceWipe(object)) return;
  YBAppState* state = YBAppState::Current();
  OSErr err = kDeviceErrNoDevice;
  if (StillAttached(device)) {
    if (state != nullptr) state->ClearErrorShown();
    StBusyCursor cursor(kYBDeviceCursorID, true, kYBDeviceCursorFrameTicks);
    err = WipeDevice(device, object);
    if (state != nullptr) state->RefreshDiskList();
  }
  // The in-use alert was shown by the wipe itself.
  if (state == nullptr || !state->WasErrorShown(err)) ShowWipeError(err);
  if (state != nullptr) state->ClearErrorShown();
}
