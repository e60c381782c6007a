/*
 * Answers Find and Find Again for an editor window through one dialog, made when a command or its
 * menu status first needs it. Both paths hand the dialog the current search before asking it about
 * Find. The search is owned and the I/O held by a retain; ReleaseSearch gives up both, and after
 * it no dialog is made.
 */
#include "blockeditor/search/QXSearchable.h"

#include "blockeditor/search/QXSearch.h"
#include "blockeditor/search/QXSearchDialogBox.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/io/ZIO.h"

QXSearchable::~QXSearchable() { ReleaseSearch(); }

void QXSearchable::SetIO(ZIO* io) {
  // Retained before the old one is released, so setting the I/O already held cannot drop its last
  // reference.
  if (io) io->Retain();
  if (fIO) fIO->Release();
  fIO = io;
}

void QXSearchable::SetSearch(QXSearch* search) {
  if (search == fSearch) return;
  delete fSearch;
  fSearch = search;
}

void QXSearchable::ReleaseSearch() {
  // The destructor calls this again after an explicit release; the flag makes the second call do
  // nothing.
  if (fFlags & kReleased) return;
  fFlags |= kReleased;
  if (fFlags & kOwnsDialog) delete fDialog;
  fDialog = nullptr;
  delete fSearch;
  fSearch = nullptr;
  if (fIO) fIO->Release();
  fIO = nullptr;
}

Boolean QXSearchable::FindCommandStatus(SInt32 command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                                        Str255 name) {
  // While the dialog is up its field answers the edit commands.
  if (fDialog && fDialog->EditStatus(command, enabled, usesMark, mark, name)) return true;
  if (command != kQXCmdFind && command != kQXCmdFindAgain) return false;
  enabled = false;
  // Still claimed after the release, but left disabled.
  if (fFlags & kReleased) return true;
  try {
    MakeDialog();
  } catch (const ToolboxException&) {
    return true;  // a menu update shows the commands disabled, no alert
  }
  // Null when there is no commander: both commands stay disabled.
  if (fDialog) {
    fDialog->SetCurrentSearch(fSearch);
    fDialog->FindStatus(command, enabled);
  }
  return true;
}

Boolean QXSearchable::ObeyCommand(SInt32 command) {
  if (command != kQXCmdFind && command != kQXCmdFindAgain) return false;
  if (fFlags & kReleased) return true;
  MakeDialog();
  if (fDialog == nullptr) return true;
  fDialog->SetSearchable(this);
  fDialog->SetCurrentSearch(fSearch);
  if (command == kQXCmdFind)
    fDialog->ShowDialog();
  else
    fDialog->FindAgain();
  return true;
}

void QXSearchable::MakeDialog() {
  if (fDialog != nullptr) return;
  LCommander* commander = GetSearchCommander();
  // Without a window to serve as its commander there is no dialog (and no
  // Find).
  if (commander == nullptr) return;
  fDialog = new QXSearchDialogBox(commander, this);
  fFlags |= kOwnsDialog;
}
