/*
 * Carries out the block editor's browser commands on the items picked in its list: delete,
 * unmount, put away, reveal and show info in the Finder, get info, and go to an item's first
 * block. Items arrive as FSSpecs, and a parent ID below 2 marks a row that is a volume, not a file
 * or folder. Failures reach the user as an alert or the caller as an OSErr or a thrown error,
 * depending on the command. Finder commands go through SendFinderEvent, while those that need the
 * volume's structures open a QXItemVolume, which holds the volume, partition and device list for
 * the length of the call.
 */
#include "blockeditor/browser/QXBrowserActions.h"

#include <algorithm>
#include <memory>
#include <string>

#include "appframework/AlertsAndErrors.h"
#include "appframework/FileUtilities.h"
#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/QXMiscDialogs.h"
#include "blockeditor/data/QXDiskSharers.h"
#include "blockeditor/records/QXRecordOpeners.h"
#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "foundation/FileSpecsAndNames.h"
#include "infowindows/InfoWindows.h"
#include "infowindows/ZDiskInfo.h"
#include "infowindows/ZGenericGetInfo.h"
#include "platform/events/Events.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/text/RelString.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Windows.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "ui/ZStDialogHandler.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// The block editor's messages.
constexpr SInt16 kMessagesListID = 2001;
// One button (OK), as the editor's notices are laid out.
constexpr AlertLayout kNoticeLayout = 13;
// The folder bit of the classic catalog attributes.
constexpr SInt8 kFolderAttribute = 0x10;

template <class T>
using Held = QXHeld<T>;

// Fills ^0 for the alert that follows. ParamText holds one set of strings for the whole
// application, so call this right before showing the alert.
void ParamNumber(SInt32 number) {
  Str255 text;
  NumToString(number, text);
  ParamText(text, nullptr, nullptr, nullptr);
}

// ^0 the error's number, ^1 its words.
void ParamError(OSErr error) {
  Str255 number, words;
  NumToString(error, number);
  GetErrorWords(error, words);
  ParamText(number, words, nullptr, nullptr);
}

// The item's Unicode name; a volume row's is the volume's.
OSErr ItemName(const FSSpec& item, HFSUniStr255* name) {
  *name = HFSUniStr255{};
  // A volume row has the root's parent as its parent, so no catalog lookup by spec is made and the
  // volume reference alone finds the name.
  return item.parID == fsRtParID ? GetVolumeUnicodeName(item.vRefNum, name) : GetFSSpecUnicodeName(&item, name);
}

// Shows one item of the message list with the name filled in. Callers pass the caution icon when
// the command could not be carried out.
void Notice(SInt16 index, const HFSUniStr255& name, AlertIcon icon = kAlertIconNote) {
  ShowUnicodeParamAlert(kMessagesListID, index, &name, nullptr, nullptr, nullptr, kNoticeLayout, icon);
}

// The message of a list item with %0 replaced by the name.
CFStringRef SubstitutedText(SInt16 listID, SInt16 index, const HFSUniStr255& name) {
  // The caller owns the string returned and must release it, as AskDeleteItem does. The list's
  // text is MacRoman, but the substitution runs on UTF-16 units, so a name outside MacRoman comes
  // through whole.
  Str255 text;
  GetIndString(text, listID, index);
  CFStringRef format = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  std::vector<UniChar> units;
  if (format != nullptr) {
    units.resize(size_t(CFStringGetLength(format)));
    CFStringGetCharacters(format, CFRange{0, CFIndex(units.size())}, units.data());
    CFRelease(format);
  }
  // The length is held to 255 because that is all the array in HFSUniStr255 can store; a larger
  // count would read past its end.
  const std::vector<UniChar> value(name.unicode, name.unicode + std::min<UInt16>(name.length, 255));
  const std::vector<UniChar>* values[4] = {&value, nullptr, nullptr, nullptr};
  const std::vector<UniChar> result = SubstitutePlaceholders(units, values);
  return CFStringCreateWithCharacters(nullptr, result.data(), CFIndex(result.size()));
}

// Handed to Unmount as its callback. It gives other processes time with a one-tick sleep and does
// nothing with the event it receives.
void WaitOneEvent() {
  EventRecord event;
  (void)WaitNextEvent(everyEvent, &event, 1, nullptr);
}

// The item's volume, its object and place; nsvErr without them.
OSErr OpenItemVolume(QXItemVolume& place, SInt16 vRefNum, ZBasicDeviceList* devices) {
  // Open can succeed and still leave no volume object. Turning that into nsvErr lets callers use
  // place.volume without a test once they have seen noErr.
  const OSErr err = place.Open(vRefNum, devices);
  if (err == noErr && place.volume == nullptr) return nsvErr;
  return err;
}

// Walks the window list from the front and returns the first window of the wanted class that the
// test accepts, or null. Windows without an object, or of another class, fail the cast and are
// never passed to the test.
template <class Window>
Window* FindWindowOf(const std::function<bool(Window*)>& matches) {
  for (WindowRef ref = GetWindowList(); ref != nullptr; ref = GetNextWindow(ref))
    if (auto* window = dynamic_cast<Window*>(LWindow::FetchWindowObject(ref)); window != nullptr && matches(window))
      return window;
  return nullptr;
}

}  // namespace

// Delete -----------------------------------------------------------------------

UInt32 DeleteItems(const std::vector<FSSpec>& selection, std::vector<FSSpec>* outDeleted) {
  // One answer is carried through the loop. Yes and No are reset after each item so that the next
  // one asks again; All stays and silences the question; Cancel ends the loop. With three files
  // answered Yes, No, All, and no errors, the first and third go and the result is 2.
  QXDeleteAnswer answer = QXDeleteAnswer::kUnasked;
  const Boolean several = selection.size() >= 2;
  UInt32 deleted = 0;
  for (const FSSpec& item : selection) {
    if (answer == QXDeleteAnswer::kCancel) break;
    // Volume rows cannot be deleted, so they are passed over without a question and leave the
    // answer as it was.
    if (item.parID < 2) continue;
    const OSErr err = ConfirmAndDeleteItem(item, answer, several);
    // Only items really deleted are counted and reported, so a caller can drop exactly those from
    // its list. A failed delete does not stop the loop.
    if (err == noErr && (answer == QXDeleteAnswer::kYes || answer == QXDeleteAnswer::kAll)) {
      if (outDeleted != nullptr) outDeleted->push_back(item);
      ++deleted;
    }
    if (answer != QXDeleteAnswer::kCancel && answer != QXDeleteAnswer::kAll) answer = QXDeleteAnswer::kUnasked;
  }
  // Under All, DeleteItem shows no notice for each success, so the total is given here once. It
  // includes items confirmed by Yes before All was chosen.
  if (answer == QXDeleteAnswer::kAll) {
    ParamNumber(SInt32(deleted));
    NoteAlert(kQXDeletedCountAlertID, nullptr);
  }
  return deleted;
}

// Asks only when the answer is kUnasked, and deletes without asking when it is kAll. Any other
// answer brought in counts as a refusal, even kYes, so the caller must reset it between items. A
// refusal returns 1, which is no system error but still differs from noErr.
OSErr ConfirmAndDeleteItem(const FSSpec& item, QXDeleteAnswer& answer, Boolean several) {
  if (answer == QXDeleteAnswer::kUnasked) {
    HFSUniStr255 name{};
    if (OSErr err = ItemName(item, &name)) return err;
    AskDeleteItem(name, answer, several);
    if (answer != QXDeleteAnswer::kYes && answer != QXDeleteAnswer::kAll) return 1;
  } else if (answer != QXDeleteAnswer::kAll) {
    return 1;
  }
  return DeleteItem(item, answer);
}

// Leaves the user's choice in answer and returns only once one of the four has been made. Throws
// if the dialog cannot be built.
void AskDeleteItem(const HFSUniStr255& name, QXDeleteAnswer& answer, Boolean several) {
  ZStDialogHandler handler(kQXDeleteDialogID, LCommander::GetTopCommander());
  LWindow* dialog = handler.GetDialog();
  if (dialog == nullptr) ThrowOSErr(kErrNilPointer);
  if (LPane* text = dialog->FindPaneByID(kQXDeleteTextPane)) {
    CFStringRef question = SubstitutedText(kMessagesListID, kQXDeleteQuestionItem, name);
    if (question != nullptr) {
      text->SetCFDescriptor(question);
      CFRelease(question);
    }
  }
  // No and All make sense only with more items to come; a single item leaves just Yes and Cancel.
  if (!several)
    for (PaneIDT id : {kQXDeleteNoPane, kQXDeleteAllPane})
      if (LPane* pane = dialog->FindPaneByID(id)) pane->Hide();
  handler.ShowDialogNow();
  for (;;) {
    switch (handler.DoDialog()) {
      case msg_QXDeleteYes:
        answer = QXDeleteAnswer::kYes;
        return;
      case msg_QXDeleteNo:
        answer = QXDeleteAnswer::kNo;
        return;
      case msg_QXDeleteAll:
        answer = QXDeleteAnswer::kAll;
        return;
      case msg_QXDeleteCancel:
      case msg_Cancel:  // nobody can answer any more (the terminal went)
        answer = QXDeleteAnswer::kCancel;
        return;
      default:
        break;
    }
  }
}

OSErr DeleteItem(const FSSpec& item, QXDeleteAnswer answer) {
  // Read before the delete, since afterwards there is no item left to ask for its name.
  HFSUniStr255 name{};
  (void)ItemName(item, &name);
  const OSErr err = FSpDelete(&item);
  if (err == noErr) {
    if (answer != QXDeleteAnswer::kAll) Notice(kQXItemDeletedItem, name);
  } else if (err == fBsyErr) {
    // A busy error does not say why, so the catalog is asked. The block is zeroed, which leaves
    // the index at 0 and makes the call look up by parent ID and name.
    CInfoPBRec pb{};
    // An FSSpec's name holds 63 bytes at most.
    Str255 itemName;
    itemName[0] = std::min<UInt8>(item.name[0], 63);
    std::copy(item.name + 1, item.name + 1 + itemName[0], itemName + 1);
    pb.hFileInfo.ioVRefNum = item.vRefNum;
    pb.hFileInfo.ioDirID = item.parID;
    pb.hFileInfo.ioNamePtr = itemName;
    ThrowIfOSErr(PBGetCatInfoSync(&pb));
    const bool folder = (pb.hFileInfo.ioFlAttrib & kFolderAttribute) != 0;
    // A file with a nonzero reference number is open, and gets the alert for that. Folders, and
    // files that are busy for another reason, get the general one.
    NoteAlert(!folder && pb.hFileInfo.ioFRefNum != 0 ? kQXItemOpenAlertID : kQXItemBusyAlertID, nullptr);
  } else {
    ParamError(err);
    StopAlert(kQXDeleteErrorAlertID, nullptr);
  }
  return err;
}

// Unmount and put away ---------------------------------------------------------

OSErr UnmountVolume(const std::vector<FSSpec>& selection, ZBasicDeviceList* devices,
                    const std::function<void(const FSSpec&)>& unmounted) {
  // Works on exactly one item; zero or several is a caller's mistake and throws.
  if (selection.size() != 1) ThrowOSErr(FourCC("asrt"));
  const FSSpec item = selection.front();
  HFSUniStr255 name{};
  // The name is needed for the last notice too, when the volume can no longer be asked, so it is
  // fetched first.
  if (OSErr err = ItemName(item, &name)) return err;
  if (!ConfirmUnmount(name)) return userCanceledErr;
  QXItemVolume place;
  OSErr err = OpenItemVolume(place, item.vRefNum, devices);
  // Tested only once the volume has opened, and before Unmount is tried, so a busy volume is left
  // mounted and reported as fBsyErr through the same alert as other failures.
  if (err == noErr && QXVolumeIsBusy(item.vRefNum, nullptr)) err = fBsyErr;
  if (err == noErr) err = place.volume->Unmount(true, false, &WaitOneEvent, false);
  if (err != noErr) {
    ParamError(err);
    StopAlert(kQXUnmountErrorAlertID, nullptr);
    return err;
  }
  // The caller hears of it before the notice appears, so its list can be brought up to date while
  // the notice is still up.
  if (unmounted) unmounted(item);
  Notice(kQXVolumeUnmountedItem, name);
  return noErr;
}

// True only for button 2. Cancel is the default button, so pressing Return does not unmount.
Boolean ConfirmUnmount(const HFSUniStr255& name) {
  return ShowUnicodeParamAlert(kMessagesListID, kQXUnmountQuestionItem, &name, nullptr, nullptr, nullptr,
                               kAlertLayoutCancelDefault, kAlertIconCaution) == 2;
}

// Unlike UnmountVolume, this asks no question and throws its errors. If the event cannot be sent,
// neither the callback nor the notice runs.
void PutAwayVolume(const std::vector<FSSpec>& selection, const std::function<void(const FSSpec&)>& removed) {
  if (selection.size() != 1) ThrowOSErr(FourCC("asrt"));
  const FSSpec item = selection.front();
  HFSUniStr255 name{};
  ThrowIfOSErr(ItemName(item, &name));
  SendFinderEvent(item, kQXFinderPutAway);
  if (removed) removed(item);
  Notice(kQXVolumePutAwayItem, name);
}

// Finder events ------------------------------------------------------------------

void RevealInFinder(const std::vector<FSSpec>& selection) {
  // Volume rows, whose parent is fsRtParID, are skipped here, whereas ShowFinderInfo sends them as
  // well.
  for (const FSSpec& item : selection)
    if (item.parID > SInt32(fsRtParID)) SendFinderEvent(item, kQXFinderReveal);
}

void ShowFinderInfo(const std::vector<FSSpec>& selection) {
  for (const FSSpec& item : selection) SendFinderEvent(item, kQXFinderShowInfo);
  // Done once, after the last event. It throws if the Finder is not running.
  ThrowIfOSErr(BringFinderToFront());
}

// Sends one event with the item as its direct object. No reply is requested, so an error thrown
// here concerns building or sending the event, not what the Finder then did with it.
void SendFinderEvent(const FSSpec& item, AEEventID eventID) {
  FSSpec spec = item;
  if (spec.parID == SInt32(fsRtDirID)) {
    // The root folder named by the volume's own name is the volume.
    Str255 volumeName;
    HParamBlockRec pb{};
    pb.volumeParam.ioVRefNum = spec.vRefNum;
    pb.volumeParam.ioNamePtr = volumeName;
    // For a volume "Disk", a spec of parent 2 and name "Disk" becomes parent 1. Case is ignored
    // but accents count. The length test comes first because the spec's name field has room for 63
    // characters, and comparing a longer one would read beyond it.
    if (PBHGetVInfoSync(&pb) == noErr && spec.name[0] <= 63 && EqualString(volumeName, spec.name, false, true))
      spec.parID = SInt32(fsRtParID);
  }
  AEAddressDesc address{};
  ThrowIfOSErr(MakeFinderAddress(&address));
  AppleEvent event{};
  OSErr err = AECreateAppleEvent(kQXFinderEventClass, eventID, &address, kAutoGenerateReturnID, kAnyTransactionID,
                                 &event);
  // Disposed before the error is checked, because a throw would otherwise leak the address. The
  // event below is handled the same way.
  AEDisposeDesc(&address);
  ThrowIfOSErr(err);
  // Carried as the 70 bytes of the record (volume, parent, 64-byte name).
  err = AEPutParamPtr(&event, keyDirectObject, typeFSS, &spec, sizeof spec);
  if (err == noErr) err = AESend(&event, nullptr, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
  AEDisposeDesc(&event);
  ThrowIfOSErr(err);
}

OSErr MakeFinderAddress(AEAddressDesc* outAddress) {
  ProcessSerialNumber finder{};
  if (OSErr err = FindFinderProcess(&finder)) return err;
  // The record as it stands; the event layer orders its bytes for the wire.
  return AECreateDesc(typeProcessSerialNumber, &finder, sizeof finder, outAddress);
}

// Starting from kNoProcess makes GetNextProcess begin at the head of the list. When the list runs
// out its error ends the loop and is returned, so a missing Finder is never reported as noErr.
OSErr FindFinderProcess(ProcessSerialNumber* outProcess) {
  ProcessSerialNumber process{0, kNoProcess};
  OSErr err = noErr;
  while ((err = GetNextProcess(&process)) == noErr) {
    ProcessInfoRec info{};
    // The length must be set before the call. The name and file pointers stay null from the
    // zeroing, so neither is filled in.
    info.processInfoLength = sizeof info;
    if (GetProcessInformation(&process, &info) == noErr && info.processSignature == kQXFinderSignature) {
      *outProcess = process;
      return noErr;
    }
  }
  return err;
}

OSErr BringFinderToFront() {
  ProcessSerialNumber finder{};
  if (OSErr err = FindFinderProcess(&finder)) return err;
  return SetFrontProcess(&finder);
}

// Get info -----------------------------------------------------------------------

void GetInfoOnItems(const std::vector<FSSpec>& selection, LListener* listener, LCommander* application,
                    ZBasicDeviceList* devices) {
  for (const FSSpec& item : selection) OpenInfoWindowForItem(item, listener, application, devices);
}

void OpenInfoWindowForItem(const FSSpec& item, LListener* listener, LCommander* application,
                           ZBasicDeviceList* devices) {
  // A volume row has no file to show, so its partition is looked up and the volume's own window
  // opened instead.
  if (item.parID < 2) {
    ZPartitionDriver* partition = nullptr;
    if (GetPartitionOfMountedVolume(item.vRefNum, &partition) != 0 || partition == nullptr) {
      Notice(kQXNoSuchItemItem, HFSUniStr255{}, kAlertIconCaution);
      return;
    }
    Held<ZPartitionDriver> held(partition);
    OpenInfoWindowForVolume(partition, listener, application, devices);
    return;
  }
  ZGenericGetInfo* open = FindWindowOf<ZGenericGetInfo>([&](ZGenericGetInfo* window) {
    // A disk window also passes the cast to ZGenericGetInfo, so it is ruled out before its item is
    // compared.
    if (dynamic_cast<ZDiskInfo*>(window) != nullptr) return false;
    FSSpec shown{};
    window->GetItemFSSpec(shown);
    return EqualFSSpec(&shown, &item) != 0;
  });
  // An item already shown has its window brought forward instead of a second one opened. The
  // listener is added only to new windows, so it is not attached twice.
  if (open != nullptr) {
    open->Select();
    return;
  }
  ZGenericGetInfo* window = OpenFileInfoWindow(item, application);
  if (window == nullptr) {
    HFSUniStr255 name{};
    (void)ItemName(item, &name);
    Notice(kQXNoSuchItemItem, name, kAlertIconCaution);
    return;
  }
  if (listener != nullptr) window->AddListener(listener);
}

void OpenInfoWindowForVolume(ZPartitionDriver* partition, LListener* listener, LCommander* application,
                             ZBasicDeviceList* devices) {
  if (partition == nullptr) ThrowOSErr(kErrNilPointer);
  QXItemVolume place;
  place.devices = devices;
  // Without a list from the caller, one is collected and kept by place until this function
  // returns.
  if (devices == nullptr) {
    ZBasicDeviceList* made = nullptr;
    (void)CollectAllDevices(&made);
    place.ownList.reset(made);
    place.devices = made;
  }
  // The caller keeps its own reference, so place is given one of its own to hold.
  partition->Retain();
  place.partition.reset(partition);
  if (place.volume.reset(ZMacFsVolume::CreateForDevice(partition, true)); place.volume == nullptr)
    ThrowOSErr(kErrNilPointer);
  const SInt16 vRefNum = place.volume->GetVRefNum();
  ZDiskInfo* open = FindWindowOf<ZDiskInfo>([&](ZDiskInfo* window) {
    ZVolume* shown = nullptr;
    window->GetVolume(shown);
    // The volume object is made afresh above, so the reference number is what usually ties it to
    // an open window. Zero is excluded because it means not mounted, and two unmounted volumes
    // would otherwise match each other.
    return shown == place.volume.get() || (vRefNum != 0 && window->GetVolumeRefNum() == vRefNum);
  });
  if (open != nullptr) {
    open->Select();
    return;
  }
  SInt16 mapIndex = 0;
  // With no device list the device stays null, and the window is still asked for.
  Held<ZBasicDevice> device(place.devices != nullptr ? LocatePartitionOnDevices(partition, place.devices,
                                                                                place.volume.get(), &mapIndex, false)
                                                     : nullptr);
  ZDiskInfo* window = OpenDeviceInfoWindow(place.volume.get(), device.get(), nullptr, application, true);
  if (window == nullptr) {
    HFSUniStr255 name{};
    (void)place.volume->GetUnicodeName(&name);
    Notice(kQXNoSuchItemItem, name, kAlertIconCaution);
    return;
  }
  if (listener != nullptr) window->AddListener(listener);
}

// The first block ------------------------------------------------------------------

UInt32 GetFirstForkBlock(ZMacFsVolume* volume, const FSSpec& item, Boolean dataFork) {
  ZIOBTree* tree = nullptr;
  if (volume == nullptr || volume->GetCatalogTree(&tree, nullptr) != noErr || tree == nullptr)
    ThrowOSErr(kErrNilPointer);
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (volume->IsHFSPlus()) {
    // HFS Plus keys its catalog by the full Unicode name, which the short Pascal name in the spec
    // may not hold. The plain format below can use the spec's name directly.
    HFSUniStr255 name{};
    ThrowIfOSErr(ItemName(item, &name));
    ThrowIfOSErr(FindLargeCatalogRecord(tree, UInt32(item.parID), name, nullptr, &record, &length));
    QXCatalogRecordParts parts;
    HFSPlusCatalogFile file;
    if (record == nullptr || !SplitCatalogRecord(record, length, false, &parts) ||
        !DecodeHFSPlusCatalogFile(parts.data, parts.dataLength, &file))
      ThrowOSErr(-1);
    return (dataFork ? file.dataFork : file.resourceFork).extents[0].startBlock;
  }
  ThrowIfOSErr(FindSmallCatalogRecord(tree, UInt32(item.parID), item.name, nullptr, &record, &length));
  QXCatalogRecordParts parts;
  HFSCatalogFile file;
  // Only a file record holds fork extents.
  if (record == nullptr || !SplitCatalogRecord(record, length, true, &parts) ||
      !DecodeHFSCatalogFile(parts.data, parts.dataLength, &file))
    ThrowOSErr(-1);
  return (dataFork ? file.dataExtents : file.rsrcExtents)[0].startBlock;
}

OSErr GoToFirstBlockOfItem(const FSSpec& item, ZBasicDeviceList* devices) {
  FSRef ref{};
  FSCatalogInfo info{};
  ThrowIfOSErr(FSpMakeFSRef(&item, &ref));
  ThrowIfOSErr(FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info,
                                nullptr, nullptr, nullptr));
  // A folder has no forks, so the command ends quietly as a success.
  if ((info.nodeFlags & kFSNodeIsDirectoryMask) != 0) return noErr;
  if (info.dataLogicalSize == 0 && info.rsrcLogicalSize == 0) {
    HFSUniStr255 name{};
    (void)ItemName(item, &name);
    Notice(kQXBothForksEmptyItem, name);
    return noErr;
  }
  QXItemVolume place;
  ThrowIfOSErr(OpenItemVolume(place, item.vRefNum, devices));
  // The data fork is preferred whenever it has any bytes. With 0 data and 300 resource bytes the
  // resource fork is used; with 5 and 300, the data fork. Both being empty was dealt with above,
  // so the chosen fork has a first block.
  const UInt32 block = GetFirstForkBlock(place.volume.get(), item, info.dataLogicalSize != 0);
  QXWindow* editor = OpenEditorOnVolumeOf(place.partition.get(), nullptr);
  if (editor == nullptr) ThrowOSErr(kErrNilPointer);
  QXTemplateView* view = editor->GetContentView();
  if (view == nullptr) ThrowOSErr(kErrNilPointer);
  UInt32 blockSize = 0, totalBlocks = 0, freeBlocks = 0;
  UInt64 firstSector = 0;
  ThrowIfOSErr(place.volume->GetGeometry(&blockSize, &firstSector, &totalBlocks, &freeBlocks));
  if (block > totalBlocks) ThrowOSErr(-1);
  // The extent counts in allocation blocks, so the view converts the number to a sector before the
  // editor moves there.
  editor->GoToBlock(view->BlockToSector(block));
  return noErr;
}
