#include "blockeditor/browser/QXDiskOutlineTable.h"

#include <algorithm>

#include "appframework/FileUtilities.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "blockeditor/browser/QXVolumeTableItem.h"
#include "platform/events/Events.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LTableSelector.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"

namespace {

constexpr UInt16 kInvisibleFlag = 0x4000;
constexpr OSType kContextualMenusSelector = FourCC("cmnu");
constexpr OSType kTrashFolder = FourCC("trsh");
constexpr UInt32 kMarqueeTicks = 3;
const Pattern kMarquee = {{0xF8, 0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C}};

enum : SInt16 {
  kMenuGetInfo = 2,
  kMenuUnmount = 3,
  kMenuOpen = 5,
  kMenuFirstBlock = 7,
  kMenuCatalogNode = 8,
  kMenuCatalogRecord = 9,
};

}  // namespace

QXDiskOutlineTable::QXDiskOutlineTable(LStream* stream) : LOutlineTable(stream), LCommander(nullptr) {
  // One column as wide as the table, rows of kQXBrowserRowHeight: from the
  // layout, which the outline table keeps as wide as its frame.
  SetTableSelector(new LTableMultiSelector(this));
  long response = 0;
  if (Gestalt(kContextualMenusSelector, &response) == noErr) AddAttachment(new QXOutlineTableCMAttach(this));
}

QXDiskOutlineTable::~QXDiskOutlineTable() {
  if (fResume != nullptr) {
    if (LApplication* app = LApplication::GetApplication()) app->RemoveAttachment(fResume);
    delete fResume;
  }
}

void QXDiskOutlineTable::FinishCreateSelf() {
  LOutlineTable::FinishCreateSelf();
  if (LWindow* window = GetEnclosingWindow()) SetSuperCommander(window);
  fResume = new QXResumeAttachment;
  if (LApplication* app = LApplication::GetApplication()) app->AddAttachment(fResume, nullptr, false);
}

LWindow* QXDiskOutlineTable::GetEnclosingWindow() const {
  for (LView* view = GetSuperView(); view != nullptr; view = view->GetSuperView())
    if (auto* window = dynamic_cast<LWindow*>(view)) return window;
  return nullptr;
}

void QXDiskOutlineTable::GetMarqueePattern(Pattern& outPattern) const {
  const UInt32 shift = (TickCount() / kMarqueeTicks) % 8;
  for (UInt32 i = 0; i < 8; ++i) outPattern.pat[i] = kMarquee.pat[(i + shift) % 8];
}

void QXDiskOutlineTable::Click(SMouseDownEvent& mouseDown) {
  StDeletionWatch watch(this);
  LOutlineTable::Click(mouseDown);
  if (watch.Gone()) return;
  if (LWindow* window = GetEnclosingWindow()) {
    if (auto* commander = dynamic_cast<LCommander*>(window)) LCommander::SwitchTarget(commander);
  }
}

QXVolumeTableItem* QXDiskOutlineTable::RowItem(TableIndexT row) const {
  return dynamic_cast<QXVolumeTableItem*>(FindItemForRow(row));
}

std::vector<QXVolumeTableItem*> QXDiskOutlineTable::SelectedRows() const {
  std::vector<QXVolumeTableItem*> rows;
  STableCell cell(0, 0);
  while (GetNextSelectedCell(cell))
    if (QXVolumeTableItem* row = RowItem(cell.row)) rows.push_back(row);
  return rows;
}

// ---- Rows ------------------------------------------------------------------

void QXDiskOutlineTable::RemoveAllRowItems() { RemoveAllItems(true); }

void QXDiskOutlineTable::RemoveSelectedRows() {
  for (;;) {
    std::vector<QXVolumeTableItem*> rows = SelectedRows();
    if (rows.empty()) break;
    QXVolumeTableItem* row = rows.front();
    if (row->IsExpanded()) row->Collapse();
    RemoveItem(row, false, false);
  }
  AdjustImageSize(true);
  Refresh();
}

void QXDiskOutlineTable::RemoveRowsOfSpec(const FSSpec& spec) {
  for (;;) {
    QXVolumeTableItem* found = nullptr;
    for (TableIndexT row = 1; row <= fRows && found == nullptr; ++row) {
      QXVolumeTableItem* item = RowItem(row);
      if (item == nullptr) continue;
      const FSSpec stored = item->GetSelectionSpec();
      if (EqualFSSpec(&stored, &spec)) found = item;
    }
    if (found == nullptr) break;
    if (found->IsExpanded()) found->Collapse();
    RemoveItem(found, false, false);
  }
}

void QXDiskOutlineTable::RemoveRowsOfSpecs(const std::vector<FSSpec>& specs) {
  for (const FSSpec& spec : specs) RemoveRowsOfSpec(spec);
  AdjustImageSize(true);
  Refresh();
}

void QXDiskOutlineTable::RemoveVolumeRow(SInt16 vRefNum) {
  for (LOutlineItem* item = GetFirstLevelItem(); item != nullptr; item = item->GetNextSibling()) {
    auto* row = dynamic_cast<QXVolumeTableItem*>(item);
    if (row != nullptr && row->IsVolume() && row->GetVRefNum() == vRefNum) {
      RemoveItem(row, true, true);
      return;
    }
  }
}

Boolean QXDiskOutlineTable::OpenSelection() {
  std::vector<QXVolumeTableItem*> rows = SelectedRows();
  if (rows.empty()) return false;
  // Expanding adds rows below a row: walk what was selected at the start.
  std::vector<FSSpec> files;
  for (QXVolumeTableItem* row : rows) {
    if (row->IsFile()) {
      files.push_back(row->GetSpec());
    } else if (row->IsExpanded()) {
      row->Collapse();
    } else {
      row->Expand();
    }
  }
  // Files open in their fork window, when the program has handed it in.
  if (const auto openWindow = GetBrowserHooks().openFileWindow)
    for (const FSSpec& file : files) openWindow(file);
  return true;
}

void QXDiskOutlineTable::CollectSelection(std::vector<FSSpec>& outSpecs) const {
  for (QXVolumeTableItem* row : SelectedRows()) outSpecs.push_back(row->GetSelectionSpec());
}

QXVolumeTableItem* QXDiskOutlineTable::FindExpandedFolderWithParent(SInt16 vRefNum, SInt32 parentID) const {
  for (TableIndexT row = 1; row <= fRows; ++row) {
    QXVolumeTableItem* item = RowItem(row);
    if (item != nullptr && item->IsFolder() && item->IsExpanded() && item->GetVRefNum() == vRefNum &&
        item->GetSpec().parID == parentID)
      return item;
  }
  return nullptr;
}

QXVolumeTableItem* QXDiskOutlineTable::FindRowOfSpec(const FSSpec& spec) const {
  for (TableIndexT row = 1; row <= fRows; ++row) {
    QXVolumeTableItem* item = RowItem(row);
    if (item != nullptr && EqualFSSpec(&item->GetSpec(), &spec)) return item;
  }
  return nullptr;
}

// ---- Selection tests -------------------------------------------------------

Boolean QXDiskOutlineTable::HasSelection() const {
  STableCell cell(0, 0);
  return GetNextSelectedCell(cell);
}

Boolean QXDiskOutlineTable::HasFileSelected() const {
  for (QXVolumeTableItem* row : SelectedRows())
    if (row->IsFile()) return true;
  return false;
}

UInt32 QXDiskOutlineTable::CountSelection() const { return UInt32(SelectedRows().size()); }

Boolean QXDiskOutlineTable::AreAllFiles() const {
  for (QXVolumeTableItem* row : SelectedRows())
    if (!row->IsFile()) return false;
  return true;
}

Boolean QXDiskOutlineTable::AreAllFolders() const {
  for (QXVolumeTableItem* row : SelectedRows())
    if (!row->IsFolder()) return false;
  return true;
}

Boolean QXDiskOutlineTable::IsMixedOrVolume() const { return !AreAllFiles() && !AreAllFolders(); }

Boolean QXDiskOutlineTable::IsVolumeSelected() const {
  for (QXVolumeTableItem* row : SelectedRows())
    if (row->IsVolume()) return true;
  return false;
}

Boolean QXDiskOutlineTable::IsTrashSelected() const {
  for (QXVolumeTableItem* row : SelectedRows()) {
    if (row->IsFile()) continue;
    SInt32 trash = 0;
    if (FindFolderOnVolume(row->GetVRefNum(), kTrashFolder, &trash) == noErr && trash != 0 &&
        trash == row->GetFolderID())
      return true;
  }
  return false;
}

Boolean QXDiskOutlineTable::IsInvisibleSelected() const {
  for (QXVolumeTableItem* row : SelectedRows()) {
    if (row->IsVolume()) continue;
    UInt16 flags = 0;
    if (!row->ReadFinderFlags(flags) || (flags & kInvisibleFlag) != 0) return true;
  }
  return false;
}

SInt32 QXDiskOutlineTable::CountItemsOfRow(const QXVolumeTableItem* row) const {
  if (row == nullptr || row->IsFile()) return 0;
  if (row->IsExpanded()) return SInt32(row->CountSubItems());
  return row->ReadValence();
}

Boolean QXDiskOutlineTable::NoFolderHoldsItems() const {
  SInt64 sum = 0;
  for (QXVolumeTableItem* row : SelectedRows())
    if (!row->IsFile()) sum += CountItemsOfRow(row);
  return sum == 0;
}

Boolean QXDiskOutlineTable::CanDeleteSelection() const {
  const Boolean allFolders = AreAllFolders();
  return (AreAllFiles() || allFolders) && (!allFolders || NoFolderHoldsItems()) && !IsTrashSelected();
}

// ---- Contextual menu -------------------------------------------------------

QXOutlineTableCMAttach::QXOutlineTableCMAttach(QXDiskOutlineTable* table)
    : LCMAttachment(0, nullptr, msg_Click), fTable(table) {}

void QXOutlineTableCMAttach::AddCommands(const EventRecord& click) {
  fClicked = nullptr;
  if (fTable == nullptr) return;
  fTable->UnselectAllCells();
  LWindow* window = fTable->GetEnclosingWindow();
  if (window == nullptr) return;
  const Point where = window->GlobalToPortPoint(click.where);
  STableCell cell;
  if (!fTable->GetCellHitBy(fTable->PortToImage(where), cell)) return;
  fTable->SelectCell(cell);
  fClicked = fTable->RowItem(cell.row);
  if (fClicked == nullptr) return;
  Str255 text;
  auto add = [&](CommandT command, SInt16 item) {
    text[0] = 0;
    GetIndString(text, kQXBrowserMenuTextsID, item);
    AppendCommand(command, text);
  };
  if (fClicked->IsVolume()) add(cmd_QXUnmountItem, kMenuUnmount);
  if (fClicked->IsFile()) {
    add(cmd_QXGoToFirstBlock, kMenuFirstBlock);
    add(cmd_QXOpenSelection, kMenuOpen);
  }
  add(cmd_QXGetInfo, kMenuGetInfo);
  add(cmd_QXGoToCatalogNode, kMenuCatalogNode);
  add(cmd_QXCatalogRecord, kMenuCatalogRecord);
}

void QXOutlineTableCMAttach::PostMenu(CommandT) { fClicked = nullptr; }

// ---- Registration ----------------------------------------------------------

void RegisterDiskOutlineTableClass() {
  URegistrar::RegisterClass(QXDiskOutlineTable::class_ID,
                            [](LStream* stream) { return SReanimated::Of(new QXDiskOutlineTable(stream)); });
}
