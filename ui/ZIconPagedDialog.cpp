/*
 * Keeps the dialog's page and the icon list's selection in step in both directions. Row n of the
 * list stands for page n, so cells and pages must be added in the same order. Because each
 * direction could set off the other, selections made by the dialog itself are kept from being
 * handled as a choice.
 */
#include "ui/ZIconPagedDialog.h"

#include "platform/ui/core/LStream.h"
#include "ui/ZPageIconListBox.h"

ZIconPagedDialog::ZIconPagedDialog(const SWindowInfo& info, Boolean rememberPage, PaneIDT defaultButtonID)
    : ZPagedDialog(info, rememberPage, defaultButtonID, -1) {}

ZIconPagedDialog::ZIconPagedDialog(ResIDT windID, UInt32 attributes, LCommander* superCommander,
                                   Boolean rememberPage, PaneIDT defaultButtonID)
    : ZPagedDialog(windID, attributes, superCommander, rememberPage, defaultButtonID, -1) {}

ZIconPagedDialog::ZIconPagedDialog(LStream* stream) : ZPagedDialog(stream) { *stream >> fIconListPaneID; }

void ZIconPagedDialog::FinishCreateSelf() {
  // Attached before the base finishes, so that a page change made there finds the list. A missing
  // pane or one of another type leaves the list null, and the dialog works without it.
  AttachIconList(dynamic_cast<ZPageIconListBox*>(FindPaneByID(fIconListPaneID)));
  ZPagedDialog::FinishCreateSelf();
}

void ZIconPagedDialog::AttachIconList(ZPageIconListBox* list) {
  fIconList = list;
  if (!list) return;
  fListMessage = list->GetSelectionMessage();
  list->AddListener(this);
}

void ZIconPagedDialog::ListenToMessage(MessageT message, void* ioParam) {
  if (message != fListMessage || !fIconList) {
    ZDialogBox::ListenToMessage(message, ioParam);
    return;
  }
  if (!ioParam) return;
  const SInt16 row = static_cast<const Cell*>(ioParam)->v;
  // A negative row must be dropped before the cast, which would turn -1 into page 65535.
  if (row < 0 || SwitchToPage(UInt16(row))) return;
  // Refused: the list goes back to the page that stays.
  if (GetCurrentPageIndex() & kPageNotShown) return;
  StopListening();
  SelectPageCell(fIconList, GetCurrentPageIndex());
  StartListening();
}

void ZIconPagedDialog::PageChanged() {
  // Before the first page is shown there is no cell to select.
  if (!fIconList || (GetCurrentPageIndex() & kPageNotShown)) return;
  // The selection this causes must not switch pages again.
  fListMessage++;
  // With the stored message one higher, the list's selection message no longer matches in
  // ListenToMessage and goes to ZDialogBox instead.
  SelectPageCell(fIconList, GetCurrentPageIndex());
  fListMessage--;
}

OSErr ZIconPagedDialog::AddIconPage(SInt16 iconResID, ResIDT pageLayoutID, ConstStringPtr title) {
  if (fIconList) {
    // The cell goes in before the page, so a failure here leaves the pages as they were.
    if (OSErr err = fIconList->AddIconCell(iconResID, title); err != noErr) return err;
  }
  return AddPage(pageLayoutID);
}

OSErr ZIconPagedDialog::AddIconPageView(SInt16 iconResID, ZDialogPage* page, ConstStringPtr title) {
  if (fIconList) {
    if (OSErr err = fIconList->AddIconCell(iconResID, title); err != noErr) return err;
  }
  return AddPageView(page);
}

OSErr ZIconPagedDialog::AddIconRefPage(IconRef icon, ZDialogPage* page, ConstStringPtr title) {
  if (fIconList) {
    if (OSErr err = fIconList->AddIconRefCell(icon, title); err != noErr) return err;
  }
  return AddPageView(page);
}
