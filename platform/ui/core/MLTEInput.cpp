// The text engine's input: typed characters (text-input events and classic
// key-downs), editing keys and clicks.
#include <algorithm>
#include <cstdlib>

#include "platform/text/TextTables.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/MLTEInternal.h"

namespace mlte_internal {

namespace {

bool IsWordChar(UniChar c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// One typed unit or run of text: editing keys act, the rest is inserted.
void Type(OpaqueTXNObject& o, const std::u16string& text) {
  if (o.readOnly) return;
  std::u16string pending;
  auto flush = [&] {
    if (!pending.empty()) Replace(o, o.selStart, o.selEnd, pending, true);
    pending.clear();
  };
  for (char16_t c : text) {
    switch (c) {
      case 0x08:  // backspace
        flush();
        if (o.selStart == o.selEnd) Replace(o, PrevOffset(o, o.selStart), o.selEnd, u"", false);
        else Replace(o, o.selStart, o.selEnd, u"", false);
        break;
      case 0x7F:  // forward delete
        flush();
        if (o.selStart == o.selEnd) Replace(o, o.selStart, NextOffset(o, o.selEnd), u"", false);
        else Replace(o, o.selStart, o.selEnd, u"", false);
        break;
      case 0x1C:  // left
        flush();
        {
          UInt32 at = o.selStart == o.selEnd ? PrevOffset(o, o.selStart) : o.selStart;
          SetSelection(o, at, at);
        }
        break;
      case 0x1D:  // right
        flush();
        {
          UInt32 at = o.selStart == o.selEnd ? NextOffset(o, o.selEnd) : o.selEnd;
          SetSelection(o, at, at);
        }
        break;
      case 0x1E:
      case 0x1F: {  // up, down: the nearest offset on the line above or below
        flush();
        Point p = PointOf(o, o.selStart);
        SInt32 v = SInt32(p.v) + (c == 0x1E ? -1 : 16);
        if (v < o.frame.top) v = o.frame.top;
        UInt32 at = OffsetAt(o, Point{SInt16(std::clamp<SInt32>(v, -32768, 32767)), p.h});
        SetSelection(o, at, at);
        break;
      }
      default: pending += c; break;
    }
  }
  flush();
  o.anchor = o.selStart;
  Redraw(o);
}

OSStatus InputHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* o = static_cast<OpaqueTXNObject*>(userData);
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
  InstallEventHandler(GetWindowEventTarget(o.window), InputHandler, 2, kTypes, &o, &o.handler);
}

void RemoveInputHandler(OpaqueTXNObject& o) {
  if (!o.handler) return;
  RemoveEventHandler(o.handler);
  o.handler = nullptr;
}

}  // namespace mlte_internal

using namespace mlte_internal;

void TXNKeyDown(TXNObject object, const EventRecord* event) {
  if (!Valid(object) || !event) return;
  UInt8 ch = UInt8(event->message & 0xFF);
  char16_t c = ch < 0x80 ? char16_t(ch) : char16_t(text_tables::kMacRomanToUnicode[ch]);
  Type(*object, std::u16string(1, c));
}

void TXNClick(TXNObject object, const EventRecord* event) {
  if (!Valid(object) || !event) return;
  OpaqueTXNObject& o = *object;
  Point local = event->where;
  if (o.port && (!o.window || IsValidWindowPtr(o.window))) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(o.port);
    GlobalToLocal(&local);
    SetPort(saved);
  }
  UInt32 at = OffsetAt(o, local);
  UInt32 now = event->when;
  bool twice = at == o.clickOffset && now - o.clickTime <= GetDblTime();
  o.clickTime = now;
  o.clickOffset = at;
  if (twice) {
    // A word: letters, digits and non-ASCII; any other character alone.
    UInt32 s = at, e = at;
    UInt32 n = UInt32(o.text.size());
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
