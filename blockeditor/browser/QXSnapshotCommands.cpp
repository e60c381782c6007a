/*
 * Carries out saving a snapshot and comparing with one, reaching the user only through the dialogs
 * it is handed. Both commands start from the selection and ask for what it lacks, pass chosen
 * items through NormaliseChosenItem, create the output file and show the result as an alert.
 */
#include "blockeditor/browser/QXSnapshotCommands.h"

#include "appframework/FileUtilities.h"
#include "blockeditor/browser/QXSnapshotCompare.h"
#include "blockeditor/browser/QXSnapshotFile.h"
#include "foundation/FileSpecsAndNames.h"

SInt16 QXSnapshotAlertIcon(SInt16 item) {
  switch (item) {
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
    case kQXCompareDamagedSnapshot:
      return 114;
    default:
      return 113;
  }
}

// An empty name means parID is the chosen folder's own ID. Folder "Docs" with ID 40 inside folder
// 2 arrives as 40 with no name and leaves as 2 with "Docs". Both lookups come before any change,
// so a failure leaves the item as it was.
void NormaliseChosenItem(FSSpec* item) {
  if (item->name[0] != 0) return;
  const SInt32 folderID = item->parID;
  SInt32 parentID = 0;
  Str63 name;
  if (GetFolderName(item->vRefNum, folderID, name) != noErr ||
      GetParentFolderID(item->vRefNum, folderID, &parentID) != noErr)
    return;
  item->parID = parentID;
  CopyFileName(name, item->name);
}

void QXSaveSnapshot(const std::vector<FSSpec>& selection, const QXSnapshotDialogs& dialogs) {
  FSSpec item{};
  if (selection.empty()) {
    if (!dialogs.chooseItem(&item, 5)) return;
    NormaliseChosenItem(&item);
  } else {
    item = selection[0];
    if (selection.size() > 1) dialogs.alert(13);
  }
  const FSIORefNum file = dialogs.createOutput(item.name, 4, 5, kQXSnapshotCreator, kQXSnapshotFileType);
  // The save's result is itself the alert's item number.
  dialogs.alert(file ? SaveSnapshotToOpenFile(file, &item) : 15);
}

void QXCompareWithSnapshot(const std::vector<FSSpec>& selection, UInt16 options, const QXSnapshotDialogs& dialogs) {
  if (options == 0) return dialogs.alert(kQXCompareNoOptions);
  std::vector<FSSpec> items(selection.begin(), selection.end());
  bool chosenFirst = false;
  if (items.empty()) {
    FSSpec first{};
    if (!dialogs.chooseItem(&first, 3)) return dialogs.alert(kQXCompareNotWritten);
    NormaliseChosenItem(&first);
    items.push_back(first);
    chosenFirst = true;
  }
  FSIORefNum snapshot = 0;
  if (items.size() == 1) {
    // Asks until the second item is usable or the user cancels. Each way round again leaves
    // snapshot at 0, so cancelling has no file to close.
    for (;;) {
      FSSpec second{};
      if (!dialogs.chooseItem(&second, chosenFirst ? 4 : 2)) return dialogs.alert(kQXCompareNotWritten);
      NormaliseChosenItem(&second);
      if (!IsFolderFSSpec(&second)) {
        FInfo info{};
        if (FSpGetFInfo(&second, &info) != noErr) continue;
        if (info.fdType == kQXSnapshotFileType && info.fdCreator == kQXSnapshotCreator) {
          if (FSpOpenDF(&second, fsRdPerm, &snapshot) != noErr || snapshot == 0) {
            snapshot = 0;
            dialogs.alert(kQXCompareSnapshotUnopened);
            continue;
          }
        }
      }
      items.push_back(second);
      break;
    }
  }
  if (!snapshot && IsFileFSSpec(&items[0]) && !IsFileFSSpec(&items[1])) return dialogs.alert(kQXCompareFileWithFolder);
  if (items.size() > 2) dialogs.alert(12);
  const FSIORefNum report = dialogs.createOutput(items[0].name, 2, 3, FourCC("ttxt"), FourCC("TEXT"));
  if (!report) {
    // The comparison that would use the open snapshot is never made on this path, so it is closed
    // here.
    if (snapshot) FSClose(snapshot);
    return dialogs.alert(kQXCompareNotWritten);
  }
  QXSnapshotCompare compare(report, options, snapshot);
  dialogs.alert(compare.Run(&items[0], &items[1]));
}
