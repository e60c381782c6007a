// The multilingual text engine: text, selection, editing, scrap and input.
#include "platform/ui/core/MLTE.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/text/TextTables.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/MLTEInternal.h"
#include "platform/ui/core/Scrap.h"

using mlte_internal::RunStyle;

namespace {

// Keeps editable UTF-16 text objects and serves the calls that create, style, fill, select, cut,
// copy and paste them. Public calls look a handle up in the set of live objects before touching
// it, so a deleted one yields an error, zero or no effect. Text changes made here go through
// Replace, which cleans, filters and cuts the incoming text, keeps one style entry per unit and
// lays out the lines again; the caller then redraws. TXNInitTextension must come before
// TXNNewObject, which refuses to work without it.
bool gInitialized = false;
// Copied into an object's baseStyle when the object is created; TXNInitTextension resets it and
// may fill it from the first font description.
RunStyle gDefaultStyle{};
// Built on first use, so it is ready whatever the order in which the program's static objects are
// initialised. TXNNewObject adds to it; TXNDeleteObject takes the entry out and frees the object.
std::set<OpaqueTXNObject*>& LiveObjects() {
  static std::set<OpaqueTXNObject*> live;
  return live;
}

bool IsHigh(UniChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Well-formed text: pairs kept, lone halves as U+FFFD, one line end (CR),
// no control characters but tab.
std::u16string Sanitize(const std::u16string& in) {
  std::u16string out;
  // No branch emits more units than it reads, so the input's size is room enough.
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    UniChar c = in[i];
    if (IsHigh(c) && i + 1 < in.size() && IsLow(in[i + 1])) {
      out += char16_t(c);
      out += in[++i];
    } else if (IsHigh(c) || IsLow(c)) {
      // Reached by a high half that is last or not followed by a low one, and by a low half with
      // no high one before it. Each becomes one unit.
      out += u'\xFFFD';
    } else if (c == '\r' || c == '\n') {
      // Only an LF after a CR is swallowed: CR LF gives one line end, while LF CR gives two.
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      out += u'\r';
    } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
      continue;
    } else {
      out += char16_t(c);
    }
  }
  return out;
}

std::u16string FromMacRoman(const UInt8* p, size_t n) {
  std::u16string out;
  // The bytes are unsigned because each one indexes the table directly; a signed char above 0x7F
  // would index before its start.
  for (size_t i = 0; i < n; ++i) out += char16_t(text_tables::kMacRomanToUnicode[p[i]]);
  return out;
}

std::string ToMacRoman(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    UniChar c = text[i];
    int found = -1;
    // Searches the table backwards, from character to byte, and stops at the lowest byte that
    // matches.
    for (int b = 0; b < 256 && found < 0; ++b)
      if (text_tables::kMacRomanToUnicode[b] == c) found = b;
    // A pair has no Mac Roman byte and becomes a single '?'; without the skip its low half would
    // add a second one.
    if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) ++i;
    out += found < 0 ? '?' : char(found);
  }
  return out;
}

void Beep() { SysBeep(1); }

// False means that this flavor could not be read, which lets TXNPaste try another. A flavor that
// is present but empty succeeds with no bytes.
bool ReadScrap(ScrapFlavorType type, std::string* bytes) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, type, &size) != noErr || size < 0) return false;
  bytes->assign(size_t(size), '\0');
  Size got = size;
  if (GetScrapFlavorData(scrap, type, &got, bytes->data()) != noErr) return false;
  // The scrap reports how much it delivered; the clamp keeps that count within the buffer
  // allocated above.
  bytes->resize(size_t(std::clamp<Size>(got, 0, size)));
  return true;
}

std::u16string FromUTF16Bytes(const void* data, size_t size) {
  // The division drops an odd last byte: 7 bytes give 3 units. With no units the copy is skipped,
  // so null data of size 0 is accepted.
  std::u16string out(size / 2, u'\0');
  if (!out.empty()) std::memcpy(out.data(), data, out.size() * 2);
  return out;
}

}  // namespace

namespace mlte_internal {

// Compares the address only and never reads through it, so it can be asked about an object that
// has already been deleted.
bool Valid(TXNObject o) { return o && LiveObjects().count(o) != 0; }

// The callback must not delete objects, as that would invalidate the iterator walking the set. The
// order is by address, not by age.
void ForEachObject(const std::function<void(const OpaqueTXNObject&)>& f) {
  for (const OpaqueTXNObject* o : LiveObjects()) f(*o);
}

UInt32 Limit(const OpaqueTXNObject& o) {
  // A limit above the engine's is lowered to it: 0 and 40000 both give 32767, 500 stays 500.
  return o.maxLength == 0 ? kMLTEEngineMaxLength : std::min(o.maxLength, kMLTEEngineMaxLength);
}

// Clamps to the text's length, then steps back out of a pair. For the letter A followed by a pair
// (3 units), offset 2 becomes 1 and offset 9 becomes 3.
UInt32 Snap(const OpaqueTXNObject& o, UInt32 offset) {
  UInt32 n = UInt32(o.text.size());
  offset = std::min(offset, n);
  if (offset > 0 && offset < n && IsLow(o.text[offset]) && IsHigh(o.text[offset - 1])) --offset;
  return offset;
}

// Moves by one character, so a pair counts as one step: with A and a pair, 1 goes to 3. At the end
// it stays at the length, where loops stop.
UInt32 NextOffset(const OpaqueTXNObject& o, UInt32 offset) {
  UInt32 n = UInt32(o.text.size());
  if (offset >= n) return n;
  return Snap(o, offset + (IsHigh(o.text[offset]) && offset + 1 < n && IsLow(o.text[offset + 1]) ? 2 : 1));
}

// Steps back one unit and lets Snap leave the pair: with A and a pair, 3 goes to 2 and then to 1.
UInt32 PrevOffset(const OpaqueTXNObject& o, UInt32 offset) {
  if (offset == 0) return 0;
  return Snap(o, offset - 1);
}

// Replaces [from, to) in this order: snap the range, clean the text, filter it if it is a user
// edit, cut it to the limit, then change text and styles together. A reversed range counts as
// empty at from. With user false there is no filter and no beep, and empty text simply deletes the
// range, which TXNClear relies on. Afterwards the selection is an insertion point behind the new
// text. It does not check readOnly or redraw; callers do.
bool Replace(OpaqueTXNObject& o, UInt32 from, UInt32 to, const std::u16string& raw, bool user) {
  from = Snap(o, from);
  to = Snap(o, std::max(from, to));
  std::u16string text = Sanitize(raw);
  bool refused = false;
  if (user && o.filter) {
    std::u16string kept;
    for (size_t i = 0; i < text.size(); ++i) {
      // The filter is asked once per character. For a pair it sees the high half, and its answer
      // keeps or drops both halves.
      size_t len = IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]) ? 2 : 1;
      if (o.filter(text[i], o.filterRef)) kept.append(text, i, len);
      else refused = true;
      i += len - 1;
    }
    text.swap(kept);
  }
  // The inner min stops the unsigned subtraction from wrapping when the limit was lowered below
  // the present length. With limit 10, 12 units and 1 selected, 11 remain, so room is 10 - 10 = 0.
  size_t room = Limit(o) - std::min<size_t>(Limit(o), o.text.size() - (to - from));
  if (text.size() > room) {
    refused = true;
    text.resize(room);
    // Sanitize left no lone halves, so a high half at the end means the cut fell inside a pair;
    // the whole character goes.
    if (!text.empty() && IsHigh(text.back())) text.pop_back();
  }
  // One beep for the whole edit, however many characters were refused or cut.
  if (refused && user) Beep();
  // Typing or pasting that leaves nothing to insert keeps the selection's text.
  if (user && text.empty()) return false;
  // Chosen before the erase, since the indices refer to the old styles. New text takes the pending
  // typing style, else that of the unit before it, else that of the first unit, else the base
  // style.
  RunStyle style = o.hasTypingStyle ? o.typingStyle
                   : from > 0      ? o.styles[from - 1]
                   : !o.styles.empty() ? o.styles[0]
                                       : o.baseStyle;
  o.text.replace(from, to - from, text);
  // styles runs parallel to text, so the same range is removed and refilled; a difference in
  // length would make later lookups by offset wrong.
  o.styles.erase(o.styles.begin() + from, o.styles.begin() + to);
  o.styles.insert(o.styles.begin() + from, text.size(), style);
  o.selStart = o.selEnd = from + UInt32(text.size());
  o.anchor = o.selStart;
  o.hasTypingStyle = false;
  Layout(o);
  return true;
}

// Takes the ends in either order. It leaves the anchor and the redraw to the caller, and drops a
// pending typing style, which belonged to the old insertion point.
void SetSelection(OpaqueTXNObject& o, UInt32 start, UInt32 end) {
  start = Snap(o, start);
  end = Snap(o, end);
  if (start > end) std::swap(start, end);
  o.selStart = start;
  o.selEnd = end;
  o.hasTypingStyle = false;
}

}  // namespace mlte_internal

using namespace mlte_internal;

OSStatus TXNInitTextension(const TXNMacOSPreferredFontDescription* defaults, ItemCount count, TXNInitOptions) {
  if (gInitialized) return kTXNAlreadyInitializedErr;
  gDefaultStyle = RunStyle{};
  if (defaults && count > 0) {
    gDefaultStyle.font = SInt16(defaults->fontID);
    // The upper 16 bits of a Fixed hold the whole points: 12.5 (0x000C8000) becomes 12. Negative
    // sizes become 0.
    gDefaultStyle.size = SInt16(std::clamp<SInt32>(defaults->pointSize >> 16, 0, 32767));
    gDefaultStyle.face = defaults->fontStyle;
  }
  gInitialized = true;
  return noErr;
}

void TXNTerminateTextension() {
  // Works on a copy, because TXNDeleteObject erases from the set that would otherwise be walked.
  std::vector<OpaqueTXNObject*> objects(LiveObjects().begin(), LiveObjects().end());
  for (OpaqueTXNObject* o : objects) TXNDeleteObject(o);
  gInitialized = false;
}

OSStatus TXNNewObject(const void* iFileSpec, WindowRef iWindow, const Rect* iFrame, TXNFrameOptions iFrameOptions,
                      TXNFrameType, TXNFileType, TXNPermanentTextEncodingType, TXNObject* oTXNObject,
                      TXNFrameID* oTXNFrameID, TXNObjectRefcon iRefCon) {
  if (!oTXNObject) return paramErr;
  *oTXNObject = nullptr;
  if (!gInitialized) return kTXNNotInitializedErr;
  if (iFileSpec) return paramErr;
  auto* o = new OpaqueTXNObject;
  o->window = iWindow;
  if (iWindow) {
    o->port = GetWindowPort(iWindow);
  } else {
    GetPort(&o->port);
  }
  if (iFrame) o->frame = *iFrame;
  else if (o->port) GetPortBounds(o->port, &o->frame);
  o->options = iFrameOptions;
  o->wordWrap = (iFrameOptions & kTXNAlwaysWrapAtViewEdgeMask) != 0 || !(iFrameOptions & kTXNWantHScrollBarMask);
  o->readOnly = (iFrameOptions & kTXNReadOnlyMask) != 0;
  o->refCon = iRefCon;
  o->baseStyle = gDefaultStyle;
  LiveObjects().insert(o);
  // Needed even without text: it gives lineStarts its first entry, which LineOf and OffsetAt count
  // on.
  Layout(*o);
  *oTXNObject = o;
  if (oTXNFrameID) *oTXNFrameID = kFrameID;
  return noErr;
}

void TXNDeleteObject(TXNObject object) {
  if (!Valid(object)) return;
  // Done while the object still exists, since the handler's reference is stored in it.
  if (object->handler) RemoveEventHandler(object->handler);
  LiveObjects().erase(object);
  delete object;
}

long MLTELiveObjects() { return long(LiveObjects().size()); }

// Focus governs the input handler as well as the look. The caret or selection shows only if the
// object is also active, which TXNActivate sets separately.
void TXNFocus(TXNObject object, Boolean becomingFocused) {
  if (!Valid(object)) return;
  object->focused = becomingFocused != 0;
  if (object->focused) InstallInputHandler(*object);
  else RemoveInputHandler(*object);
  Redraw(*object);
}

OSStatus TXNActivate(TXNObject object, TXNFrameID frameID, TXNScrollBarState activeState) {
  if (!Valid(object)) return paramErr;
  if (frameID != kFrameID) return kTXNInvalidFrameIDErr;
  object->active = activeState == kScrollBarsAlwaysActive;
  Redraw(*object);
  return noErr;
}

OSStatus TXNSetTypeAttributes(TXNObject object, ItemCount count, const TXNTypeAttributes* attributes,
                              TXNOffset startOffset, TXNOffset endOffset) {
  if (!Valid(object)) return paramErr;
  if (count > 0 && !attributes) return paramErr;
  OpaqueTXNObject& o = *object;
  // The changes are gathered here first and applied after the loop, so a bad tag or a null pointer
  // returns with the object unchanged.
  RunStyle change{};
  bool doFont = false, doSize = false, doFace = false, doColor = false;
  for (ItemCount i = 0; i < count; ++i) {
    const TXNTypeAttributes& a = attributes[i];
    if (a.tag == kTXNQDFontNameAttribute) {
      if (!a.data.dataPtr) return paramErr;
      SInt16 family = 0;
      GetFNum(static_cast<ConstStr255Param>(a.data.dataPtr), &family);
      change.font = family;
      doFont = true;
    } else if (a.tag == kTXNQDFontSizeAttribute) {
      change.size = SInt16(std::clamp<SInt32>(SInt32(a.data.dataValue) >> 16, 0, 32767));
      doSize = true;
    } else if (a.tag == kTXNQDFontStyleAttribute) {
      change.face = Style(a.data.dataValue);
      doFace = true;
    } else if (a.tag == kTXNQDFontColorAttribute) {
      if (!a.data.dataPtr) return paramErr;
      change.color = *static_cast<const RGBColor*>(a.data.dataPtr);
      doColor = true;
    } else {
      return kTXNAttributeTagInvalidForRunErr;
    }
  }
  UInt32 from = o.selStart, to = o.selEnd;
  if (startOffset != kTXNUseCurrentSelection) {
    from = Snap(o, startOffset);
    // An end before the start gives an empty range at the start; an end past the text is pulled
    // back to its length.
    to = Snap(o, std::max(startOffset, endOffset));
  }
  auto apply = [&](RunStyle& s) {
    if (doFont) s.font = change.font;
    if (doSize) s.size = change.size;
    if (doFace) s.face = change.face;
    if (doColor) s.color = change.color;
  };
  if (from == to && startOffset == kTXNUseCurrentSelection) {
    // An empty selection styles the next typed text.
    if (!o.hasTypingStyle) o.typingStyle = from > 0 ? o.styles[from - 1] : o.styles.empty() ? o.baseStyle : o.styles[0];
    // Changes add up until something is typed or the selection is set: bold in one call and red in
    // the next give bold red text.
    apply(o.typingStyle);
    o.hasTypingStyle = true;
    return noErr;
  }
  // Without text there are no style entries to change, so the base style carries the change to the
  // first text inserted.
  if (o.text.empty()) apply(o.baseStyle);
  for (UInt32 i = from; i < to; ++i) apply(o.styles[i]);
  Layout(o);
  Redraw(o);
  return noErr;
}

OSStatus TXNSetTXNObjectControls(TXNObject object, Boolean clearAll, ItemCount count, const TXNControlTag tags[],
                                 const TXNControlData data[]) {
  if (!Valid(object)) return paramErr;
  if (count > 0 && (!tags || !data)) return paramErr;
  OpaqueTXNObject& o = *object;
  // The reset comes before the tags, so controls passed in the same call override the defaults.
  if (clearAll) {
    o.just = kTXNFlushDefault;
    o.fontSubstitution = false;
    o.wordWrap = true;
    o.inlineState = kTXNUseInline;
    o.readOnly = false;
  }
  for (ItemCount i = 0; i < count; ++i) {
    UInt32 v = data[i].uValue;
    switch (tags[i]) {
      case kTXNJustificationTag:
        // The accepted values are not a continuous range (3 is refused, 4 is not), hence the list
        // instead of an upper bound.
        if (v != kTXNFlushDefault && v != kTXNFlushLeft && v != kTXNFlushRight && v != kTXNCenter && v != kTXNFullJust)
          return paramErr;
        o.just = v;
        break;
      case kTXNUseFontSubstitution: o.fontSubstitution = v != 0; break;
      case kTXNWordWrapStateTag:
        if (v > kTXNNoAutoWrap) return paramErr;
        o.wordWrap = v == kTXNAutoWrap;
        break;
      case kTXNInlineStateTag:
        if (v > kTXNUseBottomline) return paramErr;
        o.inlineState = v;
        break;
      case kTXNIOPrivilegesTag: o.readOnly = v != 0; break;
      default: return kTXNAttributeTagInvalidForRunErr;
    }
  }
  Layout(o);
  Redraw(o);
  return noErr;
}

// Answers with the values the setter accepts, so a state read here can be handed back to restore
// it.
OSStatus TXNGetTXNObjectControls(TXNObject object, ItemCount count, const TXNControlTag tags[],
                                 TXNControlData data[]) {
  if (!Valid(object)) return paramErr;
  if (count > 0 && (!tags || !data)) return paramErr;
  const OpaqueTXNObject& o = *object;
  for (ItemCount i = 0; i < count; ++i) {
    switch (tags[i]) {
      case kTXNJustificationTag: data[i].uValue = o.just; break;
      case kTXNUseFontSubstitution: data[i].uValue = o.fontSubstitution; break;
      case kTXNWordWrapStateTag: data[i].uValue = o.wordWrap ? kTXNAutoWrap : kTXNNoAutoWrap; break;
      case kTXNInlineStateTag: data[i].uValue = o.inlineState; break;
      case kTXNIOPrivilegesTag: data[i].uValue = o.readOnly ? kTXNReadOnly : kTXNReadWrite; break;
      default: return kTXNAttributeTagInvalidForRunErr;
    }
  }
  return noErr;
}

OSStatus TXNSetData(TXNObject object, TXNDataType dataType, const void* data, ByteCount size, TXNOffset startOffset,
                    TXNOffset endOffset) {
  if (!Valid(object)) return paramErr;
  if (size > 0 && !data) return paramErr;
  std::u16string text;
  if (dataType == kTXNUnicodeTextData) text = FromUTF16Bytes(data, size);
  else if (dataType == kTXNTextData) text = FromMacRoman(static_cast<const UInt8*>(data), size);
  else return kTXNDataTypeNotAllowedErr;
  OpaqueTXNObject& o = *object;
  UInt32 from = o.selStart, to = o.selEnd;
  if (startOffset != kTXNUseCurrentSelection) {
    from = startOffset;
    to = std::max(startOffset, endOffset);
  }
  // Text that exceeds the limit is cut silently, and the call still returns noErr; Replace does
  // the snapping.
  Replace(o, from, to, text, false);
  Redraw(o);
  return noErr;
}

OSStatus TXNGetData(TXNObject object, TXNOffset startOffset, TXNOffset endOffset, Handle* data) {
  if (!data) return paramErr;
  *data = nullptr;
  if (!Valid(object)) return paramErr;
  const OpaqueTXNObject& o = *object;
  UInt32 from = o.selStart, to = o.selEnd;
  if (startOffset != kTXNUseCurrentSelection) {
    from = Snap(o, startOffset);
    to = Snap(o, std::max(startOffset, endOffset));
  }
  // An empty range still yields a handle, of length zero, so null in the result means failure.
  Handle h = NewHandle(long(to - from) * 2);
  if (!h) return memFullErr;
  if (to > from) std::memcpy(*h, o.text.data() + from, size_t(to - from) * 2);
  *data = h;
  return noErr;
}

ByteCount TXNDataSize(TXNObject object) { return Valid(object) ? object->text.size() * 2 : 0; }

void TXNGetSelection(TXNObject object, TXNOffset* startOffset, TXNOffset* endOffset) {
  bool ok = Valid(object);
  if (startOffset) *startOffset = ok ? object->selStart : 0;
  if (endOffset) *endOffset = ok ? object->selEnd : 0;
}

OSStatus TXNSetSelection(TXNObject object, TXNOffset startOffset, TXNOffset endOffset) {
  if (!Valid(object)) return paramErr;
  SetSelection(*object, startOffset, endOffset);
  // Sets the anchor to the lower end, even if the offsets came in reversed.
  object->anchor = object->selStart;
  Redraw(*object);
  return noErr;
}

// The end offset lies far past the engine's limit, and Snap brings it down to the text's length.
void TXNSelectAll(TXNObject object) { TXNSetSelection(object, kTXNStartOffset, kTXNEndOffset); }

OSStatus TXNClear(TXNObject object) {
  if (!Valid(object)) return paramErr;
  OpaqueTXNObject& o = *object;
  if (o.readOnly) return kTXNReadOnlyErr;
  if (o.selStart == o.selEnd) return noErr;
  Replace(o, o.selStart, o.selEnd, u"", false);
  Redraw(o);
  return noErr;
}

OSStatus TXNCopy(TXNObject object) {
  if (!Valid(object)) return paramErr;
  const OpaqueTXNObject& o = *object;
  // Returns before the scrap is cleared, so copying with nothing selected keeps what was copied
  // earlier.
  if (o.selStart == o.selEnd) return noErr;
  std::u16string units = o.text.substr(o.selStart, o.selEnd - o.selStart);
  std::string roman = ToMacRoman(units);
  ClearCurrentScrap();
  // The reference is fetched after the clear, because clearing makes earlier references to the
  // scrap stale.
  ScrapRef scrap = nullptr;
  OSStatus err = GetCurrentScrap(&scrap);
  if (err == noErr) err = PutScrapFlavor(scrap, kScrapFlavorTypeUnicode, kScrapFlavorMaskNone, Size(units.size() * 2),
                                         units.data());
  if (err == noErr)
    err = PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(roman.size()), roman.data());
  return err;
}

OSStatus TXNCut(TXNObject object) {
  if (!Valid(object)) return paramErr;
  if (object->readOnly) return kTXNReadOnlyErr;
  // The text is removed only once the copy has succeeded; a scrap error leaves it in place.
  OSStatus err = TXNCopy(object);
  if (err != noErr) return err;
  return TXNClear(object);
}

OSStatus TXNPaste(TXNObject object) {
  if (!Valid(object)) return paramErr;
  OpaqueTXNObject& o = *object;
  if (o.readOnly) return kTXNReadOnlyErr;
  std::string bytes;
  std::u16string text;
  if (ReadScrap(kScrapFlavorTypeUnicode, &bytes)) text = FromUTF16Bytes(bytes.data(), bytes.size());
  else if (ReadScrap(kScrapFlavorTypeText, &bytes)) text = FromMacRoman(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
  else return scrapFlavorNotFoundErr;
  // A user edit, so filter, limit and beep apply. If nothing is left to insert, the selected text
  // stays and the call still returns noErr.
  Replace(o, o.selStart, o.selEnd, text, true);
  Redraw(o);
  return noErr;
}

OSStatus TXNConvertFromPublicScrap() { return noErr; }

void TXNSetBackground(TXNObject object, const TXNBackground* background) {
  if (!Valid(object) || !background || background->bgType != kTXNBackgroundTypeRGB) return;
  object->background = background->bg.color;
  Redraw(*object);
}

void TXNSetFrameBounds(TXNObject object, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right, TXNFrameID frameID) {
  if (!Valid(object) || frameID != kFrameID) return;
  auto c = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  // A bottom above the top, or a right before the left, collapses to an empty frame. Coordinates
  // are limited to 16 bits: 40000 becomes 32767.
  object->frame = Rect{c(top), c(left), c(std::max(top, bottom)), c(std::max(left, right))};
  // Line breaks depend on the frame's width, so they are worked out again; drawing is left to the
  // caller.
  Layout(*object);
}

void TXNGetViewRect(TXNObject object, Rect* viewRect) {
  if (viewRect) *viewRect = Valid(object) ? object->frame : Rect{0, 0, 0, 0};
}

void MLTESetMaxLength(TXNObject object, UInt32 maxLength) {
  // Existing text is not shortened; the new limit takes effect at the next Replace.
  if (Valid(object)) object->maxLength = maxLength;
}

void MLTESetKeyFilter(TXNObject object, MLTECharFilterProc filter, void* refCon) {
  if (!Valid(object)) return;
  // Both pointers are kept and used on later edits, so they must stay valid until replaced or
  // until the object is deleted.
  object->filter = filter;
  object->filterRef = refCon;
}

// A return at the end of the text opens one more, empty line: "a" and CR count as 2 lines. An
// empty text has 1.
ItemCount MLTELineCount(TXNObject object) { return Valid(object) ? object->lineStarts.size() : 0; }

TXNOffset MLTELineStart(TXNObject object, ItemCount line) {
  if (!Valid(object)) return 0;
  return line < object->lineStarts.size() ? object->lineStarts[line] : UInt32(object->text.size());
}
