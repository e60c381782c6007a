/*
 * Fills and saves the window of a volume and the device it is on. OpenDeviceInfoWindow picks the
 * layout for the device, builds the window, calls LoadDevice and shows the result. Each bus
 * class's LoadDevice fills its own numbers and then calls ZDiskInfo's, which reads the volume and
 * disables what cannot be edited. LoadDevice also sets the volume, reference number and writable
 * flag that the save relies on; until then SaveChanges writes nothing. The window keeps its own
 * reference to the volume until it is destroyed or loads another.
 */
#include "infowindows/ZDiskInfo.h"

#include <algorithm>

#include "appframework/AlertsAndErrors.h"
#include "devices/ZBasicDevice.h"
#include "foundation/PascalStrings.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/files/Files.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/MLTE.h"
#include "ui/ZMLTEPane.h"
#include "volumes/hfs/ZVolume.h"

namespace {

constexpr SInt16 kDeviceInfoBusyCursor = 22800;
// Ticks are sixtieths of a second, so this is a fifth of a second.
constexpr UInt32 kBusyCursorFrameTicks = 12;
constexpr AlertLayout kSaveFailedAlertLayout = 13;

void ShowSaveFailed() {
  ShowListTextAlert(kGetInfoStrings, kGetInfoSaveFailedItem, kSaveFailedAlertLayout, kAlertIconCaution);
}

}  // namespace

ZDiskInfo::ZDiskInfo(LStream* stream) : ZFolderInfo(stream) {}

ZDiskInfo::~ZDiskInfo() {
  if (fVolume) fVolume->Release();
}

void ZDiskInfo::FinishCreateSelf() {
  ZFolderInfo::FinishCreateSelf();
  // The name is shown, not typed into: no change message, no user input.
  if (ZMLTEPane* name = NameField()) {
    name->SetValueMessage(0);
    if (TXNObject text = name->GetTextObject()) {
      const TXNControlTag tags[] = {kTXNIOPrivilegesTag};
      TXNControlData data[1];
      data[0].uValue = kTXNReadOnly;
      TXNSetTXNObjectControls(text, false, 1, tags, data);
    }
  }
}

// The File Manager takes reference number 0 as the default volume, so 0 must not pass as mounted:
// the flags would go to a volume other than the one shown.
bool ZDiskInfo::IsVolumeMounted() const { return fVolume != nullptr && fVRefNum != 0 && fVolume->IsMounted(); }

void ZDiskInfo::DisableEditing() {
  for (PaneIDT id : {kInfoNamePaneID, kInfoCustomIconBoxID, kInfoNameLockedBoxID})
    if (LPane* pane = FindPaneByID(id)) pane->Disable();
}

ZMLTEPane* ZDiskInfo::NameField() { return dynamic_cast<ZMLTEPane*>(FindPaneByID(kInfoNamePaneID)); }

void ZDiskInfo::GetNameString(Str255 nameOut) const {
  // Emptied first, so a window without a volume answers an empty name and not what the caller's
  // buffer held.
  nameOut[0] = 0;
  if (fVolume) fVolume->GetName(nameOut);
}

void ZDiskInfo::SetFormatText(Boolean isHFSPlus) {
  LPane* kind = FindPaneByID(kInfoKindPaneID);
  if (kind == nullptr) return;
  Str255 laidOut, text;
  // The pane's current text is the input, so a second call would start from the text already
  // composed and not from the layout's.
  kind->GetDescriptor(laidOut);
  ComposeFormatText(laidOut, isHFSPlus, text);
  kind->SetDescriptor(text);
}

Boolean ZDiskInfo::CanRenameVolume(ZVolume* volume) {
  if (volume == nullptr || fVRefNum == 0) return false;
  // fWritable is a Boolean and the function takes a bool pointer, so a local carries the value in
  // and out. The :: is needed because this method hides the global function of the same name.
  bool writable = fWritable;
  const bool allowed = ::CanRenameVolume(fVRefNum, &writable);
  fWritable = writable;
  return allowed;
}

void ZDiskInfo::SetDeviceText(PaneIDT id, ConstStr255Param text) {
  if (LPane* pane = FindPaneByID(id)) pane->SetDescriptor(text);
}

void ZDiskInfo::SetDeviceNumber(PaneIDT id, UInt64 value) {
  Str255 text;
  DeviceFieldText(value, text);
  SetDeviceText(id, text);
}

void ZDiskInfo::ShowBusFields(ZBasicDevice* device, SInt16 layout) {
  for (const DeviceField& field : BusDeviceFields(device, layout)) {
    Str255 text;
    DeviceFieldText(field.value, text);
    SetDeviceText(field.pane, text);
  }
}

void ZDiskInfo::LoadDevice(ZVolume* volume, ZBasicDevice* device, void* /*context*/, SInt16 vRefNum,
                           Boolean writable) {
  StLoadingInfo loading(this);
  // Returns before fVolume is set, so IsVolumeMounted stays false for a new window and a later
  // save has nothing to do.
  if (volume == nullptr) {
    // Nothing known to write to: the panes stay as laid out.
    DisableEditing();
    return;
  }
  // Retained before the old one is released: if both are the same volume, releasing first could
  // drop its last reference.
  volume->Retain();
  if (fVolume) fVolume->Release();
  fVolume = volume;
  fVRefNum = vRefNum;
  // This one reference number is read-only whatever the caller passed.
  fWritable = writable && vRefNum != kReadOnlyVolumeRefNum;

  fRootSpec = FSSpec{};
  fRootSpec.vRefNum = vRefNum;
  // The root's parent ID together with the volume's name designates the root folder itself.
  fRootSpec.parID = fsRtParID;
  // An FSSpec holds 63 characters; a volume name may have 255.
  Str255 volumeName;
  volumeName[0] = 0;
  if (volume->GetName(volumeName) == noErr)
    CopyPascalStringMax(volumeName, fRootSpec.name, sizeof fRootSpec.name - 1);
  fSpec = fRootSpec;

  HFSUniStr255 name{};
  if (volume->GetUnicodeName(&name) == noErr) SetName(name);
  const bool mounted = IsVolumeMounted();
  // Flags of a volume that is not mounted cannot be written: nothing to edit.
  if (!mounted) DisableEditing();
  // This call can also clear fWritable, which the locked pane and the last check of this method
  // read, so it has to come before them.
  if (!CanRenameVolume(volume))
    if (ZMLTEPane* namePane = NameField()) namePane->Disable();

  IconRef icon = nullptr;
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = vRefNum;
  // The volume's own icon is asked for only when it is mounted and answers. In every other case,
  // or when that icon cannot be had, the system's generic hard disk icon is tried, and if that
  // fails too the pane keeps its icon.
  if (!(mounted && PBHGetVInfoSync(&pb) == noErr && GetIconRefFromFile(&fRootSpec, &icon, nullptr) == noErr))
    if (GetIconRef(kOnSystemDisk, FourCC("macs"), FourCC("hdsk"), &icon) != noErr) icon = nullptr;
  if (icon) {
    SetIcon(icon);
    ReleaseIconRef(icon);
  }

  SetFormatText(volume->IsHFSPlus());
  Str255 capacity;
  GetCapacityText(volume, capacity);
  SetDeviceText(kInfoSizePaneID, capacity);

  // The counts and dates are set only when their read succeeds; after a failure the pane keeps its
  // laid-out text and does not show a false 0.
  UInt32 count = 0;
  if (volume->GetFileCount(&count) == noErr) SetDeviceNumber(kDiskInfoFileCountPane, count);
  if (volume->GetFolderCount(&count) == noErr) SetDeviceNumber(kDiskInfoFolderCountPane, count);
  UInt32 created = 0, modified = 0;
  if (volume->GetDates(&created, &modified) == noErr) {
    SetCreationDate(created);
    SetModificationDate(modified);
  }

  UInt16 flags = 0;
  if (mounted && GetRootFinderFlags(vRefNum, &flags, fWriter) == noErr) {
    SetCustomIcon((flags & kRootCustomIconFlag) != 0);
    SetNameLocked((flags & kRootNameLockedFlag) != 0);
    // The flag closes the name field even where CanRenameVolume allowed a rename.
    if (flags & kRootNameLockedFlag)
      if (ZMLTEPane* namePane = NameField()) namePane->Disable();
  }

  UInt32 blockSize = 0, totalBlocks = 0, freeBlocks = 0;
  UInt64 firstSector = 0;
  if (volume->GetGeometry(&blockSize, &firstSector, &totalBlocks, &freeBlocks) == noErr)
    SetDeviceNumber(kDiskInfoBlockSizePane, blockSize);
  UInt64 badBlocks = 0;
  CountBadBlocks(volume, &badBlocks);
  SetDeviceNumber(kDiskInfoBadBlocksPane, badBlocks);
  Str255 product;
  if (GetDriveProductName(volume, product)) SetDeviceText(kDiskInfoProductPane, product);

  // The pane shows only for a known device whose volume is not writable; without a device it is
  // hidden, even though editing may still be disabled below.
  LPane* lockedPane = FindPaneByID(kDiskInfoLockedPane);
  if (device) {
    SetDeviceNumber(kDiskInfoDeviceCountPane, UInt16(device->GetInterleave()));
    if (lockedPane) {
      if (fWritable)
        lockedPane->Hide();
      else
        lockedPane->Show();
    }
  } else if (lockedPane) {
    lockedPane->Hide();
  }
  // A read-only volume is read-only with or without a known device.
  if (!fWritable) DisableEditing();
}

Boolean ZDiskInfo::SaveChanges() {
  if (!IsVolumeMounted()) return true;

  HFSUniStr255 typed{};
  GetNameField(typed);
  // The lengths are compared first, so equal() stays within both names. Code units are compared
  // exactly, so a change of case alone counts as a rename.
  const bool renamed = typed.length != fItemName.length ||
                       !std::equal(typed.unicode, typed.unicode + typed.length, fItemName.unicode);
  // When the name may not change, the typed one is ignored and the flags are still saved.
  if (renamed && CanRenameVolume(fVolume)) {
    // A failed rename ends the save before the flags are touched.
    if (!RenameIfChanged()) return false;
    fRootSpec = fSpec;
    fVolume->Flush();
  }

  OSErr readError = noErr;
  const bool saved = SaveRootFinderFlags(fVRefNum, GetCustomIcon(), GetNameLocked(), &readError, fWriter);
  // Failure takes two ways out: flags that could not be read are thrown as an exception, while a
  // failed write shows the alert and answers false.
  if (readError != noErr) ThrowOSErr(readError);
  // Sent even when the flags were not written, since the rename above may already have changed the
  // volume.
  BroadcastVolumeSaved(fVRefNum);
  if (!saved) ShowSaveFailed();
  return saved;
}

// ---- the bus windows -----------------------------------------------------------

void ZATAInfo::LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) {
  // Comes before the base call, which returns early without a volume; the device's numbers are
  // shown even then.
  ShowBusFields(device, kATAInfoLayout);
  ZDiskInfo::LoadDevice(volume, device, context, vRefNum, writable);
}

void ZSCSIInfo::LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) {
  ShowBusFields(device, kSCSIInfoLayout);
  // Goes straight to ZDiskInfo and passes over the direct base ZATAInfo, whose version would fill
  // in the fields of the ATA layout as well.
  ZDiskInfo::LoadDevice(volume, device, context, vRefNum, writable);
}

void ZFWInfo::LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) {
  ShowBusFields(device, kFireWireInfoLayout);
  ZDiskInfo::LoadDevice(volume, device, context, vRefNum, writable);
}

void ZUSBInfo::LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum, Boolean writable) {
  ShowBusFields(device, kUSBInfoLayout);
  ZDiskInfo::LoadDevice(volume, device, context, vRefNum, writable);
}

void ZDiskImageInfo::LoadDevice(ZVolume* volume, ZBasicDevice* device, void* context, SInt16 vRefNum,
                                Boolean writable) {
  ShowBusFields(device, kDiskImageInfoLayout);
  ZDiskInfo::LoadDevice(volume, device, context, vRefNum, writable);
}

// ---- opening -----------------------------------------------------------------------

ZDiskInfo* OpenDeviceInfoWindow(ZVolume* volume, ZBasicDevice* device, void* context, LCommander* superCommander,
                                Boolean writable) {
  const SInt16 layout = DeviceInfoLayoutFor(device);
  LWindow* built = LWindow::CreateWindow(layout, superCommander);
  auto* window = dynamic_cast<ZDiskInfo*>(built);
  if (window == nullptr) {
    // A layout that built another kind of window is deleted here, because nobody else will receive
    // the pointer. Deleting null is harmless.
    delete built;
    return nullptr;
  }
  {
    ZBusyCursor busy(kDeviceInfoBusyCursor, false, kBusyCursorFrameTicks);
    const SInt16 vRefNum = volume ? volume->GetVRefNum() : 0;
    // The call is virtual, so the class named by the layout decides which bus numbers are filled
    // in.
    window->LoadDevice(volume, device, context, vRefNum, writable);
  }
  // Shown only after loading, so the laid-out placeholder texts are not seen first.
  window->Show();
  return window;
}
