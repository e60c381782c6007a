/*
 * Keeps editable text records and carries out typing, clicking, selecting, scrolling, cut, copy
 * and paste on them. Calls that take a handle look it up in one table of live records; for a
 * handle not in it they do nothing, or answer null or zero. An edit runs Replace, then Layout,
 * then Select, because Select clips to the text's length; interactive edits then finish in
 * Changed, which shows the caret and redraws. Select also keeps selStart at or before selEnd, both
 * byte offsets. Places on screen are worked out from destRect, so scrolling moves that rectangle
 * and leaves text and offsets alone.
 */
#include "platform/ui/core/TextEdit.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/Mouse.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/TextCaret.h"
#include "platform/ui/core/TextEditInternal.h"

using namespace te_internal;

namespace {

// A record and its master pointer; the handle is the master pointer's address.
struct Holder {
  // Points at rec below, so that **handle reaches the record; a Holder has to stay at one address
  // for as long as its handle is in use.
  TERec* master = nullptr;
  TERec rec;
};

// Each Holder has an allocation of its own, so handles stay good while the map grows, shrinks or
// rebalances.
std::map<TEHandle, std::unique_ptr<Holder>>& LiveRecords() {
  static std::map<TEHandle, std::unique_ptr<Holder>> live;
  return live;
}

// Looks the handle up before following it, so a null or already disposed handle gives null instead
// of being read through.
TERec* Rec(TEHandle hTE) { return te_internal::Valid(hTE) ? *hTE : nullptr; }

// Takes font, size, face, mode and colour from the current port, so the caller sets the port and
// its text settings before making a record. Answers null without rectangles or memory.
TEHandle MakeRecord(const Rect* destRect, const Rect* viewRect, bool styled) {
  if (!destRect || !viewRect) return nullptr;
  std::unique_ptr<Holder> holder(new (std::nothrow) Holder);
  if (!holder) return nullptr;
  TERec& r = holder->rec;
  r.hText = NewHandle(0);
  if (!r.hText) return nullptr;
  GetPort(&r.inPort);
  r.destRect = *destRect;
  r.viewRect = *viewRect;
  r.txFont = GetPortTextFont(r.inPort);
  r.txSize = GetPortTextSize(r.inPort);
  r.txFace = GetPortTextFace(r.inPort);
  r.txMode = GetPortTextMode(r.inPort);
  r.styled = styled;
  // Made for plain records too: the style state also holds the typing style and the anchor that
  // TEKey uses without a null check. The record owns it, and TEDispose deletes it.
  r.styles = new (std::nothrow) TEStyleState;
  if (!r.styles) {
    DisposeHandle(r.hText);
    return nullptr;
  }
  RGBColor fore{0, 0, 0};
  GetForeColor(&fore);
  // One run from offset 0, so a new record has a style before it has text.
  r.styles->runs.push_back(TEStyleRun{0, TextStyle{r.txFont, r.txFace, r.txSize, fore}});
  Layout(r);
  holder->master = &holder->rec;
  TEHandle h = &holder->master;
  // Moving the unique_ptr hands over ownership but not the Holder's address, so h, taken just
  // before, still names it.
  LiveRecords()[h] = std::move(holder);
  return h;
}

SInt32 Clip(SInt32 offset, const TERec& r) { return std::clamp<SInt32>(offset, 0, r.teLength); }

// Takes the ends in either order and out of range: with 10 bytes of text, 12 and 4 become 4 to 10.
// Callers such as MoveTarget rely on this and pass -1 or one past the end. It draws nothing; the
// callers do that.
void Select(TERec& r, SInt32 a, SInt32 b) {
  a = Clip(a, r);
  b = Clip(b, r);
  if (r.styles && (std::min(a, b) != r.selStart || std::max(a, b) != r.selEnd)) {
    r.styles->hasNullStyle = false;  // a style set for typing lasts until the selection moves
  }
  r.selStart = SInt16(std::min(a, b));
  r.selEnd = SInt16(std::max(a, b));
}

// After an edit or a selection change: the caret shows, the view follows
// the selection when asked, and the record is drawn again.
void Changed(TERec& r, TEHandle hTE) {
  ShowCaret(r);
  if (r.autoView) TESelView(hTE);
  Redraw(r);
}

// Replaces the selection; the caret goes after the new text.
bool ReplaceSelection(TERec& r, const std::string& bytes, const std::vector<TEStyleRun>* runs) {
  // Kept before the edit, since the new caret is counted from the old start: replacing 3 to 7 with
  // two bytes puts it at 5.
  SInt32 from = r.selStart;
  if (!Replace(r, from, r.selEnd, bytes, runs)) return false;
  Layout(r);
  Select(r, from + SInt32(bytes.size()), from + SInt32(bytes.size()));
  return true;
}

// Bytes from 0x80 up count as letters, so accented text is not split. An apostrophe does not: a
// double click on the d of "don't" selects "don".
bool IsWordByte(UInt8 b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80;
}

// The line of a local point, within the laid-out lines.
SInt32 LineAtPoint(const TERec& r, Point pt) {
  SInt32 dv = SInt32(pt.v) - r.destRect.top;
  SInt32 line = dv < 0 ? 0 : dv / std::max<SInt16>(r.lineHeight, 1);
  return std::clamp<SInt32>(line, 0, LastLine(r));
}

// A line index at or past nLines has no entry in lineStarts and begins at the text's end, as with
// empty text.
SInt32 LineStartOf(const TERec& r, SInt32 line) {
  return line < r.nLines ? r.lineStarts[size_t(line)] : r.teLength;
}

// The character under a point (its index), or the line's end past its text.
SInt32 CharAtPoint(const TERec& r, Point pt) {
  SInt32 line = LineAtPoint(r, pt);
  SInt32 s = LineStartOf(r, line), e = LineEnd(r, line);
  SInt32 x = LineLeft(r, line);
  // Adds up widths one byte at a time until the point falls inside one. Unlike TEGetOffset it does
  // not round to the nearer edge: anywhere on a character gives that character, which is what a
  // word selection needs.
  for (SInt32 k = s; k < e; ++k) {
    SInt32 w = SpanWidth(r, k, k + 1);
    if (pt.h < x + w) return k;
    x += w;
  }
  return e;
}

// In "ab cd", index 3 grows to 3 to 5. A byte that is no word byte is selected alone, and an index
// at the text's end gives an empty range there.
void WordAround(const TERec& r, SInt32 k, SInt32* from, SInt32* to) {
  std::string text = TextOf(r);
  SInt32 n = SInt32(text.size());
  if (k >= n) {
    *from = *to = n;
    return;
  }
  *from = k;
  *to = k + 1;
  if (!IsWordByte(UInt8(text[size_t(k)]))) return;
  while (*from > 0 && IsWordByte(UInt8(text[size_t(*from - 1)]))) --*from;
  while (*to < n && IsWordByte(UInt8(text[size_t(*to)]))) ++*to;
}

void CopySelection(const TERec& r) {
  if (r.selStart >= r.selEnd) return;
  std::string text = TextOf(r);
  std::string bytes = text.substr(size_t(r.selStart), size_t(r.selEnd - r.selStart));
  // Cleared before the reference is fetched, because clearing starts a new scrap and an older
  // reference would no longer be the current one. An empty selection has returned by now, so it
  // leaves the scrap as it was.
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(bytes.size()), bytes.data());
  if (r.styled) {
    StScrpHandle styles = MakeStyleScrap(r, r.selStart, r.selEnd);
    if (styles) {
      HLock(styles);
      PutScrapFlavor(scrap, kScrapFlavorTypeTextStyle, kScrapFlavorMaskNone, GetHandleSize(styles), *styles);
      DisposeHandle(styles);
    }
  }
}

// The scrap's flavour as bytes; false when it has none.
bool ReadTextScrap(ScrapFlavorType type, std::string* bytes) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, type, &size) != noErr) return false;
  if (size > kTEMaxLength * 2 + 2) size = kTEMaxLength * 2 + 2;  // more could never be pasted whole
  bytes->assign(size_t(size), '\0');
  if (GetScrapFlavorData(scrap, type, &size, bytes->data()) != noErr) return false;
  // The read sets size to the bytes it delivered, so the string is cut to that.
  bytes->resize(size_t(size));
  return true;
}

void Paste(TEHandle hTE, bool withStyles) {
  TERec* r = Rec(hTE);
  if (!r) return;
  std::string bytes;
  if (!ReadTextScrap(kScrapFlavorTypeText, &bytes)) return;
  std::vector<TEStyleRun> runs;
  std::string styl;
  if (withStyles && r->styled && ReadTextScrap(kScrapFlavorTypeTextStyle, &styl)) {
    Handle h = nullptr;
    if (PtrToHand(styl.data(), &h, long(styl.size())) == noErr) {
      runs = ReadStyleScrap(h);
      DisposeHandle(h);
    }
  }
  // Without usable style runs the text goes in with none, as a plain paste does.
  if (!ReplaceSelection(*r, bytes, runs.empty() ? nullptr : &runs)) return;
  Changed(*r, hTE);
}

}  // namespace

namespace te_internal {
bool Valid(TEHandle hTE) { return hTE && LiveRecords().count(hTE) != 0; }
}  // namespace te_internal

TEHandle TENew(const Rect* destRect, const Rect* viewRect) { return MakeRecord(destRect, viewRect, false); }

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect) { return MakeRecord(destRect, viewRect, true); }

void TEDispose(TEHandle hTE) {
  auto it = LiveRecords().find(hTE);
  if (it == LiveRecords().end()) return;
  TERec& r = it->second->rec;
  // The text handle and the style state are freed by hand, since the Holder does not free them.
  // The erase comes last because r lives inside the Holder it destroys.
  DisposeHandle(r.hText);
  delete r.styles;
  LiveRecords().erase(it);
}

long LiveTERecords() { return long(LiveRecords().size()); }

void text_caret::AddTextEditCarets(std::vector<TextCaretSpot>* spots) {
  for (const auto& [handle, holder] : LiveRecords()) {
    const TERec& r = holder->rec;
    if (!r.active || r.selStart != r.selEnd || !r.inPort) continue;
    const SInt32 line = LineOf(r, r.selStart);
    const SInt32 start = line < r.nLines ? r.lineStarts[size_t(line)] : r.teLength;
    const SInt32 h = LineLeft(r, line) + SpanWidth(r, start, r.selStart);
    const SInt32 top = SInt32(r.destRect.top) + line * r.lineHeight;
    // Tested in the record's own coordinates, before the origin shift below. A line whose top is
    // scrolled above the view gives no spot, even if its lower part still shows.
    if (h < r.viewRect.left || h > r.viewRect.right || top < r.viewRect.top || top >= r.viewRect.bottom) continue;
    // In the coordinates the port has now, as the caller reads them.
    SInt32 v = top, left = h;
    // If the record's origin.v is 0 and the port's top is now 40, a caret at 100 is reported at
    // 140; FindFocusedTextCaret takes the 40 off again when it turns the spot global.
    if (r.hasOrigin) {
      v += r.inPort->portRect.top - r.origin.v;
      left += r.inPort->portRect.left - r.origin.h;
    }
    spots->push_back(TextCaretSpot{r.inPort, Point{SInt16(v), SInt16(left)}, r.lineHeight});
  }
}

// Truncates to kTEMaxLength and leaves the caret at the end. It does not redraw; the caller does,
// as TETextBox does through TEUpdate.
void TESetText(const void* text, SInt32 length, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return;
  if (!text || length < 0) length = 0;
  length = std::min(length, kTEMaxLength);
  std::string bytes(static_cast<const char*>(text), size_t(length));
  // The whole text is replaced, so the new one takes the first run's style.
  if (r->styles && !r->styles->runs.empty() && r->teLength > 0) {
    r->styles->nullStyle = r->styles->runs[0].style;
    r->styles->hasNullStyle = true;
  }
  if (!Replace(*r, 0, r->teLength, bytes, nullptr)) return;
  Layout(*r);
  Select(*r, r->teLength, r->teLength);
}

CharsHandle TEGetText(TEHandle hTE) {
  TERec* r = Rec(hTE);
  return r ? r->hText : nullptr;
}

namespace {

// The offset `line` lines up (negative) or down from `from`, at the same
// horizontal place; before the first line the text's start, past the last
// its end.
SInt32 OffsetLinesAway(TERec& r, TEHandle hTE, SInt32 from, SInt32 lines) {
  const Point p = TEGetPoint(SInt16(from), hTE);
  const SInt32 v = SInt32(p.v) - r.lineHeight / 2 + lines * r.lineHeight;
  const SInt32 line = (v - r.destRect.top) / std::max<SInt16>(r.lineHeight, 1);
  if (v < r.destRect.top) return 0;
  if (line > LastLine(r)) return r.teLength;
  return TEGetOffset(Point{SInt16(std::clamp<SInt32>(v, -32768, 32767)), p.h}, hTE);
}

bool IsMoveKey(UInt8 c) {
  return (c >= kLeftArrowCharCode && c <= kDownArrowCharCode) || c == kHomeCharCode || c == kEndCharCode ||
         c == kPageUpCharCode || c == kPageDownCharCode;
}

// Where a move key takes the insertion point (or the selection's moving
// end) from `at`.
SInt32 MoveTarget(TERec& r, TEHandle hTE, UInt8 c, SInt32 at) {
  // Whole lines that fit in the view, and at least one, so a page key still moves in a very low
  // view.
  const SInt32 page = std::max<SInt32>(1, (r.viewRect.bottom - r.viewRect.top) / std::max<SInt16>(r.lineHeight, 1));
  switch (c) {
    case kLeftArrowCharCode: return at - 1;
    case kRightArrowCharCode: return at + 1;
    case kUpArrowCharCode: return OffsetLinesAway(r, hTE, at, -1);
    case kDownArrowCharCode: return OffsetLinesAway(r, hTE, at, 1);
    case kPageUpCharCode: return OffsetLinesAway(r, hTE, at, -page);
    case kPageDownCharCode: return OffsetLinesAway(r, hTE, at, page);
    case kHomeCharCode: {
      const SInt32 line = LineOf(r, at);
      return line < r.nLines ? r.lineStarts[size_t(line)] : r.teLength;
    }
    case kEndCharCode: return LineEnd(r, LineOf(r, at));
    default: return at;
  }
}

}  // namespace

void TEKey(CharParameter key, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return;
  UInt8 c = UInt8(key);
  SInt32 a = r->selStart, b = r->selEnd;
  if (IsMoveKey(c)) {
    // Shift extends the selection from the end it keeps.
    const bool extend = (GetCurrentEventModifiers() & shiftKey) != 0;
    const bool forward = c == kRightArrowCharCode || c == kDownArrowCharCode || c == kEndCharCode ||
                         c == kPageDownCharCode;
    if (extend) {
      SInt32& anchor = r->styles->anchor;
      // A fresh anchor is chosen when nothing is selected or the old one matches neither end. It
      // is the end away from the movement: Shift-Left on 3 to 7 then keeps 7 and gives 2 to 7.
      if (a == b || (anchor != a && anchor != b)) anchor = forward ? a : b;
      // The end that is not the anchor moves, so Shift-Left on 3 to 7 anchored at 3 shrinks it to
      // 3 to 6.
      const SInt32 moving = anchor == a ? b : a;
      Select(*r, anchor, MoveTarget(*r, hTE, c, moving));
      r->styles->anchor = anchor;
    } else if (a != b && (c == kLeftArrowCharCode || c == kRightArrowCharCode)) {
      Select(*r, forward ? b : a, forward ? b : a);  // the selection collapses to the side moved to
    } else {
      // Up and Down leave from the selection's near side: its start going back, its end going
      // forward.
      const SInt32 to = MoveTarget(*r, hTE, c, forward ? b : a);
      Select(*r, to, to);
    }
    Changed(*r, hTE);
    return;
  }
  switch (c) {
    case kBackspaceCharCode:
    case kDeleteCharCode:
      // With no selection the range grows by one byte, back for Backspace and forward for Delete;
      // at the text's edge nothing happens. With a selection both keys remove just that.
      if (a == b && c == kBackspaceCharCode) {
        if (a == 0) return;
        --a;
      } else if (a == b) {
        if (b == r->teLength) return;
        ++b;
      }
      Replace(*r, a, b, std::string(), nullptr);
      Layout(*r);
      Select(*r, a, a);
      break;
    default:
      // Text is characters, line breaks and tabs: a control character, or
      // a character with no code here (0), is refused.
      if (c < kSpaceCharCode && c != kReturnCharCode && c != kTabCharCode) {
        SysBeep(1);
        return;
      }
      if (!ReplaceSelection(*r, std::string(1, char(c)), nullptr)) return;
      break;
  }
  Changed(*r, hTE);
}

void TEClick(Point pt, Boolean fExtend, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return;
  SInt32 offset = TEGetOffset(pt, hTE);
  UInt32 now = TickCount();
  // A second click counts only at the same offset and within the double-click time of the last
  // release, since clickTime is set once the button is up.
  bool doubleClick = !fExtend && r->clickLoc == offset && now - r->clickTime <= GetDblTime();
  SInt32 anchorFrom = offset, anchorTo = offset;
  if (doubleClick) {
    WordAround(*r, CharAtPoint(*r, pt), &anchorFrom, &anchorTo);
  } else if (fExtend) {
    // Grow from the end of the selection farther from the click.
    SInt32 far = offset <= r->selStart                 ? r->selEnd
                 : offset >= r->selEnd                 ? r->selStart
                 : offset - r->selStart < r->selEnd - offset ? r->selEnd
                                                              : r->selStart;
    // For a selection of 4 to 10, a click at 6 is nearer the start, so 10 stays and the result is
    // 6 to 10. At 7, halfway, the start stays.
    anchorFrom = anchorTo = far;
  }
  auto selectTo = [&](Point at) {
    SInt32 o = TEGetOffset(at, hTE);
    SInt32 from = o, to = o;
    if (doubleClick) WordAround(*r, CharAtPoint(*r, at), &from, &to);
    // The union of both ranges keeps the first word selected while dragging either way: in "one
    // two three", a double click on "two" (4 to 7) dragged into "three" (8 to 13) gives 4 to 13.
    Select(*r, std::min(anchorFrom, from), std::max(anchorTo, to));
  };
  selectTo(pt);
  ShowCaret(*r);
  Redraw(*r);
  // Follow the mouse while the button is held.
  while (WaitMouseUp()) {
    Point g;
    GetGlobalMouse(&g);
    {
      // GlobalToLocal converts through the current port, so the record's port must be current
      // here.
      PortScope scope(r->inPort);
      GlobalToLocal(&g);
    }
    // Dragging past the view scrolls it a line at a time when asked.
    if (r->autoView) {
      SInt32 textBottom = SInt32(r->destRect.top) + (LastLine(*r) + 1) * r->lineHeight;
      if (g.v < r->viewRect.top && r->destRect.top < r->viewRect.top) {
        TEScroll(0, r->lineHeight, hTE);
      } else if (g.v >= r->viewRect.bottom && textBottom > r->viewRect.bottom) {
        TEScroll(0, SInt16(-r->lineHeight), hTE);
      }
    }
    SInt16 oldStart = r->selStart, oldEnd = r->selEnd;
    // Comes after any scroll, so the offset is found against the moved destRect.
    selectTo(g);
    if (r->selStart != oldStart || r->selEnd != oldEnd) Redraw(*r);
  }
  r->clickTime = TickCount();
  r->clickLoc = SInt16(offset);
}

void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return;
  Select(*r, selStart, selEnd);
  ShowCaret(*r);
  Redraw(*r);
}

void TEActivate(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || r->active) return;
  r->active = 1;
  ShowCaret(*r);
  Redraw(*r);
}

void TEDeactivate(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || !r->active) return;
  r->active = 0;
  // Cleared before the redraw, so that the record is drawn with its caret off.
  r->caretState = 0;
  Redraw(*r);
}

void TEIdle(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || !r->active || r->selStart != r->selEnd) return;
  UInt32 now = TickCount();
  // The unsigned difference stays right when the tick count wraps. Only an active record with no
  // selection gets this far, so a selected range does not blink.
  if (now - r->caretTime < GetCaretTime()) return;
  r->caretState = !r->caretState;
  r->caretTime = now;
  InvertCaret(*r);
}

void TEUpdate(const Rect* rUpdate, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || !rUpdate) return;
  Draw(*r, *rUpdate);
}

void TECalText(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return;
  Layout(*r);
  // Selecting the same offsets again clips them to the length after the new layout.
  Select(*r, r->selStart, r->selEnd);
}

void TECopy(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (r) CopySelection(*r);
}

void TECut(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || r->selStart >= r->selEnd) return;
  CopySelection(*r);
  TEDelete(hTE);
}

void TEPaste(TEHandle hTE) { Paste(hTE, false); }

void TEStylePaste(TEHandle hTE) { Paste(hTE, true); }

void TEDelete(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || r->selStart >= r->selEnd) return;
  if (!ReplaceSelection(*r, std::string(), nullptr)) return;
  Changed(*r, hTE);
}

void TEInsert(const void* text, SInt32 length, TEHandle hTE) {
  TEStyleInsert(text, length, nullptr, hTE);
}

void TEScroll(SInt16 dh, SInt16 dv, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || (dh == 0 && dv == 0)) return;
  // A positive dv moves the text down, showing earlier lines.
  OffsetRect(&r->destRect, dh, dv);
  Redraw(*r);
}

void TESelView(TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || !r->autoView) return;
  Point p = TEGetPoint(r->selStart, hTE);
  SInt32 bottom = p.v, top = bottom - r->lineHeight;
  SInt32 dv = 0, dh = 0;
  if (top < r->viewRect.top) dv = SInt32(r->viewRect.top) - top;
  else if (bottom > r->viewRect.bottom) dv = SInt32(r->viewRect.bottom) - bottom;
  if (p.h < r->viewRect.left) dh = SInt32(r->viewRect.left) - p.h;
  else if (p.h >= r->viewRect.right) dh = SInt32(r->viewRect.right) - 1 - p.h;
  TEScroll(SInt16(std::clamp<SInt32>(dh, -32768, 32767)), SInt16(std::clamp<SInt32>(dv, -32768, 32767)), hTE);
}

void TEAutoView(Boolean fAuto, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (r) r->autoView = fAuto;
}

void TESetAlignment(SInt16 just, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (r) r->just = just;
}

void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just) {
  if (!box) return;
  TEHandle te = TENew(box, box);
  if (!te) return;
  TESetText(text, length, te);
  (**te).just = just;
  // The record draws text over what is there, so the box is cleared first.
  EraseRect(box);
  TEUpdate(box, te);
  TEDispose(te);
}

SInt16 TEGetOffset(Point pt, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return 0;
  SInt32 line = LineAtPoint(*r, pt);
  SInt32 s = LineStartOf(*r, line), e = LineEnd(*r, line);
  SInt32 x = LineLeft(*r, line);
  for (SInt32 k = s; k < e; ++k) {
    SInt32 w = SpanWidth(*r, k, k + 1);
    // Rounds to the nearer edge: on a character 7 wide, 3 pixels in gives the offset before it and
    // 4 the one after.
    if (pt.h < x + (w + 1) / 2) return SInt16(k);
    x += w;
  }
  return SInt16(e);
}

Point TEGetPoint(SInt16 offset, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return Point{0, 0};
  SInt32 o = Clip(offset, *r);
  SInt32 line = LineOf(*r, o);
  SInt32 h = LineLeft(*r, line) + SpanWidth(*r, LineStartOf(*r, line), o);
  SInt32 v = SInt32(r->destRect.top) + (line + 1) * r->lineHeight;
  return Point{SInt16(std::clamp<SInt32>(v, -32768, 32767)), SInt16(std::clamp<SInt32>(h, -32768, 32767))};
}

SInt32 TEGetHeight(SInt32 endLine, SInt32 startLine, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r) return 0;
  SInt32 last = std::max<SInt32>(r->nLines, 1);
  startLine = std::clamp<SInt32>(startLine, 1, last);
  endLine = std::clamp<SInt32>(endLine, 1, last);
  if (endLine < startLine) std::swap(endLine, startLine);
  return (endLine - startLine + 1) * r->lineHeight;
}

void TEStyleInsert(const void* text, SInt32 length, StScrpHandle hST, TEHandle hTE) {
  TERec* r = Rec(hTE);
  if (!r || !text || length <= 0) return;
  std::string bytes(static_cast<const char*>(text), size_t(length));
  std::vector<TEStyleRun> runs;
  if (hST) runs = ReadStyleScrap(hST);
  // Inserts before the selection instead of replacing it.
  SInt32 at = r->selStart;
  if (!Replace(*r, at, at, bytes, runs.empty() ? nullptr : &runs)) return;
  Layout(*r);
  // The selection moves along with its text: 3 to 5 becomes 7 to 9 after four bytes go in. Layout
  // has run by then, so the clip uses the new length.
  Select(*r, r->selStart + length, r->selEnd + length);
  Changed(*r, hTE);
}
