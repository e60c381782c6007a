/*
 * Runs the recovery program's main window, which switches between a page listing disks and a page
 * of results, and carries out a volume scan or a snapshot search for the chosen disk. Clicks and
 * menu items pass through ListenToMessage to Dispatch or through ObeyCommand, and end in
 * StartScan, StartSnapshotSearch or RestoreFromSnapshot. fTarget holds the disk being worked on,
 * apart from the table's selection, and fSnapshotMode decides which operation the shared buttons
 * speak for. The work runs inside the call that started it: events are handled during it, and the
 * stop, cancel and quit flags they set are read at the next progress report. BeginOperation and
 * EndOperation of the broker must stay paired around it.
 */
#include "recovery/app/JMMainWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/ZPartitionDriver.h"
#include "platform/ui/canvas/Devices.h"
#include "foundation/NumberFormatting.h"
#include "foundation/ZBusyCursorHost.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/TextResources.h"
#include "platform/text/UTFConversion.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LView.h"
#include "recovery/app/JMBrokerLink.h"
#include "recovery/app/JMFileList.h"
#include "recovery/app/JMPaneText.h"
#include "recovery/app/MorrowbyPrefs.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/ui/EnginePromptDialog.h"
#include "platform/text/ShownText.h"
#include "ui/ZLiveContent.h"
#include "ui/ZNewIconRefPane.h"
#include "ui/ZWindowState.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// The toolkit's live-control test as the busy cursor's, for a scope.
class StLiveContentTest {
 public:
  // The constructor puts the new test in place and keeps the one it replaced, so nested scopes
  // unwind in reverse order, each putting back what its own caller had.
  StLiveContentTest() : fPrevious(ZBusyCursor::SetContentHitCallback(&IsLiveContentAt)) {}
  ~StLiveContentTest() { (void)ZBusyCursor::SetContentHitCallback(fPrevious); }
  // A copy would put the previous test back a second time, perhaps over one set since.
  StLiveContentTest(const StLiveContentTest&) = delete;
  StLiveContentTest& operator=(const StLiveContentTest&) = delete;

 private:
  BusyCursorContentHitProc fPrevious;
};

using jm::EnableIf;
using jm::Now;
using jm::Pascal;
using jm::ShowIf;
using jm::ToPascal;

// FitHeightToTable keeps room for this many rows even when the list is empty or has a single disk.
constexpr SInt16 kMinimumRows = 2;
// What a prompt returns for its OK button. Callers compare against it, so another answer counts as
// a refusal.
constexpr MessageT kDialogOK = 900;
constexpr SInt16 kStatusIdle = 11;
constexpr SInt16 kStatusScanning = 12;
constexpr SInt16 kStatusSearchEnded = 13;
constexpr SInt16 kStatusReadShare = 14;
constexpr SInt16 kRestoreTitleItem = 6;
constexpr SInt16 kSummaryFilesItem = 1;
constexpr SInt16 kSummaryBytesItem = 2;
constexpr UInt32 kClickTicks = 10;
constexpr OSType kActionIconCreator = FourCC("HjmX");

// A pane whose text stays the same is not drawn again: the scan's progress
// sets its texts a few times a second.
void SetPaneText(LPane* pane, const std::string& text) {
  if (pane == nullptr) return;
  Str255 p, shown;
  ToPascal(text, p);
  pane->GetDescriptor(shown);
  // The length byte is compared first, so texts of different length differ at once and stale bytes
  // past the end are not reached: "9" starts with 1 and "10" with 2.
  if (std::memcmp(p, shown, size_t(p[0]) + 1) == 0) return;
  pane->SetDescriptor(p);
}

// A name from the disk, as text the terminal shows.
std::string ShowableName(ConstStringPtr name) { return ShownText(Pascal(name)); }

}  // namespace

// ---- the scan's progress ----------------------------------------------------

OSErr JmRebuildProgress::SetMax(UInt32 maximum) {
  // Only stored: the new maximum shows with the next SetValue.
  fMaximum = maximum;
  return noErr;
}

// Clears the numbers without touching the window. StartScan needs this because one progress object
// serves scan after scan.
OSErr JmRebuildProgress::Reset() {
  fMaximum = 0;
  fValue = 0;
  return noErr;
}

// While the maximum is still 0 the window shows an indeterminate bar and an empty read share,
// since both calls treat a total of 0 as unknown.
OSErr JmRebuildProgress::SetValue(UInt32 value) {
  fValue = value;
  fWindow->SetProgressOf(value, fMaximum);
  fWindow->ShowReadShare(value, fMaximum);
  return noErr;
}

void JmRebuildProgress::BeginScanDisplay() {
  fWindow->ShowResultsPage();
  fWindow->SetStatusText(true);
  fWindow->Draw(nullptr);
}

void JmRebuildProgress::BeginProgressDisplay() {
  // The bar and the share are cleared before the controls appear, so the figures of an earlier
  // scan are not seen.
  fWindow->SetProgress(0, false);
  fWindow->ShowReadShare(0, 0);
  fWindow->ShowProgressControls();
  fWindow->Draw(nullptr);
}

void JmRebuildProgress::EndScanDisplay() {
  // The page change comes first: in scan mode it goes through HideProgressControls, which sets the
  // scanning text, and the idle text has to be written after that.
  fWindow->ReturnToDiskList();
  fWindow->SetStatusText(false);
  fWindow->Draw(nullptr);
}

void JmRebuildProgress::EndProgressDisplay() {
  fWindow->HideProgressControls();
  fWindow->Draw(nullptr);
}

void JmRebuildProgress::ClearStatus() { fWindow->SetStatusText(false); }

// Switching on puts the bar at a plain zero; switching off leaves it as it stands.
void JmRebuildProgress::SetActive(bool active) {
  fActive = active;
  if (active) fWindow->SetProgress(0, false);
}

void JmRebuildProgress::ShowFoundCount(UInt64 count) { fWindow->ShowFoundCount(count); }

// ---- the window ----------------------------------------------------------------

JMMainWindow::JMMainWindow(LStream* stream) : ZWindow(stream) {}

JMMainWindow::~JMMainWindow() {
  JmScavenge* scan = fScan;
  // fScan is cleared before the delete, so a call that comes back to the window from the scan's
  // destructor finds no scan: EndScan returns at once and UnmountScannedVolume answers noErr.
  fScan = nullptr;
  delete scan;
  if (JMBrokerLink* broker = JMBrokerLink::Get()) {
    broker->RemoveControllerListener(this);
    broker->ForgetMainWindow(this);
  }
}

void JMMainWindow::FinishCreateSelf() {
  ZWindow::FinishCreateSelf();
  // Each pane is looked up by its ID, and the cast gives null if it is absent or of another type.
  // The rest of the class therefore tests these pointers before use.
  fDiskPage = dynamic_cast<LView*>(FindPaneByID(kJMDiskPage));
  fScanButton = dynamic_cast<LControl*>(FindPaneByID(kJMScanButton));
  fSearchButton = dynamic_cast<LControl*>(FindPaneByID(kJMSearchButton));
  fTable = dynamic_cast<JMDiskTable*>(FindPaneByID(kJMDiskTable));
  if (fScanButton) fScanButton->AddListener(this);
  if (fSearchButton) fSearchButton->AddListener(this);
  if (fTable != nullptr) {
    LPane* icons = FindPaneByID(kJMIconColumn);
    LPane* names = FindPaneByID(kJMNameColumn);
    if (icons != nullptr && names != nullptr) {
      const SDimension16 a = icons->GetFrameSize();
      const SDimension16 b = names->GetFrameSize();
      // The icon and name columns count as one: an icon pane 24 wide and a name pane 200 wide put
      // the edge at 224.
      fTable->SetNameColumnEdge(SInt16(a.width + b.width));
    }
    fTable->AddListener(this);
    // A double click on a disk takes the same way through Dispatch as the catalog scan command.
    fTable->SetDoubleClickMessage(cmd_JMScanCatalog);
    FitHeightToTable();
  }

  fResultsPage = dynamic_cast<LView*>(FindPaneByID(kJMResultsPage));
  fTargetIcon = dynamic_cast<ZNewIconRefPane*>(FindPaneByID(kJMTargetIcon));
  fActionIcon = dynamic_cast<ZNewIconRefPane*>(FindPaneByID(kJMActionIcon));
  fTargetName = FindPaneByID(kJMTargetName);
  fFileList = dynamic_cast<JMFileList*>(FindPaneByID(kJMFileListPane));
  fDefaultButton = dynamic_cast<LControl*>(FindPaneByID(kJMDefaultButton));
  fDismissButton = dynamic_cast<LControl*>(FindPaneByID(kJMDismissButton));
  fStopButton = dynamic_cast<LControl*>(FindPaneByID(kJMStopButton));
  fSearchPane = FindPaneByID(kJMSearchPane);
  fFurtherButton = dynamic_cast<LControl*>(FindPaneByID(kJMSearchFurtherButton));
  fProgressBar = dynamic_cast<LProgressBar*>(FindPaneByID(kJMProgressBar));
  fStatusText = FindPaneByID(kJMStatusText);
  fFoundCount = FindPaneByID(kJMFoundCount);
  fFoundLabel = FindPaneByID(kJMFoundLabel);
  fReadShare = FindPaneByID(kJMReadShare);
  for (LControl* control : {fDefaultButton, fDismissButton, fFurtherButton, fStopButton})
    if (control != nullptr) control->AddListener(this);
  if (fFileList != nullptr) {
    fFileList->AddListener(this);
    // A double click on a found file sends the restore message, so it meets the same checks in
    // Dispatch and RestoreFromSnapshot.
    fFileList->SetDoubleClickMessage(msg_JMRestore);
  }

  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->AddControllerListener(this);
  // The first progress report is due straight away; later ones wait for the interval below.
  fNextUpdate = TickCount();
  // In ticks of a sixtieth of a second: 15 make a quarter of a second between two event steps of a
  // search, unless a new file is found sooner.
  fUpdateInterval = 15;
  // The buttons follow the selection: off until the rows are in, then on
  // for the row selected at once (which broadcasts nothing).
  EnableScanButtons(false);
  RebuildRows();
  // The results page waits behind the disk page.
  if (fResultsPage != nullptr) {
    fResultsPage->Hide();
    fResultsPage->Disable();
  }
  if (fDiskPage != nullptr) {
    fDiskPage->Enable();
    fDiskPage->Show();
  }
  // Done before the window is shown, so that the table takes the keyboard when the window becomes
  // active.
  MakeTableLatent();
  Show();
}

void JMMainWindow::MakeTableLatent() {
  if (fTable == nullptr) return;
  // The table sits in its tab group: the group is the window's latent sub.
  LCommander* group = fTable->GetSuperCommander();
  // Two links are needed when a group lies between: the window leads to the group and the group to
  // the table. Without a group the window leads to the table directly.
  if (group != nullptr && group != this) {
    group->SetLatentSub(fTable);
    SetLatentSub(group);
  } else {
    SetLatentSub(fTable);
  }
}

void JMMainWindow::FitHeightToTable() {
  if (fTable == nullptr) return;
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  // The table lies in a scroller: its place in the window is its port frame's.
  Rect frame{};
  fTable->CalcPortFrameRect(frame);
  // The space under the table, which keeps its height when the window grows.
  const SInt32 below = GetFrameSize().height - frame.bottom;
  // With rows 20 high, 5 disks, the table starting at 50 and 60 below it, this gives 20 * 5 + 50 +
  // 60 + 2 = 212.
  const SInt32 height =
      SInt32(fTable->GetRowHeight(1)) * std::max<SInt32>(SInt32(rows), kMinimumRows) + frame.top + below + 2;
  // Never more than the screen leaves below the window's top: the table
  // scrolls there instead.
  Rect bounds{}, screen{};
  GetGlobalBounds(bounds);
  // The largest 16-bit height stands in when the screen's bounds cannot be had, so that the screen
  // then sets no limit.
  SInt32 room = 0x7FFF;
  if (GetAvailableWindowPositioningBounds(GetMainDevice(), &screen) == noErr)
    room = std::max<SInt32>(screen.bottom - bounds.top, 16);
  // Here the rectangle is a pair of limits: top is the least height and bottom the greatest.
  Rect limits{};
  GetMinMaxSize(limits);
  const SInt32 wanted = std::min<SInt32>(std::min<SInt32>(height, limits.bottom), room);
  // The least height is raised to the wanted one but first cut to the screen's room. With 600 of
  // room, an old minimum of 300 and 212 wanted it stays 300; with 150 of room, which also cuts the
  // wanted height to 150, it becomes 150. The result is stored and is the starting point of the
  // next call.
  limits.top = SInt16(std::max<SInt32>(std::min<SInt32>(limits.top, room), wanted));
  SetMinMaxSize(limits);
  // Every row shown when the screen has room for them.
  if (bounds.bottom - bounds.top < wanted) {
    bounds.bottom = SInt16(bounds.top + wanted);
    DoSetBounds(bounds);
  }
}

void JMMainWindow::RebuildRows() {
  if (fTable == nullptr || JMBrokerLink::Get() == nullptr) return;
  // The rows are replaced as a whole, so the selection has to be asked for again before the target
  // and the buttons are set.
  fTable->RebuildRows(JMBrokerLink::Get()->GetRegistry().GetList());
  FitHeightToTable();
  JMDiskRow row;
  if (fTable->GetSelectedRow(row)) SetScanTarget(&row);
  // The running work keeps its target while the list changes under it.
  else if (!IsOperationBusy()) SetScanTarget(nullptr);
  EnableScanButtons(fTable->GetSelectedRow(row));
  LCommander::SetUpdateCommandStatus(true);
}

// Makes a row the disk to work on, or drops the target on null. fTarget shares ownership of the
// disk, which therefore stays alive even after its row has left the table.
void JMMainWindow::SetScanTarget(const JMDiskRow* row) {
  fHasTarget = row != nullptr;
  if (row == nullptr) {
    fTarget = JMDiskRow{};
    return;
  }
  fTarget.disk = row->disk;
  fTarget.icon = row->icon;
  // Copies the length byte and the text, not the unused rest of the row's name.
  std::memcpy(fTarget.name, row->name, size_t(row->name[0]) + 1);
  if (fTargetIcon != nullptr && row->icon != nullptr) {
    (void)fTargetIcon->SetIconRef(row->icon);
    fTargetIcon->SetAlignment(kAlignAbsoluteCenter);
  }
  ShowTargetName(row->name);
}

void JMMainWindow::ShowTargetName(ConstStringPtr name) {
  if (fTargetName == nullptr) return;
  Str255 text;
  std::memcpy(text, name, size_t(name[0]) + 1);
  // An unnamed disk shows a stock text. Only the pane gets it: fTarget.name stays empty, and
  // EndSnapshotSearch relies on that to find a name in a snapshot.
  if (text[0] == 0) GetIndString(text, kDiskNameTextsID, 1);
  Str255 shown;
  ToPascal(ShowableName(text), shown);
  // The width is applied after the name has been made showable, since that step can change its
  // length. Cutting in the middle keeps both the start and the end of a long name.
  const SDimension16 size = fTargetName->GetFrameSize();
  (void)TruncString(size.width, shown, truncMiddle);
  fTargetName->SetDescriptor(shown);
  fTargetName->Draw(nullptr);
}

// Without a selected row this returns false and leaves the earlier target in place, so callers
// that ignore the result go on with that one.
bool JMMainWindow::CopySelection() {
  JMDiskRow row;
  if (fTable == nullptr || !fTable->GetSelectedRow(row)) return false;
  SetScanTarget(&row);
  return true;
}

bool JMMainWindow::SelectVolume(SInt16 vRefNum) {
  const bool found = fTable != nullptr && fTable->SelectVolume(vRefNum);
  // The buttons are set here directly, for a volume that was not found as well; in that case the
  // earlier target is kept.
  EnableScanButtons(found);
  if (found) (void)CopySelection();
  return found;
}

bool JMMainWindow::CanScan() const {
  JMDiskRow row;
  // Asks for a selected row, not for a visible table, so it also holds on the results page while
  // the hidden table keeps its selection.
  return fTable != nullptr && fTable->GetSelectedRow(row);
}

void JMMainWindow::EnableScanButtons(bool enable) {
  for (LControl* button : {fScanButton, fSearchButton}) EnableIf(button, enable);
}

bool JMMainWindow::TableShown() const { return fTable != nullptr && fTable->IsVisible(); }

bool JMMainWindow::IsResultsPageShown() const { return fResultsPage != nullptr && fResultsPage->IsVisible(); }

void JMMainWindow::SetActionIcon(OSType type, OSType creator) {
  if (fActionIcon != nullptr) (void)fActionIcon->SetIconTypeCreator(type, creator);
}

// ---- messages and commands ------------------------------------------------------

void JMMainWindow::ListenToMessage(MessageT message, void* ioParam) {
  {
    // The arrow over the controls that still take clicks (Stop) while the
    // message's work runs; the caller's test comes back after it.
    const StLiveContentTest liveTest;
    // The busy cursor lasts as long as the braces, so it is gone before a pending quit is obeyed
    // below.
    StBusyCursor cursor(kJMScanCursorID, true, JmScavenge::kCursorFrameTicks);
    Dispatch(message, ioParam);
  }
  // A quit asked for during an operation is carried out here, once the message that ran the
  // operation is done. A message handled inside the operation, such as Stop, also gets here but
  // finds it still busy and leaves the quit to the outer call.
  if (fQuitRequested && !IsOperationBusy()) ObeyCommand(cmd_JMQuit, nullptr);
}

void JMMainWindow::Dispatch(MessageT message, void*) {
  switch (message) {
    case 100: case 101: case 102: case 103: case 104: case 105:
      break;
    case msg_JMCancel:
      // The same message cancels either operation; fSnapshotMode tells which question to ask.
      if (fSnapshotMode) ConfirmCancelSnapshotSearch();
      else ConfirmStopScan();
      break;
    case msg_DiskSelected:
      // When the table has no selection after all, the message is treated as if no disk were
      // selected.
      if (CopySelection()) {
        EnableScanButtons(true);
        LCommander::SetUpdateCommandStatus(true);
        break;
      }
      [[fallthrough]];
    case msg_NoDiskSelected:
      EnableScanButtons(false);
      LCommander::SetUpdateCommandStatus(true);
      break;
    case msg_JMFileSelected: {
      // States above kDiskNoSnapshot rule out a restore in both modes. A running scan also keeps
      // the button off, while a running search does not.
      const bool off = fSnapshotMode ? (!fHasTarget || TargetState() > kDiskNoSnapshot)
                                     : (IsOperationBusy() || TargetState() > kDiskNoSnapshot);
      EnableIf(fDefaultButton, !off);
      break;
    }
    case msg_JMNoFileSelected:
      // With no file selected a restore from a snapshot has nothing to work on, so the button goes
      // off in snapshot mode. The rebuild after a scan needs no file, and the button stays on if
      // the disk's state allows it.
      EnableIf(fDefaultButton, !(fSnapshotMode || IsOperationBusy() || TargetState() > kDiskNoSnapshot));
      break;
    case cmd_JMScanCatalog:
    case cmd_JMScanWhole:
      SetActionIcon(FourCC("hdsk"), FourCC("macs"));
      // The whole-volume scan goes on without a selected row: StartScan then uses the target it
      // still has, or returns to the disk list if there is none.
      if (message == cmd_JMScanWhole || CanScan()) {
        if (fFileList != nullptr) fFileList->Clear();
        StartScan(message == cmd_JMScanWhole);
      }
      break;
    case cmd_JMSearch:
    case cmd_JMSearchStart:
      if (CopySelection() || fHasTarget) {
        ReturnToDiskList();
        Show();
        SetActionIcon(FourCC("Reco"), kActionIconCreator);
        StartSnapshotSearch(4);
      }
      break;
    case msg_JMRestore:
      if (!CanScan()) break;
      if (fSnapshotMode) {
        // After a search the button restores from the selected file; after a scan it rebuilds from
        // the scan object, which is kept until EndScan for this purpose.
        if (fFileList != nullptr && fFileList->GetSelectedEntry() != nullptr) RestoreFromSnapshot();
      } else if (fScan != nullptr) {
        // The window stays behind the question and the rebuild's windows:
        // hidden, they would stand on an empty screen.
        fScan->RebuildOnDisk();
        if (JMBrokerLink* broker = JMBrokerLink::Get()) (void)broker->EndPreview(false, false);
        Show();
      }
      break;
    case msg_JMSearchFurther:
      SetActionIcon(FourCC("Reco"), kActionIconCreator);
      SearchFurther();
      break;
    case cmd_JMStop:
      if (fSnapshotMode) ConfirmStopSnapshotSearch();
      else ConfirmFinishScanEarly();
      break;
    case msg_DiskListChanged:
      RebuildRows();
      Refresh();
      break;
    default:
      // The controller's own broadcasts come here too: handing them back
      // would go round for ever.
      break;
  }
}

Boolean JMMainWindow::ObeyCommand(CommandT command, void* ioParam) {
  switch (command) {
    case cmd_JMQuit:
      // Set before the busy test, because a running search reads it at its next progress report
      // and stops. ListenToMessage then sends the quit again.
      fQuitRequested = true;
      if (IsOperationBusy()) return true;  // the running operation ends first
      SetProgramClosing(true);
      return ZWindow::ObeyCommand(command, ioParam);
    case cmd_JMPreferences:
      if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->OpenPreferencesWindow();
      return true;
    case cmd_JMQuickSearch:
    case cmd_JMPartialSearch:
    case cmd_JMDeepSearch:
      SetActionIcon(FourCC("Reco"), kActionIconCreator);
      // Quick, partial and deep map to the search's steps 4, 5 and 6, the same numbers
      // ChooseFurtherStep returns.
      StartSnapshotSearch(command == cmd_JMQuickSearch ? 4 : command == cmd_JMPartialSearch ? 5 : 6);
      return true;
    case cmd_JMQuickRebuild:
    case cmd_JMPartialRebuild:
      SetActionIcon(FourCC("hdsk"), FourCC("macs"));
      // The partial rebuild is the scan of the whole volume; the quick one passes false.
      StartScan(command == cmd_JMPartialRebuild);
      return true;
    case cmd_JMRebuild:
      if (fFileList != nullptr) fFileList->Clear();
      StartScan(false);
      return true;
    // The menu's scan and search items: as their buttons.
    case cmd_JMScanCatalog:
    case cmd_JMScanWhole:
    case cmd_JMSearch:
      // Sent as a message rather than called directly, so that the menu item too gets the busy
      // cursor and the check for a pending quit.
      ListenToMessage(command, ioParam);
      return true;
    case cmd_JMInfo:
      ShowDiskInfo();
      return true;
    case cmd_JMEject:
      Eject();
      return true;
    case cmd_JMStop:
      ListenToMessage(cmd_JMStop, ioParam);
      return true;
    default:
      return ZWindow::ObeyCommand(command, ioParam);
  }
}

void JMMainWindow::ShowDiskInfo() {
  JMDiskRow row;
  if (fTable == nullptr || !fTable->GetSelectedRow(row)) return;
  SetScanTarget(&row);
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->ShowInfoWindow(row.disk);
}

void JMMainWindow::Eject() {
  JMDiskRow row;
  if (fTable == nullptr || !fTable->GetSelectedRow(row) || !row.disk || row.disk->GetVolume() == nullptr) return;
  SetScanTarget(&row);
  JMBrokerLink* broker = JMBrokerLink::Get();
  if (broker == nullptr) return;
  SetPreviewEjecting(true);
  // The volumes are closed before the driver is asked to eject, and the ejecting mark is up from
  // before this until the driver has answered.
  broker->GetRegistry().CloseAllVolumes();
  // Stands for failure if the volume has no partition driver, so the disk list is not marked stale
  // for an eject that was never tried.
  OSErr err = paramErr;
  if (ZPartitionDriver* driver = row.disk->GetVolume()->GetPartitionDriver()) err = driver->Eject(&ScanIdleCallback);
  SetPreviewEjecting(false);
  if (err == noErr) broker->GetRegistry().MarkStale();
}

void JMMainWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                     StringPtr outName) {
  // Leaving here during an operation also keeps the cases below from moving the target to another
  // row while the work is using it.
  if (IsOperationBusy()) {
    outEnabled = command == cmd_JMQuit || command == cmd_JMStop;
    return;
  }
  JMDiskRow row;
  // TableShown is also the null test for fTable, so it has to come first.
  const bool selected = TableShown() && fTable->GetSelectedRow(row);
  switch (command) {
    case cmd_JMPreferences:
    case cmd_JMQuit:
      outEnabled = true;
      return;
    case cmd_JMAddDisk:
    case cmd_JMShowDisk:
      outEnabled = TableShown();  // nothing in the program carries them out
      return;
    case cmd_JMScanCatalog:
    case cmd_JMScanWhole:
    case cmd_JMSearch:
    case cmd_JMSearchStart:
    case cmd_JMQuickSearch:
    case cmd_JMPartialSearch:
    case cmd_JMDeepSearch:
    case cmd_JMQuickRebuild:
    case cmd_JMPartialRebuild:
      // Asking for the status has an effect: the target and the two scan buttons are brought in
      // line with the selection, whichever of these commands is asked about.
      if (selected) SetScanTarget(&row);
      EnableScanButtons(selected);
      outEnabled = selected;
      return;
    case cmd_JMStop:
      outEnabled = false;
      return;
    case cmd_JMEject: {
      ZPartitionDriver* driver =
          selected && row.disk && row.disk->GetVolume() ? row.disk->GetVolume()->GetPartitionDriver() : nullptr;
      if (selected) SetScanTarget(&row);
      // Ejecting needs a selected disk with a volume, a driver for it, and a driver that says the
      // medium can be ejected.
      outEnabled = driver != nullptr && driver->IsEjectable();
      return;
    }
    case cmd_JMInfo:
    case cmd_JMRebuild:
      outEnabled = selected;
      return;
    default:
      ZWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

void JMMainWindow::PressControl(LControl* control) {
  // A hidden control ignores the key, though HandleKeyPress still counts the key as handled.
  if (control != nullptr && control->IsVisible()) control->SimulateHotSpotClick(SInt16(kClickTicks));
}

Boolean JMMainWindow::HandleKeyPress(const EventRecord& keyEvent) {
  if (IsResultsPageShown()) {
    // On the results page both keys are used up here, even when their button is hidden, and do not
    // reach the base class.
    if (IsDefaultKeyEvent(keyEvent, KeyRepeats::kTaken)) {
      PressControl(fDefaultButton);
      return true;
    }
    if (IsCancelKeyEvent(keyEvent, KeyRepeats::kTaken)) {
      // A stop typed before the operation shows its Stop button is kept
      // for the event step that finds the button shown.
      if (IsOperationBusy() && (fStopButton == nullptr || !fStopButton->IsVisible())) fStopKeyPending = true;
      else PressControl(IsOperationBusy() ? fStopButton : fDismissButton);
      return true;
    }
  } else if (IsDefaultKeyEvent(keyEvent, KeyRepeats::kTaken)) {
    // On the disk page Return presses the button Tab reached, else the
    // scan button.
    LControlPane* focused = GetKeyFocusControl();
    // A disabled control in focus is passed over, and Return goes to the scan button if a disk is
    // selected.
    if (focused != nullptr && focused->IsEnabled()) {
      focused->PressForKey();
      return true;
    }
    if (CanScan()) {
      PressControl(fScanButton);
      return true;
    }
  }
  return ZWindow::HandleKeyPress(keyEvent);
}

void JMMainWindow::PressPendingStop() {
  if (!fStopKeyPending) return;
  // A stop typed too late is forgotten, so that it does not end the next operation.
  if (!IsOperationBusy()) {
    fStopKeyPending = false;
  } else if (fStopButton != nullptr && fStopButton->IsVisible()) {
    // Cleared before the press, because the press can open a question that handles events, and
    // those may lead back here.
    fStopKeyPending = false;
    PressControl(fStopButton);
  }
}

// ---- dialogs ------------------------------------------------------------------

SInt32 JMMainWindow::RunDialog(SInt16 id, const char* name) {
  // A given name fills pane 3 of the prompt; without one the prompt is passed no text at all.
  const RecoveryProgram::PaneText text{3, name};
  return GetRecoveryProgram().RunModalPrompt(id, name != nullptr ? &text : nullptr, name != nullptr ? 1 : 0);
}

// ---- the scan -------------------------------------------------------------------

void JMMainWindow::StartScan(bool wholeVolume) {
  JMBrokerLink* broker = JMBrokerLink::Get();
  // A finished scan still counts while its results are on show: fScan is null again only after
  // EndScan.
  if (broker == nullptr || fScan != nullptr) return;
  (void)CopySelection();
  broker->GiveEventTime();
  const UInt8 state = TargetState();
  // A scan of the startup volume or the program's own is refused outright, where the snapshot
  // search merely asks. A write-protected disk can be scanned after OK.
  if (state == kDiskStartupVolume || state == kDiskProgramVolume) {
    (void)RunDialog(kJMScanSpecialAlert);
    return;
  }
  if (state == kDiskWriteProtected && RunDialog(kJMScanLockedAlert) != kDialogOK) return;
  {
    StBusyCursor cursor(kJMScanCursorID, true, JmScavenge::kCursorFrameTicks);
    // Set before any page or control is shown, as ShowProgressControls and HideProgressControls
    // choose their panes by it.
    fSnapshotMode = false;
    // From here on each way out has to reach EndScan, which ends the operation. The refusals above
    // return before it begins.
    broker->BeginOperation();
    (void)CopySelection();
    // Made at the first scan and then kept. The scan is given a bare pointer to it, so it must
    // outlive fScan.
    if (!fProgress) fProgress = std::make_unique<JmRebuildProgress>(this);
    fProgress->Reset();
    ShowResultsPage();
    // ShowResultsPage has just given the keyboard to the file list; during the scan the window
    // itself takes the keys.
    LCommander::SwitchTarget(this);
    LCommander::SetUpdateCommandStatus(true);
    fStopRequested = false;
    if (fFileList != nullptr) fFileList->ShowMessage(nullptr);
  }
  // Stored before Scan is called, since EndScan and UnmountScannedVolume reach the scan through
  // this member. Scan may delete the object, so nothing here may use fScan after that call.
  fScan = new JmScavenge(fProgress.get(), this);
  if (fHasTarget && fTarget.disk) {
    // The scan's own end (an error, a cancel) deletes it through EndScan.
    (void)fScan->Scan(fTarget.disk.get(), wholeVolume);
  } else {
    // With no disk to scan, EndScan still has to run: it closes the operation opened above and
    // deletes the new scan object.
    EndScan(false);
    ReturnToDiskList();
  }
}

void JMMainWindow::EndScan(bool showFollowUpAlert) {
  // A second call does nothing, so the operation is not ended twice.
  if (fScan == nullptr) return;
  // Asked until OK, unless nobody is left to answer (the terminal went).
  if (showFollowUpAlert)
    while (RunDialog(kJMScanDoneAlert) != kDialogOK && !IsAnswererGone()) {
    }
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->EndOperation();
  fStopKeyPending = false;
  if (fFileList != nullptr) LCommander::SwitchTarget(fFileList);
  JmScavenge* scan = fScan;
  // As in the destructor, cleared before the delete so that calls coming back from it find no
  // scan.
  fScan = nullptr;
  delete scan;  // remounts the scanned volume
}

void JMMainWindow::ShowScanSummary(UInt32 fileCount, UInt64 byteTotal) {
  Str255 files, bytes, size;
  GetIndString(files, kJMRebuildTextsID, kSummaryFilesItem);
  GetIndString(bytes, kJMRebuildTextsID, kSummaryBytesItem);
  FormatByteSize(byteTotal, size);
  Str255 text;
  // The sentence is two stock texts, each followed by its figure: the file count, then the byte
  // total as a readable size.
  ToPascal(Pascal(files) + std::to_string(fileCount) + Pascal(bytes) + Pascal(size), text);
  if (fFileList != nullptr) fFileList->ShowMessage(text);
  // The files the rebuild could not bring back whole, for the record.
  if (fScan != nullptr && !fScan->GetIncompleteFiles().empty()) {
    std::fprintf(stderr, "Morrowby: %zu incomplete file(s) in the rebuilt volume:\n",
                 fScan->GetIncompleteFiles().size());
    for (const JmIncompleteFile& file : fScan->GetIncompleteFiles()) {
      const std::string name = ShownUTF8(file.name);
      // In both arrays index 0 is the data fork and index 1 the resource fork; the pairs show how
      // much was kept of what was expected.
      std::fprintf(stderr, "  %s (id %u): data %llu of %llu bytes, resource %llu of %llu bytes\n", name.c_str(),
                   unsigned(file.fileID), static_cast<unsigned long long>(file.kept[0]),
                   static_cast<unsigned long long>(file.expected[0]), static_cast<unsigned long long>(file.kept[1]),
                   static_cast<unsigned long long>(file.expected[1]));
    }
  }
}

// Hides the Stop button without disabling it. A cancel key typed meanwhile is held in
// fStopKeyPending until the button is back.
void JMMainWindow::UpdateScanIndicator() { ShowIf(fStopButton, false); }

OSErr JMMainWindow::UnmountScannedVolume() { return fScan != nullptr ? fScan->UnmountVolume() : OSErr(noErr); }

void JMMainWindow::ConfirmFinishScanEarly() {
  if (RunDialog(kJMFinishEarlyDialog) != kDialogOK) return;
  LCommander::SetUpdateCommandStatus(true);
  // Passing false ends the scan early and leaves the results page up; ConfirmStopScan passes true
  // and goes back to the disk list.
  if (fScan != nullptr) fScan->Stop(false);
}

void JMMainWindow::ConfirmStopScan() {
  // With no scan to stop, the message just leaves the results page, without a question.
  if (fScan == nullptr) {
    ReturnToDiskList();
    return;
  }
  if (RunDialog(kJMStopScanDialog) != kDialogOK) return;
  LCommander::SetUpdateCommandStatus(true);
  ReturnToDiskList();
  fStopRequested = true;
  // The stopping window is opened before Stop is called, so that it already stands while the scan
  // winds up.
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->OpenStoppingWindow();
  if (fScan != nullptr) fScan->Stop(true);
}

// ---- the snapshot search ---------------------------------------------------------

JmSnapshotSearch* JMMainWindow::TargetSearch(bool create) {
  if (!fHasTarget || !fTarget.disk) return nullptr;
  JMDisk& disk = *fTarget.disk;
  // A search is made once for each disk and then kept with it, which is how SearchFurther can pick
  // up where the last step ended. With create false this is a mere lookup.
  if (disk.GetSnapshotSearch() == nullptr && create) {
    ZMacFsVolume* volume = disk.GetVolume();
    if (volume == nullptr) return nullptr;
    if (fFileList != nullptr) fFileList->ShowFoundFiles(nullptr);
    // The window is handed over as the callback's user data, and SnapshotSearchProgress casts it
    // back.
    disk.SetSnapshotSearch(new JmSnapshotSearch(volume, volume->GetPartitionDriver(), &SnapshotSearchProgress, this,
                                                false, disk.GetDevice()));
  }
  return disk.GetSnapshotSearch();
}

bool JMMainWindow::SearchComplete() const {
  if (!fHasTarget || !fTarget.disk || fTarget.disk->GetSnapshotSearch() == nullptr) return false;
  const JmSnapshotSearch* search = fTarget.disk->GetSnapshotSearch();
  const UInt32 state = search->GetStateFlags();
  // Both parts are needed: the windows are used up, or were given up for too many errors, and the
  // pass over the whole volume is done too. With the first part alone step 6 is still open.
  return ((state & JmSnapshotSearch::kWindowsExhausted) || search->GetErrorCount() > kJMSearchErrorLimit) &&
         (state & JmSnapshotSearch::kWholeVolumeDone);
}

SInt16 JMMainWindow::ChooseFurtherStep(UInt32 stateFlags, UInt32 errors) {
  // The order of the tests matters. Exhausted windows or too many errors go to step 6 whatever
  // else is set; otherwise finished windows lead to step 5, and a search with neither flag repeats
  // step 4.
  if ((stateFlags & JmSnapshotSearch::kWindowsExhausted) || errors > kJMSearchErrorLimit) return 6;
  if (stateFlags & JmSnapshotSearch::kAllWindowsDone) return 5;
  return 4;
}

// The disk entry is not used: the search goes to the row selected in the table.
void JMMainWindow::StartSnapshotSearch(RecoveryDiskEntry&, SInt16 step) { StartSnapshotSearch(step); }

void JMMainWindow::StartSnapshotSearch(SInt16 step) {
  JMBrokerLink* broker = JMBrokerLink::Get();
  if (broker == nullptr || IsOperationBusy()) return;
  fSnapshotMode = true;
  if (!CopySelection()) return;
  const UInt8 state = TargetState();
  if ((state == kDiskStartupVolume || state == kDiskProgramVolume) && RunDialog(kJMSearchSpecialDialog) != kDialogOK)
    return;
  if (state == kDiskWriteProtected && RunDialog(kJMSearchLockedDialog) != kDialogOK) return;
  JmSnapshotSearch* search = TargetSearch(true);
  if (search == nullptr) return;
  // Begun after the last early return, so that a refused question leaves no operation open.
  broker->BeginOperation();
  if (fFileList != nullptr) fFileList->SetBusy(true);
  ShowResultsPage();
  ShowProgressControls();
  // A new search starts from nothing. SearchFurther leaves this call out, so its step adds to the
  // files and flags already there.
  search->Reset();
  fStopRequested = false;
  // Goes with the reset: the callback redraws the list when there are more files than this. Left
  // at 5 from an earlier search, it would hide the first five files of the new one until a sixth
  // turned up.
  fFoundCountValue = 0;
  // Drawn now, because the step below returns only when the search has ended.
  Draw(nullptr);
  (void)search->RunStep(step);
  InitCursor();
  EndSnapshotSearch();
}

void JMMainWindow::SearchFurther() {
  JMBrokerLink* broker = JMBrokerLink::Get();
  if (broker == nullptr || !fHasTarget || IsOperationBusy()) return;
  fSnapshotMode = true;
  JmSnapshotSearch* search = TargetSearch(true);
  if (search == nullptr) return;
  broker->BeginOperation();
  if (fFileList != nullptr) fFileList->SetBusy(true);
  ShowProgressControls();
  fStopRequested = false;
  (void)search->RunStep(ChooseFurtherStep(search->GetStateFlags(), search->GetErrorCount()));
  InitCursor();
  EndSnapshotSearch();
}

// Called by the search while it runs; 1 lets it go on and 0 stops it. This is where the window
// gets its events during a search.
SInt32 JMMainWindow::SnapshotSearchProgress(UInt64 done, UInt64 total, UInt32 errors, void* userData) {
  auto* window = static_cast<JMMainWindow*>(userData);
  if (window == nullptr) return 1;
  window->fErrorCount = UInt16(std::min<UInt32>(errors, 0xFFFF));
  bool found = false;
  // Only a lookup: a callback must not create a search.
  if (JmSnapshotSearch* search = window->TargetSearch(false)) {
    const std::vector<VsResult>* files = search->GetFoundFiles();
    if (files != nullptr && files->size() > window->fFoundCountValue) {
      window->fFoundCountValue = UInt16(std::min<size_t>(files->size(), 0xFFFF));
      if (window->fFileList != nullptr) {
        window->fFileList->ShowFoundFiles(search);
        window->fFileList->Draw(nullptr);
      }
      found = true;
    }
  }
  // Between updates no events are handled, so the error count alone can stop the search here. A
  // count equal to the limit goes on; one more ends it.
  if (!found && TickCount() < window->fNextUpdate) return errors <= kJMSearchErrorLimit ? 1 : 0;
  window->SetProgressOf(done, total);
  GetRecoveryProgram().EventStep();
  // Taken after the event step, so time spent there, in a question for instance, does not use up
  // the next interval.
  window->fNextUpdate = TickCount() + window->fUpdateInterval;
  // Read after the event step, since the handlers run by it are what set the two flags.
  const bool stop = window->fQuitRequested || window->fStopRequested || errors > kJMSearchErrorLimit;
  return stop ? 0 : 1;
}

void JMMainWindow::EndSnapshotSearch() {
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->EndOperation();
  fStopKeyPending = false;
  // Whatever the search found, the way back to the disk list has to be open.
  EnableIf(fDismissButton, true);
  if (fFileList != nullptr) fFileList->SetBusy(false);
  JmSnapshotSearch* search = TargetSearch(false);
  if (CanScan() && fHasTarget && fTarget.disk) {
    const UInt8 state = TargetState();
    const bool none = search == nullptr || search->GetFoundFiles() == nullptr;
    if (none) {
      // "No snapshot" is recorded only once the windows have been searched through: a search
      // stopped early proves nothing. The state test keeps higher states from being overwritten.
      if (search != nullptr && (search->GetStateFlags() & JmSnapshotSearch::kAllWindowsDone) &&
          state <= kDiskNoSnapshot)
        fTarget.disk->SetState(kDiskNoSnapshot);
    } else {
      if (state <= kDiskNoSnapshot) fTarget.disk->SetState(kDiskSnapshotsFound);
      EnableIf(fDefaultButton, true);
      if (fFileList != nullptr) {
        fFileList->ShowFoundFiles(search);
        // A volume whose own name cannot be read any more goes by the one
        // its newest snapshot saved.
        const FoundSnapshotEntry* newest = fFileList->EntryAt(0);
        // Unreadable files are listed last, so an unreadable first row means there is no readable
        // one to take a name from.
        if (fTarget.name[0] == 0 && newest != nullptr && !newest->unreadable) ShowTargetName(newest->name);
        // The arrow keys move in the list, whatever the search's steps
        // left the target.
        LCommander::SwitchTarget(fFileList);
      }
    }
  }
  HideProgressControls();
  // Has to follow HideProgressControls, which enables the button for a further search without
  // asking whether anything is left to search.
  if (SearchComplete()) {
    ShowIf(fFurtherButton, fSnapshotMode);
    EnableIf(fFurtherButton, false);
  }
  LCommander::SetUpdateCommandStatus(true);
  Refresh();
  // A cancelled search has already gone back to the disk list, so it gets no message about finding
  // nothing.
  if (fSnapshotMode && !fCancelRequested && fFileList != nullptr && fFileList->CountRows() == 0) {
    SInt32 answer = 0;
    while (answer != kDialogOK && answer != msg_JMCancel) answer = RunDialog(kJMNothingFoundDialog);
    ReturnToDiskList();
  }
  // The cancel holds for one search; kept, it would silence the message after the next.
  fCancelRequested = false;
}

void JMMainWindow::RestoreFromSnapshot() {
  JMBrokerLink* broker = JMBrokerLink::Get();
  FoundSnapshotEntry* entry = fFileList != nullptr ? fFileList->GetSelectedEntry() : nullptr;
  // The button's state is not relied on, since a double click gets here too. A missing or
  // unreadable file, or a disk in the startup state or beyond, earns a beep.
  if (broker == nullptr || entry == nullptr || !fHasTarget || !fTarget.disk || TargetState() >= kDiskStartupVolume ||
      entry->unreadable) {
    SysBeep(1);
    return;
  }
  // For an old snapshot the user chooses: 1 restores it all the same, 2 clears the list and scans
  // the volume instead, and another answer drops the matter.
  if (SnapshotAge(Now(), entry->savedDate) >= kJMOldSnapshotSeconds) {
    const SInt32 answers[] = {1, 2, 3};
    const SInt32 answer = RunChoiceDialog(kJMOldSnapshotDialog, nullptr, 0, this, answers, 3);
    if (answer == 2) {
      if (fFileList != nullptr) fFileList->Clear();
      StartScan(false);
      return;
    }
    if (answer != 1) return;
  }
  if (RunDialog(kJMRestoreConfirmDialog) != kDialogOK) return;
  // The entry goes with the list's rows: the repair works on a copy.
  const VsResult found = entry->result;
  // A second owner keeps the disk alive through the repair, even if fTarget is changed by events
  // in the meantime.
  std::shared_ptr<JMDisk> disk = fTarget.disk;
  broker->BeginOperation();
  const OSErr result = broker->RunRepair(found, disk->GetVolume(), *disk);
  broker->EndOperation();
  ReportRestoreResult(result);
}

void JMMainWindow::ReportRestoreResult(OSErr result) {
  if (!fHasTarget || !fTarget.disk) return;
  // Kept in a local string, because the prompts below are given a pointer into it.
  const std::string name = ShowableName(fTarget.name);
  // Nothing was written (the disk was busy or could not be had alone).
  if (result == -60 || result == -47) {
    (void)RunDialog(kJMRestoreBusyDialog, name.c_str());
    // The disk's state is left as it was, so the restore can be tried again.
    return;
  }
  // Result 4999 is reported as a success, just like noErr.
  const bool restored = result == noErr || result == 4999;
  fTarget.disk->SetState(restored ? kDiskRestored : kDiskRestoreFailed);
  // OK asks for the restart after a failed restore as well as after a good one; another answer
  // goes back to the disk list.
  if (RunDialog(restored ? kJMRestoredDialog : kJMRestoreFailedDialog, name.c_str()) != kDialogOK) {
    ReturnToDiskList();
    return;
  }
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->RequestRestartAtExit();
}

void JMMainWindow::ConfirmStopSnapshotSearch() {
  if (RunDialog(kJMStopSearchDialog) != kDialogOK) return;
  LCommander::SetUpdateCommandStatus(true);
  // This only raises the flag: the search ends at its next progress report, and EndSnapshotSearch
  // then shows what was found so far.
  fStopRequested = true;
  // Stop goes away at once, so it cannot be pressed again while the search winds up.
  ShowIf(fStopButton, false);
  EnableIf(fStopButton, false);
  ShowIf(fDefaultButton, true);
}

void JMMainWindow::ConfirmCancelSnapshotSearch() {
  // The question is asked only while a search is running; finished results are left without one.
  if (IsOperationBusy() && RunDialog(kJMCancelSearchDialog) != kDialogOK) return;
  LCommander::SetUpdateCommandStatus(true);
  ReturnToDiskList();
  fStopRequested = true;
  // Set only if a search is running, because EndSnapshotSearch is what clears it. Set while idle,
  // it would last into the next search.
  fCancelRequested = IsOperationBusy();
}

// ---- pages and controls -------------------------------------------------------------

void JMMainWindow::SetProgress(UInt32 value, bool indeterminate) {
  if (fProgressBar == nullptr) return;
  // Values above 100 are held at the end of the bar, for example 130 shows as 100.
  const SInt32 shown = SInt32(std::min<UInt32>(value, 100));
  // A report that changes nothing shown draws nothing.
  if (bool(fProgressBar->IsIndeterminate()) == indeterminate && (indeterminate || fProgressBar->GetValue() == shown))
    return;
  fProgressBar->SetIndeterminateFlag(indeterminate);
  // An indeterminate bar keeps its old value underneath.
  if (!indeterminate) fProgressBar->SetValue(shown);
  LCommander::SetUpdateCommandStatus(true);
}

void JMMainWindow::ShowReadShare(UInt64 done, UInt64 total) {
  if (total == 0) {
    SetPaneText(fReadShare, std::string());
    return;
  }
  // Rounded down, so 999 of 1000 reads 99 and 100 appears only when everything is read. The
  // product is formed in 128 bits because a 64-bit one would overflow from about 184 quadrillion
  // bytes.
  const UInt64 percent = done >= total ? 100 : UInt64(static_cast<unsigned __int128>(done) * 100 / total);
  Str255 text;
  GetIndString(text, kJMStatusTextsID, kStatusReadShare);
  SetPaneText(fReadShare, jm::Substitute(Pascal(text), {std::to_string(percent)}));
}

void JMMainWindow::SetProgressOf(UInt64 done, UInt64 total) {
  // A total of 0 means the size is unknown, and the bar then shows activity instead of a share.
  if (total == 0) {
    SetProgress(0, true);
    return;
  }
  const UInt32 percent =
      done >= total ? 100 : UInt32(static_cast<unsigned __int128>(done) * 100 / static_cast<unsigned __int128>(total));
  SetProgress(percent, false);
}

void JMMainWindow::SetStatusText(bool scanning) {
  if (fStatusText == nullptr) return;
  Str255 text;
  GetIndString(text, kJMStatusTextsID, scanning ? kStatusScanning : kStatusIdle);
  fStatusText->SetDescriptor(text);
}

void JMMainWindow::ShowFoundCount(UInt64 count) { SetPaneText(fFoundCount, std::to_string(count)); }

void JMMainWindow::ShowResultsPage() {
  // The disk page is taken down before the results page goes up, and disabled so that its hidden
  // controls take no input.
  for (LPane* pane : {static_cast<LPane*>(fTable), static_cast<LPane*>(fDiskPage)}) {
    ShowIf(pane, false);
    EnableIf(pane, false);
  }
  for (LPane* pane : {static_cast<LPane*>(fResultsPage), static_cast<LPane*>(fFileList)}) {
    EnableIf(pane, true);
    ShowIf(pane, true);
  }
  if (SearchComplete()) {
    ShowIf(fFurtherButton, fSnapshotMode);
    EnableIf(fFurtherButton, false);
  }
  // The keyboard must leave the table, which has just been hidden.
  if (fFileList != nullptr) LCommander::SwitchTarget(fFileList);
  // The whole window, as on the way back to the disk page.
  Refresh();
  if (fTargetName != nullptr) {
    fTargetName->Deactivate();
    fTargetName->Activate();
  }
  if (JMBrokerLink* broker = JMBrokerLink::Get()) broker->GiveEventTime();
}

void JMMainWindow::ReturnToDiskList() {
  const bool diskPageShown = fDiskPage != nullptr && fDiskPage->IsVisible() && fDiskPage->IsEnabled();
  // When the disk page is already up, the call merely gives the keyboard to the table, so it can
  // be repeated without harm.
  if (!diskPageShown) {
    HideProgressControls();
    if (fFileList != nullptr) fFileList->Clear();
    for (LPane* pane : {static_cast<LPane*>(fFileList), static_cast<LPane*>(fResultsPage)}) {
      ShowIf(pane, false);
      EnableIf(pane, false);
    }
    for (LPane* pane : {static_cast<LPane*>(fTable), static_cast<LPane*>(fDiskPage)}) {
      EnableIf(pane, true);
      ShowIf(pane, true);
    }
    // Comes after HideProgressControls, which in scan mode shows the found count and its label
    // again.
    for (LPane* pane : {fFoundCount, fFoundLabel, fSearchPane, fReadShare}) ShowIf(pane, false);
    // The whole window: panes hidden while the window was (a rebuild hides
    // it) erased nothing of what they showed.
    Refresh();
  }
  if (fTable != nullptr) {
    // An inactive window cannot take the keyboard now, so the table is noted for the next time it
    // becomes active.
    if (IsActive()) LCommander::SwitchTarget(fTable);
    else MakeTableLatent();
  }
}

void JMMainWindow::ShowProgressControls() {
  EnableIf(fProgressBar, true);
  ShowIf(fProgressBar, true);
  EnableIf(fStopButton, true);
  ShowIf(fStopButton, true);
  // Unlike the restore button, this one stays usable during the work, as a way to cancel it.
  ShowIf(fDismissButton, true);
  EnableIf(fDismissButton, true);
  ShowIf(fDefaultButton, false);
  EnableIf(fDefaultButton, false);
  if (fSnapshotMode) {
    EnableIf(fFurtherButton, false);
    ShowIf(fFurtherButton, true);
    SetStatusText(false);
    ShowIf(fSearchPane, true);
    // The count, its label and the read share belong to the scan alone; the search has a pane of
    // its own.
    ShowIf(fFoundCount, false);
    ShowIf(fFoundLabel, false);
    ShowIf(fReadShare, false);
  } else {
    ShowIf(fFurtherButton, false);
    SetStatusText(true);
    ShowIf(fSearchPane, false);
    ShowIf(fFoundCount, true);
    ShowIf(fFoundLabel, true);
    ShowIf(fReadShare, true);
  }
}

void JMMainWindow::HideProgressControls() {
  ShowIf(fProgressBar, false);
  EnableIf(fProgressBar, false);
  ShowIf(fReadShare, false);
  // In scan mode the Stop button and the restore button are left as they are; UpdateScanIndicator
  // hides the first.
  if (fSnapshotMode) {
    ShowIf(fStopButton, false);
    EnableIf(fStopButton, false);
    for (LPane* pane : {fFoundCount, fFoundLabel, fSearchPane}) ShowIf(pane, false);
    ShowIf(fDismissButton, true);
    if (fDefaultButton != nullptr) {
      Str255 title;
      GetIndString(title, kJMRebuildTextsID, kRestoreTitleItem);
      // The default button is given its restore title each time a search ends.
      fDefaultButton->SetDescriptor(title);
      fDefaultButton->Show();
    }
    // Enabled whether or not a step is left; EndSnapshotSearch and ShowResultsPage switch it off
    // again when SearchComplete says so.
    EnableIf(fFurtherButton, true);
    ShowIf(fFurtherButton, true);
    // The search is over: the heading no longer says it goes on.
    if (fStatusText != nullptr) {
      Str255 text;
      GetIndString(text, kJMStatusTextsID, kStatusSearchEnded);
      fStatusText->SetDescriptor(text);
    }
  } else {
    ShowIf(fFoundCount, true);
    ShowIf(fFoundLabel, true);
    ShowIf(fSearchPane, false);
    ShowIf(fFurtherButton, false);
    // The heading keeps the scanning text here; EndScanDisplay and ClearStatus are what return it
    // to idle.
    SetStatusText(true);
  }
}

// ---- window state ----------------------------------------------------------------------

void JMMainWindow::SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) {
  // Without preferences the state is dropped silently, and a failed save is ignored as well.
  if (gMorrowbyPrefs != nullptr) (void)SaveWindowStateItem(*gMorrowbyPrefs, windID, block, size);
}

Boolean JMMainWindow::LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) {
  // Without preferences this reports that nothing was loaded and leaves the buffer and its size
  // untouched.
  return gMorrowbyPrefs != nullptr && LoadWindowStateItem(*gMorrowbyPrefs, windID, outBlock, ioSize);
}

void JMMainWindow::ActivateSelf() {
  ZWindow::ActivateSelf();
  Refresh();
}

void JMMainWindow::DeactivateSelf() {
  ZWindow::DeactivateSelf();
  Refresh();
}

void JMMainWindow::ResizeFrameBy(SInt16 widthDelta, SInt16 heightDelta, Boolean refresh) {
  ZWindow::ResizeFrameBy(widthDelta, heightDelta, refresh);
  Refresh();
}

// The minimum height was cut to the old screen's room: fitted to the new
// one first, so that the window can take its size there.
void JMMainWindow::ScreenChanged(Boolean wasInStandardState) {
  FitHeightToTable();
  ZWindow::ScreenChanged(wasInStandardState);
}
