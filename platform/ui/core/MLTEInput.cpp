// The text engine's input: typed characters (text-input events and classic
// key-downs), editing keys and clicks.
#include <algorithm>
#include <cstdlib>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/text/TextTables.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/MLTEInternal.h"

namespace mlte_internal {

namespace {

bool IsWordChar(UniChar c) {
  // Units from 0x80 up all count, so accented letters and both halves of a surrogate pair stay in
  // the word, and so does non-ASCII punctuation.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// The start (or the end) of the line that holds `offset`.
UInt32 LineStartAt(const OpaqueTXNObject& o, UInt32 offset) { return o.lineStarts[LineOf(o, offset)]; }
UInt32 LineEndAt(const OpaqueTXNObject& o, UInt32 offset) {
  const UInt32 line = LineOf(o, offset);
  UInt32 end = line + 1 < o.lineStarts.size() ? o.lineStarts[line + 1] : UInt32(o.text.size());
  // The return that closes a line is left out, so End stops before it: in "ab\rcd", with line
  // starts 0 and 3, offset 1 gives 3 and then 2. The first test keeps an empty last line from
  // ending before its own start.
  if (end > o.lineStarts[line] && end <= o.text.size() && o.text[end - 1] == u'\r') --end;
  return end;
}

// The nearest offset `lines` lines above (negative) or below.
UInt32 LinesAway(const OpaqueTXNObject& o, UInt32 from, SInt32 lines) {
  const Point p = PointOf(o, from);
  // Lines are stepped at 16 units each. Going up aims at the last row of the target line, going
  // down at its top row: from a line top of 40, one line up probes 39 and one line down probes 56.
  SInt32 v = SInt32(p.v) + (lines < 0 ? lines * 16 + 15 : lines * 16);
  if (v < o.frame.top) return 0;
  // The sum is worked out in 32 bits and clamped, because a long page move could otherwise wrap
  // when narrowed to the 16-bit coordinate.
  return OffsetAt(o, Point{SInt16(std::clamp<SInt32>(v, -32768, 32767)), p.h});
}

bool IsMove(char16_t c) {
  return (c >= 0x1C && c <= 0x1F) || c == kHomeCharCode || c == kEndCharCode || c == kPageUpCharCode ||
         c == kPageDownCharCode;
}

// An arrow, Home, End or a page: the insertion point moves, or with Shift
// the selection's free end (the anchor stays).
void MoveCaret(OpaqueTXNObject& o, char16_t c, bool extend) {
  const bool forward = c == kRightArrowCharCode || c == kDownArrowCharCode || c == kEndCharCode ||
                       c == kPageDownCharCode;
  // A plain left or right arrow on a selection drops it at that side without stepping further:
  // with 3 to 7 selected, Left gives 3 and Right gives 7. The other moves go on below and start
  // from the matching end.
  if (!extend && o.selStart != o.selEnd && (c == kLeftArrowCharCode || c == kRightArrowCharCode)) {
    const UInt32 at = forward ? o.selEnd : o.selStart;
    SetSelection(o, at, at);
    o.anchor = at;
    return;
  }
  // An anchor that matches neither end is stale, so the end opposite to the movement becomes the
  // fixed one.
  if (extend && o.anchor != o.selStart && o.anchor != o.selEnd) o.anchor = forward ? o.selStart : o.selEnd;
  // When extending, the free end is the one that is not the anchor: with the anchor at 5 and 5 to
  // 8 selected, Shift-Left starts from 8 and leaves 5 to 7.
  const UInt32 from = extend ? (o.anchor == o.selStart ? o.selEnd : o.selStart) : (forward ? o.selEnd : o.selStart);
  // A frame lower than one line still pages by one line, so the page keys do not stand still
  // there.
  const SInt32 page = std::max<SInt32>(1, (o.frame.bottom - o.frame.top) / 16);
  UInt32 to = from;
  switch (c) {
    case kLeftArrowCharCode: to = PrevOffset(o, from); break;
    case kRightArrowCharCode: to = NextOffset(o, from); break;
    case kUpArrowCharCode: to = LinesAway(o, from, -1); break;
    case kDownArrowCharCode: to = LinesAway(o, from, 1); break;
    case kPageUpCharCode: to = LinesAway(o, from, -page); break;
    case kPageDownCharCode: to = LinesAway(o, from, page); break;
    case kHomeCharCode: to = LineStartAt(o, from); break;
    case kEndCharCode: to = LineEndAt(o, from); break;
    default: break;
  }
  if (extend) {
    const UInt32 anchor = o.anchor;
    // The free end may cross the anchor, so the ends are sorted here; the anchor is written back
    // afterwards, whichever end it now is.
    SetSelection(o, std::min(anchor, to), std::max(anchor, to));
    o.anchor = anchor;
  } else {
    SetSelection(o, to, to);
    o.anchor = to;
  }
}

// One typed unit or run of text: editing keys act, characters, line
// breaks (CR or LF) and tabs go in; any other control character is refused.
void Type(OpaqueTXNObject& o, const std::u16string& text) {
  std::u16string pending;
  // Plain characters collect in pending and go in as one user edit. Each key that moves or deletes
  // flushes first, so the order typed is kept: "ab", Backspace, "c" leaves "ac".
  auto flush = [&] {
    if (!pending.empty() && !o.readOnly) Replace(o, o.selStart, o.selEnd, pending, true);
    pending.clear();
  };
  const bool extend = (GetCurrentEventModifiers() & shiftKey) != 0;
  bool moved = false;
  for (char16_t c : text) {
    if (IsMove(c)) {
      flush();
      MoveCaret(o, c, extend);
      moved = true;
      continue;
    }
    switch (c) {
      case kBackspaceCharCode:
        flush();
        if (o.readOnly) break;
        // Without a selection the range runs back to the previous offset, so a surrogate pair goes
        // as a whole. Deletions are not user edits to Replace and so skip the key filter.
        if (o.selStart == o.selEnd) Replace(o, PrevOffset(o, o.selStart), o.selEnd, u"", false);
        else Replace(o, o.selStart, o.selEnd, u"", false);
        break;
      case kDeleteCharCode:  // forward delete
        flush();
        if (o.readOnly) break;
        if (o.selStart == o.selEnd) Replace(o, o.selStart, NextOffset(o, o.selEnd), u"", false);
        else Replace(o, o.selStart, o.selEnd, u"", false);
        break;
      default:
        // Tab, CR and LF pass. The other controls, including 0x80 to 0x9F, beep even in a
        // read-only text, while an ordinary character there is dropped silently by the next test.
        if ((c < 0x20 && c != u'\r' && c != u'\n' && c != u'\t') || (c >= 0x80 && c < 0xA0)) {
          flush();
          SysBeep(1);
          break;
        }
        if (o.readOnly) break;
        pending += c;
        break;
    }
  }
  flush();
  // After a move the anchor set by MoveCaret must survive, or the next Shift-arrow would lose its
  // fixed end.
  if (!moved) o.anchor = o.selStart;
  Redraw(o);
}

OSStatus InputHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* o = static_cast<OpaqueTXNObject*>(userData);
  // Returning eventNotHandledErr lets the event travel on, which matters because the handler sits
  // on the window and this object may not have the focus.
  if (!Valid(o) || !o->focused) return eventNotHandledErr;
  // A key typed with Command is a menu's or a commander's, never text.
  EventRef raw = nullptr;
  UInt32 rawModifiers = 0;
  if (GetEventKind(event) == kEventTextInputUnicodeForKeyEvent &&
      GetEventParameter(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr, sizeof raw, nullptr,
                        &raw) == noErr &&
      raw &&
      GetEventParameter(raw, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof rawModifiers, nullptr,
                        &rawModifiers) == noErr &&
      (rawModifiers & cmdKey))
    return eventNotHandledErr;
  UInt32 size = 0;
  // The first call asks for the byte count alone; the second fills a buffer of that size, at two
  // bytes a unit.
  if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size, nullptr) != noErr)
    return eventNotHandledErr;
  std::u16string text(size / 2, u'\0');
  if (!text.empty() &&
      GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, UInt32(text.size() * 2),
                        &size, text.data()) != noErr)
    return eventNotHandledErr;
  text.resize(std::min<size_t>(text.size(), size / 2));
  if (GetEventKind(event) == kEventTextInputUpdateActiveInputArea) {
    // Only the fixed part (a byte count) goes in; the rest is still being composed.
    SInt32 fixed = -1;
    GetEventParameter(event, kEventParamTextInputSendFixLen, typeWildCard, nullptr, sizeof fixed, nullptr, &fixed);
    if (fixed >= 0) text.resize(std::min<size_t>(text.size(), size_t(fixed) / 2));
    // This goes straight to Replace and not through Type, so no unit of the composed text acts as
    // an editing key.
    if (!o->readOnly && !text.empty()) Replace(*o, o->selStart, o->selEnd, text, true);
    Redraw(*o);
    return noErr;
  }
  Type(*o, text);
  return noErr;
}

}  // namespace

void InstallInputHandler(OpaqueTXNObject& o) {
  if (o.handler || !o.window) return;
  static const EventTypeSpec kTypes[] = {
      {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
      {kEventClassTextInput, kEventTextInputUpdateActiveInputArea},
  };
  // The handler keeps the object's address as its user data, so the object must not move, and
  // RemoveInputHandler has to run before it is freed.
  InstallEventHandler(GetWindowEventTarget(o.window), InputHandler, 2, kTypes, &o, &o.handler);
}

void RemoveInputHandler(OpaqueTXNObject& o) {
  if (!o.handler) return;
  RemoveEventHandler(o.handler);
  // A cleared handler lets InstallInputHandler install again and makes a second removal harmless.
  o.handler = nullptr;
}

}  // namespace mlte_internal

using namespace mlte_internal;

void TXNKeyDown(TXNObject object, const EventRecord* event) {
  if (!Valid(object) || !event) return;
  UInt8 ch = UInt8(event->message & 0xFF);
  // Classic key-downs carry a Mac Roman byte. ASCII needs no mapping; the upper half goes through
  // the table.
  char16_t c = ch < 0x80 ? char16_t(ch) : char16_t(text_tables::kMacRomanToUnicode[ch]);
  Type(*object, std::u16string(1, c));
}

void TXNClick(TXNObject object, const EventRecord* event) {
  if (!Valid(object) || !event) return;
  OpaqueTXNObject& o = *object;
  Point local = event->where;
  if (o.port && (!o.window || IsValidWindowPtr(o.window))) {
    GrafPtr saved = nullptr;
    // GlobalToLocal converts for the current port, so the text's port is made current for the call
    // and the caller's is put back.
    GetPort(&saved);
    SetPort(o.port);
    GlobalToLocal(&local);
    SetPort(saved);
  }
  UInt32 at = OffsetAt(o, local);
  UInt32 now = event->when;
  // The unsigned difference stays right when the tick count wraps around. Both clicks must also
  // hit the same text offset, not just nearby pixels.
  bool twice = at == o.clickOffset && now - o.clickTime <= GetDblTime();
  o.clickTime = now;
  o.clickOffset = at;
  if (twice) {
    // A word: letters, digits and non-ASCII; any other character alone.
    UInt32 s = at, e = at;
    UInt32 n = UInt32(o.text.size());
    // The word grows both ways from the click: in "go to it", offset 4 gives 3 to 5. A click past
    // the last character leaves both ends equal, so it just sets the insertion point.
    if (at < n && IsWordChar(o.text[at])) {
      while (s > 0 && IsWordChar(o.text[s - 1])) --s;
      while (e < n && IsWordChar(o.text[e])) ++e;
    } else if (at < n) {
      e = NextOffset(o, at);
    }
    SetSelection(o, s, e);
    o.anchor = o.selStart;
  } else if (event->modifiers & shiftKey) {
    SetSelection(o, o.anchor, at);
  } else {
    SetSelection(o, at, at);
    o.anchor = at;
  }
  Redraw(o);
}
