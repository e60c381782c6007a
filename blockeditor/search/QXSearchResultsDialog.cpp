/*
 * Shows the hits of a catalog search and keeps the path list, the file details and the Open
 * control in step with the selected hit. The search drives it through the QXCatalogResults calls;
 * SetVolume has to come before a hit is selected, as ShowPath builds the path from the tree stored
 * there. After that the hit list's messages lead: a selection runs ShowPath, which also fills the
 * details, and a double click runs OpenHit. Show and Hide work as a pair, lending the command
 * target to the hit list and giving it back.
 */
#include "blockeditor/search/QXSearchResultsDialog.h"

#include <cstdio>
#include <cstring>

#include "blockeditor/search/QXFileColumn.h"
#include "blockeditor/search/QXFileWindow.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/URegistrar.h"
#include "storage/btree/ZIOBTree.h"

namespace {

// Commands the dialog turns off while it is the target.
constexpr CommandT kFindCommand = 4200;
constexpr CommandT kFindAgainCommand = 4220;

// For panes the dialog cannot do without: a missing one, or one of another class, throws here,
// whereas SetText passes over a missing pane.
template <class T>
T* Pane(LView* view, PaneIDT id) {
  return ThrowIfNil(dynamic_cast<T*>(view->FindPaneByID(id)));
}

void SetText(LView* view, PaneIDT id, ConstStr255Param text) {
  if (LPane* pane = view->FindPaneByID(id)) pane->SetDescriptor(text);
}

void SetNumber(LView* view, PaneIDT id, UInt32 value) {
  // The largest value, 4294967295, has ten digits, so 16 bytes are enough; 1536 gives a length
  // byte of 4 and then its digits.
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%u", unsigned(value));
  Str255 text = {UInt8(n)};
  std::memcpy(text + 1, digits, size_t(n));
  SetText(view, id, text);
}

// Whether the commander still hangs in the application's tree.
bool IsLive(LCommander* root, LCommander* wanted) {
  // `wanted` is only compared by address and never followed, so the question may be asked about a
  // commander that has since been deleted.
  if (root == nullptr) return false;
  if (root == wanted) return true;
  for (LCommander* sub : root->GetSubCommanderList())
    if (IsLive(sub, wanted)) return true;
  return false;
}

}  // namespace

QXSearchResultsDialog::QXSearchResultsDialog(LStream* stream) : LDialogBox(stream) {}

QXSearchResultsDialog::~QXSearchResultsDialog() = default;

void QXSearchResultsDialog::FinishCreateSelf() {
  LDialogBox::FinishCreateSelf();
  fHits = Pane<QXFileColumn>(this, kQXResultsHitsPaneID);
  fPath = Pane<QXFileColumn>(this, kQXResultsPathPaneID);
  fHits->AddListener(this);
  fPath->SetSelectable(false);
  if (LControl* open = dynamic_cast<LControl*>(FindPaneByID(kQXResultsOpenPaneID))) open->Disable();
  if (LPane* info = FindPaneByID(kQXResultsInfoPaneID)) info->Hide();
}

void QXSearchResultsDialog::BeginResults() {
  // While fBusy is set, ListenToMessage drops selection messages; one sent while the rows go away
  // would run ShowPath with no hit selected and end in a beep.
  fBusy = true;
  fHits->RemoveAllRows(true);
  fPath->RemoveAllRows(true);
  fBusy = false;
  if (LPane* info = FindPaneByID(kQXResultsInfoPaneID)) info->Hide();
}

void QXSearchResultsDialog::AddHit(const QXCatalogHit& hit, const QXCatalogPosition& position) {
  fHits->AddItem(hit, position);
}

// The tree is kept as a plain pointer and used again at each later selection, so it must stay
// valid as long as hits can be selected.
void QXSearchResultsDialog::SetVolume(ZMacFsVolume* volume, ZIOBTree* catalogTree, Boolean isHFS) {
  fIsHFS = isHFS;
  fCatalogTree = catalogTree;
  fHits->SetVolume(volume, catalogTree, isHFS);
  fPath->SetVolume(volume, catalogTree, isHFS);
}

void QXSearchResultsDialog::EnableOpen() {
  // The wish is kept apart from the control's state, so that ShowPath can decide again for each
  // newly selected hit.
  fOpenWanted = true;
  if (LControl* open = dynamic_cast<LControl*>(FindPaneByID(kQXResultsOpenPaneID))) {
    if (fHits->CanOpenSelected())
      open->Enable();
    else
      open->Disable();
  }
}

void QXSearchResultsDialog::DisableOpen() {
  fOpenWanted = false;
  if (LControl* open = dynamic_cast<LControl*>(FindPaneByID(kQXResultsOpenPaneID))) open->Disable();
}

void QXSearchResultsDialog::SelectFirstHit() {
  TableIndexT rows = 0, cols = 0;
  fHits->GetTableSize(rows, cols);
  if (rows == 0) return;
  // Rows count from 1.
  fHits->SelectRow(1);
  fHits->Refresh();
}

void QXSearchResultsDialog::ShowResults() {
  Show();
  Select();
}

void QXSearchResultsDialog::ShowPath() {
  // Without a selected hit this throws before anything on screen has changed.
  QXFileColumnItem* item = ThrowIfNil(fHits->GetSelectedItem());
  if (fOpenWanted) EnableOpen();
  ShowInfo(item);
  fPath->RemoveAllRows(false);
  auto path = BuildHitPath(*item, fCatalogTree, !fIsHFS, &fPathComplete);
  // The entries go in as BuildHitPath ordered them, and release() gives up ownership of each to
  // the column.
  for (auto& entry : path) fPath->InsertItem(entry.release(), 0x7FFFFFFF);
  fPath->Refresh();
}

void QXSearchResultsDialog::ShowInfo(QXFileColumnItem* item) {
  LPane* info = FindPaneByID(kQXResultsInfoPaneID);
  if (item == nullptr) ThrowOSErr(kErrNilPointer);
  // For anything but a file the group is hidden with its old text still in it.
  if (!item->IsFile()) {
    if (info) info->Hide();
    return;
  }
  auto* file = ThrowIfNil(dynamic_cast<QXFileColumnFile*>(item));
  Str255 text;
  file->GetCreatorText(text);
  SetText(this, kQXResultsCreatorPaneID, text);
  file->GetTypeText(text);
  SetText(this, kQXResultsTypePaneID, text);
  SetNumber(this, kQXResultsDataSizePaneID, file->GetDataSize());
  SetNumber(this, kQXResultsResourceSizePaneID, file->GetResourceSize());
  // The getters stand in the order of the panes: IDs 4514 to 4519 run from the creation date to
  // the backup time, and `pane` steps along with them. Reordering one side alone, or leaving a gap
  // in the IDs, would put dates into the wrong fields.
  void (QXFileColumnFile::*dates[])(Str255) const = {
      &QXFileColumnFile::GetCreationDate,     &QXFileColumnFile::GetCreationTime, &QXFileColumnFile::GetModificationDate,
      &QXFileColumnFile::GetModificationTime, &QXFileColumnFile::GetBackupDate,   &QXFileColumnFile::GetBackupTime};
  PaneIDT pane = kQXResultsCreatedDatePaneID;
  for (auto date : dates) {
    (file->*date)(text);
    SetText(this, pane++, text);
  }
  if (info) info->Show();
}

// A double click gets here without passing through the Open control, so whether the hit can be
// opened is checked again. A refusal or a Toolbox error beeps and leaves the dialog up for another
// choice; success hides it.
void QXSearchResultsDialog::OpenHit() {
  if (!fHits->CanOpenSelected()) {
    Beep();
    return;
  }
  try {
    fHits->OpenSelected();
  } catch (const ToolboxException&) {
    Beep();
    return;
  }
  Hide();
}

void QXSearchResultsDialog::ListenToMessage(MessageT message, void* ioParam) {
  switch (message) {
    case msg_QXResultsSelection:
      if (fBusy) return;
      // A path that cannot be built costs a beep; the exception stops here instead of travelling
      // back into the list that sent the message.
      try {
        ShowPath();
      } catch (const ToolboxException&) {
        Beep();
      }
      return;
    case msg_QXResultsDoubleClick:
      OpenHit();
      return;
    default:
      LDialogBox::ListenToMessage(message, ioParam);
  }
}

Boolean QXSearchResultsDialog::ObeyCommand(CommandT command, void* ioParam) {
  // Both commands count as handled, even when OpenHit only beeped.
  switch (command) {
    case 900:
      OpenHit();
      return true;
    case 901:
      Hide();
      return true;
    default:
      return LDialogBox::ObeyCommand(command, ioParam);
  }
}

void QXSearchResultsDialog::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                              UInt16& outMark, StringPtr outName) {
  // Returning here keeps the question from the base class, whose answer could turn these commands
  // on again.
  if (command == kFindCommand || command == kFindAgainCommand) {
    outEnabled = false;
    return;
  }
  LDialogBox::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

void QXSearchResultsDialog::Show() {
  // Taken before the base class shows the window, and only when coming from hidden: a second Show
  // would otherwise record the hit list as the target to go back to.
  if (!IsVisible()) fSavedTarget = LCommander::GetTarget();
  LDialogBox::Show();
  LCommander::SwitchTarget(fHits);
}

void QXSearchResultsDialog::Hide() {
  // Read before the base class hides the window, so that a Hide of an already hidden dialog leaves
  // the target alone. The saved commander may have gone while the dialog was up, hence the IsLive
  // check before switching to it.
  const bool wasVisible = IsVisible();
  LDialogBox::Hide();
  if (wasVisible && fSavedTarget != nullptr && IsLive(LCommander::GetTopCommander(), fSavedTarget))
    LCommander::SwitchTarget(fSavedTarget);
  fSavedTarget = nullptr;
}

void QXSearchResultsDialog::Beep() { SysBeep(1); }

// Has to run before the results layout is built, since objects in a layout are created by looking
// up their class ID in the registrar.
void RegisterSearchResultsClasses() {
  URegistrar::RegisterClass<QXSearchResultsDialog>(QXSearchResultsDialog::class_ID);
  URegistrar::RegisterClass<QXFileColumn>(QXFileColumn::class_ID);
  URegistrar::RegisterClass<QXFileWindow>(QXFileWindow::class_ID);
}
