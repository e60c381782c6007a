/*
 * Supplies the looks and mouse handling that a control pane borrows: buttons, pop-up, scroll bar,
 * separator, triangle, static text and progress bar. LControlImp holds the title, text traits,
 * kind and pressed part; the classes derived from it add their shape, part codes and data tags.
 * The value stays in the pane and is read afresh at each draw, so Init must have given the pane
 * first. Tracking changes fPressedPart and redraws at once, and DrawState turns that field into
 * the theme's look. Pop-up and scroll bar track in their own way, because a menu or a repeating
 * arrow does not fit the base's loop.
 */
#include "platform/ui/core/LControlImp.h"

#include <algorithm>
#include <cstring>

#include "platform/events/Events.h"
#include "platform/events/Mouse.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/text/TextTables.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/ControlData.h"
#include "platform/ui/core/LScrollerView.h"

namespace {

constexpr SInt32 kBarCell = 16;  // arrow and thumb length of a scroll bar

// The thumb's length on a track: one cell, or with a view size the share
// of the track the view is of range + view, in whole cells.
SInt32 ThumbLength(SInt32 track, SInt64 range, SInt32 viewSize) {
  SInt64 length = kBarCell;
  // The share is rounded down to whole cells but not below one: a track of 160 with a range of 100
  // and a view of 60 gives 160 * 60 / 160 = 60, cut to 48.
  if (viewSize > 0 && range >= 0 && track > 0)
    length = std::max<SInt64>(kBarCell, SInt64(track) * viewSize / (range + viewSize) / kBarCell * kBarCell);
  return SInt32(std::min<SInt64>(length, std::max<SInt32>(track, 0)));
}

// A plain cast would wrap 32768 round to -32768 and throw the drawing to the other side; clamping
// keeps it at the edge.
SInt16 PinDrawCoord(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

using control_data::GetFixed;
using control_data::SetFixed;

}  // namespace

LControlImp::LControlImp(LStream*) {}

void LControlImp::Init(LControlPane* pane, const SControlImpInfo& info) {
  fPane = pane;
  std::memcpy(fTitle, info.title, info.title[0] + 1);
  fTextTraitsID = info.textTraitsID;
  fKind = info.kind;
}

// Asks the virtual PointInHotSpot, so a class that overrides that test also changes what a click
// finds.
SInt16 LControlImp::FindHotSpot(Point local) const { return PointInHotSpot(local, 1) ? 1 : 0; }

Boolean LControlImp::PointInHotSpot(Point local, SInt16) const {
  const Rect frame = LocalFrame();
  return PtInRect(local, &frame);
}

Boolean LControlImp::TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) {
  // Goes to the base's tracking by its own name; calling the pane's TrackHotSpot would lead
  // straight back here without end.
  return fPane->TrackHotSpotAsControl(hotSpot, local, modifiers);
}

void LControlImp::HotSpotAction(SInt16 hotSpot, Boolean currInside, Boolean) {
  const SInt16 pressed = currInside ? hotSpot : 0;
  // The scroll bar's arrows call this at each pass of their loop; only a change of the pressed
  // part needs a redraw.
  if (pressed == fPressedPart) return;
  fPressedPart = pressed;
  fPane->DrawNow();
}

void LControlImp::DoneTracking(SInt16, Boolean) {
  if (fPressedPart == 0) return;
  fPressedPart = 0;
  fPane->DrawNow();
}

StringPtr LControlImp::GetDescriptor(Str255 outTitle) const {
  std::memcpy(outTitle, fTitle, fTitle[0] + 1);
  return outTitle;
}

void LControlImp::SetDescriptor(ConstStringPtr title) {
  // memmove allows the new title to overlap fTitle; a null title leaves the old one in place.
  if (title) std::memmove(fTitle, title, title[0] + 1);
}

OSStatus LControlImp::SetDataTag(SInt16, FourCharCode, Size, const void*) { return errDataNotSupported; }

OSStatus LControlImp::GetDataTag(SInt16, FourCharCode, Size, void*, Size*) const { return errDataNotSupported; }

ThemeDrawState LControlImp::DrawState(SInt16 part) const {
  // Tested before the press, so a control disabled while held down is drawn inactive. Part 0 asks
  // about the control as a whole and matches whichever part is pressed.
  if (!fPane->IsActive() || !fPane->IsEnabled()) return kThemeStateInactive;
  if (fPressedPart != 0 && (part == 0 || part == fPressedPart)) return kThemeStatePressed;
  return kThemeStateActive;
}

Rect LControlImp::LocalFrame() const {
  Rect frame{0, 0, 0, 0};
  fPane->CalcLocalFrameRect(frame);
  return frame;
}

void LControlImp::ApplyTextTraits() const {
  if (fTextTraitsID == 0) return;
  if (Handle h = GetResource(kTextTraitsType, fTextTraitsID)) {
    SInt16 just = 0;
    SetPortTextTraits(h, &just);
  }
}

ThemeButtonValue LControlImp::ButtonValueOf(SInt32 value) {
  return value == kControlCheckBoxMixedValue ? kThemeButtonMixed : value ? kThemeButtonOn : kThemeButtonOff;
}

void LControlImp::DrawTitleIn(const Rect& box, ConstStringPtr text) const {
  if (!text || text[0] == 0) return;
  ApplyTextTraits();
  FontInfo fi;
  GetFontInfo(&fi);
  // A line of 16 is centred in the box: with a height of 20 the text starts 2 below the top, and
  // in a box lower than 16 it starts at the top. MoveTo wants the baseline, so the ascent is
  // added.
  MoveTo(box.left, PinDrawCoord(box.top + std::max<SInt32>(0, (box.bottom - box.top - 16) / 2) + fi.ascent));
  if (DrawState() != kThemeStateInactive) {
    DrawString(text);
    return;
  }
  // A disabled control's title is greyed, or a terminal shows it like an
  // enabled one.
  RGBColor saved;
  // The grey is set in the port, which others draw in as well, so the old colour is put back
  // afterwards.
  GetForeColor(&saved);
  (void)SetThemeTextColor(kThemeTextColorPushButtonInactive, 32, true);
  DrawString(text);
  RGBForeColor(&saved);
}

Rect LControlImp::ButtonFocusMark(ThemeButtonKind kind) const {
  // StringWidth measures with the port's font, so the traits must be set first.
  ApplyTextTraits();
  return ThemeButtonFocusMark(LocalFrame(), kind, DrawState(), StringWidth(fTitle));
}

void LControlImp::DrawThemeButtonKind(ThemeButtonKind kind, ThemeButtonValue value,
                                      ThemeButtonAdornment adornment) const {
  const Rect frame = LocalFrame();
  const ThemeButtonDrawInfo info{DrawState(), value, adornment};
  DrawThemeButton(&frame, kind, &info, nullptr, nullptr, nullptr, 0);
  Rect content;
  GetThemeButtonContentBounds(&frame, kind, &info, &content);
  DrawTitleIn(content, fTitle);
}

// ---- buttons ----------------------------------------------------------------

void LAMPushButtonImp::DrawSelf() {
  DrawThemeButtonKind(kThemePushButton, kThemeButtonOff, fDefault ? kThemeAdornmentDefault : kThemeAdornmentNone);
}

SInt16 LAMPushButtonImp::FindHotSpot(Point local) const {
  // Hands out the button's part code instead of the base's 1; this code then comes back as the hot
  // spot in tracking and in HotSpotResult.
  return PointInHotSpot(local, kControlButtonPart) ? kControlButtonPart : 0;
}

SInt16 LAMPushButtonImp::GetKeyFocusPart() const { return kControlButtonPart; }

Rect LAMPushButtonImp::GetKeyFocusMark() const { return ButtonFocusMark(kThemePushButton); }

OSStatus LAMPushButtonImp::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  if (tag != kControlPushButtonDefaultTag) return LControlImp::SetDataTag(part, tag, size, data);
  return SetFixed(size, data, &fDefault);
}

OSStatus LAMPushButtonImp::GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer,
                                      Size* outSize) const {
  if (tag != kControlPushButtonDefaultTag) return LControlImp::GetDataTag(part, tag, bufferSize, buffer, outSize);
  return GetFixed(fDefault, bufferSize, buffer, outSize);
}

void LAMCheckBoxImp::DrawSelf() { DrawThemeButtonKind(kThemeCheckBox, ButtonValueOf(fPane->GetValue()), 0); }

SInt16 LAMCheckBoxImp::FindHotSpot(Point local) const {
  return PointInHotSpot(local, kControlCheckBoxPart) ? kControlCheckBoxPart : 0;
}

SInt16 LAMCheckBoxImp::GetKeyFocusPart() const { return kControlCheckBoxPart; }

Rect LAMCheckBoxImp::GetKeyFocusMark() const { return ButtonFocusMark(kThemeCheckBox); }

void LAMRadioButtonImp::DrawSelf() { DrawThemeButtonKind(kThemeRadioButton, ButtonValueOf(fPane->GetValue()), 0); }

SInt16 LAMRadioButtonImp::FindHotSpot(Point local) const {
  return PointInHotSpot(local, kControlRadioButtonPart) ? kControlRadioButtonPart : 0;
}

SInt16 LAMRadioButtonImp::GetKeyFocusPart() const { return kControlRadioButtonPart; }

Rect LAMRadioButtonImp::GetKeyFocusMark() const { return ButtonFocusMark(kThemeRadioButton); }

LAMBevelButtonImp::~LAMBevelButtonImp() {
  if (fContent.contentType == kControlContentIconRef && fContent.u.iconRef) ReleaseIconRef(fContent.u.iconRef);
}

void LAMBevelButtonImp::DrawSelf() {
  const ThemeButtonKind kind = fKind == 0 ? kThemeSmallBevelButton : fKind == 2 ? kThemeLargeBevelButton
                                                                               : kThemeBevelButton;
  DrawThemeButtonKind(kind, ButtonValueOf(fPane->GetValue()), 0);
  const Rect frame = LocalFrame();
  const IconTransformType transform = DrawState() == kThemeStateInactive ? kTransformDisabled : kTransformNone;
  // The icon goes over the finished button and title. Content that is neither an icon reference
  // nor text only is plotted by its resource ID, where 0 means none.
  if (fContent.contentType == kControlContentIconRef && fContent.u.iconRef)
    PlotIconRef(&frame, kAlignNone, transform, 0, fContent.u.iconRef);
  else if (fContent.contentType != kControlContentTextOnly && fContent.u.resID != 0)
    PlotIconID(&frame, kAlignNone, transform, fContent.u.resID);
}

SInt16 LAMBevelButtonImp::FindHotSpot(Point local) const {
  return PointInHotSpot(local, kControlButtonPart) ? kControlButtonPart : 0;
}

SInt16 LAMBevelButtonImp::GetKeyFocusPart() const { return kControlButtonPart; }

Rect LAMBevelButtonImp::GetKeyFocusMark() const { return ButtonFocusMark(kThemeBevelButton); }

OSStatus LAMBevelButtonImp::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  if (tag != kControlBevelButtonContentTag) return LControlImp::SetDataTag(part, tag, size, data);
  ControlButtonContentInfo info;
  const OSStatus err = SetFixed(size, data, &info);
  if (err != noErr) return err;
  // The new icon is acquired before the old one is released: when both are the same icon, its
  // count cannot reach zero in between.
  if (info.contentType == kControlContentIconRef && info.u.iconRef) AcquireIconRef(info.u.iconRef);
  if (fContent.contentType == kControlContentIconRef && fContent.u.iconRef) ReleaseIconRef(fContent.u.iconRef);
  fContent = info;
  return noErr;
}

OSStatus LAMBevelButtonImp::GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer,
                                       Size* outSize) const {
  if (tag != kControlBevelButtonContentTag) return LControlImp::GetDataTag(part, tag, bufferSize, buffer, outSize);
  return GetFixed(fContent, bufferSize, buffer, outSize);
}

// ---- pop-up button --------------------------------------------------------------

void LAMPopupButtonImp::SetTitleArea(SInt16 width, SInt16 just) {
  fTitleWidth = std::max<SInt16>(width, 0);
  fTitleJust = just;
}

void LAMPopupButtonImp::DrawSelf() {
  Rect frame = LocalFrame();
  if (fTitleWidth > 0 && fTitle[0] > 0) {
    Rect title = frame;
    // With a frame of 10..200 and a title width of 80 the title has 10..90 and the box 90..200; a
    // title area wider than the frame stops at its right edge.
    title.right = PinDrawCoord(std::min<SInt32>(SInt32(frame.left) + fTitleWidth, frame.right));
    frame.left = title.right;
    ApplyTextTraits();
    const SInt32 room = SInt32(title.right) - title.left, width = StringWidth(fTitle);
    if (fTitleJust == teFlushRight || fTitleJust == teCenter) {
      // Right: the title ends a few pixels short of the box.
      const SInt32 shift = fTitleJust == teCenter ? (room - width) / 2 : room - width - 4;
      // In a room of 80 a title 50 wide moves by 26 for the right and by 15 for the centre. One
      // that is too wide gives a negative shift, and the 0 keeps its start in view.
      title.left = PinDrawCoord(SInt32(title.left) + std::max<SInt32>(0, shift));
    }
    DrawTitleIn(title, fTitle);
  }
  const ThemeButtonDrawInfo info{DrawState(), kThemeButtonOff, kThemeAdornmentNone};
  DrawThemeButton(&frame, kThemePopupButton, &info, nullptr, nullptr, nullptr, 0);
  Rect content;
  GetThemeButtonContentBounds(&frame, kThemePopupButton, &info, &content);
  const SInt32 value = fPane->GetValue();
  // Menu items count from 1, so a value of 0 or past the last item leaves the box blank.
  if (fMenu && value >= 1 && value <= CountMenuItems(fMenu)) {
    Str255 item;
    GetMenuItemText(fMenu, MenuItemIndex(value), item);
    DrawTitleIn(content, item);
  }
}

SInt16 LAMPopupButtonImp::FindHotSpot(Point local) const {
  return PointInHotSpot(local, kControlMenuPart) ? kControlMenuPart : 0;
}

// Without a menu there is nothing to open, and 0 makes the pane decline the key focus.
SInt16 LAMPopupButtonImp::GetKeyFocusPart() const { return fMenu ? SInt16(kControlMenuPart) : SInt16(0); }

// The chosen item in the box, right of the title.
Rect LAMPopupButtonImp::GetKeyFocusMark() const {
  Rect frame = LocalFrame();
  if (fTitleWidth > 0 && fTitle[0] > 0) frame.left = PinDrawCoord(std::min<SInt32>(SInt32(frame.left) + fTitleWidth, frame.right));
  const ThemeButtonDrawInfo info{DrawState(), kThemeButtonOff, kThemeAdornmentNone};
  Rect content = frame;
  GetThemeButtonContentBounds(&frame, kThemePopupButton, &info, &content);
  return content;
}

Boolean LAMPopupButtonImp::PointInHotSpot(Point local, SInt16) const {
  const Rect frame = LocalFrame();
  return fMenu && PtInRect(local, &frame);
}

Boolean LAMPopupButtonImp::TrackHotSpot(SInt16, Point, SInt16) {
  if (!fMenu) return false;
  // The implementation is deleted along with its pane. The pane is therefore kept in a local, and
  // after the menu and after the value message the watch is asked before a member is touched.
  LControlPane* pane = fPane;
  StDeletionWatch watch(pane);
  const Rect frame = LocalFrame();
  pane->FocusDraw();
  // The menu opens over the box, right of the title.
  const SInt32 boxLeft =
      fTitleWidth > 0 && fTitle[0] > 0 ? std::min<SInt32>(SInt32(frame.left) + fTitleWidth, frame.right) : frame.left;
  Point global{frame.top, PinDrawCoord(boxLeft)};
  LocalToGlobal(&global);
  fPressedPart = kControlMenuPart;
  pane->DrawNow();
  const SInt32 count = CountMenuItems(fMenu);
  // The item placed at the opening point must be one of the menu's: value 0 becomes 1, and value 9
  // in a menu of 5 becomes 5.
  const MenuItemIndex current = MenuItemIndex(std::clamp<SInt32>(pane->GetValue(), 1, std::max<SInt32>(1, count)));
  const SInt32 choice = PopUpMenuSelect(fMenu, global.v, global.h, current);
  if (watch.Gone()) return false;
  fPressedPart = 0;
  const SInt32 item = choice & 0xFFFF;
  // The result carries the menu ID in its high half and the item in the low one: 0x00800003 is
  // item 3 of menu 128. No choice gives item 0, and a submenu's choice bears another ID, so
  // neither counts.
  const bool chosen = (choice >> 16) == GetMenuID(fMenu) && item != 0;
  if (chosen) {
    // The value message goes out even when the same item is chosen again.
    if (item == pane->GetValue()) pane->BroadcastValueMessage();
    else pane->SetValue(item);
    if (watch.Gone()) return false;
  }
  pane->DrawNow();
  return chosen;
}

OSStatus LAMPopupButtonImp::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  if (tag != kControlPopupButtonMenuHandleTag) return LControlImp::SetDataTag(part, tag, size, data);
  // Only the handle is stored; the pane's value and range stay as they are.
  return SetFixed(size, data, &fMenu);
}

OSStatus LAMPopupButtonImp::GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer,
                                       Size* outSize) const {
  if (tag != kControlPopupButtonMenuHandleTag) return LControlImp::GetDataTag(part, tag, bufferSize, buffer, outSize);
  return GetFixed(fMenu, bufferSize, buffer, outSize);
}

// ---- scroll bar -----------------------------------------------------------------

namespace {

bool Vertical(const Rect& r) { return (r.bottom - r.top) > (r.right - r.left); }

}  // namespace

LAMScrollBarImp::Parts LAMScrollBarImp::CalcParts() const {
  const Rect b = LocalFrame();
  const bool vertical = Vertical(b);
  const SInt32 start = vertical ? b.top : b.left;
  const SInt32 end = vertical ? b.bottom : b.right;
  // A bar shorter than two cells splits its length between the arrows: 20 gives 10 each and a
  // track of 0.
  const SInt32 arrow = std::min<SInt32>(kBarCell, (end - start) / 2);
  const SInt32 trackStart = start + arrow, trackEnd = end - arrow;
  const SInt64 range = SInt64(fPane->GetMaxValue()) - fPane->GetMinValue();
  const auto* bar = dynamic_cast<const LScrollBar*>(fPane);
  const SInt32 thumbLength = ThumbLength(trackEnd - trackStart, range, bar ? bar->GetViewSize() : 0);
  const SInt32 travel = trackEnd - trackStart - thumbLength;
  SInt32 thumbAt = trackStart;
  // In a bar of 0..200 the track is 16..184, and a thumb of 16 can travel 152: value 50 of 0..100
  // puts it at 16 + 76 = 92. The test also keeps a zero range out of the division.
  if (range > 0 && travel > 0)
    thumbAt += SInt32((SInt64(fPane->GetValue()) - fPane->GetMinValue()) * travel / range);
  auto span = [&](SInt32 from, SInt32 to) {
    return vertical ? Rect{PinDrawCoord(from), b.left, PinDrawCoord(to), b.right} : Rect{b.top, PinDrawCoord(from), b.bottom, PinDrawCoord(to)};
  };
  Parts p;
  p.up = span(start, trackStart);
  p.down = span(trackEnd, end);
  // No thumb when the bar cannot move.
  const bool thumb = range > 0 && DrawState() != kThemeStateInactive && thumbLength > 0;
  // Without a thumb both page parts come out empty as well, so only the arrows keep an area.
  p.thumb = thumb ? span(thumbAt, thumbAt + thumbLength) : Rect{0, 0, 0, 0};
  p.pageUp = span(trackStart, thumb ? thumbAt : trackStart);
  p.pageDown = span(thumb ? thumbAt + thumbLength : trackStart, thumb ? trackEnd : trackStart);
  return p;
}

SInt32 LAMScrollBarImp::ValueAtThumb(SInt32 thumbStart) const {
  const Rect b = LocalFrame();
  const bool vertical = Vertical(b);
  const SInt32 start = vertical ? b.top : b.left;
  const SInt32 end = vertical ? b.bottom : b.right;
  const SInt32 arrow = std::min<SInt32>(kBarCell, (end - start) / 2);
  const SInt32 trackStart = start + arrow, trackEnd = end - arrow;
  const SInt64 range = SInt64(fPane->GetMaxValue()) - fPane->GetMinValue();
  const auto* bar = dynamic_cast<const LScrollBar*>(fPane);
  const SInt32 travel = trackEnd - trackStart - ThumbLength(trackEnd - trackStart, range, bar ? bar->GetViewSize() : 0);
  // No travel means no position to read a value from, so the value stands and the division below
  // is avoided.
  if (travel <= 0) return fPane->GetValue();
  const SInt64 at = std::clamp<SInt64>(thumbStart - trackStart, 0, travel);
  // CalcParts rounds down, so half the travel is added to round to the nearest value: with a
  // travel of 152 and 0..100, value 33 is drawn 50 into the track, and (50 * 100 + 76) / 152 gives
  // 33 again where plain division would give 32.
  return SInt32(fPane->GetMinValue() + (at * range + travel / 2) / travel);
}

void LAMScrollBarImp::DrawSelf() {
  const Rect frame = LocalFrame();
  const Parts parts = CalcParts();
  EraseRect(&frame);
  FrameRect(&frame);
  const ThemeButtonDrawInfo up{DrawState(kControlUpButtonPart), kThemeButtonOff, kThemeAdornmentNone};
  const ThemeButtonDrawInfo down{DrawState(kControlDownButtonPart), kThemeButtonOff, kThemeAdornmentNone};
  DrawThemeButton(&parts.up, kThemeArrowButton, &up, nullptr, nullptr, nullptr, 0);
  DrawThemeButton(&parts.down, kThemeArrowButton, &down, nullptr, nullptr, nullptr, 0);
  DrawScrollBarArrows(parts.up, parts.down, Vertical(frame));
  if (!EmptyRect(&parts.thumb)) PaintRect(&parts.thumb);
}

SInt16 LAMScrollBarImp::FindHotSpot(Point local) const {
  // An inactive bar has no hot spots, not even its arrows, so ClickSelf drops the click.
  if (DrawState() == kThemeStateInactive) return 0;
  const Parts parts = CalcParts();
  if (PtInRect(local, &parts.up)) return kControlUpButtonPart;
  if (PtInRect(local, &parts.down)) return kControlDownButtonPart;
  if (PtInRect(local, &parts.thumb)) return kControlIndicatorPart;
  if (PtInRect(local, &parts.pageUp)) return kControlPageUpPart;
  if (PtInRect(local, &parts.pageDown)) return kControlPageDownPart;
  return 0;
}

Boolean LAMScrollBarImp::PointInHotSpot(Point local, SInt16 hotSpot) const {
  // A page part grows and shrinks with the thumb; it stays pressed while
  // the mouse is over the thumb that moved into it.
  const SInt16 at = FindHotSpot(local);
  return at == hotSpot || ((hotSpot == kControlPageUpPart || hotSpot == kControlPageDownPart) &&
                           at == kControlIndicatorPart);
}

Boolean LAMScrollBarImp::TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) {
  if (hotSpot == kControlIndicatorPart) return TrackThumb(local);
  if (hotSpot < kControlUpButtonPart || hotSpot > kControlPageDownPart)
    return LControlImp::TrackHotSpot(hotSpot, local, modifiers);
  // Arrows and pages repeat while pressed.
  LControlPane* pane = fPane;
  StDeletionWatch watch(pane);
  HotSpotAction(hotSpot, true, false);
  // The first step is taken at once, so a click too short for the loop still gets one action.
  pane->DoTrackAction(hotSpot, pane->GetValue());
  if (watch.Gone()) return false;
  Boolean inside = true;
  while (WaitMouseUp()) {
    // The parts are worked out anew at each pass, since the action may have moved the thumb:
    // paging stops once the thumb has gone past the mouse.
    inside = PointInHotSpot(pane->LocalMouse(), hotSpot);
    HotSpotAction(hotSpot, inside, !inside);
    if (inside) pane->DoTrackAction(hotSpot, pane->GetValue());
    if (watch.Gone()) return false;
  }
  inside = PointInHotSpot(pane->LocalMouse(), hotSpot);
  DoneTracking(hotSpot, inside);
  return inside;
}

Boolean LAMScrollBarImp::TrackThumb(Point start) {
  LControlPane* pane = fPane;
  StDeletionWatch watch(pane);
  const Rect frame = LocalFrame();
  const Parts parts = CalcParts();
  const bool vertical = Vertical(frame);
  // Where in the thumb the press fell. With the thumb at 92 and a press at 98 it is 6; a mouse at
  // 136 then asks for a thumb at 130, so the thumb does not jump to the mouse.
  const SInt32 grab = vertical ? start.v - parts.thumb.top : start.h - parts.thumb.left;
  const SInt32 original = pane->GetValue();
  // Kind 1 sends the value during the drag; other kinds change it once, at the release.
  const bool live = fKind == 1;
  fPressedPart = kControlIndicatorPart;
  pane->DrawNow();
  SInt32 value = original;
  auto follow = [&](Point p) {
    // Far off the bar the thumb goes back where it was.
    const bool near = vertical ? (p.h >= frame.left - 24 && p.h < frame.right + 24)
                               : (p.v >= frame.top - 24 && p.v < frame.bottom + 24);
    // For a vertical bar 0..16 across, near runs from -24 up to 39; a release beyond that ends
    // with the value the drag began with.
    value = near ? ValueAtThumb((vertical ? p.v : p.h) - grab) : original;
    if (live && value != pane->GetValue()) {
      pane->SetValue(value);
      if (!watch.Gone()) pane->DoTrackAction(kControlIndicatorPart, value);
    }
  };
  while (WaitMouseUp()) {
    follow(pane->LocalMouse());
    if (watch.Gone()) return false;
  }
  follow(pane->LocalMouse());
  if (watch.Gone()) return false;
  // Cleared before SetValue, so that a redraw caused by the new value no longer finds a pressed
  // part.
  fPressedPart = 0;
  // A live drag has as a rule stored this value already, and SetValue then sends nothing; for
  // other kinds this is the one broadcast of the drag.
  pane->SetValue(value);
  if (watch.Gone()) return false;
  pane->DrawNow();
  return true;
}

// ---- separator, triangle, text, progress -----------------------------------------

void LAMSeparatorLineImp::DrawSelf() {
  const Rect frame = LocalFrame();
  DrawThemeSeparator(&frame, DrawState());
}

void LGADisclosureTriangleImp::DrawSelf() {
  const Rect frame = LocalFrame();
  const ThemeButtonDrawInfo info{DrawState(), ButtonValueOf(fPane->GetValue()), kThemeAdornmentNone};
  DrawThemeButton(&frame, kThemeDisclosureButton, &info, nullptr, nullptr, nullptr, 0);
  DrawThemeDisclosureMark(frame, fPane->GetValue() != 0, fKind == 1);
}

SInt16 LGADisclosureTriangleImp::FindHotSpot(Point local) const {
  return PointInHotSpot(local, kControlTrianglePart) ? kControlTrianglePart : 0;
}

SInt16 LGADisclosureTriangleImp::GetKeyFocusPart() const { return kControlTrianglePart; }

Rect LGADisclosureTriangleImp::GetKeyFocusMark() const { return ButtonFocusMark(kThemeDisclosureButton); }

void LAMStaticTextImp::Init(LControlPane* pane, const SControlImpInfo& info) {
  LControlImp::Init(pane, info);
  // The base fills fTitle alone; this call also builds fText, the Unicode text that DrawSelf
  // shows.
  SetDescriptor(info.title);
}

void LAMStaticTextImp::SetDescriptor(ConstStringPtr title) {
  LControlImp::SetDescriptor(title);
  fText.clear();
  for (UInt8 i = 1; title && i <= title[0]; ++i) fText.push_back(text_tables::kMacRomanToUnicode[title[i]]);
}

void LAMStaticTextImp::DrawSelf() {
  const Rect frame = LocalFrame();
  EraseRect(&frame);
  ApplyTextTraits();
  CFStringRef s = CFStringCreateWithCharacters(nullptr, fText.data(), CFIndex(fText.size()));
  if (!s) return;
  DrawThemeTextBox(s, kThemeCurrentPortFont, DrawState(), true, &frame, teFlushDefault, nullptr);
  CFRelease(s);
}

OSStatus LAMStaticTextImp::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  if (tag == kControlStaticTextTextTag) {
    // Empty text may come with a null pointer; a null pointer with a length is refused before the
    // old text is cleared.
    if (size < 0 || (size > 0 && !data)) return paramErr;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    fText.clear();
    for (Size i = 0; i < size; ++i) fText.push_back(text_tables::kMacRomanToUnicode[bytes[i]]);
    // fText takes the whole text, while fTitle, a Pascal string, has room for 255: of 300 bytes
    // the last 45 are drawn but missing from the title.
    const Size n = std::min<Size>(size, 255);
    fTitle[0] = UInt8(n);
    if (n > 0) std::memcpy(fTitle + 1, bytes, size_t(n));
    return noErr;
  }
  if (tag == kControlStaticTextCFStringTag) {
    CFStringRef s = nullptr;
    const OSStatus err = SetFixed(size, data, &s);
    if (err != noErr) return err;
    if (!s) return paramErr;
    const CFIndex n = CFStringGetLength(s);
    fText.assign(size_t(n), 0);
    if (n > 0) CFStringGetCharacters(s, CFRange{0, n}, fText.data());
    // The title keeps what Mac Roman can say of it.
    fTitle[0] = 0;
    for (UniChar c : fText) {
      if (fTitle[0] == 255) break;
      // The first table entry that matches gives the byte; a character with no entry stays '?',
      // and one stored as two surrogate units becomes two of them.
      UInt8 byte = '?';
      for (int b = 0; b < 256; ++b)
        if (text_tables::kMacRomanToUnicode[b] == c) {
          byte = UInt8(b);
          break;
        }
      fTitle[++fTitle[0]] = byte;
    }
    return noErr;
  }
  return LControlImp::SetDataTag(part, tag, size, data);
}

OSStatus LAMStaticTextImp::GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer,
                                      Size* outSize) const {
  if (tag == kControlStaticTextTextTag) {
    // The size is set before the checks, so a null buffer can be used to ask for it. It is the
    // length of fTitle, at most 255, even when the drawn text is longer.
    if (outSize) *outSize = fTitle[0];
    if (!buffer) return noErr;
    if (bufferSize < fTitle[0]) return errDataSizeMismatch;
    std::memcpy(buffer, fTitle + 1, fTitle[0]);
    return noErr;
  }
  if (tag == kControlStaticTextCFStringTag) {
    // A new string for each call; it is released again when the copy fails or only the size was
    // asked for.
    CFStringRef s = CFStringCreateWithCharacters(nullptr, fText.data(), CFIndex(fText.size()));
    const OSStatus err = GetFixed(s, bufferSize, buffer, outSize);
    if (err != noErr || !buffer) CFRelease(s);  // the caller releases what it got
    return err;
  }
  return LControlImp::GetDataTag(part, tag, bufferSize, buffer, outSize);
}

void LAMProgressBarImp::DrawSelf() {
  const Rect frame = LocalFrame();
  EraseRect(&frame);
  FrameRect(&frame);
  Rect fill = frame;
  // Stays one pixel inside the frame, so the fill does not cover the outline.
  InsetRect(&fill, 1, 1);
  const SInt64 range = SInt64(fPane->GetMaxValue()) - fPane->GetMinValue();
  if (fIndeterminate) {
    PaintRect(&fill);
  } else if (range > 0 && fill.right > fill.left) {
    // A fill of 1..101 with value 30 of 0..120 ends at 1 + 30 * 100 / 120 = 26; the 64-bit product
    // holds for the widest ranges too.
    fill.right = PinDrawCoord(fill.left + (SInt64(fPane->GetValue()) - fPane->GetMinValue()) * (fill.right - fill.left) / range);
    if (fill.right > fill.left) PaintRect(&fill);
  }
}

OSStatus LAMProgressBarImp::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  if (tag != kControlProgressBarIndeterminateTag) return LControlImp::SetDataTag(part, tag, size, data);
  return SetFixed(size, data, &fIndeterminate);
}

OSStatus LAMProgressBarImp::GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer,
                                       Size* outSize) const {
  if (tag != kControlProgressBarIndeterminateTag)
    return LControlImp::GetDataTag(part, tag, bufferSize, buffer, outSize);
  return GetFixed(fIndeterminate, bufferSize, buffer, outSize);
}
