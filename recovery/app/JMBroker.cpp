/*
 * Runs the recovery program's windows and its preview from one controller that other code reaches
 * through a global pointer. A preview is built in steps: the virtual rebuild and the disk image
 * are created, MountPreview copies the rebuild's map into the image and mounts it, and
 * DiscardPreview or EndPreview takes both down again. CompareVolumes then leads either to the
 * comparison window or to the rebuild options. Information windows move from an open queue to a
 * retired one and are deleted later, outside their own message handling. Status windows are held
 * as raw pointers, so a window that goes away by itself has to be reported through ForgetWindow or
 * ForgetMainWindow.
 */
#include "recovery/app/JMBroker.h"

#include <algorithm>
#include <cstring>

#include "devices/ZBasicDevice.h"
#include "infowindows/ZDiskInfo.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LPane.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "recovery/app/JMDiskTable.h"
#include "recovery/app/JMFileList.h"
#include "recovery/app/JMMainWindow.h"
#include "recovery/app/JMOverlayWindow.h"
#include "recovery/app/JMPreferencesWindow.h"
#include "recovery/app/JMRebuildDialogs.h"
#include "recovery/app/PreviewReturnWindow.h"
#include "recovery/app/MorrowbyPrefs.h"
#include "recovery/engine/JMCompare.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMRepair.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "volumes/hfs/ZMacFsVolume.h"

// The first broker constructed takes this pointer and only that one clears it, so Get can return
// null before and after its life. A second broker leaves it alone.
JMBroker* JMBroker::sBroker = nullptr;

JMBrokerLink* JMBrokerLink::Get() { return JMBroker::Get(); }

namespace {

// These flags stand outside the class so that they can be asked and set while no broker exists.
// They are plain bools with no locking and no count.
bool sBusy = false;
bool sEjecting = false;
bool sClosing = false;


}  // namespace

bool IsOperationBusy() { return sBusy; }
void SetOperationBusy(bool busy) { sBusy = busy; }
// True from either source: clearing the flag here does not end the state while JMDiskImage still
// reports an eject.
bool IsPreviewEjecting() { return sEjecting || JMDiskImage::IsEjecting(); }
void SetPreviewEjecting(bool ejecting) { sEjecting = ejecting; }
bool IsProgramClosing() { return sClosing; }
void SetProgramClosing(bool closing) { sClosing = closing; }

void ScanIdleCallback() { GetRecoveryProgram().EventStep(); }

// ---- information windows ---------------------------------------------------

JMInfoWindow::JMInfoWindow(std::shared_ptr<JMDisk> disk, LCommander* commander) : fDisk(std::move(disk)) {
  // The queues hold the element, not the window object; this back pointer leads from a queue entry
  // to its owner.
  fElement.owner = this;
  ZBasicDevice* device = fDisk->GetDevice();
  if (device != nullptr) {
    // Copies of the device's identity, taken once. IsFor needs both to match before it treats a
    // device as the one shown.
    fDeviceID = device->GetIDWord();
    fDeviceObject = UInt32(device->GetIOObject());
  }
  ZMacFsVolume* volume = fDisk->GetVolume();
  bool writable = true;
  if (volume != nullptr) {
    UInt16 attributes = 0;
    // Either of the two bits makes the window read-only: attributes of 0x0080 or 0x8000 do, 0x0100
    // does not. If the attributes cannot be read, the window is opened as writable.
    if (volume->GetVolumeAttributes(&attributes) == noErr && (attributes & (0x8000 | 0x0080)) != 0) writable = false;
  }
  // The window may come back null. The object then exists without one, and ShowInfoWindow deletes
  // it instead of queueing it.
  fWindow = OpenDeviceInfoWindow(volume, device, nullptr, commander, writable);
  if (fWindow != nullptr) fWindow->AddListener(this);
}

JMInfoWindow::~JMInfoWindow() {
  // The window can outlive this object, so it must not keep a listener that is gone. If the window
  // died first, fWindow is already null.
  if (fWindow != nullptr) fWindow->RemoveListener(this);
}

bool JMInfoWindow::IsFor(ZBasicDevice* device) const {
  // An entry without a device has no identity to share: its own window.
  if (device == nullptr) return false;
  return fDeviceID == device->GetIDWord() && fDeviceObject == UInt32(device->GetIOObject());
}

// Reacts only to the death of its own window. It drops the pointer and moves itself to the retired
// queue; deleting itself here would free the object whose method is still running, inside the
// window's broadcast.
void JMInfoWindow::ListenToMessage(MessageT message, void* ioParam) {
  if (message != msg_BroadcasterDied || ioParam != static_cast<LBroadcaster*>(fWindow)) return;
  fWindow = nullptr;
  // The queue is null until ShowInfoWindow has queued the element; before that there is nothing to
  // retire.
  if (fElement.queue != nullptr && JMBroker::Get() != nullptr)
    (void)JMBroker::Get()->RetireInfoWindow(&fElement);
}

// Stops listening before the close, so the window's death does not come back through
// ListenToMessage. The element is therefore not retired here: a caller has to do that itself, as
// Shutdown does.
void JMInfoWindow::CloseWindow() {
  ZDiskInfo* window = fWindow;
  if (window == nullptr) return;
  window->RemoveListener(this);
  fWindow = nullptr;
  window->AttemptClose();
}

void JMInfoWindow::SelectWindow() {
  if (fWindow != nullptr) fWindow->Select();
}

// ---- the controller --------------------------------------------------------

JMBroker::JMBroker(LCommander* application) : fApplication(application), fRegistry(new JMDiskRegistry) {
  if (sBroker == nullptr) sBroker = this;
  fRegistry->AddListener(this);
}

JMBroker::~JMBroker() {
  // The flag goes up before the registry is torn down, so code that runs during the teardown can
  // tell that the program is closing. From the next line on fRegistry is null, which EndOperation
  // tests for.
  SetProgramClosing(true);
  fRegistry.reset();
  (void)DiscardPreview();
  DeleteRetiredInfoWindows();
  if (sBroker == this) sBroker = nullptr;
}

void JMBroker::OpenMainWindow() {
  if (fMainWindow != nullptr) return;
  fMainWindow = dynamic_cast<JMMainWindow*>(LWindow::CreateWindow(JMMainWindow::kLayoutID, fApplication));
}

void JMBroker::CloseMainWindow() {
  // Only asks the window to close and keeps the pointer; it is cleared when ForgetMainWindow is
  // called.
  if (fMainWindow != nullptr) fMainWindow->AttemptClose();
}

void JMBroker::ForgetMainWindow(JMMainWindow* window) {
  // The comparison keeps the end of some other window from clearing the pointer to the current
  // one.
  if (fMainWindow == window) fMainWindow = nullptr;
}

void JMBroker::SelectMainWindow() {
  if (fMainWindow != nullptr) fMainWindow->Select();
}

void JMBroker::PressPendingStop() {
  if (fMainWindow != nullptr) fMainWindow->PressPendingStop();
}

// Has to run before a window with one of these classes is created, because a layout names its
// classes by ID and the registrar turns the ID into an object.
void JMBroker::RegisterWindowClasses() {
  URegistrar::RegisterClass<JMDiskTable>(JMDiskTable::class_ID);
  URegistrar::RegisterClass<JMMainWindow>(JMMainWindow::class_ID);
  URegistrar::RegisterClass<JMPreferencesWindow>(JMPreferencesWindow::class_ID);
  URegistrar::RegisterClass<JMFileList>(JMFileList::class_ID);
  URegistrar::RegisterClass<JMRepairWindow>(JMRepairWindow::class_ID);
  RegisterRebuildDialogClasses();
}

// The caller owns the window it gets. Null comes back when the layout cannot be built or builds
// another class; in the second case the stray window is deleted first.
std::unique_ptr<RecoveryRepairWindow> JMBroker::NewRepairWindow() {
  LWindow* window = nullptr;
  try {
    window = LWindow::CreateWindow(JMRepairWindow::kLayoutID, fApplication);
  } catch (const ToolboxException&) {
    return nullptr;  // the restore runs without its window
  }
  auto* repair = dynamic_cast<JMRepairWindow*>(window);
  if (repair == nullptr) {
    delete window;
    return nullptr;
  }
  return std::unique_ptr<RecoveryRepairWindow>(repair);
}

void JMBroker::OfferPreviewReturn() {
  if (IsPreviewShown()) ShowPreviewReturnWindow();
}

void JMBroker::RequestRestartAtExit() {
  if (fRestartRequester) fRestartRequester();
}

bool JMBroker::SelectVolume(SInt16 vRefNum) { return fMainWindow != nullptr && fMainWindow->SelectVolume(vRefNum); }

void JMBroker::ScanSelectedVolume() {
  OpenMainWindow();
  // The scan comes with the results page; until then nothing starts here.
  if (fMainWindow != nullptr && fMainWindow->CanScan()) fMainWindow->ObeyCommand(cmd_JMScanCatalog, nullptr);
}

void JMBroker::RefreshMainWindow() {
  if (fMainWindow != nullptr) fMainWindow->Refresh();
}

// The pointer is not kept, so ForgetWindow has no slot for this window.
void JMBroker::OpenPreferencesWindow() { (void)CreateWindow(kJMPreferencesLayout); }

void JMBroker::GiveEventTime() { GetRecoveryProgram().EventStep(); }

// Passes the registry's messages on to the broker's own listeners, so they can attach to the
// broker alone.
void JMBroker::ListenToMessage(MessageT message, void* ioParam) { BroadcastMessage(message, ioParam); }

// Opens the bracket that EndOperation closes. The flag changes before the command update is
// requested, so a status check reading it finds the new value. Brackets do not nest: one
// EndOperation clears the flag however many times this was called.
void JMBroker::BeginOperation() {
  SetOperationBusy(true);
  if (fMainWindow != nullptr) LCommander::SwitchTarget(fMainWindow);
  LCommander::SetUpdateCommandStatus(true);
}

void JMBroker::EndOperation() {
  SetOperationBusy(false);
  if (fMainWindow != nullptr) LCommander::SwitchTarget(fMainWindow);
  LCommander::SetUpdateCommandStatus(true);
  if (fRegistry) fRegistry->CloseAllVolumes();
}

// Brings forward the window already open for the same device, or opens a new one. A disk without a
// device matches no window, so it gets a new one each time.
void JMBroker::ShowInfoWindow(const std::shared_ptr<JMDisk>& disk) {
  if (!disk) return;
  bool found = false;
  for (QElem* e = fOpenInfo.qHead; e != nullptr; e = e->qLink) {
    // The casts between QElem and Element need Element to begin with the same layout as QElem,
    // link first.
    auto* element = reinterpret_cast<JMInfoWindow::Element*>(e);
    if (element->owner != nullptr && element->owner->IsFor(disk->GetDevice())) {
      element->owner->SelectWindow();
      found = true;
      break;
    }
  }
  if (!found) {
    auto* info = new JMInfoWindow(disk, fApplication);
    if (info->GetWindow() == nullptr) {
      delete info;
    } else {
      if (fMainWindow != nullptr) info->GetWindow()->AddListener(fMainWindow);
      JMInfoWindow::Element& element = info->GetElement();
      // Set along with queueing: this pointer is what lets ListenToMessage retire the element when
      // the window dies.
      element.queue = &fOpenInfo;
      Enqueue(reinterpret_cast<QElem*>(&element), &fOpenInfo);
    }
  }
  // Frees the objects of windows that closed since the last sweep.
  DeleteRetiredInfoWindows();
}

// Moves the element only if it is in the open queue. A second call for the same element gets
// Dequeue's error and changes nothing, so it cannot end up queued twice.
OSErr JMBroker::RetireInfoWindow(JMInfoWindow::Element* element) {
  const OSErr err = Dequeue(reinterpret_cast<QElem*>(element), &fOpenInfo);
  if (err == noErr) {
    element->queue = &fRetiredInfo;
    Enqueue(reinterpret_cast<QElem*>(element), &fRetiredInfo);
  }
  return err;
}

void JMBroker::DeleteRetiredInfoWindows() {
  while (QElem* e = fRetiredInfo.qHead) {
    // If the head cannot be removed it would stay the head, and the loop would never end.
    if (Dequeue(e, &fRetiredInfo) != noErr) break;
    auto* element = reinterpret_cast<JMInfoWindow::Element*>(e);
    element->queue = nullptr;
    // The element is a part of its owner, so this frees it too; neither e nor element may be used
    // afterwards.
    delete element->owner;
  }
}

UInt32 JMBroker::CountOpenInfoWindows() const {
  UInt32 n = 0;
  for (QElem* e = fOpenInfo.qHead; e != nullptr; e = e->qLink) ++n;
  return n;
}

UInt32 JMBroker::CountRetiredInfoWindows() const {
  UInt32 n = 0;
  for (QElem* e = fRetiredInfo.qHead; e != nullptr; e = e->qLink) ++n;
  return n;
}

// Each information window is retired first and closed second, because CloseWindow cuts off the
// message that would have retired it. Each pass takes one element off the open queue: with two
// windows, two passes leave both on the retired queue, and the sweep below deletes them. The main
// window goes last.
void JMBroker::Shutdown() {
  while (QElem* e = fOpenInfo.qHead) {
    auto* element = reinterpret_cast<JMInfoWindow::Element*>(e);
    if (RetireInfoWindow(element) != noErr) break;
    if (element->owner != nullptr) element->owner->CloseWindow();
  }
  fOpenInfo = QHdr{};
  DeleteRetiredInfoWindows();
  CloseMainWindow();
}

// ---- preview ---------------------------------------------------------------

void JMBroker::SetPreviewVRefNum(SInt16 vRefNum) {
  // Zero clears the current preview volume but not the one remembered for the options. After -5
  // and then 0, the current number is 0 while ShowRebuildOptions still passes -5.
  fPreviewVRefNum = vRefNum;
  if (vRefNum != 0) fOptionsPreviewVRefNum = vRefNum;
}

void JMBroker::NewVirtualRebuild(ZVolume* volume) { fVirtualRebuild = std::make_unique<JMVirtualRebuild>(volume); }

OSErr JMBroker::CreatePreviewImage(const char* rawDeviceName, UInt32 blockSize) {
  // The object is held even when Create fails, so a later MountPreview or DiscardPreview still
  // acts on it.
  fDiskImage = std::make_unique<JMDiskImage>();
  return fDiskImage->Create(rawDeviceName, blockSize);
}

// Returns noErr without mounting when there is no image, so success alone does not prove that a
// preview is mounted.
OSErr JMBroker::MountPreview() {
  if (!fDiskImage) return noErr;
  if (fVirtualRebuild) {
    const UInt32 count = fVirtualRebuild->CountMapEntries();
    for (UInt32 i = 0; i < count; ++i) {
      UInt64 first = 0, sectors = 0;
      if (fVirtualRebuild->GetMapEntry(i, &first, &sectors) != noErr) break;
      // A refused extent stops the work before Mount, so no volume appears that lacks part of the
      // rebuild's map.
      if (OSErr err = fDiskImage->AddExtent(first, sectors)) return err;
    }
  }
  return fDiskImage->Mount();
}

OSErr JMBroker::DiscardPreview() {
  if (!fDiskImage) return noErr;
  // A failed unmount returns with image, server and rebuild all still in place, so the call can be
  // repeated. The server stops only after the unmount, since a mounted preview may still read
  // sectors from it.
  if (OSErr err = fDiskImage->Unmount()) return err;
  (void)fDiskImage->StopServer();
  fDiskImage.reset();
  fVirtualRebuild.reset();
  HideOverlay();
  return noErr;
}

// Takes down the preview together with its scan and the busy bracket. If the requested unmount
// fails, it returns before anything else has changed: the operation stays busy and the overlay
// stays up. With unmountFirst false the image is dropped without an unmount here.
OSErr JMBroker::EndPreview(bool showAlert, bool unmountFirst) {
  if (unmountFirst && fDiskImage) {
    if (OSErr err = fDiskImage->Unmount()) return err;
  }
  if (fDiskImage) {
    (void)fDiskImage->StopServer();
    fDiskImage.reset();
  }
  fVirtualRebuild.reset();
  if (fMainWindow != nullptr) fMainWindow->EndScan(showAlert);
  // Without a scan (or a main window) the bracket still closes.
  if (IsOperationBusy()) EndOperation();
  HideOverlay();
  if (fMainWindow != nullptr) fMainWindow->ReturnToDiskList();
  return noErr;
}

OSErr JMBroker::UnmountScannedVolume() {
  return fMainWindow != nullptr ? fMainWindow->UnmountScannedVolume() : OSErr(noErr);
}

void JMBroker::CancelVerifying() {
  // The flag stays set after the window is gone, until OpenVerifyingWindow clears it for the next
  // run.
  fVerifyingCancelled = true;
  CloseVerifyingWindow(userCanceledErr);
}

// Clears whichever slot holds this window, so that a later DeleteWindow does not delete it twice.
// A new status window pointer has to be added to this list.
void JMBroker::ForgetWindow(LWindow* window) {
  for (LWindow** slot : {&fVerifyingWindow, &fOptionsWindow, &fComparisonWindow, &fRemountWindow, &fStoppingWindow,
                         &fOptionsBusyWindow, &fRebuildProgressWindow})
    if (*slot == window) *slot = nullptr;
}

// Records that a preview is up even when the preference keeps the overlay hidden. If the user
// turns the preference on later, ApplyOverlayPreference can then show it at once.
void JMBroker::ShowOverlay() {
  fPreviewShown = true;
  ApplyOverlayPreference();
}

void JMBroker::HideOverlay() {
  fPreviewShown = false;
  if (fOverlay) fOverlay->Hide();
}

void JMBroker::ApplyOverlayPreference() {
  if (fPreviewShown && PrefShowOverlay()) {
    // Built on first need and then kept; hiding does not destroy it.
    if (!fOverlay) fOverlay = std::make_unique<JMOverlayWindow>();
    fOverlay->Show();
  } else if (fOverlay) {
    fOverlay->Hide();
  }
}

bool JMBroker::IsOverlayVisible() const { return fOverlay && fOverlay->IsShown(); }

// ---- compare and options ---------------------------------------------------

void JMBroker::CompareVolumes(SInt16 scannedVRefNum, SInt16 previewVRefNum) {
  FSVolumeInfo info{};
  FSRef scannedRoot{}, previewRoot{};
  // Without the preview's root there is nothing to compare, and neither the comparison window nor
  // the options open.
  if (FSGetVolumeInfo(previewVRefNum, 0, nullptr, kFSVolInfoNone, &info, nullptr, &previewRoot) != noErr) return;
  // A scanned volume that did not mount (or is gone) lists nothing.
  if (scannedVRefNum != 0 &&
      FSGetVolumeInfo(scannedVRefNum, 0, nullptr, kFSVolInfoNone, &info, nullptr, &scannedRoot) != noErr)
    scannedRoot = FSRef{};
  JMCompare compare;
  compare.SetFirstRoot(scannedRoot);
  compare.SetSecondRoot(previewRoot);
  (void)compare.Run();
  JmScavenge* scan = fMainWindow != nullptr ? fMainWindow->GetScan() : nullptr;
  // Files the rebuild brought back shorter than their records are
  // differences too.
  if (scan != nullptr) compare.NoteIncompleteFiles(previewVRefNum, scan->GetIncompleteFiles());
  ComparisonSummary summary;
  summary.previewItems = compare.GetSecondTotal();
  // The counts are unsigned, so the smaller of the two is subtracted: 10 items with 7 on both
  // sides leave 3, and 10 with 12 leave 0 instead of wrapping to a huge number.
  summary.onlyInPreview = summary.previewItems - std::min(summary.previewItems, compare.GetItemsOnBothSides());
  if (scan != nullptr) {
    summary.volumeRead = true;
    summary.listing = scan->GetVolumeListing();
    summary.verdicts = scan->GetVolumeVerdicts();
  }
  // "The same" only where the volume itself shows it: its whole catalog
  // read, as many items as the preview's and its trees passing the checker.
  if (compare.CountResults() != 0 || !summary.VolumeAgrees()) {
    OpenComparisonWindow();
    // The window can be null when its layout is not there; the differences are then not shown.
    if (auto* window = dynamic_cast<JMRebuildComparisonWindow*>(fComparisonWindow)) {
      CompareDifference difference{};
      // GetResult ends the loop by returning false past the last result. The count is shown only
      // after every difference has been added.
      for (UInt32 i = 0; compare.GetResult(i, &difference); ++i) (void)window->AddDifference(difference);
      window->ShowCount();
      window->ShowSummary(summary);
    }
    // With differences to show, the options are not opened from here.
    return;
  }
  // Through the program's prompt, as every other question of the scan.
  (void)GetRecoveryProgram().RunModalPrompt(kJMNoDifferenceLayout, nullptr, 0);
  // After a whole-volume scan the options offer no second one.
  ShowRebuildOptions(scan != nullptr && scan->IsWholeVolume());
}

void JMBroker::ShowRebuildOptions(bool wholeVolume) {
  fOptionsWindow = CreateWindow(kJMOptionsLayout);
  auto* window = dynamic_cast<JMRebuildOptionsWindow*>(fOptionsWindow);
  if (window == nullptr) return;
  // The user's next keys go to the choice.
  window->Select();
  LCommander::SwitchTarget(window);
  window->SetPreviewVolume(fOptionsPreviewVRefNum);
  if (wholeVolume) window->ShowWholeVolumeScanned();
  else window->ShowCatalogRangeScan();
  const bool locked = fMainWindow != nullptr && fMainWindow->IsLockedVolume();
  if (locked) window->DisableRebuildOnDisk();
  else window->EnableRebuildOnDisk();
  // After a failed preview nothing that writes is offered.
  const JmScavenge* scan = fMainWindow != nullptr ? fMainWindow->GetScan() : nullptr;
  // Must stay below the lock check, since EnableRebuildOnDisk above runs after a failed preview
  // too and would undo what this call takes away. The count of incomplete files is shown only when
  // the preview succeeded.
  if (scan != nullptr && scan->GetPreviewError() != noErr) window->ShowNoPreview(scan->WholeVolumeScanMayHelp());
  else if (scan != nullptr) window->ShowIncompleteCount(scan->GetIncompleteFiles().size());
}

void JMBroker::OpenComparisonWindow() {
  fComparisonWindow = CreateWindow(kJMComparisonLayout);
  if (fComparisonWindow != nullptr) {
    fComparisonWindow->Select();
    LCommander::SwitchTarget(fComparisonWindow);
  }
  if (auto* window = dynamic_cast<JMRebuildComparisonWindow*>(fComparisonWindow))
    window->SetWholeVolume(fMainWindow != nullptr && fMainWindow->GetScan() != nullptr &&
                           fMainWindow->GetScan()->IsWholeVolume());
}

// ---- status windows --------------------------------------------------------

LWindow* JMBroker::CreateWindow(ResIDT layout) {
  // Returns null when the layout resource is missing, so every caller has to cope with no window.
  // Any other toolbox error is passed on. A window that was created is already visible on return.
  LWindow* window = nullptr;
  try {
    window = LWindow::CreateWindow(layout, fApplication);
  } catch (const ToolboxException& e) {
    // A window whose layout is not there is not shown; the work goes on.
    if (e.GetErrorCode() != resNotFound) throw;
  }
  if (window != nullptr) window->Show();
  return window;
}

// Takes the slot by reference so that it is null afterwards. Deleting null does nothing, so the
// Close functions may be called with no window open.
void JMBroker::DeleteWindow(LWindow*& window) {
  delete window;
  window = nullptr;
}

void JMBroker::OpenRebuildProgressWindow() {
  if (fRebuildProgressWindow == nullptr) fRebuildProgressWindow = CreateWindow(kJMRebuildProgressLayout);
}
void JMBroker::CloseRebuildProgressWindow() { DeleteWindow(fRebuildProgressWindow); }

void JMBroker::OpenVerifyingWindow() {
  // Cleared on every opening, so a cancel from an earlier run does not end this one.
  fVerifyingCancelled = false;
  if (fVerifyingWindow != nullptr)
    fVerifyingWindow->Select();
  else
    fVerifyingWindow = CreateWindow(kJMVerifyingLayout);
}

void JMBroker::SetVerifyingRange(UInt64 maximum) {
  // Kept even when no window is open, as is the value in SetVerifyingProgress.
  fVerifyingMaximum = maximum;
  if (auto* window = dynamic_cast<JMRebuildVerifyingWindow*>(fVerifyingWindow)) window->SetRange(maximum);
}

void JMBroker::SetVerifyingProgress(UInt64 value) {
  // Events are handled first because one of them may cancel, and CancelVerifying deletes the
  // window. The pointer is looked up only afterwards, when it is either valid or null.
  GiveEventTime();
  fVerifyingValue = value;
  if (auto* window = dynamic_cast<JMRebuildVerifyingWindow*>(fVerifyingWindow)) window->SetValue(value);
}

void JMBroker::CloseVerifyingWindow(OSErr) { DeleteWindow(fVerifyingWindow); }

void JMBroker::ShowRemountWindow(bool mounting) {
  if (fRemountWindow == nullptr) {
    fRemountWindow = CreateWindow(kJMRemountLayout);
    if (fRemountWindow == nullptr) return;
    // CreateWindow has already shown the window; it is hidden again so that it does not appear
    // before its text is set.
    fRemountWindow->Hide();
  }
  Str255 text;
  GetIndString(text, kJMRemountTextsID, mounting ? 1 : 2);
  if (LPane* pane = fRemountWindow->FindPaneByID(1)) {
    Str255 current;
    pane->GetDescriptor(current);
    // These are Pascal strings with the length in byte 0, so a text of 4 characters compares 5
    // bytes and a longer text with the same start does not match. An unchanged text is not set
    // again.
    if (std::memcmp(current, text, size_t(text[0]) + 1) != 0) pane->SetDescriptor(text);
  }
  fRemountWindow->Show();
}

void JMBroker::CloseRemountWindow() { DeleteWindow(fRemountWindow); }
void JMBroker::OpenStoppingWindow() {
  if (fStoppingWindow == nullptr) fStoppingWindow = CreateWindow(kJMStoppingLayout);
}
void JMBroker::CloseStoppingWindow() { DeleteWindow(fStoppingWindow); }
void JMBroker::OpenOptionsBusyWindow() {
  if (fOptionsBusyWindow == nullptr) fOptionsBusyWindow = CreateWindow(kJMOptionsBusyLayout);
}
void JMBroker::CloseOptionsBusyWindow() { DeleteWindow(fOptionsBusyWindow); }

OSErr JMBroker::RunRepair(const VsResult& found, ZVolume* volume, RecoveryDiskEntry& disk) {
  // The cast gives null for a volume that is not a ZMacFsVolume, and that null goes to the repair
  // as it is. The repair object lives only for this call, and Run is reached only after Open
  // succeeded.
  JMRepair repair(found, dynamic_cast<ZMacFsVolume*>(volume), disk.GetDevice());
  if (OSErr err = repair.Open()) return err;
  return repair.Run();
}
