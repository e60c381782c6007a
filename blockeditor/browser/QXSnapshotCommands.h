// The snapshot ('Snap') and compare ('Comp') commands from a selection to
// the closing note, with the dialogs and alerts handed in, so that the
// browser window supplies only its selection and its dialogs.
#pragma once

#include <functional>
#include <vector>

#include "platform/files/Files.h"

struct QXSnapshotDialogs {
  // Asks for an item (message: the STR# 280 item; any object); false when
  // cancelled.
  std::function<bool(FSSpec* chosen, SInt16 messageItem)> chooseItem;
  // Asks where to save: the STR# 278 message and name-prefix items, the
  // item's name, creator and type; the open data fork, or 0 for none.
  std::function<FSIORefNum(ConstStr255Param name, SInt16 messageItem, SInt16 prefixItem, OSType creator,
                           OSType type)>
      createOutput;
  // Shows an STR# 280 item (layout 13, QXSnapshotAlertIcon's icon).
  std::function<void(SInt16 item)> alert;
};

// The icon of an STR# 280 alert: 113 note, 114 caution.
SInt16 QXSnapshotAlertIcon(SInt16 item);

// A chosen item given as a folder by its own ID (empty name) becomes
// (volume, parent ID, name).
void NormaliseChosenItem(FSSpec* item);

// 'Snap': records the first selected item (or a chosen one).
void QXSaveSnapshot(const std::vector<FSSpec>& selection, const QXSnapshotDialogs& dialogs);

// 'Comp': compares the first two items of the selection, or asks for what
// is missing; the second may be a snapshot file. Options as
// QXCompareOptionsFromPreferences gives them.
void QXCompareWithSnapshot(const std::vector<FSSpec>& selection, UInt16 options, const QXSnapshotDialogs& dialogs);
