/*
 * Keeps controls in one process-wide list and draws, tracks and answers keys for them through a
 * kind looked up from the procID. A ControlRef is a bare pointer into that list, so public calls
 * check it with LiveControl, which also drops controls whose window has gone. A click goes from
 * FindControl to TrackControl, which follows the mouse, toggles the value where the kind asks for
 * it and sends a control-hit event; HandleControlKey reaches the same ending from the keyboard.
 * Actions and hit handlers may dispose of the control, so liveness is checked again after them.
 * List order is creation order and settles drawing, hit testing and focus.
 */
#include "platform/ui/core/Controls.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/Mouse.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/TextTables.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/ControlData.h"

using text_tables::kMacRomanToUnicode;

namespace {

// What a control looks like and how it takes clicks and keys. Several procIDs share one kind, and
// the switches below go by the kind.
enum class Kind {
  kPushButton,
  kCheckBox,
  kRadioButton,
  kScrollBar,
  kPopup,
  kBevelButton,
  kTriangle,
  kSeparator,
  kStaticText,
  kProgressBar,
  kLittleArrows,
  kGroupBox,
  kIcon,
};

// One procID's behaviour. With autoToggle a completed click or key press changes the value before
// the hit is sent; with live a scroll bar changes its value and calls its action while the thumb
// is being dragged.
struct KindOf {
  SInt16 procID;
  Kind kind;
  bool autoToggle;
  bool live;
};

// Definition IDs by resource ID * 16 + variant; useWFont (8) is ignored.
constexpr KindOf kKinds[] = {
    {pushButProc, Kind::kPushButton, false, false},
    {checkBoxProc, Kind::kCheckBox, false, false},
    {radioButProc, Kind::kRadioButton, false, false},
    {scrollBarProc, Kind::kScrollBar, false, false},
    {kControlBevelButtonSmallBevelProc, Kind::kBevelButton, false, false},
    {kControlBevelButtonNormalBevelProc, Kind::kBevelButton, false, false},
    {kControlBevelButtonLargeBevelProc, Kind::kBevelButton, false, false},
    {kControlTriangleProc, Kind::kTriangle, false, false},
    {kControlTriangleProc + 1, Kind::kTriangle, false, false},
    {kControlTriangleAutoToggleProc, Kind::kTriangle, true, false},
    {kControlTriangleAutoToggleProc + 1, Kind::kTriangle, true, false},
    {kControlProgressBarProc, Kind::kProgressBar, false, false},
    {kControlLittleArrowsProc, Kind::kLittleArrows, false, false},
    {kControlSeparatorLineProc, Kind::kSeparator, false, false},
    {kControlGroupBoxTextTitleProc, Kind::kGroupBox, false, false},
    {kControlGroupBoxTextTitleProc + 4, Kind::kGroupBox, false, false},
    {kControlStaticTextProc, Kind::kStaticText, false, false},
    {kControlIconRefProc, Kind::kIcon, false, false},
    {kControlIconRefNoTrackProc, Kind::kIcon, false, false},
    {kControlPushButtonProc, Kind::kPushButton, false, false},
    {kControlCheckBoxProc, Kind::kCheckBox, false, false},
    {kControlRadioButtonProc, Kind::kRadioButton, false, false},
    {kControlCheckBoxAutoToggleProc, Kind::kCheckBox, true, false},
    {kControlRadioButtonAutoToggleProc, Kind::kRadioButton, true, false},
    {kControlScrollBarProc, Kind::kScrollBar, false, false},
    {kControlScrollBarLiveProc, Kind::kScrollBar, false, true},
    {kControlPopupButtonProc, Kind::kPopup, false, false},
    {popupMenuProc, Kind::kPopup, false, false},
};

// Tries the ID as given, then with bit 3 cleared, so pushButProc + 8 is found as pushButProc. The
// exact pass goes first so that an ID listed with that bit set would keep its own entry. Null
// means that no such control can be made.
const KindOf* LookUpKind(SInt16 procID) {
  for (SInt16 id : {procID, SInt16(procID & ~8)}) {
    for (const KindOf& k : kKinds) {
      if (k.procID == id) return &k;
    }
  }
  return nullptr;
}

// One scroll-bar cell: arrows and thumb are 16 pixels along the bar.
constexpr SInt32 kBarCellLength = 16;

}  // namespace

// The list owns the object and callers hold its address, so a reference from outside must pass
// LiveControl before a field is read.
struct OpaqueControlRef {
  UInt32 window = 0;  // the window's event number: a later window at the same address is another
  WindowRef owner = nullptr;
  Rect bounds{0, 0, 0, 0};
  SInt16 procID = 0;
  KindOf kind{};
  // Kept within minimum and maximum by PinValue, which has to run after a change to any of the
  // three.
  SInt32 value = 0;
  SInt32 minimum = 0;
  SInt32 maximum = 0;
  SInt32 viewSize = 0;
  std::vector<UniChar> title;
  UInt8 hilite = 0;  // the pressed part, or 0
  bool active = true;
  bool visible = true;
  SInt32 refCon = 0;
  // Called when TrackControl is given kControlUseOwnAction, for a live thumb tracked with no
  // procedure, and for the keys that work scroll bars and little arrows.
  ControlActionUPP action = nullptr;
  // Owned by the control, and disposed of wherever the control leaves the list.
  EventTargetRef target = nullptr;
  // Borrowed: nothing here disposes of the menu when the control goes.
  MenuRef menu = nullptr;
  bool isDefault = false;
  bool indeterminate = false;
  ControlButtonContentInfo content{kControlContentTextOnly, {0}};
  bool contentIconHeld = false;  // the control holds a reference to content.u.iconRef
  bool focused = false;          // it has its window's keyboard focus
};

namespace {

// Allocated once and never deleted, so the list is still usable while other static objects are
// being destroyed at exit. The order is creation order: later controls draw over earlier ones and
// are hit first.
std::vector<std::unique_ptr<OpaqueControlRef>>& AllControls() {
  static auto* controls = new std::vector<std::unique_ptr<OpaqueControlRef>>();
  return *controls;
}

// Alive and its window too; a control whose window went is dropped here.
OpaqueControlRef* LiveControl(ControlRef c) {
  // The pointer is compared with the list's entries before it is followed, so a reference to a
  // control already disposed of yields null instead of a read of freed memory.
  if (!c) return nullptr;
  auto& all = AllControls();
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == c; });
  if (it == all.end()) return nullptr;
  // Comparing addresses alone would take a new window allocated at the old one's address for the
  // owner. The event number must still lead back to the same window.
  if (GetWindowFromEventMessage(c->window) != c->owner) {
    if (c->target) DisposeEventTarget(c->target);
    all.erase(it);
    return nullptr;
  }
  return c;
}

// Drops the controls of windows that are gone.
void Sweep() {
  // The predicate has a side effect, disposing of the target. That works because remove_if applies
  // it exactly once to each element.
  auto& all = AllControls();
  all.erase(std::remove_if(all.begin(), all.end(),
                           [](const auto& c) {
                             if (GetWindowFromEventMessage(c->window) == c->owner) return false;
                             if (c->target) DisposeEventTarget(c->target);
                             return true;
                           }),
            all.end());
}

// Holds a 32-bit result within what a Rect or a 16-bit call can carry: 40000 becomes 32767 where a
// plain cast would turn it negative.
SInt16 Pin16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// The maximum is raised first because std::clamp requires its bounds in order. With minimum 10,
// maximum 5 and value 7, the maximum becomes 10 and so does the value.
void PinValue(ControlRef c) {
  if (c->maximum < c->minimum) c->maximum = c->minimum;
  c->value = std::clamp(c->value, c->minimum, c->maximum);
}

// Reads a Pascal string: byte 0 is the length and the text starts at byte 1. A null string gives
// an empty title.
std::vector<UniChar> TitleFromPascal(ConstStr255Param s) {
  std::vector<UniChar> out;
  if (!s) return out;
  for (int i = 1; i <= s[0]; ++i) out.push_back(UniChar(kMacRomanToUnicode[s[i]]));
  return out;
}

// Copies the characters out, so the control does not depend on the string afterwards and the
// caller's reference is left alone. Null gives an empty title.
std::vector<UniChar> FromCF(CFStringRef s) {
  std::vector<UniChar> out;
  if (!s) return out;
  out.resize(size_t(CFStringGetLength(s)));
  if (!out.empty()) CFStringGetCharacters(s, CFRange{0, CFIndex(out.size())}, out.data());
  return out;
}

// Where the window's port is current while drawing or tracking.
class WindowPortScope {
 public:
  explicit WindowPortScope(WindowRef w) {
    GetPort(&saved_);
    SetPortWindowPort(w);
  }
  // Restoring in the destructor covers the many early returns in tracking, and lets scopes nest
  // when a redraw happens inside a tracking loop.
  ~WindowPortScope() { SetPort(saved_); }

 private:
  GrafPtr saved_ = nullptr;
};

// A square counts as horizontal, since the height has to be strictly greater.
bool IsVerticalBar(const Rect& r) { return (r.bottom - r.top) > (r.right - r.left); }

// Rectangles in the window's local coordinates. An empty thumb means that the bar cannot move, and
// the page areas are then empty too.
struct BarParts {
  Rect up, down, pageUp, pageDown, thumb;
};

// The scroll bar's parts: arrows at each end, the thumb in the track
// between them at the value's place, the pages either side of it.
BarParts PartsOfBar(ControlRef c) {
  const Rect& b = c->bounds;
  const bool vertical = IsVerticalBar(b);
  const SInt32 start = vertical ? b.top : b.left;
  const SInt32 end = vertical ? b.bottom : b.right;
  // A bar too short for two full arrows splits its length between them: at 20 pixels each arrow
  // gets 10 and no track is left.
  const SInt32 arrow = std::min<SInt32>(kBarCellLength, (end - start) / 2);
  const SInt32 trackStart = start + arrow, trackEnd = end - arrow;
  const SInt32 thumbLength = std::min<SInt32>(kBarCellLength, trackEnd - trackStart);
  const SInt32 travel = trackEnd - trackStart - thumbLength;
  // Taken in 64 bits, because the distance between two 32-bit limits can overflow 32 bits.
  const SInt64 range = SInt64(c->maximum) - c->minimum;
  SInt32 thumbAt = trackStart;
  // For a vertical bar from 0 to 116 the track is 16 to 100 and the travel 84 - 16 = 68. With a
  // range of 0 to 100 and value 50 the thumb starts at 16 + 50 * 68 / 100 = 50, leaving 16 to 50
  // and 66 to 100 as the pages.
  if (range > 0 && travel > 0) thumbAt += SInt32((SInt64(c->value) - c->minimum) * travel / range);
  auto span = [&](SInt32 from, SInt32 to) {
    return vertical ? Rect{Pin16(from), b.left, Pin16(to), b.right} : Rect{b.top, Pin16(from), b.bottom, Pin16(to)};
  };
  BarParts p;
  p.up = span(start, trackStart);
  p.down = span(trackEnd, end);
  // No thumb when the bar cannot move (inactive or no range).
  const bool thumb = range > 0 && c->active && thumbLength > 0;
  p.thumb = thumb ? span(thumbAt, thumbAt + thumbLength) : Rect{0, 0, 0, 0};
  p.pageUp = span(trackStart, thumb ? thumbAt : trackStart);
  p.pageDown = span(thumb ? thumbAt + thumbLength : trackStart, thumb ? trackEnd : trackStart);
  return p;
}

// The value for the thumb's leading edge at `along` pixels into the bar.
SInt32 ValueAtThumb(ControlRef c, SInt32 thumbStart) {
  // The inverse of PartsOfBar, and it must use the same arrow and thumb lengths, or the thumb
  // would drift from the mouse while dragged.
  const Rect& b = c->bounds;
  const bool vertical = IsVerticalBar(b);
  const SInt32 start = vertical ? b.top : b.left;
  const SInt32 end = vertical ? b.bottom : b.right;
  const SInt32 arrow = std::min<SInt32>(kBarCellLength, (end - start) / 2);
  const SInt32 trackStart = start + arrow, trackEnd = end - arrow;
  const SInt32 travel = trackEnd - trackStart - std::min<SInt32>(kBarCellLength, trackEnd - trackStart);
  // With no room to travel a position says nothing about the value, so the present one is kept;
  // this also avoids dividing by zero below.
  if (travel <= 0) return c->value;
  const SInt64 range = SInt64(c->maximum) - c->minimum;
  // A thumb dragged past either end is pinned to the track, which gives exactly the minimum or the
  // maximum.
  const SInt64 at = std::clamp<SInt64>(thumbStart - trackStart, 0, travel);
  // Half the travel is added to round to the nearest value. On the bar 116 long with a range of 0
  // to 100, an edge at 50 is 34 into the track: (3400 + 34) / 68 = 50.
  return SInt32(c->minimum + (at * range + travel / 2) / travel);
}

ControlPartCode PartAt(ControlRef c, Point p) {
  // The point is in the window's local coordinates. Hidden and inactive controls have no parts, so
  // a click there can fall through to a control underneath.
  if (!c->visible || !c->active || !PtInRect(p, &c->bounds)) return kControlNoPart;
  switch (c->kind.kind) {
    case Kind::kPushButton:
    case Kind::kBevelButton:
      return kControlButtonPart;
    case Kind::kIcon:
      return c->procID == kControlIconRefNoTrackProc ? kControlNoPart : kControlButtonPart;
    case Kind::kCheckBox:
      return kControlCheckBoxPart;
    case Kind::kRadioButton:
      return kControlRadioButtonPart;
    case Kind::kTriangle:
      return kControlTrianglePart;
    case Kind::kPopup:
      return kControlMenuPart;
    case Kind::kLittleArrows:
      // The upper half is the up arrow. In a control 23 high the split is at 11, so the odd row
      // belongs to the down arrow.
      return p.v < c->bounds.top + (c->bounds.bottom - c->bounds.top) / 2 ? kControlUpButtonPart
                                                                          : kControlDownButtonPart;
    case Kind::kScrollBar: {
      const BarParts parts = PartsOfBar(c);
      if (PtInRect(p, &parts.up)) return kControlUpButtonPart;
      if (PtInRect(p, &parts.down)) return kControlDownButtonPart;
      if (PtInRect(p, &parts.thumb)) return kControlIndicatorPart;
      if (PtInRect(p, &parts.pageUp)) return kControlPageUpPart;
      if (PtInRect(p, &parts.pageDown)) return kControlPageDownPart;
      return kControlNoPart;
    }
    default:
      return kControlNoPart;  // static text, separators, group boxes and progress bars take no clicks
  }
}

// Inactive wins over pressed. Asking about kControlEntireControl gives pressed for any highlighted
// part, while a scroll bar's arrow asks about itself and so lights up alone.
ThemeDrawState StateOf(ControlRef c, ControlPartCode part) {
  if (!c->active) return kThemeStateInactive;
  return c->hilite != 0 && (part == kControlEntireControl || c->hilite == part) ? kThemeStatePressed
                                                                                : kThemeStateActive;
}

// Centres a 16-pixel line in the box: 20 high gives a 2-pixel offset, and a box lower than a line
// starts at its top. The text goes to the current port, so the caller must have set it.
void DrawTitle(ControlRef c, const Rect& box) {
  if (c->title.empty()) return;
  FontInfo fi;
  GetFontInfo(&fi);
  MoveTo(box.left, SInt16(box.top + std::max<SInt32>(0, (box.bottom - box.top - 16) / 2) + fi.ascent));
  DrawUnicodeText(c->title.data(), c->title.size(), "DrawString");
}

// The content box comes from the same draw info as the button, so the title lands where that
// state, value and adornment leave room for it.
void DrawButtonKind(ControlRef c, ThemeButtonKind kind, ThemeButtonValue value, ThemeButtonAdornment adornment) {
  const ThemeButtonDrawInfo info{StateOf(c, kControlEntireControl), value, adornment};
  DrawThemeButton(&c->bounds, kind, &info, nullptr, nullptr, nullptr, 0);
  Rect content;
  GetThemeButtonContentBounds(&c->bounds, kind, &info, &content);
  DrawTitle(c, content);
}

// Any non-zero value other than the mixed one shows as on.
ThemeButtonValue ButtonValue(SInt32 v) {
  return v == kControlCheckBoxMixedValue ? kThemeButtonMixed : v ? kThemeButtonOn : kThemeButtonOff;
}

void DrawScrollBar(ControlRef c) {
  const BarParts parts = PartsOfBar(c);
  EraseRect(&c->bounds);
  FrameRect(&c->bounds);
  const bool vertical = IsVerticalBar(c->bounds);
  const ThemeButtonDrawInfo up{StateOf(c, kControlUpButtonPart), kThemeButtonOff, kThemeAdornmentNone};
  const ThemeButtonDrawInfo down{StateOf(c, kControlDownButtonPart), kThemeButtonOff, kThemeAdornmentNone};
  DrawThemeButton(&parts.up, kThemeArrowButton, &up, nullptr, nullptr, nullptr, 0);
  DrawThemeButton(&parts.down, kThemeArrowButton, &down, nullptr, nullptr, nullptr, 0);
  DrawScrollBarArrows(parts.up, parts.down, vertical);
  if (!EmptyRect(&parts.thumb)) PaintRect(&parts.thumb);
}

// Paints the control without its focus mark and sets the window's port itself. Go through
// RedrawControl instead, which keeps the mark right.
void DrawOneControl(ControlRef c) {
  if (!c->visible) return;
  WindowPortScope scope(c->owner);
  switch (c->kind.kind) {
    case Kind::kPushButton:
      DrawButtonKind(c, kThemePushButton, kThemeButtonOff, c->isDefault ? kThemeAdornmentDefault : kThemeAdornmentNone);
      break;
    case Kind::kCheckBox:
      DrawButtonKind(c, kThemeCheckBox, ButtonValue(c->value), kThemeAdornmentNone);
      break;
    case Kind::kRadioButton:
      DrawButtonKind(c, kThemeRadioButton, ButtonValue(c->value), kThemeAdornmentNone);
      break;
    case Kind::kBevelButton: {
      DrawButtonKind(c, kThemeBevelButton, ButtonValue(c->value), kThemeAdornmentNone);
      if (c->content.contentType == kControlContentIconRef && c->content.u.iconRef) {
        PlotIconRef(&c->bounds, kAlignNone, c->active ? kTransformNone : kTransformDisabled, 0, c->content.u.iconRef);
      }
      break;
    }
    case Kind::kTriangle:
      DrawButtonKind(c, kThemeDisclosureButton, ButtonValue(c->value), kThemeAdornmentNone);
      break;
    case Kind::kIcon:
      if (c->content.contentType == kControlContentIconRef && c->content.u.iconRef)
        PlotIconRef(&c->bounds, kAlignNone, c->active ? kTransformNone : kTransformDisabled, 0, c->content.u.iconRef);
      break;
    case Kind::kPopup: {
      // The title shows the chosen item's text.
      const ThemeButtonDrawInfo info{StateOf(c, kControlEntireControl), kThemeButtonOff, kThemeAdornmentNone};
      DrawThemeButton(&c->bounds, kThemePopupButton, &info, nullptr, nullptr, nullptr, 0);
      Rect content;
      GetThemeButtonContentBounds(&c->bounds, kThemePopupButton, &info, &content);
      // The value can lie outside the menu, such as 0 for an empty one or a number past items
      // deleted since; the button is then drawn without text.
      if (c->menu && c->value >= 1 && c->value <= CountMenuItems(c->menu)) {
        Str255 item;
        GetMenuItemText(c->menu, MenuItemIndex(c->value), item);
        FontInfo fi;
        GetFontInfo(&fi);
        MoveTo(content.left, SInt16(content.top + fi.ascent));
        DrawString(item);
      }
      break;
    }
    case Kind::kLittleArrows: {
      const ThemeButtonDrawInfo info{StateOf(c, kControlEntireControl), kThemeButtonOff, kThemeAdornmentNone};
      DrawThemeButton(&c->bounds, kThemeIncDecButton, &info, nullptr, nullptr, nullptr, 0);
      break;
    }
    case Kind::kScrollBar:
      DrawScrollBar(c);
      break;
    case Kind::kSeparator:
      DrawThemeSeparator(&c->bounds, StateOf(c, kControlEntireControl));
      break;
    case Kind::kGroupBox: {
      Rect frame = c->bounds;
      // The frame starts 8 pixels down so that its top line runs through the middle of the
      // 16-pixel title band: for bounds starting at 10 the line is at 18 and the title takes 10 to
      // 26. The minimum keeps a very low box from turning inside out.
      frame.top = SInt16(std::min<SInt32>(frame.bottom, frame.top + 8));
      FrameRect(&frame);
      Rect titleBox{c->bounds.top, SInt16(c->bounds.left + 8), SInt16(c->bounds.top + 16), c->bounds.right};
      // Clears the frame line from behind the title, so this has to come after FrameRect and
      // before DrawTitle.
      if (!c->title.empty()) EraseRect(&titleBox);
      DrawTitle(c, titleBox);
      break;
    }
    case Kind::kStaticText: {
      EraseRect(&c->bounds);
      // The title is kept as an array of characters, while the text box call wants a CFString;
      // this one lives just for the call.
      CFStringRef s = CFStringCreateWithCharacters(nullptr, c->title.data(), CFIndex(c->title.size()));
      DrawThemeTextBox(s, kThemeCurrentPortFont, StateOf(c, kControlEntireControl), true, &c->bounds, teFlushDefault,
                       nullptr);
      CFRelease(s);
      break;
    }
    case Kind::kProgressBar: {
      EraseRect(&c->bounds);
      FrameRect(&c->bounds);
      Rect fill = c->bounds;
      InsetRect(&fill, 1, 1);
      const SInt64 range = SInt64(c->maximum) - c->minimum;
      if (c->indeterminate) {
        PaintRect(&fill);  // a barber pole has no place: the whole track shows activity
      } else if (range > 0 && fill.right > fill.left) {
        // The inset leaves the frame visible and the fill scales inside it: 100 pixels wide, range
        // 0 to 200 and value 50 gives 25 pixels. The product is taken in 64 bits so that large
        // ranges do not overflow.
        fill.right = SInt16(fill.left + (SInt64(c->value) - c->minimum) * (fill.right - fill.left) / range);
        if (fill.right > fill.left) PaintRect(&fill);
      }
      break;
    }
  }
}

// The keyboard focus shows as the control's title (a pop-up's item, a
// scroll bar's whole track) in reverse: a terminal shows that readably,
// where a ring around it would run into its neighbours.
void DrawFocus(ControlRef c) {
  // The whole bounds serve for the kinds that the switch does not narrow, such as scroll bars. The
  // inversion goes to the current port, so the caller sets that first.
  Rect mark = c->bounds;
  switch (c->kind.kind) {
    case Kind::kPushButton:
    case Kind::kBevelButton:
    case Kind::kCheckBox:
    case Kind::kRadioButton:
    case Kind::kTriangle: {
      ThemeButtonKind kind = kThemePushButton;
      if (c->kind.kind == Kind::kCheckBox) kind = kThemeCheckBox;
      if (c->kind.kind == Kind::kRadioButton) kind = kThemeRadioButton;
      if (c->kind.kind == Kind::kBevelButton) kind = kThemeBevelButton;
      if (c->kind.kind == Kind::kTriangle) kind = kThemeDisclosureButton;
      // The title's width is its character count times a fixed advance, which keeps the mark from
      // reaching past the text.
      mark = ThemeButtonFocusMark(c->bounds, kind, StateOf(c, kControlEntireControl),
                                  SInt32(c->title.size()) * fontmodel::kAdvance);
      break;
    }
    case Kind::kPopup: {
      const ThemeButtonDrawInfo info{StateOf(c, kControlEntireControl), kThemeButtonOff, kThemeAdornmentNone};
      GetThemeButtonContentBounds(&c->bounds, kThemePopupButton, &info, &mark);
      break;
    }
    default: break;
  }
  if (!EmptyRect(&mark)) InvertRect(&mark);
}

// Paints nothing now: the area joins the window's update region and is drawn when the program
// handles the update event.
void Invalidate(ControlRef c) {
  Rect r = c->bounds;
  InvalWindowRect(c->owner, &r);
}

// The entry point for painting one control. It draws at once, in the order erase, control, focus
// mark, and does nothing for a hidden control.
void RedrawControl(ControlRef c) {
  if (!c->visible) return;
  // The focus mark is an inversion: drawn over the last one, it would undo it.
  if (c->focused) {
    WindowPortScope scope(c->owner);
    EraseRect(&c->bounds);
  }
  DrawOneControl(c);
  if (c->focused) {
    WindowPortScope scope(c->owner);
    DrawFocus(c);
  }
}

// The common constructor: it answers null for an invalid window, null bounds or an unknown procID,
// and otherwise draws the new control immediately if it is visible.
ControlRef MakeControl(WindowRef window, const Rect* bounds, const std::vector<UniChar>& title, bool visible, SInt32 value,
                SInt32 minimum, SInt32 maximum, SInt16 procID, SInt32 refCon) {
  if (!IsValidWindowPtr(window) || !bounds) return nullptr;
  const KindOf* kind = LookUpKind(procID);
  if (!kind) return nullptr;
  // Creation is a convenient moment to drop controls left behind by closed windows; without it
  // they would stay until someone asked about them.
  Sweep();
  auto c = std::make_unique<OpaqueControlRef>();
  // The event number recorded here is what LiveControl and Sweep later turn back into a window to
  // prove that it is the same one.
  c->window = GetWindowEventMessage(window);
  c->owner = window;
  c->bounds = *bounds;
  c->procID = procID;
  c->kind = *kind;
  c->minimum = minimum;
  c->maximum = maximum;
  c->value = value;
  // Needs the limits and the value already in place. An initial value outside the range is pulled
  // in without an error.
  PinValue(c.get());
  c->title = title;
  c->visible = visible;
  c->refCon = refCon;
  c->target = NewEventTarget(GetWindowEventTarget(window));
  // Taken before the pointer is moved into the list. The address stays good when the vector grows,
  // because the vector holds unique_ptrs and not the objects themselves.
  ControlRef out = c.get();
  AllControls().push_back(std::move(c));
  RedrawControl(out);
  return out;
}

ControlRef MakeCF(WindowRef window, const Rect* bounds, CFStringRef title, SInt32 value, SInt32 minimum, SInt32 maximum,
                  SInt16 procID) {
  return MakeControl(window, bounds, FromCF(title), true, value, minimum, maximum, procID, 0);
}

// Turns a failed creation into paramErr with a null result. A null out pointer is allowed: the
// control then exists in its window and can be found through the window's list.
OSStatus AnswerControl(ControlRef c, ControlRef* out) {
  if (out) *out = c;
  return c ? noErr : paramErr;
}

// GlobalToLocal uses the current port, so this gives the right point only inside a WindowPortScope
// for the control's window, as TrackControl sets up.
Point LocalMouse() {
  Point p{0, 0};
  GetGlobalMouse(&p);
  GlobalToLocal(&p);
  return p;
}

// Skips a null action or a control already gone. The action itself may dispose of the control, so
// callers have to check it again before touching it.
void CallAction(ControlRef c, ControlActionUPP action, ControlPartCode part) {
  if (action && LiveControl(c)) action(c, part);
}

// Sends the hit with the control, the part and the current modifiers as parameters. A handler may
// dispose of the control, so the callers check it again after this returns.
void SendHit(ControlRef c, ControlPartCode part) {
  EventRef e = nullptr;
  if (CreateEvent(nullptr, kEventClassControl, kEventControlHit, GetCurrentEventTime(), 0, &e) != noErr) return;
  SetEventParameter(e, kEventParamDirectObject, typeControlRef, sizeof(ControlRef), &c);
  SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof(ControlPartCode), &part);
  const UInt32 modifiers = GetCurrentEventModifiers();
  SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers), &modifiers);
  SendEventToEventTarget(e, c->target);
  ReleaseEvent(e);
}

// Redraws just when the part changes, so the tracking loops can call it on each step without
// repainting a control whose look stays the same.
void SetHilite(ControlRef c, ControlPartCode part) {
  if (c->hilite == UInt8(part)) return;
  c->hilite = UInt8(part);
  RedrawControl(c);
}

// Buttons and arrows: pressed while the mouse is over the part, the action
// called at each step there (arrows and pages repeat); the part when the
// button goes up inside.
ControlPartCode TrackPart(ControlRef c, ControlPartCode part, ControlActionUPP action) {
  SetHilite(c, part);
  // The first action comes with the press itself, before the loop, so even a very short click on
  // an arrow makes one step.
  CallAction(c, action, part);
  Point p = LocalMouse();
  while (WaitMouseUp()) {
    if (!LiveControl(c)) return kControlNoPart;
    p = LocalMouse();
    // Paging moves the thumb towards the mouse until it lies under it. Being over the thumb then
    // still counts as being over the page part, provided that the part was still shown as pressed.
    const bool over = PartAt(c, p) == part || (c->hilite == part && PtInRect(p, &c->bounds) &&
                                               (part == kControlPageUpPart || part == kControlPageDownPart) &&
                                               PartAt(c, p) == kControlIndicatorPart);
    SetHilite(c, over ? part : 0);
    if (over) CallAction(c, action, part);
  }
  // The last action call in the loop may have disposed of the control, so it is checked before
  // being read again.
  if (!LiveControl(c)) return kControlNoPart;
  p = LocalMouse();
  SetHilite(c, 0);
  // Releasing elsewhere answers no part, which stops the toggle and the hit event; steps the
  // action already made are not undone.
  if (PartAt(c, p) != part) return kControlNoPart;
  return part;
}

ControlPartCode TrackThumb(ControlRef c, Point start, ControlActionUPP action) {
  const BarParts parts = PartsOfBar(c);
  const bool vertical = IsVerticalBar(c->bounds);
  // The distance from the thumb's edge to the press, kept so that the thumb does not jump: a press
  // at 55 on a thumb starting at 50 gives 5, and a mouse at 60 then puts the edge at 55.
  const SInt32 grab = vertical ? start.v - parts.thumb.top : start.h - parts.thumb.left;
  const SInt32 original = c->value;
  SetHilite(c, kControlIndicatorPart);
  SInt32 value = c->value;
  auto follow = [&](Point p) {
    // Far off the bar (more than a bar's width either side) the thumb goes back.
    const bool near = vertical ? (p.h >= c->bounds.left - 24 && p.h < c->bounds.right + 24)
                               : (p.v >= c->bounds.top - 24 && p.v < c->bounds.bottom + 24);
    value = near ? ValueAtThumb(c, (vertical ? p.v : p.h) - grab) : original;
    // A live bar takes the new value, redraws and calls the action each time the value changes.
    // Any other bar keeps its old value until the release. Nothing may touch the control after the
    // action here, since it may be gone.
    if (c->kind.live && value != c->value) {
      c->value = value;
      RedrawControl(c);
      CallAction(c, action, kControlIndicatorPart);
    }
  };
  while (WaitMouseUp()) {
    if (!LiveControl(c)) return kControlNoPart;
    follow(LocalMouse());
  }
  if (!LiveControl(c)) return kControlNoPart;
  // Runs once more with the final mouse position, because the mouse may have moved since the last
  // pass, or the loop may not have run at all.
  follow(LocalMouse());
  if (!LiveControl(c)) return kControlNoPart;  // the action may dispose of it
  // Set directly and not through SetHilite, so the end of the highlight and the final value appear
  // in a single redraw. For a bar that is not live this is where the value changes.
  c->hilite = 0;
  c->value = value;
  RedrawControl(c);
  return kControlIndicatorPart;
}

ControlPartCode TrackPopup(ControlRef c) {
  if (!c->menu) return kControlNoPart;
  // The menu is placed by global coordinates, so the control's corner is converted through the
  // current port; both callers have a WindowPortScope open.
  Point global{c->bounds.top, c->bounds.left};
  LocalToGlobal(&global);
  SetHilite(c, kControlMenuPart);
  // The item to open on must be at least 1 even for an empty menu or a value of 0, and a value
  // past the end is brought back to the last item.
  const MenuItemIndex current = MenuItemIndex(std::clamp<SInt32>(c->value, 1, std::max<SInt32>(1, CountMenuItems(c->menu))));
  const SInt32 choice = PopUpMenuSelect(c->menu, global.v, global.h, current);
  // The menu ran its own tracking, during which the control may have been disposed of.
  if (!LiveControl(c)) return kControlNoPart;
  SetHilite(c, 0);
  const SInt32 item = choice & 0xFFFF;
  // The high word is the menu's ID and the low word the item. No choice, or one from a menu with
  // another ID such as a submenu, leaves the value as it was.
  if ((choice >> 16) != GetMenuID(c->menu) || item == 0) return kControlNoPart;
  c->value = item;
  PinValue(c);
  RedrawControl(c);
  return kControlMenuPart;
}

}  // namespace

// ---- creation ------------------------------------------------------------------

ControlRef NewControl(WindowRef owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle, Boolean visible,
                      SInt16 initialValue, SInt16 minimumValue, SInt16 maximumValue, SInt16 procID,
                      SInt32 controlReference) {
  // Pop-up menus keep their menu ID in the minimum and the title width in
  // the maximum (the value the chosen item, from 1).
  if (LookUpKind(procID) && LookUpKind(procID)->kind == Kind::kPopup) {
    // Starts with a placeholder range of 1 to 1; attaching the menu then sets the real range from
    // its item count. The caller's initial and maximum values are not used for a pop-up.
    ControlRef c = MakeControl(owningWindow, boundsRect, TitleFromPascal(controlTitle), visible, 1, 1, 1, procID, controlReference);
    if (c) SetControlPopupMenuHandle(c, GetMenuHandle(minimumValue));
    return c;
  }
  return MakeControl(owningWindow, boundsRect, TitleFromPascal(controlTitle), visible, initialValue, minimumValue, maximumValue,
              procID, controlReference);
}

// 'CNTL': bounds (8), value, visible (a byte and a pad byte), maximum,
// minimum, procID, refCon (4), title (length-prefixed).
ControlRef GetNewControl(SInt16 resourceID, WindowRef owningWindow) {
  Handle h = GetResource(FourCC("CNTL"), resourceID);
  if (!h || !*h) return nullptr;
  const Size size = std::max<Size>(0, GetHandleSize(h));
  // The bytes are copied out because the handle must not be read once the resource has been
  // released.
  const std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + size);
  ReleaseResource(h);
  const UInt8* b = bytes.data();
  // There are 22 fixed bytes and the title's length byte, so 23 is the least. The title's own
  // bytes are then required as well: a title of 5 needs 28. The first test must come first, as it
  // makes b[22] readable.
  if (size < 23 || size < 23 + Size(b[22])) return nullptr;
  // Reads a big-endian signed 16-bit number whatever the machine's byte order: the bytes 0x01 0x2C
  // give 300.
  auto be16 = [&](size_t at) { return SInt16(UInt16(b[at] << 8 | b[at + 1])); };
  const Rect bounds{be16(0), be16(2), be16(4), be16(6)};
  const SInt32 refCon = SInt32(UInt32(b[18]) << 24 | UInt32(b[19]) << 16 | UInt32(b[20]) << 8 | b[21]);
  Str255 title;
  std::memcpy(title, b + 22, size_t(b[22]) + 1);
  // The record holds the maximum at 12 before the minimum at 14, while NewControl takes the
  // minimum first, hence the crossed offsets.
  return NewControl(owningWindow, &bounds, title, b[10] != 0, be16(8), be16(14), be16(12), be16(16), refCon);
}

OSStatus CreatePushButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, ControlRef* outControl) {
  return AnswerControl(MakeCF(window, boundsRect, title, 0, 0, 1, kControlPushButtonProc), outControl);
}

OSStatus CreateCheckBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt32 initialValue,
                               Boolean autoToggle, ControlRef* outControl) {
  // The range reaches 2 to leave room for the mixed value beside off and on. The auto-toggle form
  // differs by its procID alone.
  return AnswerControl(MakeCF(window, boundsRect, title, initialValue, 0, 2,
                       autoToggle ? kControlCheckBoxAutoToggleProc : kControlCheckBoxProc),
                outControl);
}

OSStatus CreateRadioButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt32 initialValue,
                                  Boolean autoToggle, ControlRef* outControl) {
  return AnswerControl(MakeCF(window, boundsRect, title, initialValue, 0, 2,
                       autoToggle ? kControlRadioButtonAutoToggleProc : kControlRadioButtonProc),
                outControl);
}

OSStatus CreateScrollBarControl(WindowRef window, const Rect* boundsRect, SInt32 value, SInt32 minimum, SInt32 maximum,
                                SInt32 viewSize, Boolean liveTracking, ControlActionUPP liveTrackingProc,
                                ControlRef* outControl) {
  // Live tracking is chosen through the procID, whose table entry carries the flag. The procedure
  // is stored as the control's own action either way.
  ControlRef c = MakeCF(window, boundsRect, nullptr, value, minimum, maximum,
                        liveTracking ? kControlScrollBarLiveProc : kControlScrollBarProc);
  if (c) {
    c->viewSize = viewSize;
    c->action = liveTrackingProc;
  }
  return AnswerControl(c, outControl);
}

OSStatus CreatePopupButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt16 menuID, Boolean,
                                  SInt16, SInt16, Style, ControlRef* outControl) {
  ControlRef c = MakeCF(window, boundsRect, title, 1, 1, 1, kControlPopupButtonProc);
  // The menu is looked up by ID now, so it has to be in the menu list before the control is
  // created.
  if (c) SetControlPopupMenuHandle(c, GetMenuHandle(menuID));
  return AnswerControl(c, outControl);
}

OSStatus CreateStaticTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text, const void*,
                                 ControlRef* outControl) {
  return AnswerControl(MakeCF(window, boundsRect, text, 0, 0, 0, kControlStaticTextProc), outControl);
}

OSStatus CreateSeparatorControl(WindowRef window, const Rect* boundsRect, ControlRef* outControl) {
  return AnswerControl(MakeCF(window, boundsRect, nullptr, 0, 0, 0, kControlSeparatorLineProc), outControl);
}

OSStatus CreateProgressBarControl(WindowRef window, const Rect* boundsRect, SInt32 value, SInt32 minimum,
                                  SInt32 maximum, Boolean indeterminate, ControlRef* outControl) {
  ControlRef c = MakeCF(window, boundsRect, nullptr, value, minimum, maximum, kControlProgressBarProc);
  // MakeCF has already drawn the bar as a measured one, so switching to indeterminate needs a
  // second drawing.
  if (c && indeterminate) {
    c->indeterminate = true;
    RedrawControl(c);
  }
  return AnswerControl(c, outControl);
}

OSStatus CreateDisclosureTriangleControl(WindowRef window, const Rect* boundsRect, UInt16, CFStringRef title,
                                         SInt32 initialValue, Boolean drawTitle, Boolean autoToggles,
                                         ControlRef* outControl) {
  // Without drawTitle the title is dropped entirely, so a later request for the control's title
  // gives an empty one.
  return AnswerControl(MakeCF(window, boundsRect, drawTitle ? title : nullptr, initialValue, 0, 1,
                       autoToggles ? kControlTriangleAutoToggleProc : kControlTriangleProc),
                outControl);
}

OSStatus CreateLittleArrowsControl(WindowRef window, const Rect* boundsRect, SInt32 value, SInt32 minimum,
                                   SInt32 maximum, SInt32, ControlRef* outControl) {
  return AnswerControl(MakeCF(window, boundsRect, nullptr, value, minimum, maximum, kControlLittleArrowsProc), outControl);
}

OSStatus CreateGroupBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, Boolean,
                               ControlRef* outControl) {
  return AnswerControl(MakeCF(window, boundsRect, title, 0, 0, 0, kControlGroupBoxTextTitleProc), outControl);
}

OSStatus CreateBevelButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, UInt16, UInt16,
                                  const ControlButtonContentInfo* info, SInt16 menuID, UInt16, UInt16,
                                  ControlRef* outControl) {
  ControlRef c = MakeCF(window, boundsRect, title, 0, 0, 1, kControlBevelButtonNormalBevelProc);
  // Goes through SetControlData so that the content type is checked and the icon's reference taken
  // in one place.
  if (c && info) SetControlData(c, kControlEntireControl, kControlBevelButtonContentTag, sizeof(*info), info);
  if (c && menuID) c->menu = GetMenuHandle(menuID);
  return AnswerControl(c, outControl);
}

OSStatus CreateIconControl(WindowRef window, const Rect* boundsRect, const ControlButtonContentInfo* icon,
                           Boolean dontTrack, ControlRef* outControl) {
  // Cleared first, so that a refused icon description does not leave the caller with an old
  // control reference.
  if (outControl) *outControl = nullptr;
  if (icon == nullptr || icon->contentType != kControlContentIconRef) return paramErr;
  ControlRef c = MakeCF(window, boundsRect, nullptr, 0, 0, 0, dontTrack ? kControlIconRefNoTrackProc : kControlIconRefProc);
  // The control keeps its own reference: the caller may let go of theirs.
  if (c && icon->u.iconRef && AcquireIconRef(icon->u.iconRef) == noErr) {
    c->content = *icon;
    c->contentIconHeld = true;
    RedrawControl(c);
  }
  return AnswerControl(c, outControl);
}

// Invalidates the area first, while the bounds and owner can still be read, then gives up the
// target and the icon. The erase destroys the object, and from then on LiveControl rejects the
// reference.
void DisposeControl(ControlRef theControl) {
  if (!LiveControl(theControl)) return;
  if (theControl->visible) Invalidate(theControl);
  if (theControl->target) DisposeEventTarget(theControl->target);
  if (theControl->contentIconHeld) ReleaseIconRef(theControl->content.u.iconRef);
  auto& all = AllControls();
  all.erase(std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == theControl; }));
}

void KillControls(WindowRef theWindow) {
  // The references are gathered first, because DisposeControl erases from the list and would
  // invalidate an iterator walking it.
  std::vector<ControlRef> mine;
  for (auto& c : AllControls()) {
    if (c->owner == theWindow) mine.push_back(c.get());
  }
  for (ControlRef c : mine) DisposeControl(c);
}

Boolean IsValidControlHandle(ControlRef theControl) { return LiveControl(theControl) != nullptr; }

// ---- values --------------------------------------------------------------------

SInt32 GetControl32BitValue(ControlRef c) { return LiveControl(c) ? c->value : 0; }
// A control that is gone answers 0, the same as a real value of 0; use IsValidControlHandle to
// tell them apart.
SInt32 GetControl32BitMinimum(ControlRef c) { return LiveControl(c) ? c->minimum : 0; }
SInt32 GetControl32BitMaximum(ControlRef c) { return LiveControl(c) ? c->maximum : 0; }

// Compares after pinning, so setting 50 on a control already at its maximum of 10 redraws nothing.
// Neither the action nor a hit event follows from a change made here.
void SetControl32BitValue(ControlRef c, SInt32 v) {
  if (!LiveControl(c)) return;
  const SInt32 before = c->value;
  c->value = v;
  PinValue(c);
  if (c->value != before) RedrawControl(c);
}

// A minimum above the maximum pushes the maximum up: raising it to 20 on a range of 0 to 10 gives
// 20 to 20, and the value becomes 20.
void SetControl32BitMinimum(ControlRef c, SInt32 v) {
  if (!LiveControl(c)) return;
  c->minimum = v;
  if (c->maximum < v) c->maximum = v;
  PinValue(c);
  RedrawControl(c);
}

// The minimum holds firm here: with a minimum of 5, asking for a maximum of 3 gives 5.
void SetControl32BitMaximum(ControlRef c, SInt32 v) {
  if (!LiveControl(c)) return;
  c->maximum = std::max(v, c->minimum);
  PinValue(c);
  RedrawControl(c);
}

// The 16-bit forms pin what they read instead of cutting off the high bits, so a value of 100000
// reads as 32767.
SInt16 GetControlValue(ControlRef c) { return Pin16(GetControl32BitValue(c)); }
void SetControlValue(ControlRef c, SInt16 v) { SetControl32BitValue(c, v); }
SInt16 GetControlMinimum(ControlRef c) { return Pin16(GetControl32BitMinimum(c)); }
void SetControlMinimum(ControlRef c, SInt16 v) { SetControl32BitMinimum(c, v); }
SInt16 GetControlMaximum(ControlRef c) { return Pin16(GetControl32BitMaximum(c)); }
void SetControlMaximum(ControlRef c, SInt16 v) { SetControl32BitMaximum(c, v); }
SInt32 GetControlViewSize(ControlRef c) { return LiveControl(c) ? c->viewSize : 0; }
// No redraw is needed, because the thumb has a fixed length and does not depend on the view size.
void SetControlViewSize(ControlRef c, SInt32 v) {
  if (LiveControl(c)) c->viewSize = std::max<SInt32>(0, v);
}

// ---- titles --------------------------------------------------------------------

void SetControlTitle(ControlRef c, ConstStr255Param title) {
  if (!LiveControl(c)) return;
  c->title = TitleFromPascal(title);
  RedrawControl(c);
}

// Searches the table backwards for each character and writes '?' where Mac Roman has none. At most
// 255 characters fit, and the rest are dropped.
void GetControlTitle(ControlRef c, Str255 title) {
  if (!title) return;
  // Set before the control is checked, so a reference that is gone yields an empty string and not
  // whatever was in the buffer.
  title[0] = 0;
  if (!LiveControl(c)) return;
  size_t n = 0;
  for (UniChar u : c->title) {
    if (n == 255) break;
    UInt8 byte = '?';
    for (int i = 0; i < 256; ++i) {
      if (kMacRomanToUnicode[i] == u) {
        byte = UInt8(i);
        break;
      }
    }
    title[++n] = byte;
  }
  title[0] = UInt8(n);
}

OSStatus SetControlTitleWithCFString(ControlRef c, CFStringRef s) {
  if (!LiveControl(c)) return errUnknownControl;
  // Null is an error here and the old title stays, whereas SetControlTitle takes a null string as
  // an empty title.
  if (!s) return paramErr;
  c->title = FromCF(s);
  RedrawControl(c);
  return noErr;
}

// The string is created for the caller, who has to release it. On an error the result is null.
OSStatus CopyControlTitleAsCFString(ControlRef c, CFStringRef* out) {
  if (!out) return paramErr;
  *out = nullptr;
  if (!LiveControl(c)) return errUnknownControl;
  *out = CFStringCreateWithCharacters(nullptr, c->title.data(), CFIndex(c->title.size()));
  return noErr;
}

// ---- state ---------------------------------------------------------------------

void HiliteControl(ControlRef c, ControlPartCode state) {
  if (!LiveControl(c)) return;
  // The inactive part is a state and not something to press, so it goes to DeactivateControl. Any
  // other value makes the control active again, 0 included.
  if (state == kControlInactivePart) {
    DeactivateControl(c);
    return;
  }
  c->active = true;
  // Keeps the part within a byte and below the codes from 254 up: -1 becomes 0 and 254 becomes
  // 253.
  c->hilite = UInt8(std::clamp<SInt16>(state, 0, 253));
  RedrawControl(c);
}

// Reports an inactive control with the same code that HiliteControl accepts, so the answer can be
// saved and handed back later.
UInt16 GetControlHilite(ControlRef c) {
  if (!LiveControl(c)) return 0;
  if (!c->active) return kControlInactivePart;
  return c->hilite;
}

OSErr ActivateControl(ControlRef c) {
  if (!LiveControl(c)) return errUnknownControl;
  if (!c->active) {
    c->active = true;
    RedrawControl(c);
  }
  return noErr;
}

OSErr DeactivateControl(ControlRef c) {
  if (!LiveControl(c)) return errUnknownControl;
  // Cleared even if the control is already inactive, so that it does not come back looking pressed
  // when activated.
  c->hilite = 0;
  if (c->active) {
    c->active = false;
    RedrawControl(c);
  }
  return noErr;
}

Boolean IsControlActive(ControlRef c) { return LiveControl(c) && c->active; }
Boolean IsControlHilited(ControlRef c) { return LiveControl(c) && c->active && c->hilite != 0; }

// Hiding leaves the area to the next update, since whatever lies beneath must repaint it. Showing
// without doDraw neither draws nor invalidates, which leaves the drawing to the caller.
void SetControlVisibility(ControlRef c, Boolean visible, Boolean doDraw) {
  if (!LiveControl(c) || c->visible == bool(visible)) return;
  c->visible = visible;
  if (!visible) {
    Invalidate(c);
  } else if (doDraw) {
    RedrawControl(c);
  }
}

void ShowControl(ControlRef c) { SetControlVisibility(c, true, true); }
void HideControl(ControlRef c) { SetControlVisibility(c, false, false); }
Boolean IsControlVisible(ControlRef c) { return LiveControl(c) && c->visible; }
SInt32 GetControlReference(ControlRef c) { return LiveControl(c) ? c->refCon : 0; }
void SetControlReference(ControlRef c, SInt32 data) {
  if (LiveControl(c)) c->refCon = data;
}
ControlActionUPP GetControlAction(ControlRef c) { return LiveControl(c) ? c->action : nullptr; }
void SetControlAction(ControlRef c, ControlActionUPP actionProc) {
  if (LiveControl(c)) c->action = actionProc;
}
WindowRef GetControlOwner(ControlRef c) { return LiveControl(c) ? c->owner : nullptr; }
// Answers the whole procID the control was created with, not just its low four bits.
SInt16 GetControlVariant(ControlRef c) { return LiveControl(c) ? c->procID : 0; }

// ---- place and size ------------------------------------------------------------

void SetControlBounds(ControlRef c, const Rect* bounds) {
  if (!LiveControl(c) || !bounds) return;
  // Both the old and the new area are invalidated, the first to clear what was there. The control
  // appears in its new place with the next update.
  if (c->visible) Invalidate(c);
  c->bounds = *bounds;
  if (c->visible) Invalidate(c);
}

void MoveControl(ControlRef c, SInt16 h, SInt16 v) {
  if (!LiveControl(c)) return;
  // Keeps the size by adding it to the new corner in 32 bits. Near the limit the far edge is
  // pinned: 32760 plus a height of 20 gives 32767.
  const Rect r{v, h, Pin16(SInt32(v) + c->bounds.bottom - c->bounds.top), Pin16(SInt32(h) + c->bounds.right - c->bounds.left)};
  SetControlBounds(c, &r);
}

void SizeControl(ControlRef c, SInt16 w, SInt16 h) {
  if (!LiveControl(c)) return;
  // The top-left corner stays put, and a negative width or height is taken as 0.
  const Rect r{c->bounds.top, c->bounds.left, Pin16(SInt32(c->bounds.top) + std::max<SInt16>(0, h)),
               Pin16(SInt32(c->bounds.left) + std::max<SInt16>(0, w))};
  SetControlBounds(c, &r);
}

// Fills the caller's rectangle and returns that same pointer. A control that is gone gives an
// empty rectangle, and null comes back just for a null argument.
Rect* GetControlBounds(ControlRef c, Rect* bounds) {
  if (!bounds) return nullptr;
  *bounds = LiveControl(c) ? c->bounds : Rect{0, 0, 0, 0};
  return bounds;
}

// ---- hits and tracking ---------------------------------------------------------

ControlPartCode TestControl(ControlRef c, Point p) {
  if (!LiveControl(c)) return kControlNoPart;
  return PartAt(c, p);
}

// The point is local to the window. The controls are tried from the newest to the oldest, so where
// two overlap the one drawn on top gets the click.
ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlRef* theControl) {
  if (theControl) *theControl = nullptr;
  if (!IsValidWindowPtr(theWindow)) return kControlNoPart;
  std::vector<ControlRef> mine;
  for (auto& c : AllControls()) {
    // Checking the number as well as the address leaves out controls of an earlier window that
    // stood at the same address.
    if (c->owner == theWindow && c->window == GetWindowEventMessage(theWindow)) mine.push_back(c.get());
  }
  for (auto it = mine.rbegin(); it != mine.rend(); ++it) {
    const ControlPartCode part = PartAt(*it, testPoint);
    if (part != kControlNoPart) {
      if (theControl) *theControl = *it;
      return part;
    }
  }
  return kControlNoPart;
}

ControlPartCode TrackControl(ControlRef c, Point startPoint, ControlActionUPP actionProc) {
  if (!LiveControl(c)) return kControlNoPart;
  const ControlPartCode part = PartAt(c, startPoint);
  // With nothing to track, the press is still followed to its end, so callers find the mouse up on
  // return in this case too.
  if (part == kControlNoPart) {
    while (WaitMouseUp()) {
    }
    return kControlNoPart;
  }
  if (actionProc == kControlUseOwnAction) actionProc = c->action;
  // A live scroll bar's thumb calls the bar's own live-tracking procedure.
  if (part == kControlIndicatorPart && c->kind.live && !actionProc) actionProc = c->action;
  // The tracking functions below convert the mouse and the control's corner through the current
  // port, so it must be the owner's until they finish.
  WindowPortScope scope(c->owner);
  ControlPartCode result;
  if (part == kControlIndicatorPart) {
    result = TrackThumb(c, startPoint, actionProc);
  } else if (part == kControlMenuPart) {
    result = TrackPopup(c);
  } else {
    result = TrackPart(c, part, actionProc);
  }
  if (result == kControlNoPart || !LiveControl(c)) return kControlNoPart;
  // The toggle comes after a completed click and before the hit is sent, so a handler reading the
  // value sees the new one.
  if (c->kind.autoToggle) {
    if (c->kind.kind == Kind::kRadioButton) {
      // A radio button can be turned on by a click but not off. Its neighbours are not touched, so
      // clearing them falls to the program.
      SetControl32BitValue(c, kControlCheckBoxCheckedValue);
    } else {
      // Off becomes 1; anything else, the mixed value included, becomes 0.
      SetControl32BitValue(c, c->value == kControlCheckBoxUncheckedValue ? 1 : 0);
    }
  }
  SendHit(c, result);
  if (!LiveControl(c)) return kControlNoPart;
  return result;
}

// SendHit reads the modifiers from the current event state, so the caller's are installed for the
// length of the tracking and the previous ones put back after it.
ControlPartCode HandleControlClick(ControlRef inControl, Point inWhere, UInt16 inModifiers,
                                   ControlActionUPP inAction) {
  const UInt16 saved = GetCurrentEventModifiers();
  SetCurrentEventModifiers(inModifiers);
  const ControlPartCode part = TrackControl(inControl, inWhere, inAction);
  SetCurrentEventModifiers(saved);
  return part;
}

// ---- drawing -------------------------------------------------------------------

void Draw1Control(ControlRef c) {
  if (LiveControl(c)) RedrawControl(c);
}

void DrawControls(WindowRef theWindow) { UpdateControls(theWindow, nullptr); }

// A null region means all of the window's controls. They are drawn oldest first, which matches
// FindControl's view of which one is on top.
void UpdateControls(WindowRef theWindow, RgnHandle updateRegion) {
  if (!IsValidWindowPtr(theWindow)) return;
  std::vector<ControlRef> mine;
  for (auto& c : AllControls()) {
    if (c->owner == theWindow && c->window == GetWindowEventMessage(theWindow)) mine.push_back(c.get());
  }
  for (ControlRef c : mine) {
    if (!updateRegion || RectInRgn(&c->bounds, updateRegion)) RedrawControl(c);
  }
}

// ---- data ----------------------------------------------------------------------

namespace {

using control_data::GetFixed;
using control_data::SetFixed;

// The same reverse lookup as in GetControlTitle, with '?' for characters outside Mac Roman, but
// with no limit of 255.
std::string MacRomanOf(const std::vector<UniChar>& text) {
  std::string out;
  for (UniChar u : text) {
    char byte = '?';
    for (int i = 0; i < 256; ++i) {
      if (kMacRomanToUnicode[i] == u) {
        byte = char(i);
        break;
      }
    }
    out.push_back(byte);
  }
  return out;
}

}  // namespace

// The part code is ignored: a tag is matched against the control's kind alone. A tag that the kind
// does not know gives errDataNotSupported, and the control is redrawn just when something was
// accepted.
OSErr SetControlData(ControlRef c, ControlPartCode, ControlDataTag tag, Size size, const void* data) {
  if (!LiveControl(c)) return errUnknownControl;
  if (size < 0) return errDataSizeMismatch;
  OSErr err = errDataNotSupported;
  switch (c->kind.kind) {
    case Kind::kBevelButton:
      if (tag == kControlBevelButtonContentTag) {
        ControlButtonContentInfo info{};
        err = SetFixed(size, data, &info);
        if (err == noErr && info.contentType != kControlContentTextOnly && info.contentType != kControlContentIconRef)
          err = paramErr;
        if (err == noErr) {
          // The button keeps its own reference: whoever set the icon may let
          // go of theirs at once.
          const bool hold = info.contentType == kControlContentIconRef && info.u.iconRef &&
                            AcquireIconRef(info.u.iconRef) == noErr;
          // The new icon was acquired above before the old one is released here. In the other
          // order, setting the same icon again could drop its last reference in between.
          if (c->contentIconHeld) ReleaseIconRef(c->content.u.iconRef);
          c->content = info;
          c->contentIconHeld = hold;
        }
      }
      break;
    case Kind::kStaticText:
      if (tag == kControlStaticTextTextTag) {
        // Null data is allowed with a size of 0, which empties the text.
        if (size > 0 && !data) return paramErr;
        const auto* bytes = static_cast<const UInt8*>(data);
        c->title.clear();
        for (Size i = 0; i < size; ++i) c->title.push_back(UniChar(kMacRomanToUnicode[bytes[i]]));
        err = noErr;
      } else if (tag == kControlStaticTextCFStringTag) {
        CFStringRef s = nullptr;
        err = SetFixed(size, data, &s);
        if (err == noErr && !s) err = paramErr;
        // The characters are copied, so the caller keeps ownership of the string and may release
        // it straight away.
        if (err == noErr) c->title = FromCF(s);
      }
      break;
    case Kind::kPopup:
      if (tag == kControlPopupButtonMenuHandleTag) {
        MenuRef m = nullptr;
        err = SetFixed(size, data, &m);
        // Goes through the setter, so the range and the value are fitted to the new menu.
        if (err == noErr) SetControlPopupMenuHandle(c, m);
      } else if (tag == kControlPopupButtonMenuIDTag) {
        SInt16 id = 0;
        err = SetFixed(size, data, &id);
        if (err == noErr) SetControlPopupMenuHandle(c, GetMenuHandle(id));
      }
      break;
    case Kind::kPushButton:
      if (tag == kControlPushButtonDefaultTag) {
        Boolean b = false;
        err = SetFixed(size, data, &b);
        if (err == noErr) c->isDefault = b;
      }
      break;
    case Kind::kProgressBar:
      if (tag == kControlProgressBarIndeterminateTag) {
        Boolean b = false;
        err = SetFixed(size, data, &b);
        if (err == noErr) c->indeterminate = b;
      }
      break;
    default:
      break;
  }
  if (err == noErr) RedrawControl(c);
  return err;
}

// With a null buffer this reports just the size, which is how GetControlDataSize uses it. The
// count starts at 0, so an unknown tag reports no data.
OSErr GetControlData(ControlRef c, ControlPartCode, ControlDataTag tag, Size bufferSize, void* buffer, Size* actual) {
  if (actual) *actual = 0;
  if (!LiveControl(c)) return errUnknownControl;
  switch (c->kind.kind) {
    case Kind::kBevelButton:
      if (tag == kControlBevelButtonContentTag) return GetFixed(c->content, bufferSize, buffer, actual);
      break;
    case Kind::kStaticText:
      if (tag == kControlStaticTextTextTag) {
        // As much as fits; the whole length is answered.
        const std::string text = MacRomanOf(c->title);
        if (actual) *actual = Size(text.size());
        if (buffer && bufferSize > 0) std::memcpy(buffer, text.data(), std::min<size_t>(size_t(bufferSize), text.size()));
        return noErr;
      }
      if (tag == kControlStaticTextCFStringTag) {
        // Checked before the string is created: GetFixed would refuse a small buffer as well, but
        // by then the new string would have no one to release it.
        if (buffer && bufferSize < Size(sizeof(CFStringRef))) return errDataSizeMismatch;
        // A caller who just asks for the size gets no string. One who passes a buffer receives a
        // new string and has to release it.
        CFStringRef s = buffer ? CFStringCreateWithCharacters(nullptr, c->title.data(), CFIndex(c->title.size())) : nullptr;
        return GetFixed(s, bufferSize, buffer, actual);
      }
      break;
    case Kind::kPopup:
      if (tag == kControlPopupButtonMenuHandleTag) return GetFixed(c->menu, bufferSize, buffer, actual);
      if (tag == kControlPopupButtonMenuIDTag) {
        const SInt16 id = c->menu ? SInt16(GetMenuID(c->menu)) : 0;
        return GetFixed(id, bufferSize, buffer, actual);
      }
      break;
    case Kind::kPushButton:
      if (tag == kControlPushButtonDefaultTag) return GetFixed(Boolean(c->isDefault), bufferSize, buffer, actual);
      break;
    case Kind::kProgressBar:
      if (tag == kControlProgressBarIndeterminateTag)
        return GetFixed(Boolean(c->indeterminate), bufferSize, buffer, actual);
      break;
    default:
      break;
  }
  return errDataNotSupported;
}

OSErr GetControlDataSize(ControlRef c, ControlPartCode part, ControlDataTag tag, Size* outMaxSize) {
  return GetControlData(c, part, tag, 0, nullptr, outMaxSize);
}

MenuRef GetControlPopupMenuHandle(ControlRef c) {
  return LiveControl(c) && c->kind.kind == Kind::kPopup ? c->menu : nullptr;
}

void SetControlPopupMenuHandle(ControlRef c, MenuRef popupMenu) {
  if (!LiveControl(c) || c->kind.kind != Kind::kPopup) return;
  c->menu = popupMenu;
  // Items count from 1, so a menu of three gives 1 to 3, while a null or empty one gives 0 to 0.
  // Pinning then brings a value of 5 down to 3, or to 0 when there is nothing to show.
  c->minimum = popupMenu && CountMenuItems(popupMenu) > 0 ? 1 : 0;
  c->maximum = popupMenu ? CountMenuItems(popupMenu) : 0;
  PinValue(c);
  RedrawControl(c);
}

EventTargetRef GetControlEventTarget(ControlRef c) { return LiveControl(c) ? c->target : nullptr; }

// Together with GetNextWindowControl this walks a window's controls in creation order, ending in
// null.
ControlRef GetFirstWindowControl(WindowRef window) {
  if (!IsValidWindowPtr(window)) return nullptr;
  for (auto& c : AllControls()) {
    if (c->owner == window && c->window == GetWindowEventMessage(window)) return c.get();
  }
  return nullptr;
}

// Searches on from the given control, which must still exist. A loop that disposes of controls has
// to fetch the next one before disposing of the present one.
ControlRef GetNextWindowControl(ControlRef control) {
  if (!LiveControl(control)) return nullptr;
  auto& all = AllControls();
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == control; });
  for (++it; it != all.end(); ++it) {
    if ((*it)->owner == control->owner && (*it)->window == control->window) return it->get();
  }
  return nullptr;
}

// ---- the keyboard focus --------------------------------------------------------

Rect ThemeButtonFocusMark(const Rect& bounds, ThemeButtonKind kind, ThemeDrawState state, SInt32 titleWidth) {
  const ThemeButtonDrawInfo info{state, kThemeButtonOff, kThemeAdornmentNone};
  Rect mark = bounds;
  GetThemeButtonContentBounds(&bounds, kind, &info, &mark);
  // Narrows the mark to the title but not past the content's right edge. A width of 0 leaves the
  // full content box, so a button without a title still shows its focus.
  if (titleWidth > 0) mark.right = SInt16(std::min<SInt32>(mark.right, mark.left + titleWidth));
  // Centres a band one line high. A box lower than a line is kept whole, since the offset cannot
  // be negative and the bottom cannot move down.
  mark.top = SInt16(mark.top + std::max<SInt32>(0, (mark.bottom - mark.top - fontmodel::kLineHeight) / 2));
  mark.bottom = SInt16(std::min<SInt32>(mark.bottom, mark.top + fontmodel::kLineHeight));
  return mark;
}

namespace {

// A snapshot in creation order, which the focus code uses as its tab order. The pointers do not
// keep the controls alive, so do not hold the result across calls that may dispose of one.
std::vector<ControlRef> ControlsOf(WindowRef window) {
  std::vector<ControlRef> mine;
  if (!IsValidWindowPtr(window)) return mine;
  for (auto& c : AllControls())
    if (c->owner == window && c->window == GetWindowEventMessage(window)) mine.push_back(c.get());
  return mine;
}

// Visibility and activity are tested at the moment of asking, so a control that is disabled later
// drops out of the focus order by itself.
bool TakesFocus(ControlRef c) {
  if (!c->visible || !c->active) return false;
  switch (c->kind.kind) {
    case Kind::kPushButton:
    case Kind::kCheckBox:
    case Kind::kRadioButton:
    case Kind::kBevelButton:
    case Kind::kTriangle:
    case Kind::kPopup:
    case Kind::kLittleArrows:
    case Kind::kScrollBar:
      return true;
    default:
      return false;
  }
}

// Radio buttons next to each other in the window's list are one group.
bool SameRadioGroup(const std::vector<ControlRef>& list, size_t a, size_t b) {
  if (a > b) std::swap(a, b);
  // Everything from a to b must be a radio button, both ends included. One control of another kind
  // between them makes two groups, and the end of the list does not join up with its start.
  for (size_t i = a; i <= b; ++i)
    if (list[i]->kind.kind != Kind::kRadioButton) return false;
  return true;
}

void ShowFocus(ControlRef c, bool focused) {
  if (c->focused == focused) return;
  // The flag is recorded even for a hidden control, and just the drawing is skipped.
  c->focused = focused;
  if (!c->visible) return;
  WindowPortScope scope(c->owner);
  // Needed when the focus leaves: RedrawControl erases for focused controls alone, and the old
  // inverted mark has to go.
  EraseRect(&c->bounds);
  RedrawControl(c);
}

ControlRef FocusedIn(WindowRef window) {
  for (ControlRef c : ControlsOf(window))
    if (c->focused) return c;
  return nullptr;
}

// The next control (or the previous) that takes the focus after `from`
// (-1: from the start or the end); a radio group is one stop, at its
// chosen button. Null when none does.
ControlRef Step(const std::vector<ControlRef>& list, SInt32 from, bool backward) {
  const SInt32 n = SInt32(list.size());
  // Counts up to n so that the starting control is tried last, which lets a lone focusable control
  // keep the focus.
  for (SInt32 k = 1; k <= n; ++k) {
    // The double remainder keeps the index from going negative: backwards from 0 in a list of 4,
    // (-1 % 4 + 4) % 4 = 3.
    SInt32 i = from < 0 ? (backward ? n - k : k - 1) : ((from + (backward ? -k : k)) % n + n) % n;
    if (!TakesFocus(list[size_t(i)])) continue;
    // The rest of the group that holds the focus is passed over, so Tab leaves the group; the
    // arrow keys move inside it.
    if (from >= 0 && i != from && SameRadioGroup(list, size_t(from), size_t(i))) continue;
    if (list[size_t(i)]->kind.kind == Kind::kRadioButton) {
      // The group's chosen button, if it has one.
      SInt32 first = i, last = i;
      while (first > 0 && list[size_t(first - 1)]->kind.kind == Kind::kRadioButton) --first;
      while (last + 1 < n && list[size_t(last + 1)]->kind.kind == Kind::kRadioButton) ++last;
      // A chosen button wins over the one first reached. If the group has none, the button reached
      // is used: its first going forward, its last going backward, as far as they take the focus.
      for (SInt32 r = first; r <= last; ++r)
        if (list[size_t(r)]->value && TakesFocus(list[size_t(r)])) return list[size_t(r)];
    }
    return list[size_t(i)];
  }
  return nullptr;
}

OSErr MoveFocus(WindowRef window, bool backward) {
  if (!IsValidWindowPtr(window)) return errInvalidWindowRef;
  const std::vector<ControlRef> list = ControlsOf(window);
  // Stays -1 when nothing has the focus, which makes Step begin at one end of the list.
  SInt32 from = -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->focused) from = SInt32(i);
  ControlRef next = Step(list, from, backward);
  if (next == nullptr) return errCouldntSetFocus;
  return SetKeyboardFocus(window, next, kControlFocusNextPart);
}

// A press the keyboard made: the part shown pressed for a moment.
ControlPartCode Press(ControlRef c, ControlPartCode part) {
  WindowPortScope scope(c->owner);
  // Two redraws, pressed and then released, with no wait between them. The action procedure is not
  // called, and the toggle and the hit are left to HandleControlKey.
  SetHilite(c, part);
  if (!LiveControl(c)) return kControlNoPart;
  SetHilite(c, 0);
  return part;
}

}  // namespace

Boolean ControlTakesKeyboardFocus(ControlRef inControl) {
  ControlRef c = LiveControl(inControl);
  return c && TakesFocus(c);
}

OSErr SetKeyboardFocus(WindowRef inWindow, ControlRef inControl, ControlFocusPart inPart) {
  if (!IsValidWindowPtr(inWindow)) return errInvalidWindowRef;
  if (inPart == kControlFocusNoPart) return ClearKeyboardFocus(inWindow);
  // A control from another window, or one that is hidden, inactive or of a kind that takes no
  // keys, is refused before anything changes, so the present focus survives the error.
  if (!LiveControl(inControl) || inControl->owner != inWindow || !TakesFocus(inControl)) return errCouldntSetFocus;
  // The others are cleared before the new one is marked, which keeps one focused control at most
  // in a window.
  for (ControlRef c : ControlsOf(inWindow))
    if (c != inControl) ShowFocus(c, false);
  ShowFocus(inControl, true);
  return noErr;
}

OSErr GetKeyboardFocus(WindowRef inWindow, ControlRef* outControl) {
  if (!outControl) return paramErr;
  *outControl = nullptr;
  // No focus is not an error: the answer is noErr with a null control. An invalid window is one.
  if (!IsValidWindowPtr(inWindow)) return errInvalidWindowRef;
  *outControl = FocusedIn(inWindow);
  return noErr;
}

OSErr ClearKeyboardFocus(WindowRef inWindow) {
  if (!IsValidWindowPtr(inWindow)) return errInvalidWindowRef;
  for (ControlRef c : ControlsOf(inWindow)) ShowFocus(c, false);
  return noErr;
}

OSErr AdvanceKeyboardFocus(WindowRef inWindow) { return MoveFocus(inWindow, false); }
OSErr ReverseKeyboardFocus(WindowRef inWindow) { return MoveFocus(inWindow, true); }

// The keyboard's counterpart of TrackControl: it finds the part a key stands for, then toggles and
// sends the hit in the same way. kControlNoPart tells the caller that the key was not used.
ControlPartCode HandleControlKey(ControlRef inControl, SInt16 inKeyCode, SInt16 inCharCode, UInt16 inModifiers) {
  ControlRef c = LiveControl(inControl);
  if (!c || !TakesFocus(c) || (inModifiers & cmdKey)) return kControlNoPart;
  (void)inKeyCode;
  const UInt8 ch = UInt8(inCharCode);
  const bool space = ch == kSpaceCharCode;
  const bool back = ch == kUpArrowCharCode || ch == kLeftArrowCharCode;
  const bool forth = ch == kDownArrowCharCode || ch == kRightArrowCharCode;
  ControlPartCode part = kControlNoPart;
  switch (c->kind.kind) {
    case Kind::kPushButton:
    case Kind::kBevelButton:
      if (space) part = Press(c, kControlButtonPart);
      break;
    case Kind::kCheckBox:
      if (space) part = Press(c, kControlCheckBoxPart);
      break;
    case Kind::kTriangle:
      // Space flips the triangle, while an arrow acts just when it would change something: right
      // on a closed one, left on an open one. Otherwise the key is reported as unused.
      if (space || (ch == kRightArrowCharCode && !c->value) || (ch == kLeftArrowCharCode && c->value))
        part = Press(c, kControlTrianglePart);
      break;
    case Kind::kRadioButton: {
      if (space) {
        part = Press(c, kControlRadioButtonPart);
        break;
      }
      if (!back && !forth) break;
      // The arrows choose the group's next or previous button: the focus
      // goes there and the answer is that button's.
      const std::vector<ControlRef> list = ControlsOf(c->owner);
      const size_t at = size_t(std::find(list.begin(), list.end(), c) - list.begin());
      // Walks outwards from the present button: from index 2 it visits 1 and 0 going back, or 3
      // and on going forward. Buttons that cannot take the focus are skipped, and the first
      // control of another kind ends the group, with no wrapping round.
      for (size_t i = at; back ? i-- > 0 : ++i < list.size();) {
        if (list[i]->kind.kind != Kind::kRadioButton) break;
        if (!TakesFocus(list[i])) continue;
        SetKeyboardFocus(c->owner, list[i], kControlFocusNextPart);
        // The rest of the function works on c, so from here the toggle and the hit belong to the
        // button moved to.
        c = list[i];
        part = Press(c, kControlRadioButtonPart);
        break;
      }
      break;
    }
    case Kind::kPopup:
      if (space || ch == kDownArrowCharCode || ch == kUpArrowCharCode || ch == kReturnCharCode || ch == kEnterCharCode) {
        // TrackPopup converts the control's corner through the current port, and no TrackControl
        // has set it on this path.
        WindowPortScope scope(c->owner);
        part = TrackPopup(c);
      }
      break;
    case Kind::kScrollBar:
    case Kind::kLittleArrows:
      if (back) part = kControlUpButtonPart;
      if (forth) part = kControlDownButtonPart;
      if (c->kind.kind == Kind::kScrollBar && ch == kPageUpCharCode) part = kControlPageUpPart;
      if (c->kind.kind == Kind::kScrollBar && ch == kPageDownCharCode) part = kControlPageDownPart;
      if (part != kControlNoPart) {
        WindowPortScope scope(c->owner);
        // The action does the scrolling. The value is not changed here, so a control without an
        // action just sends its hit.
        CallAction(c, c->action, part);
        if (!LiveControl(c)) return kControlNoPart;
      }
      break;
    default:
      break;
  }
  // Covers the presses and the pop-up as well, since either can end with the control gone.
  if (part == kControlNoPart || !LiveControl(c)) return kControlNoPart;
  if (c->kind.autoToggle) {
    if (c->kind.kind == Kind::kRadioButton) SetControl32BitValue(c, kControlCheckBoxCheckedValue);
    else SetControl32BitValue(c, c->value == kControlCheckBoxUncheckedValue ? 1 : 0);
  }
  SendHit(c, part);
  // The hit handler may have disposed of the control; the key then counts as having no part.
  return LiveControl(c) ? part : ControlPartCode(kControlNoPart);
}

void DrawScrollBarArrows(const Rect& up, const Rect& down, Boolean vertical) {
  // Centres a glyph taken as 8 pixels wide: an arrow box 16 wide starts it 8 - 4 = 4 pixels in,
  // with the baseline 12 below the top. It draws in the current port.
  MoveTo(SInt16(up.left + (up.right - up.left) / 2 - 4), SInt16(up.top + 12));
  DrawCharacters(vertical ? U"\u25B2" : U"\u25C0", "DrawString");
  MoveTo(SInt16(down.left + (down.right - down.left) / 2 - 4), SInt16(down.top + 12));
  DrawCharacters(vertical ? U"\u25BC" : U"\u25B6", "DrawString");
}

// Empties the list without invalidating or redrawing anything. Each ControlRef handed out before
// is dead afterwards, and LiveControl answers null for it.
void ResetControls() {
  for (auto& c : AllControls()) {
    if (c->target) DisposeEventTarget(c->target);
  }
  AllControls().clear();
}
