#include "blockeditor/search/QXSearchable.h"

#include "blockeditor/search/QXSearch.h"
#include "storage/io/ZIO.h"

QXSearchable::~QXSearchable() { ReleaseSearch(); }

void QXSearchable::SetIO(ZIO* io) {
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
  if (fFlags & kReleased) return;
  fFlags |= kReleased;
  delete fSearch;
  fSearch = nullptr;
  if (fIO) fIO->Release();
  fIO = nullptr;
}

Boolean QXSearchable::FindCommandStatus(SInt32 command, Boolean& enabled, Boolean&, UInt16&, Str255) {
  if (command != kQXCmdFind && command != kQXCmdFindAgain) return false;
  // Without the dialog, Find Again still runs the window's last search.
  enabled = command == kQXCmdFindAgain && fSearch != nullptr && !(fFlags & kReleased) && fSearch->HasResult();
  return true;
}

Boolean QXSearchable::ObeyCommand(SInt32 command) {
  if (command != kQXCmdFind && command != kQXCmdFindAgain) return false;
  if (command == kQXCmdFindAgain && fSearch != nullptr) {
    fSearch->SearchAgain(false);
    fSearch->Report();
  }
  return true;
}

void QXSearchable::MakeDialog() {}
