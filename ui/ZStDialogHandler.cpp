#include "ui/ZStDialogHandler.h"

#include "foundation/ui/ZBusyCursor.h"
#include "platform/ui/canvas/Ports.h"

ZStDialogHandler::ZStDialogHandler(ResIDT layoutID, LCommander* super) : StDialogHandler(layoutID, super) {}

ZStDialogHandler::ZStDialogHandler(const UInt8* layout, size_t size, LCommander* super)
    : StDialogHandler(layout, size, super) {}

ZStDialogHandler::~ZStDialogHandler() {
  // Out of the handler first, or the handler would refuse the close. DoClose
  // then asks the handler (its super commander), stores the placement and
  // deletes the window; were it refused, the window would still go with
  // the handler's subs.
  if (LWindow* dialog = ReleaseDialog()) dialog->DoClose();
}

void ZStDialogHandler::AdjustCursor(const EventRecord& event) {
  if (ZBusyCursor::IsSpinning()) return;
  StDialogHandler::AdjustCursor(event);
}

void ZStDialogHandler::ShowDialogNow() {
  LWindow* dialog = GetDialog();
  if (!dialog) return;
  dialog->Show();
  dialog->Refresh();
  dialog->UpdatePort();
  QDFlushPortBuffer(GetWindowPort(dialog->GetMacWindow()), nullptr);
}
