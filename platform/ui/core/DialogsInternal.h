// What the Dialog Manager and the alerts share (not for callers).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/Dialogs.h"

struct DialogItemRecord {
  UInt8 kind = userItem;  // without itemDisable
  bool disabled = false;
  bool hidden = false;
  bool literal = false;  // static text shown as it is (no ^0 ... ^3)
  Rect bounds{0, 0, 0, 0};
  SInt16 resourceID = 0;
  Handle text = nullptr;         // static and edit text: the bytes
  ControlRef control = nullptr;  // button, check box, radio button, control items
  Handle handle = nullptr;       // what SetDialogItem gave (user items: the procedure)
};

struct OpaqueDialogPtr {
  WindowRef window = nullptr;
  UInt32 windowNumber = 0;  // the window's event number: tells a window gone from a new one
  std::vector<DialogItemRecord> items;
  TEHandle te = nullptr;
  int focus = -1;  // index of the edit item in the TextEdit record
  DialogItemIndex defaultItem = 0;
  DialogItemIndex cancelItem = 0;
  OSType alertIcon = 0;  // a system icon drawn at the alert's top left
  std::string label;     // how the headless answer names it
  SInt16 resourceID = 0;  // the 'DLOG' or 'ALRT' it came from (scripted answers)
};

namespace dialogs_internal {
// A dialog over `items` in a new window; null when the window cannot be made.
DialogRef Make(const Rect& bounds, ConstStr255Param title, bool visible, SInt16 procID, WindowRef behind,
               bool goAway, SInt32 refCon, const DialogItemList& items);
bool IsLive(DialogRef d);
// Runs `d` modally (whether or not it is in front) and answers the item.
DialogItemIndex RunModal(DialogRef d, ModalFilterUPP filter);
// Where an alert of this size goes: centred across the main screen, a third
// of the way down below the menu bar, on the cell grid.
Rect AlertPlace(SInt16 width, SInt16 height);
}  // namespace dialogs_internal
