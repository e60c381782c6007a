#include "blockeditor/browser/QXDiskWindow.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "appframework/AlertsAndErrors.h"
#include "appframework/FileUtilities.h"
#include "blockeditor/base/QXItemUtilities.h"
#include "blockeditor/browser/QXBrowserActions.h"
#include "blockeditor/browser/QXDiskOutlineTable.h"
#include "blockeditor/browser/QXDiskWindowHeader.h"
#include "blockeditor/browser/QXDiskWindowNavAttach.h"
#include "blockeditor/browser/QXSnapshotCommands.h"
#include "blockeditor/browser/QXSnapshotCompare.h"
#include "blockeditor/browser/QXVolumeTableItem.h"
#include "blockeditor/records/QXRecordOpeners.h"
#include "blockeditor/sector/QXDeviceList.h"
#include "devices/ZBasicDeviceList.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/events/Events.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/TextResources.h"
#include "platform/text/TextUtilities.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZWindowMenu.h"

namespace {

constexpr SInt16 kBusyCursorID = 128;
constexpr UInt32 kBusyFrameTicks = 12;
constexpr SInt16 kStaggerStep = 20;
constexpr SInt16 kStaggerCycle = 100;
// A folder chain longer than this, or one that comes back to a folder it
// passed, is a damaged catalog: the reveal goes as far as it got.
constexpr size_t kMaxRevealDepth = 100;
constexpr AlertLayout kOneButtonLayout = 13;

UInt32 sWindowCounter = 0;
std::vector<QXDiskWindow*> sOpenWindows;
std::unique_ptr<std::vector<FSSpec>> sCopiedItems;
Boolean sCopied = false;
QXBrowserHooks sHooks;

void DefaultAlert(SInt16 listID, SInt16 item) {
  const AlertIcon icon = listID == kQXCompareTexts ? AlertIcon(QXSnapshotAlertIcon(item)) : AlertIcon(kAlertIconCaution);
  (void)ShowListTextAlert(listID, item, kOneButtonLayout, icon);
}

// The snapshot commands' dialogs: the item utilities' save and open
// dialogs and the browser's alerts.
QXSnapshotDialogs SnapshotDialogs() {
  QXSnapshotDialogs dialogs;
  dialogs.chooseItem = [](FSSpec* chosen, SInt16 messageItem) {
    return ChooseItemWithDialog(chosen, messageItem, kQXCompareTexts, true) != 0;
  };
  dialogs.createOutput = [](ConstStr255Param name, SInt16 messageItem, SInt16 prefixItem, OSType creator,
                            OSType type) {
    return CreateOutputFileWithDialog(name, messageItem, prefixItem, creator, type);
  };
  dialogs.alert = [](SInt16 item) { ShowBrowserAlert(kQXCompareTexts, item); };
  return dialogs;
}
QXBrowserAlertHook sAlertHook = &DefaultAlert;

void SetMenuText(StringPtr outName, SInt16 list, SInt16 item) {
  if (outName != nullptr) GetIndString(outName, list, item);
}

}  // namespace

void SetBrowserHooks(const QXBrowserHooks& hooks) { sHooks = hooks; }
const QXBrowserHooks& GetBrowserHooks() { return sHooks; }

void ShowBrowserAlert(SInt16 listID, SInt16 item) {
  if (sAlertHook != nullptr) sAlertHook(listID, item);
}

QXBrowserAlertHook SetBrowserAlertHook(QXBrowserAlertHook hook) {
  QXBrowserAlertHook previous = sAlertHook;
  sAlertHook = hook != nullptr ? hook : &DefaultAlert;
  return previous;
}

// ---- Resume ----------------------------------------------------------------

QXResumeAttachment::QXResumeAttachment() : LAttachment(msg_Event, true) {}

void QXResumeAttachment::ExecuteSelf(MessageT, void* ioParam) {
  SetExecuteHost(true);
  auto* event = static_cast<EventRecord*>(ioParam);
  if (event == nullptr || event->what != osEvt) return;
  if (((event->message >> 24) & 0xFF) == suspendResumeMessage && (event->message & resumeFlag) != 0)
    BroadcastMessage(msg_QXResumed, event);
}

// ---- The window ------------------------------------------------------------

QXDiskWindow::QXDiskWindow(LStream* stream) : ZWindow(stream) {
  if (sCopiedItems == nullptr) sCopiedItems = std::make_unique<std::vector<FSSpec>>();
}

QXDiskWindow::~QXDiskWindow() {
  sOpenWindows.erase(std::remove(sOpenWindows.begin(), sOpenWindows.end(), this), sOpenWindows.end());
  delete fDevices;
}

UInt32 QXDiskWindow::GetWindowCounter() { return sWindowCounter; }
const std::vector<QXDiskWindow*>& QXDiskWindow::GetOpenWindows() { return sOpenWindows; }
const std::vector<FSSpec>& QXDiskWindow::GetCopiedItems() {
  static const std::vector<FSSpec> none;
  return sCopiedItems != nullptr ? *sCopiedItems : none;
}
Boolean QXDiskWindow::HasCopiedItems() { return sCopiedItems != nullptr && sCopied; }
void ResetDiskWindowCounter() {
  sWindowCounter = 0;
  sCopied = false;
  if (sCopiedItems != nullptr) sCopiedItems->clear();
}

void QXDiskWindow::FinishCreateSelf() {
  ZWindow::FinishCreateSelf();
  fTable = dynamic_cast<QXDiskOutlineTable*>(FindPaneByID(kQXDiskWindowTablePane));
  fHeader = dynamic_cast<QXDiskWindowHeader*>(FindPaneByID(kQXDiskWindowHeaderPane));
  if (fTable == nullptr || fHeader == nullptr) ThrowOSErr(kErrNilPointer);
  fTable->AddListener(this);
  fTable->SetBrowserFlag(true);
  AddAttachment(new QXDiskWindowNavAttach(fTable, [this] {
    std::vector<FSSpec> selection;
    CollectSelection(selection);
    DeleteItems(selection);
  }));
  fHeader->SetTable(fTable);
  ScanVolumes();
  AddAllVolumeRows();
  if (auto* app = dynamic_cast<LBroadcaster*>(LApplication::GetApplication())) app->AddListener(this);
  ++sWindowCounter;
  Str255 title;
  title[0] = 0;
  GetIndString(title, kQXBrowserTitleList, kQXBrowserTitleItem);
  Str255 number;
  NumToString(SInt32(sWindowCounter), number);
  for (int i = 1; i <= number[0] && title[0] < 255; ++i) title[++title[0]] = number[i];
  SetDescriptor(title);
  fTable->AdjustImageSize(true);
  // The first row selected, so that the arrows start from where a person
  // sees the selection (Down goes to the second row).
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  if (rows > 0) fTable->SelectCell(STableCell{1, 1});
}

void QXDiskWindow::ScanVolumes() {
  fVolumes.clear();
  for (SInt16 index = 1;; ++index) {
    XVolumeParam pb{};
    Str255 name = {0};
    pb.ioNamePtr = name;
    pb.ioVolIndex = index;
    if (PBXGetVolInfoSync(&pb) != noErr) break;
    // Only the native file system's volumes: HFS and HFS Plus.
    if (pb.ioVFSID == 0) fVolumes.push_back(pb.ioVRefNum);
  }
  delete fDevices;
  fDevices = nullptr;
  (void)CollectAllDevices(&fDevices);
}

void QXDiskWindow::RescanVolumes() { ScanVolumes(); }

void QXDiskWindow::AddAllVolumeRows() {
  ZBusyCursor busy(kBusyCursorID, true, kBusyFrameTicks);
  for (SInt16 vRefNum : fVolumes) {
    AddVolumeRow(vRefNum);
    ZBusyCursor::Spin();
  }
}

void QXDiskWindow::AddVolumeRow(SInt16 vRefNum) {
  Str255 name;
  if (GetVolumeName(vRefNum, name) != noErr) return;
  FSSpec spec;
  const OSErr err = FSMakeFSSpec(vRefNum, fsRtDirID, name, &spec);
  if (err != noErr && err != fnfErr) return;
  auto* row = new QXVolumeTableItem(this, vRefNum, name);
  AddListener(row);
  if (fTable->GetResumeAttachment() != nullptr) fTable->GetResumeAttachment()->AddListener(row);
  LOutlineItem* last = fTable->GetFirstLevelItem();
  while (last != nullptr && last->GetNextSibling() != nullptr) last = last->GetNextSibling();
  if (!fTable->InsertItem(row, nullptr, last, false, false)) {
    delete row;
    return;
  }
  fTable->AdjustImageSize(true);
}

void QXDiskWindow::ListenToMessage(MessageT message, void*) {
  switch (message) {
    case msg_QXItemChanged:
    case msg_QXInfoChanged:
    case msg_QXVolumesChanged:
      fTable->RemoveAllRowItems();
      RescanVolumes();
      AddAllVolumeRows();
      fTable->Refresh();
      return;
    default:
      return;
  }
}

void QXDiskWindow::ActivateSelf() {
  ZWindow::ActivateSelf();
  BroadcastMessage(msg_QXCheckNames);
}

Boolean QXDiskWindow::HasSelection() const { return fTable != nullptr && fTable->HasSelection(); }
UInt32 QXDiskWindow::CountSelection() const { return fTable != nullptr ? fTable->CountSelection() : 0; }

void QXDiskWindow::SaveSnapshot() {
  std::vector<FSSpec> selection;
  try {
    CollectSelection(selection);
  } catch (const ToolboxException&) {
    return ShowBrowserAlert(kQXCompareTexts, 17);
  }
  QXSaveSnapshot(selection, SnapshotDialogs());
}

void QXDiskWindow::CompareWithSnapshot() {
  std::vector<FSSpec> selection;
  try {
    CollectSelection(selection);
  } catch (const ToolboxException&) {
    return ShowBrowserAlert(kQXCompareTexts, kQXCompareNoSelection);
  }
  QXCompareWithSnapshot(selection, QXCompareOptionsFromPreferences(), SnapshotDialogs());
}

void QXDiskWindow::CollectSelection(std::vector<FSSpec>& outSpecs) const {
  if (fTable != nullptr) fTable->CollectSelection(outSpecs);
}

void QXDiskWindow::DeleteItems(const std::vector<FSSpec>& selection) {
  std::vector<FSSpec> deleted;
  (void)::DeleteItems(selection, &deleted);
  fTable->RemoveRowsOfSpecs(deleted);
}

Boolean QXDiskWindow::RevealItem(const FSSpec& item, Boolean select) {
  ZBusyCursor busy(kBusyCursorID, true, kBusyFrameTicks);
  if (fTable->FindRowOfSpec(item) != nullptr) return true;
  const std::vector<SInt32> chain = FolderChainOf(item.parID, [&](SInt32 folder, SInt32* parent) {
    Str63 name;
    OSErr err = GetFolderName(item.vRefNum, folder, name);
    if (err == noErr) err = GetParentFolderID(item.vRefNum, folder, parent);
    ZBusyCursor::Spin();
    return err;
  });
  QXVolumeTableItem* found = nullptr;
  for (auto id = chain.rbegin(); id != chain.rend(); ++id) {
    if (*id == fsRtParID) continue;
    found = nullptr;
    TableIndexT rows = 0, cols = 0;
    fTable->GetTableSize(rows, cols);
    for (TableIndexT row = 1; row <= rows && found == nullptr; ++row) {
      QXVolumeTableItem* candidate = fTable->RowItem(row);
      if (candidate == nullptr || candidate->IsFile() || candidate->GetVRefNum() != item.vRefNum) continue;
      if (candidate->GetFolderID() == *id) found = candidate;
    }
    if (found == nullptr) break;
    found->Expand();
    ZBusyCursor::Spin();
  }
  if (found != nullptr && select) {
    if (QXVolumeTableItem* row = fTable->FindRowOfSpec(item)) {
      const TableIndexT index = row->FindRowForItem();
      fTable->UnselectAllCells();
      fTable->SelectCell(STableCell(index, 1));
      fTable->ScrollCellIntoFrame(STableCell(index, 1));
    }
  }
  return true;
}

std::vector<SInt32> FolderChainOf(SInt32 folderID,
                                  const std::function<OSErr(SInt32 folder, SInt32* parent)>& parentOf) {
  std::vector<SInt32> chain{folderID};
  while (chain.back() != SInt32(fsRtParID) && chain.size() < kMaxRevealDepth) {
    SInt32 parent = 0;
    if (parentOf(chain.back(), &parent) != noErr) break;
    if (std::find(chain.begin(), chain.end(), parent) != chain.end()) break;
    chain.push_back(parent);
  }
  return chain;
}

// ---- Commands --------------------------------------------------------------

void QXDiskWindow::Paste() {
  if (!HasCopiedItems()) return;
  std::vector<QXVolumeTableItem*> rows = fTable->SelectedRows();
  if (rows.size() != 1) {
    ShowBrowserAlert(kQXMessagesList, kQXPasteWhereItem);
    return;
  }
  const OSErr err = rows.front()->PasteItems(*sCopiedItems);
  if (err == wrPermErr)
    ShowBrowserAlert(kQXMessagesList, kQXPasteLockedItem);
  else if (err != noErr)
    ShowBrowserAlert(kQXMessagesList, kQXPasteFailedItem);
}

Boolean QXDiskWindow::ObeyCommand(CommandT command, void* ioParam) {
  std::vector<FSSpec> selection;
  switch (command) {
    case cmd_QXOpenSelection:
    case cmd_QXOpenItems:
      if (fTable->OpenSelection()) return true;
      return ZWindow::ObeyCommand(command, ioParam);
    case cmd_QXCopyItems:
      sCopiedItems->clear();
      CollectSelection(*sCopiedItems);
      sCopied = true;
      return true;
    case cmd_QXPasteItems:
      Paste();
      return true;
    case cmd_QXDeleteItems:
      CollectSelection(selection);
      DeleteItems(selection);
      return true;
    case cmd_QXCatalogRecord:
      CollectSelection(selection);
      for (const FSSpec& item : selection) ThrowIfOSErr(OpenRecordWindowForItem(item, fDevices));
      return true;
    case cmd_QXGetInfo:
      CollectSelection(selection);
      GetInfoOnItems(selection, this, LCommander::GetTopCommander(), fDevices);
      return true;
    case cmd_QXGoToCatalogNode:
      CollectSelection(selection);
      for (const FSSpec& item : selection) ThrowIfOSErr(ShowCatalogNodeOfItem(item, fDevices));
      return true;
    case cmd_QXGoToFirstBlock:
      CollectSelection(selection);
      for (const FSSpec& item : selection)
        if (item.parID > SInt32(fsRtParID)) (void)GoToFirstBlockOfItem(item, fDevices);
      return true;
    case cmd_QXPutAway:
      if (!HasSelection()) return true;
      CollectSelection(selection);
      PutAwayVolume(selection, [this](const FSSpec& item) { fTable->RemoveVolumeRow(item.vRefNum); });
      return true;
    case cmd_QXRevealItems:
      CollectSelection(selection);
      RevealInFinder(selection);
      return true;
    case cmd_QXUnmountItem:
      if (!HasSelection()) return true;
      CollectSelection(selection);
      (void)UnmountVolume(selection, fDevices, [this](const FSSpec& item) {
        fTable->RemoveVolumeRow(item.vRefNum);
        RescanVolumes();
      });
      return true;
    case cmd_QXSaveSnapshot:
      SaveSnapshot();
      return true;
    case cmd_QXCompareSnapshot:
      CompareWithSnapshot();
      return true;
    default:
      return ZWindow::ObeyCommand(command, ioParam);
  }
}

SInt16 QXDiskWindow::OpenTextItem() const {
  std::vector<QXVolumeTableItem*> rows = fTable->SelectedRows();
  if (rows.empty()) return 1;
  if (rows.size() == 1) {
    const QXVolumeTableItem* row = rows.front();
    if (row->IsFile()) return 3;
    if (row->IsFolder()) return row->IsExpanded() ? 7 : 5;
    return row->IsExpanded() ? 8 : 6;
  }
  size_t files = 0, expanded = 0;
  for (const QXVolumeTableItem* row : rows) {
    if (row->IsFile()) ++files;
    else if (row->IsExpanded()) ++expanded;
  }
  if (files == rows.size()) return 2;
  if (files > 0) return 4;
  if (expanded == 0) return 9;
  return expanded == rows.size() ? 11 : 10;
}

void QXDiskWindow::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                     StringPtr outName) {
  const Boolean selected = HasSelection();
  switch (command) {
    case cmd_QXOpenSelection: {
      if (!selected) {
        ZWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
        SetMenuText(outName, kQXOpenTextsList, 1);
        return;
      }
      // A file opens a fork window, which the program may not have yet.
      outEnabled = sHooks.openFileWindow != nullptr || fTable->AreAllFolders() || !fTable->HasFileSelected();
      SetMenuText(outName, kQXOpenTextsList, OpenTextItem());
      return;
    }
    case 8:  // Page Setup, Print, Print One
    case 9:
    case 17:
      outEnabled = false;
      return;
    case cmd_QXCopyItems:
    case cmd_QXGetInfo:
    case cmd_QXCatalogRecord:
    case cmd_QXGoToCatalogNode:
      outEnabled = selected;
      return;
    case cmd_QXPasteItems:
      outEnabled = HasCopiedItems() && (fTable->AreAllFolders() || !fTable->AreAllFiles());
      return;
    case cmd_QXDeleteItems:
      outEnabled = selected && fTable->CanDeleteSelection();
      return;
    case cmd_QXGoToFirstBlock:
      outEnabled = selected && fTable->AreAllFiles();
      SetMenuText(outName, kQXGoItemsList, kQXGoToDisabledItem);
      return;
    case cmd_QXPutAway:
      outEnabled = CountSelection() == 1 && fTable->IsVolumeSelected();
      return;
    case cmd_QXUnmountItem:
      outEnabled = CountSelection() == 1 && fTable->IsVolumeSelected();
      SetMenuText(outName, kQXGoItemsList, kQXUnmountItem);
      return;
    case cmd_QXRevealItems:
      outEnabled = selected && (fTable->AreAllFiles() || fTable->AreAllFolders()) && !fTable->IsInvisibleSelected() &&
                   !fTable->IsVolumeSelected();
      return;
    case cmd_QXSaveSnapshot:
    case cmd_QXCompareSnapshot:
      outEnabled = true;
      return;
    default:
      ZWindow::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

Boolean QXDiskWindow::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 key = UInt8(keyEvent.message & charCodeMask);
  if ((key == kLeftArrowCharCode || key == kRightArrowCharCode) && (keyEvent.modifiers & cmdKey) == 0 &&
      fTable != nullptr && fTable->HasSelection()) {
    for (QXVolumeTableItem* row : fTable->SelectedRows()) {
      if (row->IsFile()) continue;
      if (key == kRightArrowCharCode && !row->IsExpanded())
        row->Expand();
      else if (key == kLeftArrowCharCode && row->IsExpanded())
        row->Collapse();
      // An expansion may have removed an offline volume's rows.
      if (!fTable->HasSelection()) break;
    }
    return true;
  }
  return ZWindow::HandleKeyPress(keyEvent);
}

// ---- Opening ---------------------------------------------------------------

QXDiskWindow* CreateDiskWindow(LCommander* super) {
  ZBusyCursor busy(kBusyCursorID, true, kBusyFrameTicks);
  LWindow* made = LWindow::CreateWindow(kQXDiskWindowID, super);
  auto* window = dynamic_cast<QXDiskWindow*>(made);
  if (window == nullptr) {
    delete made;
    ThrowOSErr(kErrNilPointer);
  }
  // The counter already counts the new window: the first stays put.
  const SInt16 offset = SInt16(((SInt32(QXDiskWindow::GetWindowCounter()) - 1) * kStaggerStep) % kStaggerCycle);
  if (offset != 0) {
    Rect bounds;
    window->GetGlobalBounds(bounds);
    OffsetRect(&bounds, offset, offset);
    window->DoSetBounds(bounds);
  }
  sOpenWindows.push_back(window);
  window->Show();
  window->Select();
  return window;
}

QXDiskWindow* RevealInDiskWindow(const FSSpec& item, Boolean select) {
  QXDiskWindow* window = CreateDiskWindow(LCommander::GetTopCommander());
  window->RevealItem(item, select);
  return window;
}

LCommander* OpenVolumeBrowser(LCommander* super, const FSSpec* reveal) {
  QXDiskWindow* window = CreateDiskWindow(super);
  if (reveal != nullptr) window->RevealItem(*reveal, true);
  return window;
}

void RegisterDiskWindowClasses() {
  RegisterWindowMenuClasses();  // the layout carries the Window menu attachment
  RegisterDiskOutlineTableClass();
  URegistrar::RegisterClass(QXDiskWindowHeader::class_ID,
                            [](LStream* stream) { return SReanimated::Of(new QXDiskWindowHeader(stream)); });
  URegistrar::RegisterClass(QXDiskWindow::class_ID,
                            [](LStream* stream) { return SReanimated::Of(new QXDiskWindow(stream)); });
}
