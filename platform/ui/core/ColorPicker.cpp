// The Color Picker's modal dialog (ColorPicker.h).
#include "platform/ui/core/ColorPicker.h"
#include "platform/ui/core/LPeriodical.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/Mouse.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Dialogs.h"

namespace {

constexpr SInt16 kWidth = 320, kHeight = 160;
constexpr UInt32 kMaxComponent = 65535;
// Decides how Run waits: while false, Run polls without sleeping and answers Cancel at the first
// call that yields no event; while true, it sleeps between events until a person answers.
bool gPickerFrontEnd = false;
// Non-null exactly while Run has its window open. It doubles as the guard against a second picker,
// which an event procedure could otherwise start from inside the first one's loop.
WindowRef gWindow = nullptr;

// On the 8 x 16 grid: the fields on rows 2, 4 and 6, the buttons on row 8.
constexpr Rect kParts[kPickerPartCount] = {
    {32, 160, 48, 216}, {64, 160, 80, 216}, {96, 160, 112, 216}, {128, 152, 144, 216}, {128, 232, 144, 296}};
constexpr Rect kSwatch{32, 16, 112, 88};
const char* const kLabels[] = {"Red:", "Green:", "Blue:"};

// DrawText takes a 16-bit count, so the length is held to 255 bytes, as much as a Pascal string
// can carry.
void DrawTextAt(const std::string& text, SInt16 h, SInt16 baseline) {
  MoveTo(h, baseline);
  DrawText(text.data(), 0, SInt16(std::min<size_t>(text.size(), 255)));
}

struct Dialog {
  WindowRef window = nullptr;
  RGBColor original{};
  // Digit and Backspace keep each entry within 0 to 65535, which is what lets Color narrow them to
  // 16 bits without loss.
  UInt32 values[3] = {};
  int focus = 0;
  bool replace = true;  // the next digit replaces the focused field's value
  std::string prompt;

  RGBColor Color() const { return RGBColor{UInt16(values[0]), UInt16(values[1]), UInt16(values[2])}; }

  // Paints the whole content from the fields above, so it can be called after any change without
  // tracking what changed. The caller's port is put back at the end.
  void Redraw() {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&black);
    RGBBackColor(&white);
    PenNormal();
    Rect all{0, 0, kHeight, kWidth};
    EraseRect(&all);
    DrawTextAt(prompt, 16, 12);
    Rect top = kSwatch, bottom = kSwatch;
    // The swatch runs from 32 to 112, so the split falls at (32 + 112) / 2 = 72: the new colour
    // above, the original below.
    top.bottom = bottom.top = SInt16((kSwatch.top + kSwatch.bottom) / 2);
    const RGBColor chosen = Color();
    RGBForeColor(&chosen);
    PaintRect(&top);
    RGBForeColor(&original);
    PaintRect(&bottom);
    RGBForeColor(&black);
    FrameRect(&kSwatch);
    for (int i = 0; i < 3; ++i) {
      const Rect& r = kParts[i];
      DrawTextAt(kLabels[i], 104, SInt16(r.top + 12));
      FrameRect(&r);
      DrawTextAt(std::to_string(values[i]), SInt16(r.left + 4), SInt16(r.top + 12));
      if (i == focus) {
        Rect ring = r;
        InsetRect(&ring, -2, -2);
        FrameRect(&ring);
      }
    }
    for (ColorPickerPart b : {kPickerCancel, kPickerOK}) {
      const Rect& r = kParts[b];
      FrameRoundRect(&r, 8, 8);
      const std::string title = b == kPickerOK ? "OK" : "Cancel";
      // Centres the title counting 8 pixels a character: for OK between 232 and 296 that is (232 +
      // 296 - 16) / 2 = 256.
      DrawTextAt(title, SInt16((r.left + r.right - SInt16(title.size() * 8)) / 2), SInt16(r.top + 12));
    }
    Rect ring = kParts[kPickerOK];
    InsetRect(&ring, -3, -3);
    PenSize(2, 2);
    FrameRoundRect(&ring, 12, 12);  // the default button
    PenNormal();
    SetPort(saved);
  }

  // Accepts -1 to 3 and wraps: Shift-Tab from field 0 passes -1, and (-1 + 3) % 3 = 2. Setting
  // replace makes the next digit start a new number instead of extending the old one.
  void Focus(int field) {
    focus = (field + 3) % 3;
    replace = true;
  }

  // Appends a decimal digit, or starts afresh after a focus change. A result over the limit leaves
  // the field as it was: 6553 followed by 6 would be 65536, so it beeps and stays 6553.
  void Digit(UInt32 digit) {
    const UInt64 next = replace ? digit : UInt64(values[focus]) * 10 + digit;
    if (next > kMaxComponent) {
      SysBeep(1);
      return;
    }
    values[focus] = UInt32(next);
    replace = false;
  }

  // Drops the last decimal digit: 255 becomes 25, then 2, then 0. Clearing replace means that a
  // digit typed next extends what is left.
  void Backspace() {
    values[focus] /= 10;
    replace = false;
  }

  // The part under a global point, or kPickerPartCount.
  int PartAt(Point global) const {
    // GlobalToLocal converts through the current port, so the dialog's port has to be current for
    // the conversion; the caller's is restored before the hit test.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    GlobalToLocal(&global);
    SetPort(saved);
    for (int i = 0; i < kPickerPartCount; ++i)
      if (PtInRect(global, &kParts[i])) return i;
    return kPickerPartCount;
  }
};

// None keeps Run's loop going; either of the others ends it.
enum class PickerAnswer { None, OK, Cancel };

// Other windows' events: the caller's procedure first; an update it leaves
// is cleared, or the loop would be handed it again at once.
void PassOn(EventRecord& e, UserEventUPP eventProc) {
  // A null procedure counts as one that left the event alone. The procedure may also have closed
  // the window, hence the validity check before the update is cleared.
  if (eventProc && eventProc(&e)) return;
  if (e.what == updateEvt) {
    WindowRef w = GetWindowFromEventMessage(e.message);
    if (IsValidWindowPtr(w)) {
      BeginUpdate(w);
      EndUpdate(w);
    }
  }
}

// Turns one event into an answer, editing the dialog's state on the way. Events that concern other
// windows go through PassOn, and clicks outside the dialog are swallowed with a beep.
PickerAnswer HandlePickerEvent(Dialog& d, EventRecord& e, UserEventUPP eventProc) {
  switch (e.what) {
    case keyDown:
    case autoKey: {
      const UInt8 ch = UInt8(e.message & charCodeMask);
      // Has to come before the test for the Command key, which discards such keys: Command-period
      // is itself a way to cancel.
      if (IsCancelKeyEvent(e, KeyRepeats::kTaken)) return PickerAnswer::Cancel;
      if (e.modifiers & cmdKey) return PickerAnswer::None;
      if (IsDefaultKeyEvent(e, KeyRepeats::kTaken)) return PickerAnswer::OK;
      if (ch == kTabCharCode) d.Focus(d.focus + ((e.modifiers & shiftKey) ? -1 : 1));
      else if (ch >= '0' && ch <= '9') d.Digit(UInt32(ch - '0'));
      else if (ch == kBackspaceCharCode || ch == kDeleteCharCode) d.Backspace();
      else SysBeep(1);
      d.Redraw();
      return PickerAnswer::None;
    }
    case mouseDown: {
      WindowRef w = nullptr;
      const WindowPartCode part = FindWindow(e.where, &w);
      if (w != d.window) {
        SysBeep(1);  // modal: nothing else takes clicks
        return PickerAnswer::None;
      }
      if (part == inDrag) {
        const Rect limits = (**GetMainDevice()).gdRect;
        DragWindow(d.window, e.where, &limits);
        return PickerAnswer::None;
      }
      if (part != inContent) return PickerAnswer::None;
      const int hit = d.PartAt(e.where);
      // Relies on the enum's order: red, green and blue come first, so a hit up to kPickerBlue is
      // also the field's index.
      if (hit <= kPickerBlue) {
        d.Focus(hit);
        d.Redraw();
        return PickerAnswer::None;
      }
      if (hit == kPickerPartCount) return PickerAnswer::None;
      // A button answers when the mouse comes up on it.
      while (WaitMouseUp()) {
      }
      // Nothing is tracked while the button is down; just the place of the release counts, and it
      // must be on the button first pressed.
      Point up = e.where;
      GetGlobalMouse(&up);
      if (d.PartAt(up) != hit) return PickerAnswer::None;
      return hit == kPickerOK ? PickerAnswer::OK : PickerAnswer::Cancel;
    }
    case updateEvt:
      if (GetWindowFromEventMessage(e.message) == d.window) {
        // The update region is emptied first and the drawing done afterwards, outside the
        // BeginUpdate pair, so Redraw is not clipped to the damaged part.
        BeginUpdate(d.window);
        EndUpdate(d.window);
        d.Redraw();
        return PickerAnswer::None;
      }
      PassOn(e, eventProc);
      return PickerAnswer::None;
    case activateEvt:
      if (GetWindowFromEventMessage(e.message) != d.window) PassOn(e, eventProc);
      return PickerAnswer::None;
    default:
      PassOn(e, eventProc);
      return PickerAnswer::None;
  }
}

// Runs the dialog; true and the choice in *color on OK.
bool Run(RGBColor* color, const std::string& prompt, bool movable, bool placed, Point origin,
         UserEventUPP eventProc) {
  if (gWindow) return false;  // one picker at a time
  Rect bounds{0, 0, kHeight, kWidth};
  if (placed) {
    OffsetRect(&bounds, origin.h, origin.v);
  } else {
    const Rect screen = (**GetMainDevice()).gdRect;
    // Centred across and a third of the way down, then rounded down to the grid: on a screen 650
    // wide starting at 0, h is (650 - 320) / 2 = 165, which becomes 160.
    const SInt16 h = SInt16(screen.left + (screen.right - screen.left - kWidth) / 2);
    const SInt16 v = SInt16(screen.top + kMenuBarHeight + (screen.bottom - screen.top - kHeight) / 3);
    OffsetRect(&bounds, SInt16(h / 8 * 8), SInt16(v / 16 * 16));  // on the grid
  }
  Str255 title = {0};
  if (movable) {
    title[0] = UInt8(std::min<size_t>(prompt.size(), 255));
    std::memcpy(title + 1, prompt.data(), title[0]);
  }
  Dialog d;
  d.window = NewCWindow(nullptr, &bounds, title, true, movable ? movableDBoxProc : dBoxProc,
                        reinterpret_cast<WindowRef>(-1), false, 0);
  if (!d.window) return false;
  gWindow = d.window;
  // The caller's colour is copied in and stays untouched until OK, so Cancel needs no undoing.
  d.original = *color;
  d.values[0] = color->red;
  d.values[1] = color->green;
  d.values[2] = color->blue;
  d.prompt = prompt;
  SelectWindow(d.window);
  d.Redraw();

  PickerAnswer answer = PickerAnswer::None;
  while (answer == PickerAnswer::None) {
    if (IsAnswererGone()) {  // the terminal went: it ends as Cancel would end it
      answer = PickerAnswer::Cancel;
      break;
    }
    EventRecord e{};
    // The sleep is 0 without a front end, kNeverDue when LPeriodical::WaitsUntilDue says so, and
    // otherwise 30 ticks.
    if (!WaitNextEvent(everyEvent, &e, !gPickerFrontEnd ? 0 : LPeriodical::WaitsUntilDue() ? LPeriodical::kNeverDue : 30, nullptr)) {
      if (!gPickerFrontEnd) answer = PickerAnswer::Cancel;  // nobody to answer
      continue;
    }
    answer = HandlePickerEvent(d, e, eventProc);
    // The event procedure can dispose of the window during the call. That turns even an OK given
    // in the same pass into Cancel and stops the loop from drawing in a dead window.
    if (!IsValidWindowPtr(d.window)) answer = PickerAnswer::Cancel;  // closed under us
  }
  if (answer == PickerAnswer::OK) *color = d.Color();
  if (IsValidWindowPtr(d.window)) DisposeWindow(d.window);
  gWindow = nullptr;
  return answer == PickerAnswer::OK;
}

}  // namespace

UserEventUPP NewUserEventUPP(UserEventProcPtr proc) { return proc; }
void DisposeUserEventUPP(UserEventUPP) {}

// The result is noErr whenever info is non-null, so callers must read newColorChosen to learn
// whether theColor changed. The flag is cleared first, which covers the paths where Run declines
// to start.
OSErr PickColor(ColorPickerInfo* info) {
  if (!info) return paramErr;
  info->newColorChosen = false;
  RGBColor color{info->theColor.color.rgb.red, info->theColor.color.rgb.green, info->theColor.color.rgb.blue};
  const std::string prompt(reinterpret_cast<const char*>(info->prompt + 1), info->prompt[0]);
  const bool placed = info->placeWhere == kAtSpecifiedOrigin;
  if (Run(&color, prompt, (info->flags & kColorPickerDialogIsMoveable) != 0, placed, info->dialogOrigin,
          info->eventProc)) {
    info->theColor.color.rgb = CMRGBColor{color.red, color.green, color.blue};
    info->newColorChosen = true;
  }
  return noErr;
}

// A null colour pointer returns false with nothing written. The input is copied before the dialog
// runs, so both pointers may name the same variable.
Boolean GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor) {
  if (!inColor || !outColor) return false;
  RGBColor color = *inColor;
  const std::string text = prompt ? std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]) : "";
  const bool placed = !((where.h == 0 && where.v == 0) || (where.h == -1 && where.v == -1));
  const bool ok = Run(&color, text, false, placed, where, nullptr);
  *outColor = ok ? color : *inColor;
  return ok;
}

void SetColorPickerFrontEnd(bool present) { gPickerFrontEnd = present; }

Rect ColorPickerPartRect(ColorPickerPart part) {
  return part < kPickerPartCount ? kParts[part] : Rect{0, 0, 0, 0};
}

WindowRef ColorPickerWindow() { return gWindow; }
