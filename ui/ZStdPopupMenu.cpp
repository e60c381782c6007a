#include "ui/ZStdPopupMenu.h"

#include <algorithm>

#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/UDrawingState.h"

ZStdPopupMenu::ZStdPopupMenu(LStream* stream) : LStdPopupMenu(stream) {
  bool quiet = false;
  *stream >> quiet;
  SetQuiet(quiet);
}

ZStdPopupMenu::~ZStdPopupMenu() = default;

void ZStdPopupMenu::SetQuiet(Boolean quiet) {
  fQuiet = quiet;
  if (quiet) StopBroadcasting();
  else StartBroadcasting();
}

void ZStdPopupMenu::AppendItem(ConstStr255Param text, Boolean select) { InsertItem(text, 32767, select); }

void ZStdPopupMenu::InsertItem(ConstStr255Param text, SInt16 position, Boolean select) {
  MenuRef menu = GetMacMenuH();
  if (!menu || !text) return;
  const SInt32 count = CountMenuItems(menu);
  position = SInt16(std::clamp<SInt32>(position, 1, count + 1));
  // A plain placeholder first, then the text as it is: InsertMenuItem would
  // read ';', '(', '^', '!' and the rest as commands.
  static const UInt8 kSpace[] = {1, ' '};
  ::InsertMenuItem(menu, kSpace, MenuItemIndex(position - 1));
  if (CountMenuItems(menu) != count + 1) return;
  SetMenuItemText(menu, MenuItemIndex(position), text);

  FocusDraw();
  if (select) Refresh();
  // Items count from 1; an empty pop-up had 0 .. 0.
  const SInt32 min = 1;
  {
    StClipRgnState clip;
    fMinValue = min;
    fMaxValue = count + 1;
    SInt32 value = fValue;
    if (select) value = min - 1;
    else if (count == 0 || position <= value - min + 1) value = position + min - 1;
    fValue = value;  // the control's value only: nothing is broadcast here
    ValueChanged();
  }
  if (select) SetValue(position + min - 1);
}

void ZStdPopupMenu::RemoveItem(SInt16 position) {
  MenuRef menu = GetMacMenuH();
  if (!menu) return;
  const SInt32 count = CountMenuItems(menu);
  if (position < 1 || position > count) return;
  const SInt32 min = 1;
  const bool wasCurrent = position == fValue - min + 1;
  ::DeleteMenuItem(menu, MenuItemIndex(position));
  FocusDraw();
  if (wasCurrent) Refresh();
  {
    StClipRgnState clip;
    SInt32 value = fValue;
    if (position <= value - min + 1) --value;
    // The top item gone leaves the value on the new top one; no items, 0.
    const SInt32 left = count - 1;
    fMinValue = left > 0 ? min : 0;
    fMaxValue = left;
    fValue = left > 0 ? std::clamp<SInt32>(value, min, left) : 0;
    ValueChanged();
  }
  if (wasCurrent) Refresh();
}

void ZStdPopupMenu::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!fQuiet) {
    LStdPopupMenu::ClickSelf(mouseDown);
    return;
  }
  // The user's choice is heard even when the program's values are not.
  StDeletionWatch watch(static_cast<LBroadcaster*>(this));
  StartBroadcasting();
  LStdPopupMenu::ClickSelf(mouseDown);
  if (!watch.Gone() && fQuiet) StopBroadcasting();
}
