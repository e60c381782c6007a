/*
 * Shows one fork of a file in a window, a 512-byte sector at a time, and lets the user edit,
 * clear, copy, paste and search it. SetFile picks a fork and OpenFork opens it, first through the
 * file's blocks on the mounted volume and, if that fails, through the File Manager; either route
 * leaves its result in fIO and fDevice. Moves go through the content view, and the window then
 * copies the sector the document reports into fCurrentSector, the sector bar and the disk block
 * caption. Edits reach fModified through the document's listener call, and a change of fork or a
 * close asks before it drops them. Work that may have used the volume's driver ends with
 * CloseDriver.
 */
#include "blockeditor/fork/QXFSFileWindow.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QX64SmartCaption.h"
#include "blockeditor/base/QX64SmartField.h"
#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/QXMiscDialogs.h"
#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/QXHistory.h"
#include "blockeditor/data/QXWrite.h"
#include "blockeditor/records/QXRecordOpeners.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/templates/QXTemplateScroller.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZFileIO.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/ZSharedObject.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LRadioGroup.h"
#include "platform/ui/core/LTabsControl.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZWindowMenu.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt32 kSectorBytes = 512;
// The largest range Copy Sectors puts on the clipboard, as the sector
// window's copy allows.
constexpr UInt64 kMaxForkScrapCopy = 64ull << 20;
// Item of the editor's message list that CopyRangeToScrap shows in place of a copy above
// kMaxForkScrapCopy.
constexpr SInt16 kCopyTooLargeItem = 44;

// The File Manager route's device model: no volume, 512-byte sectors over
// the fork's own I/O, so that the content page reads and writes the fork
// and nothing else.
class QXForkFileDevice : public QXDevice {
 public:
  explicit QXForkFileDevice(ZIO* forkIO) {
    SetView(forkIO, false);
    fSectorSize = kSectorBytes;
    // A partial last sector counts as a whole one: 1000 bytes are 1 full sector and 488 bytes
    // over, so 2 sectors. A null I/O gives a device with no sectors.
    const UInt64 length = forkIO != nullptr ? forkIO->GetLength() : 0;
    fSectorCount = length / kSectorBytes + (length % kSectorBytes != 0 ? 1 : 0);
  }
};

// Appends a C string to a Pascal string, whose byte 0 is the length. The caller must have set that
// byte. What would pass 255 characters is cut off, so the length byte can't wrap round to 0.
void AppendText(Str255 text, const char* more) {
  for (; *more != 0 && text[0] < 255; ++more) text[++text[0]] = UInt8(*more);
}

// As AppendText, but with a count, so that the body of another Pascal string, which has no closing
// zero, can be added.
void AppendBytes(Str255 text, const UInt8* bytes, size_t count) {
  for (size_t i = 0; i < count && text[0] < 255; ++i) text[++text[0]] = bytes[i];
}

// Answers 0 both when there is no scrap and when it holds no text; the paste commands then stay
// disabled.
Size ScrapTextSize() {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr) return 0;
  return size;
}

void PutTextScrap(const UInt8* bytes, Size size) {
  // The clear comes first because it starts a new scrap: a reference taken before it would no
  // longer name the current one.
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, size, bytes);
}

// Binds the volume's partition driver to its map entry on a fresh device
// list: its mounted state then comes from the disk table, so that the
// write guard and the volume's unmount see the volume as it is now.
void BindDriverToDevices(ZMacFsVolume* volume) {
  // Volumes whose device is no partition driver, and a null volume, are left as they are.
  auto* driver = volume != nullptr ? dynamic_cast<ZPartitionDriver*>(volume->GetDevice()) : nullptr;
  if (driver == nullptr) return;
  ZBasicDeviceList* made = nullptr;
  CollectAllDevices(&made);
  std::unique_ptr<ZBasicDeviceList> list(made);
  if (list == nullptr) return;
  SInt16 mapIndex = 0;
  // The device handed back isn't needed here and is released at once; the call is made for what it
  // does to the driver.
  if (ZBasicDevice* device = LocatePartitionOnDevices(driver, list.get(), volume, &mapIndex, false)) device->Release();
  // The binding is what is wanted, not an open descriptor, so the driver doesn't stay open after
  // it.
  driver->Close();
}

// Takes a null pane, so a layout may lack a pane that FinishCreateSelf doesn't insist on, such as
// the read-only label.
void SetShown(LPane* pane, Boolean shown) {
  if (pane == nullptr) return;
  if (shown) pane->Show();
  else pane->Hide();
}

}  // namespace

// ---------------------------------------------------------------- making

QXFSFileWindow::QXFSFileWindow(LStream* stream) : ZWindow(stream) { fRadioGroup = new LRadioGroup; }

QXFSFileWindow::~QXFSFileWindow() {
  // The search's dialog and I/O go first: they point into the window.
  ReleaseSearch();
  // Both pointers are still null if FinishCreateSelf threw before it found the content view, hence
  // the tests here and below.
  if (fDocument != nullptr) fDocument->RemoveListener(this);
  if (fContentView != nullptr) {
    // The view still exists at this point, so its pointers to the window and to the device are
    // cleared before ReleaseFork gives the device up.
    fContentView->SetForkWindow(nullptr);
    fContentView->SetDevice(nullptr);
  }
  ReleaseFork();
  delete fRadioGroup;
}

// Finds the layout's panes and connects them. A pane that is missing or of the wrong class throws
// here, which is why later methods use the stored pointers without testing them.
void QXFSFileWindow::FinishCreateSelf() {
  ZWindow::FinishCreateSelf();
  const auto& subs = GetSubCommanderList();
  // The first subcommander, or the window itself if it has none, serves as commander for the
  // content view and for the range dialog.
  fTarget = subs.empty() ? static_cast<LCommander*>(this) : subs.front();
  auto pane = [&](PaneIDT id) { return ThrowIfNil(FindPaneByID(id)); };
  fTabs = ThrowIfNil(dynamic_cast<LTabsControl*>(pane(kQXForkTabsPaneID)));
  fDecimalButton = ThrowIfNil(dynamic_cast<LControl*>(pane(kQXForkDecimalPaneID)));
  fHexButton = ThrowIfNil(dynamic_cast<LControl*>(pane(kQXForkHexPaneID)));
  fSectorField = ThrowIfNil(dynamic_cast<QX64SmartField*>(pane(kQXForkSectorPaneID)));
  fTotalCaption = ThrowIfNil(dynamic_cast<QX64SmartCaption*>(pane(kQXForkTotalPaneID)));
  fDiskBlockCaption = ThrowIfNil(dynamic_cast<QX64SmartCaption*>(pane(kQXForkDiskBlockPaneID)));
  // These two are looked up only so that a layout without them fails now; OpenFork finds them
  // again by ID when it shows or hides them.
  pane(kQXForkDiskLabelPaneID);
  pane(kQXForkFileManagerPaneID);
  fLockButton = ThrowIfNil(dynamic_cast<LControl*>(pane(kQXForkLockPaneID)));
  fContentView = ThrowIfNil(dynamic_cast<QXTemplateView*>(pane(kTemplateViewPaneID)));
  fDocument = &fContentView->Document();
  fScroller = ThrowIfNil(dynamic_cast<QXTemplateScroller*>(pane(kQXForkScrollerPaneID)));

  fTabs->AddListener(this);
  fDecimalButton->AddListener(this);
  fHexButton->AddListener(this);
  fLockButton->AddListener(this);
  fTotalCaption->SetHex(fSectorField->IsHex());
  fDiskBlockCaption->SetHex(fSectorField->IsHex());
  // The button only displays the read-only state, which OpenFork sets; the user can't change it.
  fLockButton->Disable();

  fContentView->SetForkWindow(this);
  fContentView->SetWindowCommander(fTarget);
  fContentView->BindForkPanes(fSectorField, fTotalCaption, fDecimalButton, fHexButton);
  // The window, not the page, hears the sector field: it asks once before
  // a changed sector is left and puts the field back when the move fails.
  fSectorField->AddListener(this);
  fContentView->AddListener(this);
  fDocument->AddListener(this);
  fPrintMech.SetPrintView(fContentView);
  fRadioGroup->AddRadio(fDecimalButton);
  fRadioGroup->AddRadio(fHexButton);
  fDecimalButton->SetValue(1);
  // Home, End, Page Up and Page Down scroll the page, whichever pane has
  // the keys.
  AddAttachment(new QXHexwrightWindowNavAttach(fContentView));
  // Taken before the window is fitted to a page: ResizeToPage never goes below this height.
  fLayoutHeight = GetFrameSize().height;
}

// While the window is on duty the given commander becomes the target at once. Off duty, or for
// null, the call does nothing.
void QXFSFileWindow::SetLatentSubCommander(LCommander* sub) {
  if (sub != nullptr && IsOnDuty()) LCommander::SwitchTarget(sub);
}

// ---------------------------------------------------------------- alerts

SInt16 QXFSFileWindow::RunSaveAlert(UInt64 volumeSector) {
  Str255 number;
  number[0] = 0;
  AppendText(number, std::to_string(volumeSector).c_str());
  ParamText(reinterpret_cast<ConstStringPtr>("\0"), number, nullptr, nullptr);
  return CautionAlert(kQXLeaveOnCloseAlertID, nullptr);
}

void QXFSFileWindow::ShowMessage(SInt16 item) { ShowEditorListAlert(kQXMessagesListID, item, nullptr); }

Boolean QXFSFileWindow::AskRange(UInt64& first, UInt64& last, UInt64 maximum) {
  return QXMiscDialogs::AskBlockRange(fTarget, first, last, maximum, false);
}

void QXFSFileWindow::Beep() { SysBeep(1); }

// ---------------------------------------------------------------- the fork

Boolean QXFSFileWindow::IsDiskLevel() const { return dynamic_cast<QXDiskLevelFileIO*>(fIO) != nullptr; }

// Closes the partition driver under the fork's volume. Nothing happens on the File Manager route,
// whose device has no volume.
void QXFSFileWindow::CloseDriver() {
  ZMacFsVolume* volume = fDevice != nullptr ? fDevice->GetVolume() : nullptr;
  if (auto* driver = volume != nullptr ? dynamic_cast<ZPartitionDriver*>(volume->GetDevice()) : nullptr)
    driver->Close();
}

// Lets go of the open fork and can be called again when nothing is open. The search loses its
// pointers first, so that it never holds an I/O or a device that has been released.
void QXFSFileWindow::ReleaseFork() {
  QXSearchable::SetIO(nullptr);
  QXSearchable::SetDevice(nullptr);
  if (fIO != nullptr) fIO->Release();
  fIO = nullptr;
  if (fDevice != nullptr) {
    // CloseDriver reaches the driver through fDevice, so it must run before the pointer is
    // cleared.
    CloseDriver();
    QXDevice* device = fDevice;
    // Cleared before RemoveUser, which may end the device's life; code reached from that call then
    // can't find the old pointer in the window.
    fDevice = nullptr;
    device->RemoveUser(this);
  }
}

// Opens the file on its data fork, or on the resource fork if the data fork is empty and the
// resource fork is not. If the sizes can't be read the data fork is taken.
void QXFSFileWindow::SetFile(const FSSpec& file) {
  // Worked out before OpenFork, which fills in both values. Only the first file gives the window
  // its title and shows it.
  const Boolean first = fIO == nullptr && fTitleName.length == 0;
  fFile = file;
  fCurrentSector = 0;
  Boolean resource = false;
  FSRef ref{};
  FSCatalogInfo info{};
  if (FSpMakeFSRef(&file, &ref) == noErr &&
      FSGetCatalogInfo(&ref, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info, nullptr, nullptr, nullptr) == noErr &&
      info.dataLogicalSize == 0 && info.rsrcLogicalSize != 0)
    resource = true;
  // With broadcasting on, the new tab value would come back as msg_QXForkTabChanged and open the
  // fork a second time.
  fTabs->StopBroadcasting();
  fTabs->SetValue(resource ? 2 : 1);
  fTabs->StartBroadcasting();
  OpenFork(resource);
  if (first) {
    CFStringRef title = nullptr;
    // The Unicode name OpenFork found is preferred; without it the title is the FSSpec's own name.
    if (fTitleName.length != 0) title = CFStringCreateWithCharacters(nullptr, fTitleName.unicode, fTitleName.length);
    if (title != nullptr) {
      SetCFDescriptor(title);
      CFRelease(title);
    } else {
      Str255 name;
      // The extra byte is the length byte: a name of 5 characters copies 6 bytes.
      std::memcpy(name, fFile.name, size_t(std::min<UInt8>(fFile.name[0], 63)) + 1);
      SetDescriptor(name);
    }
    Show();
  }
}

// Replaces the open fork and shows sector 0 of the new one. Unwritten changes aren't asked about
// here, so the tab's handler calls SaveChanges first. If neither route opens the fork, fIO and
// fDevice are both null afterwards and the sector count is 0.
void QXFSFileWindow::OpenFork(Boolean resourceFork) {
  if (fContentView == nullptr) ThrowOSErr(kErrNilPointer);
  ReleaseFork();
  fResourceFork = resourceFork;
  // OpenForkFileSystem only ever sets this to true, so a read-only fork shown before would
  // otherwise leave its mark on the new one.
  fReadOnly = false;
  fValidSize = 0;
  HFSUniStr255 name{};
  // The disk-level route: the fork's blocks on the volume the suite
  // mounted, through its extent map.
  try {
    XVolumeParam volumeParam{};
    volumeParam.ioVRefNum = fFile.vRefNum;
    // Index 0 asks for the volume by its reference number and not by its place in the list of
    // volumes.
    volumeParam.ioVolIndex = 0;
    ThrowIfOSErr(PBXGetVolInfoSync(&volumeParam));
    HVolumeParam param{};
    param.ioVRefNum = volumeParam.ioVRefNum;
    param.ioVSigWord = volumeParam.ioVSigWord;
    TSharedRef<ZMacFsVolume> volume(ZMacFsVolume::CreateForVolumeParam(&param), false);
    if (volume == nullptr) ThrowOSErr(kErrNilPointer);
    BindDriverToDevices(volume.Get());
    TSharablePtr<QXDevice> device(new QXDevice(volume.Get(), false));
    if (device->GetIO() == nullptr) ThrowOSErr(kErrNilPointer);
    TSharedRef<QXLogicalDiskIO> logical(new QXLogicalDiskIO(device->GetIO()), false);
    ThrowIfOSErr(GetFSSpecUnicodeName(&fFile, &name));
    fIO = new QXDiskLevelFileIO(logical.Get(), fFile, resourceFork);
    fDevice = device.Get();
    // The local pointers let go at the end of this block. The window's own hold on the device is
    // this AddUser, which ReleaseFork pairs with RemoveUser.
    fDevice->AddUser(this);
  } catch (const ToolboxException&) {
    // A Toolbox error on this route is no failure yet: the half-made state is undone without an
    // alert, and the null fIO sends control to the File Manager route. Exceptions of other types
    // pass through.
    if (fIO != nullptr) fIO->Release();
    fIO = nullptr;
    fDevice = nullptr;
  }
  if (fIO == nullptr) {
    // The File Manager route: the fork as the file system serves it.
    name.length = 0;
    // A reference number of 0 means that the open failed and that the alert has been shown.
    if (const FSIORefNum refNum = OpenForkFileSystem(fFile, resourceFork); refNum != 0) {
      TSharedRef<ZFileIO> file(new ZFileIO(refNum, true), false);
      fIO = new QXFileSystemFileIO(file.Get());
      fDevice = new QXForkFileDevice(fIO);
      fDevice->AddUser(this);
    }
    // The File Manager doesn't tell where the fork lies on the disk, so the disk block label and
    // its caption make way for the File Manager label.
    SetShown(FindPaneByID(kQXForkDiskLabelPaneID), false);
    fDiskBlockCaption->Hide();
    SetShown(FindPaneByID(kQXForkFileManagerPaneID), true);
    if (GetFSSpecUnicodeName(&fFile, &name) != noErr) name.length = 0;
  } else {
    // An empty fork has no sector on the volume, so there is no disk block to show.
    const Boolean empty = fIO->GetLength() == 0;
    SetShown(FindPaneByID(kQXForkDiskLabelPaneID), !empty);
    SetShown(fDiskBlockCaption, !empty);
    SetShown(FindPaneByID(kQXForkFileManagerPaneID), false);
  }
  // If no Unicode name could be read, the title name found earlier stays.
  if (name.length != 0) fTitleName = name;
  fContentView->SetDevice(fDevice);
  QXSearchable::SetDevice(fDevice);
  QXSearchable::SetIO(fIO);
  if (fIO != nullptr) fContentView->SetIO(fIO);
  fLockButton->SetValue(fReadOnly ? 1 : 0);
  SetShown(FindPaneByID(kQXForkReadOnlyPaneID), fReadOnly);

  fCurrentSector = 0;
  // Comes before the bar and the field are set to 0, because it gives them the range of the new
  // fork.
  UpdateSectorCount();
  if (QXTemplateHScroller* bar = fScroller->GetSectorBar()) bar->SetValue64(0);
  fSectorField->SetValue64(0);
  // Set by hand, since sector 0 is reached here by a load and not by a move.
  fDocument->SetLastSector(0);
  ShowDiskBlock();
  if (fForkLength == 0) fValidSize = 0;
  // Fixed-size display doesn't carry over from the fork shown before, and it is turned off before
  // the page is loaded.
  if (fContentView->IsFixedSize()) fContentView->ToggleFixedSize();
  if (fDevice != nullptr && fIO != nullptr) fContentView->LoadBlock(false, 0);
  // Cleared after the load, so that nothing the document reported while loading counts as the
  // user's edit.
  fModified = false;
  ResizeToPage();
  Refresh();
  CloseDriver();
}

// Opens the fork for writing or, when that is refused, for reading. Returns the reference number,
// or 0 after telling the user that the fork can't be opened.
FSIORefNum QXFSFileWindow::OpenForkFileSystem(const FSSpec& file, Boolean resourceFork) {
  FSIORefNum refNum = 0;
  auto openFork = [&](SInt8 permission) {
    return resourceFork ? FSpOpenRF(&file, permission, &refNum) : FSpOpenDF(&file, permission, &refNum);
  };
  OSErr err = openFork(fsRdWrPerm);
  // Every answer that means "not for writing" falls back to reading: on
  // Linux file systems a file without write permission answers -5000, one
  // on a read-only file system -44 and a running program -47.
  if (err == wrPermErr || err == permErr || err == opWrErr || err == afpAccessDenied || err == wPrErr ||
      err == fBsyErr) {
    err = openFork(fsRdPerm);
    // Set only once the read-only open has worked; IsReadOnly then keeps the editing commands off.
    if (err == noErr) fReadOnly = true;
  }
  if (err != noErr) {
    ShowMessage(kQXForkOpenFailedItem);
    return 0;
  }
  return refNum;
}

// Reads the fork's length afresh and derives the sector count, rounded up: 1025 bytes give 3
// sectors, an empty fork or no fork gives 0.
void QXFSFileWindow::UpdateSectorCount() {
  fForkLength = fIO != nullptr ? fIO->GetLength() : 0;
  fSectorCount = fForkLength / kSectorBytes + (fForkLength % kSectorBytes != 0 ? 1 : 0);
  // The count, the field's range and the bar's, all at once.
  fContentView->SetBlockCount(fSectorCount);
  Refresh();
}

// Finds where the shown sector lies on the volume. False on the File Manager route, for an empty
// fork and where the map has no answer; the callers set their own default first.
Boolean QXFSFileWindow::GetVolumeSector(UInt64* outSector) {
  auto* diskLevel = dynamic_cast<QXDiskLevelFileIO*>(fIO);
  return diskLevel != nullptr && fForkLength != 0 && diskLevel->MapSector(fCurrentSector, outSector);
}

void QXFSFileWindow::ShowDiskBlock() {
  UInt64 sector = 0;
  if (GetVolumeSector(&sector)) fDiskBlockCaption->SetValue64(sector);
  else fDiskBlockCaption->SetDescriptor(reinterpret_cast<ConstStringPtr>("\0"));
}

// The sector asked for is ignored: the answer is fValidSize, the size the clear and copy commands
// use too.
UInt32 QXFSFileWindow::GetValidDataSize(UInt64) { return fValidSize; }

// ---------------------------------------------------------------- moving

void QXFSFileWindow::ResizeToPage() {
  // Pages without a structure view are measured by the content view itself.
  LView* pane = fContentView->GetStructureView();
  if (pane == nullptr) pane = fContentView;
  const SDimension16 windowSize = GetFrameSize();
  const SDimension16 paneSize = pane->GetFrameSize();
  // The height the window needs beyond its page. With a window of 500 and a pane of 400 it is 100,
  // so a page image of 600 asks for 700, while one of 200 would ask for 300 and is held at the
  // layout height.
  const SInt32 chrome = windowSize.height - paneSize.height;
  // The upper bound keeps the height within the 16-bit size it is cast to below.
  const SInt32 height = std::clamp<SInt32>(std::max<SInt32>(pane->GetImageSize().height + chrome, fLayoutHeight), 16,
                                           0x7FFF);
  SetStandardSize(SDimension16{windowSize.width, SInt16(height)});
}

// Moves the page and lets the window follow only if the document really arrived: a move that is
// refused or clamped leaves the sector, the bar and the caption as they were.
void QXFSFileWindow::GoToSector(UInt64 sector) {
  if (fContentView->GoToBlock(sector, true) && fDocument->GetLastSector() == sector) {
    fCurrentSector = sector;
    if (QXTemplateHScroller* bar = fScroller->GetSectorBar()) bar->SetValue64(sector);
    ShowDiskBlock();
  }
  CloseDriver();
}

// Shows a sector for the search and selects the bytes found. The hex page selects only when asked
// to; the text page selects whenever there is a length.
void QXFSFileWindow::ShowSectorSelected(UInt64 sector, Boolean select, UInt32 offset, UInt16 length) {
  if (fContentView->GoToBlock(sector, false) && fDocument->GetLastSector() == sector) {
    fCurrentSector = sector;
    if (QXTemplateHScroller* bar = fScroller->GetSectorBar()) bar->SetValue64(sector);
    ResizeToPage();
    ShowDiskBlock();
  }
  const SInt16 shown = fContentView->GetCurrentTemplate();
  const Boolean wanted = (shown == kQXHexPageTemplate && select && (offset != 0 || length != 0)) ||
                         shown == kQXTextPageTemplate;
  HQXSectorPage* page = fContentView->GetSectorPage();
  // The offset counts from the search block's start; the page shows the
  // one sector that holds it.
  const UInt32 inSector = offset % kSectorBytes;
  if (wanted && page != nullptr && page->GetHexView() != nullptr && length > 0)
    page->GetHexView()->SetSelection(inSector, std::min<UInt32>(inSector + length - 1, kSectorBytes - 1), true, false);
  CloseDriver();
}

void QXFSFileWindow::ShowFound(UInt64 sector, Boolean select, UInt32 offset, UInt16 length) {
  ShowSectorSelected(sector, select, offset, length);
}

// The page asks before it leaves a changed sector (one question only).
Boolean QXFSFileWindow::StepSector(SInt64 delta) {
  // Only the sign of delta counts; the step is one sector. Adding 1 to the current sector, and not
  // taking 1 from the count, keeps an empty fork from wrapping round: 0 + 1 >= 0 stops the step.
  // True means that a step was tried, even if the page then refused to leave.
  if (delta < 0 ? fCurrentSector == 0 : fCurrentSector + 1 >= fSectorCount) return false;
  const UInt64 target = delta < 0 ? fCurrentSector - 1 : fCurrentSector + 1;
  if (fContentView->GoToBlock(target, false) && fDocument->GetLastSector() == target) {
    if (QXTemplateHScroller* bar = fScroller->GetSectorBar()) bar->SetValue64(target);
    fCurrentSector = target;
    ShowDiskBlock();
  }
  CloseDriver();
  return true;
}

Boolean QXFSFileWindow::HandleKeyPress(const EventRecord& event) {
  const UInt8 ch = UInt8(event.message & charCodeMask);
  if ((event.modifiers & cmdKey) != 0) {
    // These keys are used up even at the fork's ends, so they don't go on to the base window.
    if (ch == kLeftArrowCharCode || ch == '<') {
      StepSector(-1);
      return true;
    }
    if (ch == kRightArrowCharCode || ch == '>') {
      StepSector(1);
      return true;
    }
  }
  return ZWindow::HandleKeyPress(event);
}

Boolean QXFSFileWindow::HandleHomeEndKey(const EventRecord& event) {
  // The attachments take a changeable event, hence the copy. The navigation attachment added in
  // FinishCreateSelf hears the key this way.
  EventRecord copy = event;
  ExecuteAttachments(msg_KeyPress, &copy);
  return true;
}

// ---------------------------------------------------------------- messages

void QXFSFileWindow::BlockDocumentChanged(QXBlockDocument*, QXBlockChange change) {
  // fModified stands beside the document's own flag; saving and closing test both.
  if (change == QXBlockChange::kEdited) fModified = true;
  if (change == QXBlockChange::kReverted) fModified = false;
}

void QXFSFileWindow::ListenToMessage(MessageT message, void* ioParam) {
  switch (message) {
    case msg_QXForkTabChanged: {
      CloseDriver();
      const SInt32 value = fTabs->GetValue();
      const Boolean wantResource = value == 2;
      // Nothing to do when the tab names the fork already shown, which also makes the show-fork
      // commands harmless on the current fork.
      if ((value != 1 && value != 2) || wantResource == fResourceFork) return;
      // A changed sector is not dropped without asking.
      if (!SaveChanges(false)) {
        // The tab goes back to the fork still open, silently, so that this handler isn't entered
        // again.
        fTabs->StopBroadcasting();
        fTabs->SetValue(fResourceFork ? 2 : 1);
        fTabs->StartBroadcasting();
        return;
      }
      OpenFork(wantResource);
      return;
    }
    case msg_SectorFieldDone:
      fContentView->GoToBlock(fSectorField->GetStoredValue(), true);
      // A move refused or clamped: the field shows the sector shown.
      fCurrentSector = fDocument->GetLastSector();
      fSectorField->SetValue64(fCurrentSector);
      ShowDiskBlock();
      CloseDriver();
      return;
    case msg_DecimalChosen:
    case msg_HexChosen: {
      LControl* button = message == msg_HexChosen ? fHexButton : fDecimalButton;
      // A message from the button that is off is ignored; only the base now chosen is applied to
      // the field, the captions and the page.
      if (button->GetValue() == 0) return;
      const Boolean hex = message == msg_HexChosen;
      fSectorField->SetHex(hex);
      fTotalCaption->SetHex(hex);
      fDiskBlockCaption->SetHex(hex);
      if (fContentView->GetStructureView() != nullptr) fContentView->SetFieldsHexDisplay(hex);
      return;
    }
    case msg_SectorChanged:
      // Also after the sector bar's moves: no raw descriptor stays open
      // while the window waits.
      fCurrentSector = fDocument->GetLastSector();
      ShowDiskBlock();
      ResizeToPage();
      CloseDriver();
      return;
    case msg_OKToChangeSector:
      // The page asks whether it may leave its sector, and the answer goes back through the
      // parameter: 1 go on, 2 stay, 3 written.
      if (ioParam != nullptr) *static_cast<SInt32*>(ioParam) = AskSaveOnQuit();
      return;
    default:
      (void)ioParam;
      return;
  }
}

// ---------------------------------------------------------------- saving

SInt16 QXFSFileWindow::AskSaveChanges() {
  UInt64 sector = 0;
  // The alert shows sector 0 when the sector has no known place on the volume.
  if (!GetVolumeSector(&sector)) sector = 0;
  return RunSaveAlert(sector);
}

// Returns true when the caller may go on: nothing was changed, the changes were written or the
// user gave them up. With force set there is no question and the changes are written at once.
Boolean QXFSFileWindow::SaveChanges(Boolean force) {
  // A value still being typed in a field counts as a change only once it is committed, so this
  // precedes the test.
  fContentView->CommitEdits();
  if (!fModified && !fDocument->IsModified()) return true;
  if (!force) {
    const SInt16 answer = AskSaveChanges();
    if (answer == 2) return false;
    if (answer != 3) return true;
  }
  // A write that failed (or was refused) keeps the window on its changes.
  if (IsReadOnly() || fContentView->WriteBlock() != noErr) return false;
  fModified = false;
  return true;
}

// Much as SaveChanges, but it returns an answer code: 1 for no changes or changes given up, 2 to
// stay, 3 for written. A failed write and an unknown answer both count as 2.
SInt16 QXFSFileWindow::AskSaveOnQuit() {
  fContentView->CommitEdits();
  if (!fModified && !fDocument->IsModified()) return 1;
  const SInt16 answer = AskSaveChanges();
  if (answer == 1) return 1;
  if (answer != 3) return 2;
  if (IsReadOnly() || fContentView->WriteBlock() != noErr) return 2;
  fModified = false;
  return 3;
}

void QXFSFileWindow::AttemptClose() {
  // Staying on unwritten changes, by choice or because the write failed, stops the close.
  if (fContentView != nullptr && !SaveChanges(false)) return;
  ZWindow::AttemptClose();
}

// ---------------------------------------------------------------- scrap

void QXFSFileWindow::CopyRangeToScrap(UInt64 first, UInt64 last) {
  if (fIO == nullptr || fContentView == nullptr) ThrowOSErr(kErrNilPointer);
  // The second test makes sure that first * 512, the starting byte, fits in 64 bits.
  if (last < first || first > ~UInt64(0) / kSectorBytes) return;
  const UInt64 count = last - first + 1;
  // A count too large to multiply is held at the largest value, then cut to the fork's length.
  UInt64 size = count > ~UInt64(0) / kSectorBytes ? ~UInt64(0) : count * kSectorBytes;
  size = std::min(size, fForkLength);
  if (size > kMaxForkScrapCopy) {
    ShowMessage(kCopyTooLargeItem);
    return;
  }
  std::vector<UInt8> block;
  try {
    // Zeros stand in for what the reads don't fill. In a fork of 1000 bytes, sector 1 has 488
    // bytes, so its copy ends with 24 zeros.
    block.assign(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  QXMarkSaver mark(fIO);
  const UInt64 start = first * kSectorBytes;
  UInt32 done = 0;
  auto readAt = [&](UInt64 at, UInt8* into, UInt64 bytes) {
    if (bytes == 0 || at >= fForkLength) return;
    // Bytes past the fork's end stay zero.
    const UInt32 wanted = UInt32(std::min(bytes, fForkLength - at));
    ThrowIfOSErr(fIO->SetPosition(at));
    const OSErr err = fIO->Read(into, wanted, &done);
    // Reaching the end of the fork is no error; the rest of the block is zero already.
    if (err != noErr && err != eofErr) ThrowOSErr(err);
  };
  if (first != fCurrentSector || fDocument->GetWorking() == nullptr) {
    readAt(start, block.data(), size);
  } else {
    // The range starts at the sector shown, so that sector comes from the page's buffer, with its
    // unwritten edits. For three sectors and a full buffer, 512 bytes come from the buffer and
    // 1024 are read from the fork after it.
    fContentView->CommitEdits();
    const UInt64 head = std::min<UInt64>({fDocument->GetBufferSize(), fDocument->GetDataSize(), size});
    std::memcpy(block.data(), fDocument->GetWorking(), size_t(head));
    readAt(start + head, block.data() + head, size - head);
  }
  PutTextScrap(block.data(), Size(size));
}

void QXFSFileWindow::PasteSectors() {
  if (fContentView == nullptr || IsReadOnly()) return;
  fContentView->PasteBlock();
  // Taken from the document, so that a paste that changed nothing doesn't leave the window marked
  // as changed.
  fModified = fDocument->IsModified();
}

// ---------------------------------------------------------------- location

void QXFSFileWindow::DescribeLocation(Str255 text) {
  text[0] = 0;
  AppendText(text, "\"");
  AppendBytes(text, fFile.name + 1, std::min<UInt8>(fFile.name[0], 63));
  AppendText(text, "\"\t");
  Str255 word;
  // Preset so that a string that can't be found adds nothing.
  word[0] = 0;
  GetIndString(word, kQXLocationWordsID, 1);
  AppendBytes(text, word + 1, word[0]);
  AppendText(text, " ");
  AppendText(text, std::to_string(fCurrentSector).c_str());
  AppendText(text, "/");
  AppendText(text, std::to_string(fForkLength / kSectorBytes).c_str());
}

// ---------------------------------------------------------------- other windows

Boolean QXFSFileWindow::HoldsUnwrittenChanges() {
  if (fContentView == nullptr) return false;
  // Without this a value still being typed would go unnoticed.
  fContentView->CommitEdits();
  return fModified || fDocument->IsModified();
}

// Loads the shown sector from the fork again. The false asks for a read; the clear command passes
// true to get zeros.
void QXFSFileWindow::ReadBlocksAgain() {
  if (fContentView == nullptr || fIO == nullptr) return;
  fContentView->LoadBlock(false, 0);
  CloseDriver();
}

void QXFSFileWindow::OpenEditorAtBlock(UInt64 sector) {
  // Only the disk-level route has a volume that an editor can open; on the other route the user
  // gets the message.
  ZMacFsVolume* volume = IsDiskLevel() && fDevice != nullptr ? fDevice->GetVolume() : nullptr;
  if (volume == nullptr) {
    ShowMessage(kQXForkOpenFailedItem);
    return;
  }
  // Closed before the editor opens on the same volume.
  CloseDriver();
  QXWindow* editor = OpenEditorOnVolume(volume, nullptr);
  if (editor == nullptr) ThrowOSErr(kErrNilPointer);
  editor->GoToBlock(sector);
}

// ---------------------------------------------------------------- commands

Boolean QXFSFileWindow::ObeyCommand(CommandT command, void* ioParam) {
  // The search sees each command first, and what it handles goes no further; FindCommandStatus
  // keeps the same order.
  if (QXSearchable::ObeyCommand(SInt32(command))) return true;
  if (command >= kQXFirstTemplateCommand && command < kQXFirstTemplateCommand + fContentView->GetTemplateCount()) {
    if (fDevice == nullptr) return true;
    // Templates are numbered from 1, so the first template command loads template 1 and the one
    // two after it template 3.
    fContentView->LoadTemplate(SInt16(command - kQXFirstTemplateCommand + 1));
    ResizeToPage();
    fContentView->RefreshPanes();
    fContentView->Refresh();
    return true;
  }
  const Boolean diskLevel = IsDiskLevel() && fDevice != nullptr && fDevice->GetVolume() != nullptr;
  switch (command) {
    case cmd_QXPageSetup:
    case cmd_QXPrint:
    case cmd_QXPrintOne: {
      Str255 text;
      DescribeLocation(text);
      fPrintMech.ObeyPrintCommand(command, text);
      return true;
    }
    case cmd_QXRevert:
      fContentView->RevertBlock();
      return true;
    case cmd_QXPreviousPage:
      StepSector(-1);
      return true;
    case cmd_QXNextPage:
      StepSector(1);
      return true;
    case cmd_QXAutoTemplate:
      QXTemplateView::ToggleAutoTemplate();
      return true;
    case cmd_QXFixedSize:
      if (fDevice == nullptr || fIO == nullptr) return true;
      fContentView->ToggleFixedSize();
      fContentView->LoadBlock(false, 0);
      ResizeToPage();
      return true;
    case cmd_QXWriteBlock:
      // Forced, since the command is itself the user's answer. If the write fails the sector stays
      // marked as changed.
      if (!IsReadOnly() && fIO != nullptr) SaveChanges(true);
      return true;
    case cmd_QXClearBlock:
      if (IsReadOnly() || fDevice == nullptr || fIO == nullptr) return true;
      // Both buffers zero-filled, as long as the fork's part of the sector.
      fContentView->LoadBlock(true, fValidSize);
      // Set by hand, so that the zeros are offered for saving even if the load reported no edit.
      fModified = true;
      return true;
    case cmd_QXCopyBlocks: {
      // A range needs at least two sectors; a single one is served by cmd_QXCopyBlock. The highest
      // number the user may give is the count less 1.
      if (fSectorCount <= 1) return true;
      UInt64 first = 0, last = 0;
      if (AskRange(first, last, fSectorCount - 1)) CopyRangeToScrap(first, last);
      return true;
    }
    case cmd_QXCopyBlock: {
      fContentView->CommitEdits();
      const UInt8* bytes = fDocument->GetWorking();
      // Copies only the bytes that belong to the fork, without padding, and never beyond the
      // buffer.
      const UInt32 size = std::min(fValidSize, fDocument->GetBufferSize());
      if (bytes != nullptr) PutTextScrap(bytes, Size(size));
      return true;
    }
    case cmd_QXPasteBlock:
    case cmd_QXPasteBlocks:
      PasteSectors();
      return true;
    case cmd_QXShowDataFork:
    case cmd_QXShowResourceFork:
      // As a click on the tab: its message does the rest.
      fTabs->SetValue(command == cmd_QXShowDataFork ? 1 : 2);
      return true;
    case cmd_QXRecordWindow:
    case cmd_QXCatalogNode:
      if (!diskLevel) {
        ShowMessage(kQXForkOpenFailedItem);
        return true;
      }
      CloseDriver();
      if (command == cmd_QXRecordWindow) OpenRecordWindowForItem(fFile, nullptr);
      else ShowCatalogNodeOfItem(fFile, nullptr);
      return true;
    case cmd_QXGoTo: {
      if (!diskLevel) {
        ShowMessage(kQXForkOpenFailedItem);
        return true;
      }
      ZMacFsVolume* volume = ThrowIfNil(fDevice->GetVolume());
      UInt64 sector = 0;
      // Looked up before the editor is made. When there is no mapped sector, as for an empty fork,
      // the editor still opens but isn't moved.
      const Boolean mapped = GetVolumeSector(&sector);
      BindDriverToDevices(volume);
      QXWindow* editor = OpenEditorOnVolume(volume, nullptr);
      if (editor == nullptr) ThrowOSErr(kErrNilPointer);
      if (mapped) editor->GoToBlock(sector);
      return true;
    }
    default:
      break;
  }
  return ZWindow::ObeyCommand(command, ioParam);
}

void QXFSFileWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                       StringPtr outName) {
  if (QXSearchable::FindCommandStatus(SInt32(command), outEnabled, outUsesMark, outMark, outName)) return;
  auto text = [&](SInt16 list, SInt16 index) {
    // The caller may pass no buffer for the name, so the item's text is set only when there is
    // one.
    if (outName != nullptr) GetIndString(outName, list, index);
  };
  if (command >= kQXFirstTemplateCommand && command < kQXFirstTemplateCommand + fContentView->GetTemplateCount()) {
    outEnabled = true;
    outUsesMark = true;
    // The reverse of the numbering in ObeyCommand: current template 1 puts the mark on the first
    // template command.
    outMark = command == CommandT(kQXFirstTemplateCommand - 1 + fContentView->GetCurrentTemplate()) ? checkMark : 0;
    return;
  }
  const Boolean hasFork = fIO != nullptr && fDevice != nullptr;
  switch (command) {
    case cmd_QXPageSetup:
    case cmd_QXPrint:
    case cmd_QXPrintOne:
    case cmd_QXUnmount:
      outEnabled = false;
      if (command == cmd_QXUnmount) text(kQXGoAndMountItemsID, 3);
      return;
    case cmd_QXRevert:
      outEnabled = fDocument->IsModified();
      // The item has two texts, one for a sector that can be reverted and one for an unchanged
      // sector.
      text(kQXRevertItemsID, outEnabled ? 1 : 2);
      return;
    case cmd_QXPreviousPage:
    case cmd_QXNextPage:
    case cmd_QXCopyBlock:
    case cmd_QXRecordWindow:
    case cmd_QXCatalogNode:
      outEnabled = true;
      return;
    case cmd_QXAutoTemplate:
      outEnabled = true;
      outUsesMark = true;
      outMark = QXTemplateView::IsAutoTemplate() ? checkMark : 0;
      return;
    case cmd_QXFixedSize:
      outEnabled = true;
      text(kQXFixedSizeItemsID, fContentView->IsFixedSize() ? 2 : 1);
      return;
    case cmd_QXWriteBlock:
      outEnabled = hasFork && (fModified || fDocument->IsModified()) && !IsReadOnly();
      return;
    case cmd_QXClearBlock:
      outEnabled = hasFork && !IsReadOnly();
      return;
    case cmd_QXCopyBlocks:
      outEnabled = fSectorCount > 1;
      return;
    case cmd_QXPasteBlocks:
    case cmd_QXPasteBlock: {
      const Size size = ScrapTextSize();
      outEnabled = hasFork && !IsReadOnly() &&
                   (command == cmd_QXPasteBlocks ? size > Size(kSectorBytes) : size >= 1 && size <= Size(kSectorBytes));
      return;
    }
    case cmd_QXGoTo:
      outEnabled = true;
      text(kQXGoAndMountItemsID, 1);
      return;
    case cmd_QXShowDataFork:
    case cmd_QXShowResourceFork:
      outEnabled = true;
      outUsesMark = true;
      // Both sides are true or false together for the fork that is shown: with the resource fork
      // open, the data fork's command compares true with false and gets no mark.
      outMark = fResourceFork == (command == cmd_QXShowResourceFork) ? checkMark : 0;
      return;
    case cmd_QXSaveQueue:
    case cmd_QXSaveKeyStructures:
    case cmd_QXCopyToFile:
    case cmd_QXPasteFork:
    case cmd_QXNewWindow:
    case cmd_QXGoDriverMap:
    case cmd_QXGoPartitionMap:
    case cmd_QXGoBootBlocks:
    case cmd_QXGoVolumeHeader:
    case cmd_QXGoAlternateHeader:
      // Commands that don't apply to a single fork are turned off here and not passed on to the
      // base window.
      outEnabled = false;
      return;
    default:
      ZWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
      return;
  }
}

// ---------------------------------------------------------------- openers

void RegisterForkWindowClasses() {
  RegisterWindowMenuClasses();  // the layout carries the Window menu attachment
  // Must have run before OpenForkWindow, which builds the window from its layout and finds the
  // class by this ID.
  URegistrar::RegisterClass<QXFSFileWindow>(QXFSFileWindow::class_ID);
}

// Makes the window, opens the file in it and brings it to the front. Returns null when neither
// route could open the fork, and throws on other failures; the window is destroyed in both cases.
// A null commander stands for the top one.
QXFSFileWindow* OpenForkWindow(const FSSpec& file, LCommander* super) {
  if (super == nullptr) super = LCommander::GetTopCommander();
  LWindow* made = LWindow::CreateWindow(kQXForkWindowID, super);
  auto* window = dynamic_cast<QXFSFileWindow*>(made);
  if (window == nullptr) {
    // Reached when no window was made or the layout named another class; deleting null does
    // nothing.
    delete made;
    ThrowOSErr(kErrNilPointer);
  }
  try {
    window->SetFile(file);
  } catch (...) {
    delete window;
    throw;
  }
  // Neither route could open the fork (the alert said so): an empty window
  // would show nothing and edit nothing.
  if (window->GetForkIO() == nullptr) {
    delete window;
    return nullptr;
  }
  window->Select();
  return window;
}

OSErr OpenFileWindow(const FSSpec& file) {
  try {
    // A null window has already had its alert, so the caller just gets fnfErr.
    return OpenForkWindow(file, nullptr) != nullptr ? OSErr(noErr) : OSErr(fnfErr);
  } catch (const ToolboxException& e) {
    // A four-character code is no OSErr.
    const SInt32 code = e.GetErrorCode();
    // Only a code that fits 16 bits is passed on. 0 would read as success, so it becomes ioErr, as
    // larger codes do.
    return code != 0 && code >= -32768 && code <= 32767 ? OSErr(code) : OSErr(ioErr);
  }
}

// For callers that want a window and not an error code: an exception becomes a beep and null. A
// fork that couldn't be opened gives null without the beep, since its alert was shown.
LCommander* OpenFileWindowForApplication(LCommander* super, const FSSpec& file) {
  try {
    return OpenForkWindow(file, super);
  } catch (const ToolboxException&) {
    SysBeep(1);
    return nullptr;
  }
}
