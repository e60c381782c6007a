/*
 * Takes an item from the user's choice to a loaded information window. ChooseInfoItem yields an
 * FSSpec, and OpenFileInfoWindow looks it up in the catalog, picks a layout from the result,
 * builds the window and lets it load the item. The lookup has to come first, because the layout
 * depends on the folder bit, directory ID and file type that it returns. The other functions are
 * small tests on volumes and types and a filter for modal dialogs; no state is kept between calls.
 */
#include "infowindows/InfoWindows.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "appframework/FileUtilities.h"
#include "infowindows/ZGenericGetInfo.h"
#include "platform/events/AppleEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LEventDispatcher.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Navigation.h"
#include "platform/ui/core/Windows.h"

namespace {

constexpr SInt8 kFolderAttribute = 0x10;
constexpr SInt16 kDriverMinus5 = -5;
constexpr UInt32 kInfoNavigationKey = FourCC("Info");

// A string list item as a CFString (null when empty).
CFStringRef ListString(SInt16 listID, SInt16 index) {
  Str255 text{};
  // GetIndString gives an empty string for a missing list or item, so that case ends in null too.
  // A string returned from here belongs to the caller, who must release it.
  GetIndString(text, listID, index);
  if (text[0] == 0) return nullptr;
  return CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
}

}  // namespace

Boolean IsFileApplication(OSType fileType) {
  return fileType == FourCC("APPL") || fileType == FourCC("appe") || fileType == FourCC("APPC") ||
         fileType == FourCC("APPD");
}

ResIDT FileInfoLayoutFor(Boolean isFolder, SInt32 itemID, OSType fileType) {
  // itemID counts only for folders and fileType only for files, so a caller can pass 0 for the one
  // that does not apply.
  if (isFolder) return itemID == kVolumeRootDirID ? kVolumeRootInfoLayoutID : kFolderInfoLayoutID;
  return IsFileApplication(fileType) ? kApplicationInfoLayoutID : kFileInfoLayoutID;
}

// The file and folder views of this union share the attribute byte, so it can be read before the
// kind of item is known.
Boolean IsCatalogFolder(const CInfoPBRec& pb) { return (pb.hFileInfo.ioFlAttrib & kFolderAttribute) != 0; }

OSErr GetInfoItemCatalog(FSSpec& spec, CInfoPBRec& pb) {
  // With an empty name, parID is the directory itself; FSMakeFSSpec turns it into the directory's
  // name and its parent's ID. If that fails, the spec stays as it is and the lookup below goes by
  // directory ID.
  if (spec.name[0] == 0) {
    FSSpec full{};
    if (FSMakeFSSpec(spec.vRefNum, spec.parID, spec.name, &full) == noErr) spec = full;
  }
  // For a lookup by directory ID the call writes the name it finds into this buffer, so it is a
  // full Str255 and not the 64-byte name field of the spec.
  Str255 name{};
  std::memcpy(name, spec.name, size_t(std::min<UInt8>(spec.name[0], 63)) + 1);
  std::memset(&pb, 0, sizeof pb);
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = spec.vRefNum;
  pb.hFileInfo.ioDirID = spec.parID;
  // Index 0 looks up the name inside ioDirID; -1 ignores the name and describes the directory
  // ioDirID itself.
  pb.hFileInfo.ioFDirIndex = SInt16(name[0] == 0 ? -1 : 0);
  const OSErr err = PBGetCatInfoSync(&pb);
  pb.hFileInfo.ioNamePtr = nullptr;  // the buffer ends here
  if (err != noErr) return err;
  if (spec.name[0] == 0) {
    // Found by the folder itself: its own name, cut to what a spec holds.
    spec.name[0] = std::min<UInt8>(name[0], 63);
    std::memcpy(spec.name + 1, name + 1, spec.name[0]);
  }
  // After a lookup by ID, parID still holds the directory's own ID, which would not match the name
  // just filled in. The root, asked for as ID 2, ends with parent 1.
  spec.parID = IsCatalogFolder(pb) ? pb.dirInfo.ioDrParID : pb.hFileInfo.ioFlParID;
  return noErr;
}

ZGenericGetInfo* OpenFileInfoWindow(const FSSpec& inSpec, LCommander* superCommander) {
  FSSpec spec = inSpec;
  CInfoPBRec pb;
  if (GetInfoItemCatalog(spec, pb) != noErr) {
    SysBeep(10);
    return nullptr;
  }
  const Boolean folder = IsCatalogFolder(pb);
  // The folder test also guards the union: ioDrDirID is meaningful only for a folder and fdType
  // only for a file.
  const ResIDT layout = FileInfoLayoutFor(folder, folder ? pb.dirInfo.ioDrDirID : 0,
                                          folder ? 0 : pb.hFileInfo.ioFlFndrInfo.fdType);
  // Owns the window until it is loaded, so the early return below, or an exception while loading,
  // deletes it.
  std::unique_ptr<LWindow> built;
  try {
    built.reset(LWindow::CreateWindow(layout, superCommander));
  } catch (const ToolboxException&) {
    return nullptr;  // no such layout, or a damaged one
  }
  auto* window = dynamic_cast<ZGenericGetInfo*>(built.get());
  if (window == nullptr) return nullptr;  // a layout of another kind of window
  {
    ZGenericGetInfo::StLoadingInfo loading(window);
    window->LoadItem(spec);
  }
  built.release();
  return window;
}

OSErr ChooseInfoItem(FSSpec& specOut) {
  specOut = FSSpec{};
  NavDialogCreationOptions options;
  OSStatus status = NavGetDefaultDialogCreationOptions(&options);
  if (status != noErr) return OSErr(status);
  options.optionFlags = (options.optionFlags & ~NavDialogOptionFlags(kNavAllowPreviews)) | kNavAllowInvisibleFiles |
                        kNavDontResolveAliases | kNavSupportPackages | kNavAllowOpenPackages;
  // Navigation Services keeps the dialog's remembered settings under this key.
  options.preferenceKey = kInfoNavigationKey;
  options.modality = kWindowModalityAppModal;
  CFStringRef title = ListString(kInfoChooserStringsID, kInfoChooserTitle);
  CFStringRef message = ListString(kInfoChooserStringsID, kInfoChooserMessage);
  options.windowTitle = title;
  options.message = message;

  NavDialogRef dialog = nullptr;
  status = NavCreateChooseObjectDialog(&options, nullptr, nullptr, nullptr, nullptr, &dialog);
  // Both strings are owned here and are released before the status is checked, so a failed
  // creation does not leak them.
  if (title) CFRelease(title);
  if (message) CFRelease(message);
  if (status != noErr) return OSErr(status);
  status = NavDialogRun(dialog);
  OSErr err = OSErr(status);
  if (err == noErr) {
    NavReplyRecord reply;
    std::memset(&reply, 0, sizeof reply);
    err = OSErr(NavDialogGetReply(dialog, &reply));
    if (err == noErr) {
      if (!reply.validRecord) {
        err = userCanceledErr;
      } else {
        AEKeyword key = 0;
        DescType type = 0;
        Size actual = 0;
        // Coerces the first selected item to an FSSpec. `actual` reports the full size of the
        // data, so a result of any other size becomes paramErr.
        err = AEGetNthPtr(&reply.selection, 1, typeFSS, &key, &type, &specOut, sizeof specOut, &actual);
        if (err == noErr && actual != Size(sizeof specOut)) err = paramErr;
      }
      NavDisposeReply(&reply);
    } else if (NavDialogGetUserAction(dialog) == kNavUserActionCancel) {
      // Whatever error the reply call gave, a cancel is reported as userCanceledErr, so callers
      // can tell it from a failure.
      err = userCanceledErr;
    }
  }
  NavDialogDispose(dialog);
  // The out parameter may have been written before the error was found; on failure it is zeroed
  // again.
  if (err != noErr) specOut = FSSpec{};
  return err;
}

Boolean IsVolumeRootFolder(SInt32 folderID) { return folderID == kVolumeRootDirID; }

Boolean IsVolumeOnDriverMinus5(FSVolumeRefNum vRefNum) {
  HParamBlockRec pb;
  std::memset(&pb, 0, sizeof pb);
  // A volume whose information cannot be read counts as not being on that driver.
  if (GetVolumeInfo(vRefNum, &pb, nullptr) != noErr) return false;
  return pb.volumeParam.ioVDRefNum == kDriverMinus5;
}

Boolean InfoEventFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  if (event == nullptr || itemHit == nullptr) return false;
  if (event->what == updateEvt) {
    WindowRef window = GetWindowFromEventMessage(event->message);
    // An update event keeps coming back until its window is drawn, so one for another window is
    // dispatched here. The dialog's own is left to the Dialog Manager, which the false answer asks
    // to go on as usual.
    if (window != nullptr && window != GetDialogWindow(dialog)) {
      if (LEventDispatcher* dispatcher = LEventDispatcher::GetCurrentEventDispatcher())
        dispatcher->DispatchEvent(*event);
    }
    return false;
  }
  if (IsDefaultKeyEvent(*event, KeyRepeats::kTaken)) {
    *itemHit = 1;
    return true;
  }
  if (IsCancelKeyEvent(*event, KeyRepeats::kTaken)) {
    *itemHit = 2;
    return true;
  }
  return false;
}
