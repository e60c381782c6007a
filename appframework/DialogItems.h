// Small routines over a dialog's items by number, and the keyboard rules of
// modal dialogs: Return and Enter press the default button, Escape and
// Command-period the cancel button, the chosen button flashed first.
//
// Every routine takes the dialog and an item number first; an item number
// outside the dialog reads as type 0, no handle and an empty rectangle, and
// changes nothing.
#pragma once

#include "platform/events/Events.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Menus.h"

// Item type bit 2 (value 4) marks a control item; 0x80 a disabled item.
Boolean IsControlItem(DialogRef dialog, DialogItemIndex item);
// The item's handle: the control of a control item.
Handle GetItemControl(DialogRef dialog, DialogItemIndex item);
ControlRef GetItemControlRef(DialogRef dialog, DialogItemIndex item);

// The item's rectangle inset by `inset` (negative grows it), invalidated or
// validated in the dialog's window.
void InvalItem(DialogRef dialog, DialogItemIndex item, SInt16 inset);
void ValidItem(DialogRef dialog, DialogItemIndex item, SInt16 inset);

void GetItemRect(DialogRef dialog, DialogItemIndex item, Rect* rect);
// Moves the item: the old and new places are invalidated and erased (with
// room for the default-button ring around item 1 when it is a control),
// and a control follows its item.
void SetItemRect(DialogRef dialog, DialogItemIndex item, const Rect* rect);
// `topLeft`: vertical in the high 16 bits, horizontal in the low 16 bits.
void MoveItemTo(DialogRef dialog, DialogItemIndex item, SInt32 topLeft);
void OffsetItem(DialogRef dialog, DialogItemIndex item, SInt16 dh, SInt16 dv);

// A control's title or a text item's text. SetItemText changes it only when
// the text differs (null counts as empty), so that an unchanged item is not
// redrawn.
void GetItemText(DialogRef dialog, DialogItemIndex item, Str255 text);
void SetItemText(DialogRef dialog, DialogItemIndex item, ConstStr255Param text);

DialogItemType GetItemType(DialogRef dialog, DialogItemIndex item);
void SetItemType(DialogRef dialog, DialogItemIndex item, DialogItemType type);
void SetItemHandle(DialogRef dialog, DialogItemIndex item, Handle handle);
void ShowItem(DialogRef dialog, DialogItemIndex item, Boolean show);
// Clears (enable) or sets (disable) the disable bit of the item type.
void EnableDialogItem(DialogRef dialog, DialogItemIndex item, Boolean enable);

SInt16 GetControlItemValue(DialogRef dialog, DialogItemIndex item);
void SetControlItemValue(DialogRef dialog, DialogItemIndex item, SInt16 value);
// 0 becomes 1, anything else 0; answers the new value.
SInt16 ToggleCheckbox(DialogRef dialog, DialogItemIndex item);
// HiliteControl only when the hilite changes.
void HiliteItem(DialogRef dialog, DialogItemIndex item, SInt16 hilite);
// Hilite 0 (active) or 255 (inactive).
void ActivateItem(DialogRef dialog, DialogItemIndex item, Boolean active);
Boolean IsItemActive(DialogRef dialog, DialogItemIndex item);
// The pop-up menu of the item's control; null without one.
MenuRef GetItemPopupMenu(DialogRef dialog, DialogItemIndex item);

// Hilite 1, four ticks, hilite 0.
void FlashButton(ControlRef control);
// The rules of platform/events/KeyCodes.h for key-downs (a repeat presses
// nothing).
Boolean IsDefaultButtonKey(const EventRecord* event);
Boolean IsCancelKey(const EventRecord* event);
// Return/Enter selects the default item, a cancel key the cancel item (0:
// none). A selected control item answers handled, with its number after a
// flash, or 0 when the control is inactive.
Boolean HandleDialogKey(DialogRef dialog, const EventRecord* event, DialogItemIndex* itemHit,
                        DialogItemIndex defaultItem, DialogItemIndex cancelItem);
// A 3-pixel rounded ring 4 pixels outside a control item's bounds, grey
// when the control is inactive.
void DrawDefaultButtonRing(DialogRef dialog, DialogItemIndex item);
Boolean HasTextSelection(DialogRef dialog);
// Key-downs go to HandleDialogKey with items 1 and 2; other events are not
// handled.
Boolean StandardDialogKeyFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);
