/*
 * Builds the standard controls from stream data or from parameters and decides what a click does
 * to each. Most classes read their own data after the base class has read its part, then call
 * MakeControlImp; settings such as the default flag, menu and content are afterwards kept in that
 * imp and reached through data tags. A finished click arrives in HotSpotResult, which changes the
 * value or just broadcasts it. Both pop-up classes share the helpers below, which keep the value
 * range in step with the menu. The icon buttons at the end derive from LControl and draw
 * themselves.
 */
#include "platform/ui/core/LButtons.h"

#include <cstring>

#include "platform/text/TextTables.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"

namespace {

// Copies the Pascal string with its length byte, hence title[0] + 1 bytes; a null title leaves the
// info's own default. What `kind` selects depends on the imp: the bevel size, live scrolling or
// the way a triangle faces.
SControlImpInfo ImpInfo(ConstStringPtr title, ResIDT textTraitsID, SInt16 kind = 0) {
  SControlImpInfo info;
  if (title) std::memcpy(info.title, title, title[0] + 1);
  info.textTraitsID = textTraitsID;
  info.kind = kind;
  return info;
}

// The pop-up menu of `menuID`: the resource's (shared with whoever else
// asks for it), else a new empty menu the control owns.
MenuRef LoadPopupMenu(ResIDT menuID, MenuRef* owned) {
  // A menu found here leaves *owned untouched. The destructors dispose of fOwnedMenu alone, so a
  // shared menu outlives the control.
  if (MenuRef m = GetMenu(menuID)) return m;
  const UInt8 empty[1] = {0};
  *owned = NewMenu(MenuID(menuID), empty);
  return *owned;
}

// The imp holds the menu, so it is asked each time. Null stands for a failed query as well as for
// a menu that is no longer valid, and the callers below treat both as having no menu.
MenuRef MenuOf(const LControlPane* pane) {
  MenuRef menu = nullptr;
  Size size = 0;
  if (pane->GetDataTag(0, kControlPopupButtonMenuHandleTag, sizeof menu, &menu, &size) != noErr) return nullptr;
  return menu && IsValidMenu(menu) ? menu : nullptr;
}

// Values 1..count (0..0 with no items); the value stays on an item.
void SetPopupMinMax(LControlPane* pane) {
  MenuRef menu = MenuOf(pane);
  const SInt32 count = menu ? CountMenuItems(menu) : 0;
  if (count == 0) {
    pane->SetMinValue(0);
    pane->SetMaxValue(0);
    return;
  }
  // The maximum goes up before the minimum, so that from 0..0 to 1..5 the range is never upside
  // down. The empty case above lowers the minimum first for the same reason.
  pane->SetMaxValue(count);
  pane->SetMinValue(1);
}

void PopupAppend(LControlPane* pane, ConstStr255Param text) {
  MenuRef menu = MenuOf(pane);
  if (!menu || !text) return;
  ::AppendMenu(menu, text);
  SetPopupMinMax(pane);
}

// Keeps the same item chosen when others are inserted in front of it. With value 3, one item
// inserted after item 1 makes the value 4; inserted after item 3 it leaves the value at 3.
void PopupInsert(LControlPane* pane, ConstStr255Param text, MenuItemIndex afterItem) {
  MenuRef menu = MenuOf(pane);
  if (!menu || !text) return;
  const SInt32 before = CountMenuItems(menu);
  ::InsertMenuItem(menu, text, afterItem);
  // Counted rather than taken as 1, since the Menu Manager can make several items out of one text.
  const SInt32 added = CountMenuItems(menu) - before;
  // The range must grow before the value moves: with the last of 4 items chosen and one inserted
  // in front, the new value 5 needs a maximum of 5.
  SetPopupMinMax(pane);
  if (added > 0 && pane->GetValue() > afterItem && before > 0) pane->SetValue(pane->GetValue() + added);
}

void PopupDelete(LControlPane* pane, MenuItemIndex item) {
  MenuRef menu = MenuOf(pane);
  if (!menu || item < 1 || item > CountMenuItems(menu)) return;
  const SInt32 value = pane->GetValue();
  ::DeleteMenuItem(menu, item);
  // Items behind the deleted one move up by one: with value 5, deleting item 2 gives 4. When the
  // chosen item itself goes, the number stays and so names the item that followed; if it was the
  // last, the range update below has to deal with it.
  if (value > item) pane->SetValue(value - 1);
  SetPopupMinMax(pane);
}

}  // namespace

// ---- LStdControl --------------------------------------------------------------

ClassIDT LStdControl::ImpIDForProcID(SInt16 procID) {
  // Pop-up variants add their width and font flags (1, 2, 4, 8).
  if ((procID & ~0x000F) == popupMenuProc || (procID & ~0x000F) == kControlPopupButtonProc) return FourCC("ipop");
  // Clearing the bit lets one case serve both forms: checkBoxProc with useWFont added is still a
  // check box.
  switch (procID & ~0x0008) {  // useWFont keeps the kind
    case pushButProc:
    case kControlPushButtonProc:
      return FourCC("ipbt");
    case checkBoxProc:
    case kControlCheckBoxProc:
    case kControlCheckBoxAutoToggleProc:
      return FourCC("icbx");
    case radioButProc:
    case kControlRadioButtonProc:
    case kControlRadioButtonAutoToggleProc:
      return FourCC("irdb");
    case scrollBarProc:
    case kControlScrollBarProc:
    case kControlScrollBarLiveProc:
      return FourCC("isba");
    case kControlBevelButtonSmallBevelProc:
    case kControlBevelButtonNormalBevelProc:
    case kControlBevelButtonLargeBevelProc:
      return FourCC("ibbt");
    case kControlTriangleProc:
    case kControlTriangleAutoToggleProc:
      return FourCC("idst");
    case kControlProgressBarProc:
      return FourCC("ipgb");
    case kControlSeparatorLineProc:
      return FourCC("isep");
    case kControlStaticTextProc:
      return FourCC("istx");
    case kControlPopupButtonProc:
    case popupMenuProc:
      return FourCC("ipop");
    default:
      // Zero means that no imp matches; InitStdControl turns it into an exception.
      return 0;
  }
}

LStdControl::LStdControl(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue,
                         SInt32 maxValue, SInt16 procID, ResIDT textTraitsID, ConstStringPtr title, SInt32 refCon)
    : LControlPane(info, valueMessage, value, minValue, maxValue), fProcID(procID), fRefCon(refCon) {
  InitStdControl(textTraitsID, title);
}

LStdControl::LStdControl(LStream* stream) : LControlPane(stream) {
  ResIDT traits = 0;
  Str255 title;
  *stream >> fProcID >> traits;
  // The title lies between the traits ID and the reference constant in the stream, so the reads
  // have to keep this order.
  stream->ReadPString(title);
  *stream >> fRefCon;
  InitStdControl(traits, title);
}

// Shared by both constructors, and run only once fProcID is set, since the imp and its kind are
// derived from it.
void LStdControl::InitStdControl(ResIDT textTraitsID, ConstStringPtr title) {
  const ClassIDT imp = ImpIDForProcID(fProcID);
  // Throwing from within the constructor means that no control comes into being without an imp.
  if (imp == 0) ThrowOSErr(paramErr);
  SInt16 kind = 0;
  if ((fProcID & ~8) == kControlScrollBarLiveProc) kind = 1;
  // The three bevel procs follow one another, so the difference gives 0 for small, 1 for normal
  // and 2 for large.
  if (fProcID >= kControlBevelButtonSmallBevelProc && fProcID <= kControlBevelButtonLargeBevelProc)
    kind = SInt16(fProcID - kControlBevelButtonSmallBevelProc);
  MakeControlImp(imp, ImpInfo(title, textTraitsID, kind));
}

// Radio buttons take the same route here as in LRadioButton; the other kinds use the plain setter.
void LStdControl::SetValue(SInt32 value) {
  if (ImpIDForProcID(fProcID) == FourCC("irdb")) SetRadioValue(value);
  else LControlPane::SetValue(value);
}

void LStdControl::HotSpotResult(SInt16 hotSpot) {
  switch (hotSpot) {
    case kControlCheckBoxPart:
      // Anything other than 1 turns on, so a mixed box (2) goes to 1 on the first click and to 0
      // on the second.
      SetValue(fValue == 1 ? 0 : 1);
      break;
    case kControlRadioButtonPart:
      SetValue(1);
      break;
    case kControlTrianglePart:
      // Without auto-toggle the value stays as it is, and the message leaves it to a listener to
      // open or close the triangle.
      if ((fProcID & ~8) == kControlTriangleAutoToggleProc) SetValue(fValue ? 0 : 1);
      else BroadcastValueMessage();
      break;
    case kControlButtonPart:
      BroadcastValueMessage();
      break;
    default:
      break;  // scroll-bar parts act while tracked; menus set the value
  }
}

LStdPopupMenu::LStdPopupMenu(LStream* stream) : LStdControl(stream) {
  // The Control Manager's convention: the menu ID in the minimum.
  MenuRef menu = LoadPopupMenu(ResIDT(fMinValue), &fOwnedMenu);
  // The imp needs the menu before SetMenuMinMax runs, because that asks the imp for it to count
  // the items.
  SetDataTag(0, kControlPopupButtonMenuHandleTag, sizeof menu, &menu);
  // The minimum still holds the menu ID, which must not act as a limit. Starting from 0..0, a menu
  // of 5 items ends up with the range 1..5.
  fMinValue = fMaxValue = fValue = 0;
  SetMenuMinMax();
}

LStdPopupMenu::~LStdPopupMenu() {
  if (fOwnedMenu) DisposeMenu(fOwnedMenu);
}

MenuRef LStdPopupMenu::GetMacMenuH() const { return MenuOf(this); }
void LStdPopupMenu::AppendMenu(ConstStr255Param itemText) { PopupAppend(this, itemText); }
void LStdPopupMenu::InsertMenuItem(ConstStr255Param itemText, MenuItemIndex afterItem) {
  PopupInsert(this, itemText, afterItem);
}
void LStdPopupMenu::DeleteMenuItem(MenuItemIndex item) { PopupDelete(this, item); }
void LStdPopupMenu::SetMenuMinMax() { SetPopupMinMax(this); }

// The choice has set the value (and broadcast it).
void LStdPopupMenu::HotSpotResult(SInt16) {}

// ---- buttons --------------------------------------------------------------------

LPushButton::LPushButton(const SPaneInfo& info, MessageT valueMessage, ConstStringPtr title, ResIDT textTraitsID,
                         ClassIDT impID)
    : LControlPane(info, valueMessage, 0, 0, 0) {
  MakeControlImp(impID, ImpInfo(title, textTraitsID));
}

LPushButton::LPushButton(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  Str255 title;
  stream->ReadPString(title);
  ResIDT traits = 0;
  bool isDefault = false;
  *stream >> traits >> isDefault;
  MakeControlImp(impID, ImpInfo(title, traits));
  // The flag is stored in the imp, so it can be set only after MakeControlImp.
  if (isDefault) SetDefaultButton(true);
}

// An imp that fails the query counts as not being the default button.
Boolean LPushButton::IsDefaultButton() const {
  Boolean isDefault = false;
  Size size = 0;
  return GetDataTag(0, kControlPushButtonDefaultTag, sizeof isDefault, &isDefault, &size) == noErr && isDefault;
}

// Widens the clip for a default button, so that its ring can be drawn around the frame. Any other
// button keeps the clip the base class has set.
Boolean LPushButton::FocusDraw(LPane* subPane) {
  if (!LControlPane::FocusDraw(subPane)) return false;
  if (!IsDefaultButton()) return true;
  // The ring lies outside the frame, which the clip would cut it to.
  Rect ring, outer;
  if (!CalcPortFrameRect(ring)) return true;
  // Four pixels on each side: a frame with top 100, left 50, bottom 120, right 130 gives a ring of
  // 96, 46, 124, 134.
  InsetRect(&ring, -4, -4);
  // The ring may not spill over what the view reveals; without a view, the whole port is the
  // limit.
  if (LView* super = GetSuperView()) {
    super->GetRevealedRect(outer);
  } else {
    GrafPtr port = GetMacPort();
    outer = Rect{0, 0, SInt16(port->portRect.bottom - port->portRect.top),
                 SInt16(port->portRect.right - port->portRect.left)};
  }
  Rect clip;
  if (!SectRect(&ring, &outer, &clip)) return true;
  Point origin{0, 0};
  // The clip so far is in port coordinates, but ClipRect wants local ones. Converting the port's
  // origin gives the shift: if it comes out as h -50, v -100, a clip with left 46 and top 96 moves
  // to -4, -4.
  PortToLocalPoint(origin);
  OffsetRect(&clip, origin.h, origin.v);
  ClipRect(&clip);
  return true;
}

void LPushButton::SetDefaultButton(Boolean isDefault) {
  if (IsDefaultButton() == isDefault) return;
  SetDataTag(0, kControlPushButtonDefaultTag, sizeof isDefault, &isDefault);
  // RefreshRing doesn't test the flag, so the area is redrawn when the ring goes away as well as
  // when it appears.
  RefreshRing();
}

void LPushButton::Refresh() {
  LControlPane::Refresh();
  // Enabled, activated or changed, the ring changes with the button.
  if (IsDefaultButton()) RefreshRing();
}

void LPushButton::RefreshRing() {
  // The ring lies outside the frame, within the view (what RefreshRect,
  // cut to the frame, would leave out).
  Rect ring, outer, r;
  if (!IsVisible() || !CalcPortFrameRect(ring)) return;
  InsetRect(&ring, -4, -4);
  if (LView* super = GetSuperView()) {
    super->GetRevealedRect(outer);
  } else {
    outer = ring;
  }
  // Both rectangles are in port coordinates, so nothing is converted here; a ring wholly outside
  // the revealed area invalidates nothing.
  if (SectRect(&ring, &outer, &r)) InvalPortRect(&r);
}

// A push button has no state to keep, so a click only sends the message.
void LPushButton::HotSpotResult(SInt16) { BroadcastValueMessage(); }

LBevelButton::LBevelButton(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  SInt16 bevelProc = 0, contentType = 0;
  ResIDT contentID = 0, menuID = 0, traits = 0;
  Str255 title;
  *stream >> bevelProc >> fBehavior >> contentType >> contentID >> menuID >> traits;
  // Both behaviours store 1 on a click, which needs a maximum of at least 1.
  if (fBehavior & (kControlBehaviorToggles | kControlBehaviorSticky)) RaiseMaxToOne();
  stream->ReadPString(title);
  SInt16 placement = 0, alignment = 0, offset = 0, graphicAlignment = 0, offsetH = 0, offsetV = 0;
  bool centerGlyph = false;
  *stream >> placement >> alignment >> offset >> graphicAlignment >> offsetH >> offsetV >> centerGlyph;
  MakeControlImp(impID, ImpInfo(title, traits, bevelProc));
  // The content goes in through a data tag, hence after the imp is made. Text-only buttons already
  // have their title from ImpInfo, and an icon reference can't be given as a resource ID.
  if (contentType != kControlContentTextOnly && contentType != kControlContentIconRef) {
    ControlButtonContentInfo info{contentType, {contentID}};
    SetContentInfo(info);
  }
}

LBevelButton::LBevelButton(const SPaneInfo& info, MessageT valueMessage, SInt16 bevelProc, SInt16 behavior,
                           ConstStringPtr title, ClassIDT impID)
    : LControlPane(info, valueMessage, 0, 0, 1), fBehavior(behavior) {
  MakeControlImp(impID, ImpInfo(title, 0, bevelProc));
}

OSStatus LBevelButton::SetContentInfo(const ControlButtonContentInfo& info) {
  return SetDataTag(kControlButtonPart, kControlBevelButtonContentTag, sizeof info, &info);
}

OSStatus LBevelButton::GetContentInfo(ControlButtonContentInfo& outInfo) const {
  Size size = 0;
  return GetDataTag(kControlButtonPart, kControlBevelButtonContentTag, sizeof outInfo, &outInfo, &size);
}

void LBevelButton::HotSpotResult(SInt16) {
  // Sticky is tested first and so wins when both bits are set. A click leaves such a button at 1,
  // and turning it off is up to other code; a toggling one alternates between 1 and 0.
  if (fBehavior & kControlBehaviorSticky) SetValue(1);
  else if (fBehavior & kControlBehaviorToggles) SetValue(fValue == 1 ? 0 : 1);
  else BroadcastValueMessage();
}

LCheckBox::LCheckBox(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  RaiseMaxToOne();
  Str255 title;
  stream->ReadPString(title);
  ResIDT traits = 0;
  *stream >> traits;
  MakeControlImp(impID, ImpInfo(title, traits));
}

// The maximum is the mixed value, so the program can show a mixed state, although a click never
// produces one.
LCheckBox::LCheckBox(const SPaneInfo& info, MessageT valueMessage, SInt32 value, ConstStringPtr title,
                     ClassIDT impID)
    : LControlPane(info, valueMessage, value, 0, kControlCheckBoxMixedValue) {
  MakeControlImp(impID, ImpInfo(title, 0));
}

// From mixed (2) the clicks run 1, 0, 1 and so on.
void LCheckBox::HotSpotResult(SInt16) { SetValue(fValue == 1 ? 0 : 1); }

LRadioButton::LRadioButton(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  RaiseMaxToOne();
  Str255 title;
  stream->ReadPString(title);
  ResIDT traits = 0;
  *stream >> traits;
  MakeControlImp(impID, ImpInfo(title, traits));
}

LRadioButton::LRadioButton(const SPaneInfo& info, MessageT valueMessage, SInt32 value, ConstStringPtr title,
                           ClassIDT impID)
    : LControlPane(info, valueMessage, value, 0, 1) {
  MakeControlImp(impID, ImpInfo(title, 0));
}

void LRadioButton::SetValue(SInt32 value) { SetRadioValue(value); }

// Clicking a button that is already on leaves it on; a click can't turn off the radio button it
// lands on.
void LRadioButton::HotSpotResult(SInt16) { SetValue(1); }

LDisclosureTriangle::LDisclosureTriangle(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  RaiseMaxToOne();
  bool autoToggle = true, facesLeft = false;
  *stream >> autoToggle >> facesLeft;
  fAutoToggle = autoToggle;
  // Kind 1 selects the triangle that faces left, 0 the usual one.
  MakeControlImp(impID, ImpInfo(nullptr, 0, facesLeft ? 1 : 0));
}

LDisclosureTriangle::LDisclosureTriangle(const SPaneInfo& info, MessageT valueMessage, SInt32 value,
                                         Boolean autoToggle, ClassIDT impID)
    : LControlPane(info, valueMessage, value, 0, 1), fAutoToggle(autoToggle) {
  MakeControlImp(impID, ImpInfo(nullptr, 0));
}

// With auto-toggle any nonzero value goes to 0, and 0 goes to 1. Otherwise the click is only
// reported and the value waits for a listener.
void LDisclosureTriangle::HotSpotResult(SInt16) {
  if (fAutoToggle) SetValue(fValue ? 0 : 1);
  else BroadcastValueMessage();
}

LSeparatorLine::LSeparatorLine(LStream* stream, ClassIDT impID) : LControlPane(stream, false) {
  MakeControlImp(impID, ImpInfo(nullptr, 0));
}

LSeparatorLine::LSeparatorLine(const SPaneInfo& info, ClassIDT impID) : LControlPane(info, 0, 0, 0, 0) {
  MakeControlImp(impID, ImpInfo(nullptr, 0));
}

// ---- pop-up button ------------------------------------------------------------------

LPopupButton::LPopupButton(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  Str255 title;
  stream->ReadPString(title);
  ResIDT traits = 0, menuID = 0;
  SInt16 titleWidth = 0, titleJust = 0;
  bool fixedWidth = false;
  *stream >> traits >> menuID >> titleWidth >> titleJust >> fixedWidth;
  MakeControlImp(impID, ImpInfo(title, traits));
  // The impID parameter may choose another imp, which has no title area to set; the cast then
  // gives null and the width and justification are dropped.
  if (auto* imp = dynamic_cast<LAMPopupButtonImp*>(fControlImp)) imp->SetTitleArea(titleWidth, titleJust);
  MenuRef menu = LoadPopupMenu(menuID, &fOwnedMenu);
  SetDataTag(0, kControlPopupButtonMenuHandleTag, sizeof menu, &menu);
  // Saved before the range is rebuilt from the menu, and applied at the end once the limits are
  // known.
  const SInt32 initial = fLayoutValue;
  fMinValue = fMaxValue = fValue = 0;
  SetMenuMinMax();
  // The field is written directly, not through SetValue. With 5 items, an initial 9 becomes 5;
  // with an empty menu the range is 0..0 and the result 0. A layout value of 0 or less keeps what
  // SetMenuMinMax left.
  if (initial > 0) fValue = std::clamp(initial, fMinValue, fMaxValue);
}

LPopupButton::~LPopupButton() {
  if (fOwnedMenu) DisposeMenu(fOwnedMenu);
}

MenuRef LPopupButton::GetMacMenuH() const { return MenuOf(this); }
void LPopupButton::AppendMenu(ConstStr255Param itemText) { PopupAppend(this, itemText); }
void LPopupButton::InsertMenuItem(ConstStr255Param itemText, MenuItemIndex afterItem) {
  PopupInsert(this, itemText, afterItem);
}
void LPopupButton::DeleteMenuItem(MenuItemIndex item) { PopupDelete(this, item); }
void LPopupButton::SetMenuMinMax() { SetPopupMinMax(this); }

// ---- static text and progress bar -------------------------------------------------

LStaticText::LStaticText(LStream* stream, ClassIDT impID) : LControlPane(stream, false) {
  ResIDT traits = 0;
  Str255 text;
  *stream >> traits;
  stream->ReadPString(text);
  MakeControlImp(impID, ImpInfo(nullptr, traits));
  // The text is the control's descriptor rather than its title, so it is handed over separately
  // once the imp exists.
  fControlImp->SetDescriptor(text);
}

LStaticText::LStaticText(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, ClassIDT impID)
    : LControlPane(info, 0, 0, 0, 0) {
  MakeControlImp(impID, ImpInfo(nullptr, textTraitsID));
  if (text) fControlImp->SetDescriptor(text);
}

void LStaticText::SetCFDescriptor(CFStringRef text) {
  // The tag's data is the reference itself, so its address and size are passed, not the
  // characters. A null reference leaves the present text alone.
  if (text) SetDataTag(0, kControlStaticTextCFStringTag, sizeof text, &text);
}

CFStringRef LStaticText::CopyCFDescriptor() const {
  CFStringRef s = nullptr;
  Size size = 0;
  if (GetDataTag(0, kControlStaticTextCFStringTag, sizeof s, &s, &size) == noErr && s) return s;
  // Reached when the imp doesn't support the tag or has no such string.
  return LControlPane::CopyCFDescriptor();
}

LProgressBar::LProgressBar(LStream* stream, ClassIDT impID) : LControlPane(stream) {
  bool indeterminate = false;
  *stream >> indeterminate;
  MakeControlImp(impID, ImpInfo(nullptr, 0));
  // No refresh during construction: this is the starting state, not a change to one already on
  // screen.
  SetIndeterminateFlag(indeterminate, false);
}

LProgressBar::LProgressBar(const SPaneInfo& info, SInt32 value, SInt32 minValue, SInt32 maxValue,
                           Boolean indeterminate, ClassIDT impID)
    : LControlPane(info, 0, value, minValue, maxValue) {
  MakeControlImp(impID, ImpInfo(nullptr, 0));
  SetIndeterminateFlag(indeterminate, false);
}

Boolean LProgressBar::IsIndeterminate() const {
  Boolean on = false;
  Size size = 0;
  return GetDataTag(0, kControlProgressBarIndeterminateTag, sizeof on, &on, &size) == noErr && on;
}

void LProgressBar::SetIndeterminateFlag(Boolean indeterminate, Boolean refresh) {
  // The same flag again changes nothing to draw.
  const bool changed = IsIndeterminate() != bool(indeterminate);
  fControlImp->SetDataTag(0, kControlProgressBarIndeterminateTag, sizeof indeterminate, &indeterminate);
  if (refresh && changed) Refresh();
}

// ---- icon buttons ---------------------------------------------------------------------

LButton::LButton(LStream* stream) : LButton(stream, true) {}

// Reads two layouts: with a graphics type in front of the IDs, or, for LCicnButton, without one.
// Passing the wrong flag would shift all reads that follow.
LButton::LButton(LStream* stream, Boolean hasGraphicsType) : LControl(stream) {
  if (hasGraphicsType) *stream >> fGraphicsType;
  else fGraphicsType = FourCC("cicn");
  *stream >> fNormalID >> fPushedID;
}

LButton::LButton(const SPaneInfo& info, MessageT valueMessage, ResIDT normalID, ResIDT pushedID)
    : LControl(info, valueMessage, 0, 0, 0), fNormalID(normalID), fPushedID(pushedID) {}

void LButton::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  const IconTransformType transform = IsEnabled() && IsActive() ? kTransformNone : kTransformDisabled;
  PlotIconID(&frame, kAlignNone, transform, fPushed ? fPushedID : fNormalID);
}

void LButton::HotSpotAction(SInt16, Boolean currInside, Boolean) {
  // Tracking may call this repeatedly; drawing only when the mouse crosses the edge avoids
  // needless redraws.
  if (fPushed == currInside) return;
  fPushed = currInside;
  DrawNow();
}

void LButton::HotSpotResult(SInt16) {
  if (fPushed) {
    fPushed = false;
    DrawNow();
  }
  // The button is drawn released before the message goes out, so it doesn't look pressed while a
  // listener works. Nothing touches the object after the broadcast.
  BroadcastValueMessage();
}

LCicnButton::LCicnButton(LStream* stream) : LButton(stream, false) {}

LToggleButton::LToggleButton(LStream* stream) : LControl(stream) {
  RaiseMaxToOne();
  *stream >> fGraphicsType >> fOnID >> fOnClickID >> fOffID >> fOffClickID >> fTransitionID;
}

// Picks one of four icons: with value 1, fOnClickID while pressed and fOnID otherwise; with value
// 0, the two off icons in the same way.
ResIDT LToggleButton::CurrentIconID() const {
  if (fValue) return fPushed ? fOnClickID : fOnID;
  return fPushed ? fOffClickID : fOffID;
}

void LToggleButton::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  const IconTransformType transform = IsEnabled() && IsActive() ? kTransformNone : kTransformDisabled;
  PlotIconID(&frame, kAlignNone, transform, CurrentIconID());
}

void LToggleButton::HotSpotAction(SInt16, Boolean currInside, Boolean) {
  if (fPushed == currInside) return;
  fPushed = currInside;
  DrawNow();
}

void LToggleButton::HotSpotResult(SInt16) {
  // Cleared before the value changes, so drawing from here on shows the resting icon: a button
  // that was on goes from fOnClickID to fOffID.
  fPushed = false;
  SetValue(fValue ? 0 : 1);
  Refresh();
}
