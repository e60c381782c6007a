/*
 * Reads and changes the items of a dialog by number, on top of the Dialog Manager and Control
 * Manager. A routine takes a fresh snapshot of the item (type, handle and rectangle) and, where it
 * changes one of the three, writes all of them back together so that the other two survive.
 * Several routines that draw or invalidate make the dialog's port current first and restore the
 * old one on the way out. A key press runs from the filter through the key tests to the control's
 * hilite, which decides whether it counts.
 */
#include "appframework/DialogItems.h"

#include <cstring>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/TextEdit.h"
#include "platform/ui/core/Windows.h"

namespace {

constexpr DialogItemType kControlItemBit = 4;
constexpr DialogItemType kDisableBit = 0x80;
constexpr UInt16 kInactiveHilite = 255;

struct Item {
  DialogItemType type = 0;
  Handle handle = nullptr;
  Rect rect{};
};

// The result starts as type 0, no handle and an empty rectangle, and a null dialog leaves it so.
// The number is not checked here; routines that write the item back test it with InRange first.
Item ReadItem(DialogRef dialog, DialogItemIndex item) {
  Item it;
  if (dialog) GetDialogItem(dialog, item, &it.type, &it.handle, &it.rect);
  return it;
}

bool InRange(DialogRef dialog, DialogItemIndex item) { return dialog && item >= 1 && item <= CountDITL(dialog); }

// The bit must be tested before the cast, because other item kinds keep another sort of handle in
// the same field. Masking lets a disabled control through: 0x84 & 4 is still 4.
ControlRef ControlOf(const Item& it) {
  return (it.type & kControlItemBit) ? reinterpret_cast<ControlRef>(it.handle) : nullptr;
}

// Makes the dialog's port current for its life and puts the previous back.
class StDialogPort {
 public:
  explicit StDialogPort(DialogRef dialog) {
    // The old port has to be read before the new one is set, or the destructor would restore the
    // dialog's own port.
    GetPort(&saved_);
    SetPort(GetDialogPort(dialog));
  }
  ~StDialogPort() { SetPort(saved_); }
  StDialogPort(const StDialogPort&) = delete;
  StDialogPort& operator=(const StDialogPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

void InvalOrValid(DialogRef dialog, DialogItemIndex item, SInt16 inset, bool invalidate) {
  if (!InRange(dialog, item)) return;
  Rect r = ReadItem(dialog, item).rect;
  InsetRect(&r, inset, inset);
  StDialogPort port(dialog);
  if (invalidate) InvalWindowRect(GetDialogWindow(dialog), &r);
  else ValidWindowRect(GetDialogWindow(dialog), &r);
}

// Compares the lengths first, so memcmp stays inside both strings. Case counts, and two empty
// strings are equal.
bool SameStr(ConstStr255Param a, ConstStr255Param b) { return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0; }

}  // namespace

Boolean IsControlItem(DialogRef dialog, DialogItemIndex item) {
  return (ReadItem(dialog, item).type & kControlItemBit) != 0;
}

// Hands back whatever handle the item stores, control or not; GetItemControlRef is the one that
// checks the type.
Handle GetItemControl(DialogRef dialog, DialogItemIndex item) { return ReadItem(dialog, item).handle; }

ControlRef GetItemControlRef(DialogRef dialog, DialogItemIndex item) { return ControlOf(ReadItem(dialog, item)); }

void InvalItem(DialogRef dialog, DialogItemIndex item, SInt16 inset) { InvalOrValid(dialog, item, inset, true); }
void ValidItem(DialogRef dialog, DialogItemIndex item, SInt16 inset) { InvalOrValid(dialog, item, inset, false); }

void GetItemRect(DialogRef dialog, DialogItemIndex item, Rect* rect) {
  if (rect) *rect = ReadItem(dialog, item).rect;
}

void SetItemRect(DialogRef dialog, DialogItemIndex item, const Rect* rect) {
  if (!rect || !InRange(dialog, item)) return;
  const Item it = ReadItem(dialog, item);
  StDialogPort port(dialog);
  WindowRef window = GetDialogWindow(dialog);
  // The item's rectangle and the control's bounds are compared separately, since either may
  // already be right while the other is not.
  if (!EqualRect(&it.rect, rect)) {
    // Item 1 as a control may wear the default-button ring 4 pixels out.
    const SInt16 ring = (item == 1 && (it.type & kControlItemBit)) ? -4 : 0;
    // With the ring, a button 20 high and 60 wide is cleared as 28 by 68, at both places.
    for (Rect r : {it.rect, *rect}) {
      InsetRect(&r, ring, ring);
      InvalWindowRect(window, &r);
      EraseRect(&r);
    }
    SetDialogItem(dialog, item, it.type, it.handle, rect);
  }
  if (ControlRef control = ControlOf(it)) {
    Rect bounds{};
    GetControlBounds(control, &bounds);
    if (!EqualRect(&bounds, rect)) {
      MoveControl(control, rect->left, rect->top);
      SizeControl(control, SInt16(rect->right - rect->left), SInt16(rect->bottom - rect->top));
    }
  }
}

void MoveItemTo(DialogRef dialog, DialogItemIndex item, SInt32 topLeft) {
  Rect r = ReadItem(dialog, item).rect;
  // The unsigned cast keeps the sign out of the shift, and the narrowing brings negative halves
  // back: 0xFFF60014 gives v = -10 and h = 20.
  const SInt16 v = SInt16(UInt32(topLeft) >> 16);
  const SInt16 h = SInt16(UInt32(topLeft) & 0xFFFF);
  OffsetRect(&r, SInt16(h - r.left), SInt16(v - r.top));
  SetItemRect(dialog, item, &r);
}

void OffsetItem(DialogRef dialog, DialogItemIndex item, SInt16 dh, SInt16 dv) {
  Rect r = ReadItem(dialog, item).rect;
  OffsetRect(&r, dh, dv);
  SetItemRect(dialog, item, &r);
}

void GetItemText(DialogRef dialog, DialogItemIndex item, Str255 text) {
  if (!text) return;
  text[0] = 0;
  const Item it = ReadItem(dialog, item);
  if (it.handle) GetDialogItemText(it.handle, text);
}

void SetItemText(DialogRef dialog, DialogItemIndex item, ConstStr255Param text) {
  static const unsigned char kEmpty[1] = {0};
  if (!text) text = kEmpty;
  const Item it = ReadItem(dialog, item);
  if (!it.handle) return;
  Str255 current;
  GetDialogItemText(it.handle, current);
  if (SameStr(current, text)) return;
  StDialogPort port(dialog);
  SetDialogItemText(it.handle, text);
  InvalWindowRect(GetDialogWindow(dialog), &it.rect);
}

DialogItemType GetItemType(DialogRef dialog, DialogItemIndex item) { return ReadItem(dialog, item).type; }

// The whole type is replaced, disable bit included: passing 4 for an item of type 0x84 also
// enables it.
void SetItemType(DialogRef dialog, DialogItemIndex item, DialogItemType type) {
  if (!InRange(dialog, item)) return;
  const Item it = ReadItem(dialog, item);
  SetDialogItem(dialog, item, type, it.handle, &it.rect);
}

// The old handle is neither released nor returned; a caller that still needs it must fetch it with
// GetItemControl beforehand.
void SetItemHandle(DialogRef dialog, DialogItemIndex item, Handle handle) {
  if (!InRange(dialog, item)) return;
  const Item it = ReadItem(dialog, item);
  SetDialogItem(dialog, item, it.type, handle, &it.rect);
}

void ShowItem(DialogRef dialog, DialogItemIndex item, Boolean show) {
  if (!InRange(dialog, item)) return;
  if (show) ShowDialogItem(dialog, item);
  else HideDialogItem(dialog, item);
}

void EnableDialogItem(DialogRef dialog, DialogItemIndex item, Boolean enable) {
  if (!InRange(dialog, item)) return;
  const Item it = ReadItem(dialog, item);
  // 0x84 becomes 4 when enabled, and 4 becomes 0x84 when disabled. Only the item type changes
  // here; the control's hilite is set by ActivateItem.
  const DialogItemType type = enable ? DialogItemType(it.type & ~kDisableBit) : DialogItemType(it.type | kDisableBit);
  if (type != it.type) SetDialogItem(dialog, item, type, it.handle, &it.rect);
}

SInt16 GetControlItemValue(DialogRef dialog, DialogItemIndex item) {
  ControlRef control = GetItemControlRef(dialog, item);
  return control ? GetControlValue(control) : 0;
}

void SetControlItemValue(DialogRef dialog, DialogItemIndex item, SInt16 value) {
  ControlRef control = GetItemControlRef(dialog, item);
  if (!control) return;
  StDialogPort port(dialog);
  SetControlValue(control, value);
}

// Any nonzero value, such as a mixed state of 2, turns into 0. The answer is the value computed
// here, not one read back from the control.
SInt16 ToggleCheckbox(DialogRef dialog, DialogItemIndex item) {
  const SInt16 value = GetControlItemValue(dialog, item) == 0 ? 1 : 0;
  SetControlItemValue(dialog, item, value);
  return value;
}

void HiliteItem(DialogRef dialog, DialogItemIndex item, SInt16 hilite) {
  ControlRef control = GetItemControlRef(dialog, item);
  if (control && GetControlHilite(control) != UInt16(hilite)) HiliteControl(control, ControlPartCode(hilite));
}

void ActivateItem(DialogRef dialog, DialogItemIndex item, Boolean active) {
  HiliteItem(dialog, item, active ? 0 : kInactiveHilite);
}

Boolean IsItemActive(DialogRef dialog, DialogItemIndex item) {
  ControlRef control = GetItemControlRef(dialog, item);
  return control && GetControlHilite(control) != kInactiveHilite;
}

MenuRef GetItemPopupMenu(DialogRef dialog, DialogItemIndex item) {
  ControlRef control = GetItemControlRef(dialog, item);
  return control ? GetControlPopupMenuHandle(control) : nullptr;
}

// Leaves the control at hilite 0 whatever it was before, so HandleDialogKey rules out an inactive
// control first.
void FlashButton(ControlRef control) {
  if (!control) return;
  HiliteControl(control, 1);
  unsigned long final = 0;
  Delay(4, &final);
  HiliteControl(control, 0);
}

Boolean IsDefaultButtonKey(const EventRecord* event) {
  return event && IsDefaultKeyEvent(*event, KeyRepeats::kIgnored);
}

Boolean IsCancelKey(const EventRecord* event) { return event && IsCancelKeyEvent(*event, KeyRepeats::kIgnored); }

// False leaves itemHit untouched and the event to the caller. True with item 0 means the key was
// meant for an inactive control and is used up without a press.
Boolean HandleDialogKey(DialogRef dialog, const EventRecord* event, DialogItemIndex* itemHit,
                        DialogItemIndex defaultItem, DialogItemIndex cancelItem) {
  DialogItemIndex chosen = 0;
  if (defaultItem != 0 && IsDefaultButtonKey(event)) chosen = defaultItem;
  else if (cancelItem != 0 && IsCancelKey(event)) chosen = cancelItem;
  else return false;
  ControlRef control = GetItemControlRef(dialog, chosen);
  if (!control) return false;
  DialogItemIndex hit = 0;
  if (GetControlHilite(control) != kInactiveHilite) {
    FlashButton(control);
    hit = chosen;
  }
  if (itemHit) *itemHit = hit;
  return true;
}

void DrawDefaultButtonRing(DialogRef dialog, DialogItemIndex item) {
  ControlRef control = GetItemControlRef(dialog, item);
  if (!control) return;
  StDialogPort port(dialog);
  PenState pen;
  GetPenState(&pen);
  RGBColor colour;
  GetForeColor(&colour);
  PenSize(3, 3);
  if (GetControlHilite(control) == kInactiveHilite) {
    const RGBColor grey{0xBBBB, 0xBBBB, 0xBBBB};
    RGBForeColor(&grey);
  }
  Rect r{};
  GetControlBounds(control, &r);
  // The 3-pixel pen draws inward from this larger frame, which leaves a 1-pixel gap around the
  // button. SetItemRect clears the same 4 pixels, so the two numbers must change together.
  InsetRect(&r, -4, -4);
  FrameRoundRect(&r, 16, 16);
  RGBForeColor(&colour);
  SetPenState(&pen);
}

Boolean HasTextSelection(DialogRef dialog) {
  TEHandle te = dialog ? GetDialogTextEditHandle(dialog) : nullptr;
  // Equal ends are a bare insertion point and do not count as a selection.
  return te && *te && (**te).selStart != (**te).selEnd;
}

Boolean StandardDialogKeyFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit) {
  if (!event || event->what != keyDown) return false;
  return HandleDialogKey(dialog, event, itemHit, 1, 2);
}
