/*
 * Keeps the window's placement through the block editor's preferences and looks up its column
 * pane. Without a preferences object saving does nothing and loading answers false; GetColumn
 * answers null when the pane isn't a QXFileColumn.
 */
#include "blockeditor/search/QXFileWindow.h"

#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/search/QXFileColumn.h"
#include "ui/ZWindowState.h"

QXFileWindow::QXFileWindow(LStream* stream) : ZWindow(stream) {}

QXFileColumn* QXFileWindow::GetColumn() {
  return dynamic_cast<QXFileColumn*>(FindPaneByID(kQXFileWindowColumnPaneID));
}

void QXFileWindow::SaveWindowState(ResIDT windID, const UInt8* block, UInt32 size) {
  if (gQXPreferences != nullptr) (void)SaveWindowStateItem(*gQXPreferences, windID, block, size);
}

Boolean QXFileWindow::LoadWindowState(ResIDT windID, UInt8* outBlock, UInt32& ioSize) {
  return gQXPreferences != nullptr && LoadWindowStateItem(*gQXPreferences, windID, outBlock, ioSize);
}
