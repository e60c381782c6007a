/*
 * Puts a filtered, length-limited text pane on top of the MLTE text object. Typing reaches it
 * through two text-input handlers on the window: each classifies the event with the pane's key
 * filter, lets the text object act through CallNextEventHandler, then measures what went in and
 * takes out what the filter or limit forbids. Paste runs the same measuring and trimming. The text
 * object holds the text and selection; the pane keeps the limit, filter, traits and focus flag.
 * The handlers must stay above the text object's own, which FocusText sees to, and text changes
 * made by typing or commands are reported through OnTextChanged.
 */
#include "ui/ZMLTEPane.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/events/KeyCodes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/text/TextTables.h"
#include "platform/text/TextUtilities.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/TextEdit.h"
#include "platform/ui/core/URegistrar.h"
#include "ui/ZClipFrameAttachment.h"
#include "ui/ZKeyFilters.h"

namespace {

// Redo: the suite's menus number it 28.
constexpr CommandT kRedoCommand = 28;
// The most fixed text an inline-input event brings (bytes).
constexpr UInt32 kMaxFixedBytes = 510;

// These two colours are written into the text itself as attributes when the pane is activated or
// deactivated, so they replace whatever colour the text had.
constexpr RGBColor kActiveText{0, 0, 0};
constexpr RGBColor kInactiveText{0x8000, 0x8000, 0x8000};

// Characters past U+FFFF take two UTF-16 units, a high half then a low half: U+1F600 is D83D DE00.
// The trimming code uses these tests so as not to split a pair.
bool IsHigh(UniChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsDigit(UniChar c) { return IsDigitChar(c); }
bool IsLetter(UniChar c) { return IsLetterChar(c); }
// Unicode text: every character from beyond ASCII prints (names in any script).
bool IsPrinting(UniChar c) { return c >= kSpaceCharCode && c != kDeleteCharCode; }

// A null pointer means the caller has no Unicode character. The low byte of charCode is then read
// as Mac Roman, the key code above it being masked off: 0x8E gives U+00E9.
UniChar CharOf(UInt16 charCode, const UniChar* charPtr) {
  return charPtr ? *charPtr : UniChar(text_tables::kMacRomanToUnicode[charCode & 0xFF]);
}

// The statuses every filter shares; keyStatus_Input for a printing
// character and Return, which each filter decides.
EKeyStatus CommonStatus(UInt16 charCode, UniChar c, UInt16 modifiers) {
  // The Command test comes first, so a Command key is never taken for text or for an editing key,
  // whatever its character.
  if (modifiers & cmdKey) return keyStatus_NotPrinting;
  if (c == kBackspaceCharCode) return keyStatus_TEDelete;
  if (c >= kLeftArrowCharCode && c <= kDownArrowCharCode) return keyStatus_TECursor;
  if (c == kHomeCharCode || c == kEndCharCode || c == kPageUpCharCode || c == kPageDownCharCode || c == kDeleteCharCode)
    return keyStatus_ExtraEdit;
  // Clear and Escape produce the same character, so the key code in the high byte tells them
  // apart. Escape itself falls through to keyStatus_NotPrinting. With a charCode of 0 there is no
  // key code and the character counts as Escape.
  if (c == kEscapeCharCode && (charCode >> 8) == kClearKeyCode) return keyStatus_ExtraEdit;
  if (c == kReturnCharCode) return keyStatus_Input;
  return IsPrinting(c) ? keyStatus_Input : keyStatus_NotPrinting;
}

// Asks accepts just about characters that CommonStatus leaves open. Editing and non-printing keys
// keep their shared status, and Return gets the status the caller chose, so accepts never sees it.
template <class Accepts>
EKeyStatus Filter(UInt16 charCode, UniChar* charPtr, UInt16 modifiers, UniChar returnStatus, Accepts accepts) {
  const UniChar c = CharOf(charCode, charPtr);
  const EKeyStatus s = CommonStatus(charCode, c, modifiers);
  if (s != keyStatus_Input) return s;
  if (c == kReturnCharCode) return EKeyStatus(returnStatus);
  return accepts(c) ? keyStatus_Input : keyStatus_Reject;
}

// The decimal value of the text as the class library's parse reads it (a
// sign, then each character's low four bits as a digit), in 64 bits and
// held to the 32-bit range: past it, the nearest 32-bit value.
SInt32 ParseDecimal(const std::u16string& text) {
  size_t i = 0;
  bool negative = false;
  // A sign counts in first place alone. Later characters are not checked: "-12" gives -12, while
  // "12a" gives 121, because the low four bits of 'a' (0x61) are 1.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  // One more than the largest SInt32, so that its negative is exactly the smallest. Holding the
  // value here at each step keeps the next multiplication by ten far inside 64 bits: "9999999999"
  // ends as 2147483647, and with a minus sign as -2147483648.
  constexpr int64_t kPast = int64_t(std::numeric_limits<SInt32>::max()) + 1;
  int64_t value = 0;
  for (; i < text.size() && i < 255; ++i) {
    value = value * 10 + (text[i] & 0x0F);
    if (value > kPast) value = kPast;  // stays past the range, never wraps
  }
  if (negative) value = -value;
  return SInt32(std::clamp<int64_t>(value, std::numeric_limits<SInt32>::min(), std::numeric_limits<SInt32>::max()));
}

std::u16string FromMacRoman(ConstStringPtr text) {
  std::u16string out;
  if (!text) return out;
  for (UInt8 i = 1; i <= text[0]; ++i) out += char16_t(text_tables::kMacRomanToUnicode[text[i]]);
  return out;
}

// An event's UTF-16 parameter, cut to what it really holds.
std::u16string TextParameter(EventRef event, EventParamName name, UInt32 maxBytes) {
  UInt32 size = 0;
  if (GetEventParameter(event, name, typeUnicodeText, nullptr, 0, &size, nullptr) != noErr) return {};
  // Whole UTF-16 units are kept: 7 bytes become 6, or three units. The caller's limit applies
  // before the buffer is made, so an event cannot ask for more than that.
  size = std::min(size, maxBytes) & ~1u;
  std::u16string text(size / 2, u'\0');
  UInt32 got = 0;
  if (!text.empty() &&
      GetEventParameter(event, name, typeUnicodeText, nullptr, UInt32(text.size() * 2), &got, text.data()) != noErr)
    return {};
  // The second call may deliver less than the first one announced; without this cut the string
  // would end in zero units.
  text.resize(std::min<size_t>(text.size(), got / 2));
  return text;
}

// The typed key: its record, character and modifiers, from the raw keyboard
// event the text-input event carries (or the text-input event itself).
struct TypedKey {
  EventRecord record{};
  UniChar ch = 0;
  UInt16 modifiers = 0;
  // False when the event would not convert and the record was put together from its separate
  // parameters.
  bool hasRecord = false;
};

// Each parameter that cannot be read falls back to zero, so a key always comes back, even from an
// event without a keyboard event inside.
TypedKey ReadTypedKey(EventRef event) {
  TypedKey key;
  EventRef raw = nullptr;
  if (GetEventParameter(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr, sizeof raw, nullptr,
                        &raw) != noErr)
    raw = nullptr;
  EventRef source = raw ? raw : event;
  UInt32 modifiers = 0, keyCode = 0;
  if (GetEventParameter(source, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr,
                        &modifiers) != noErr)
    modifiers = 0;
  if (GetEventParameter(source, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode) != noErr)
    keyCode = 0;
  UniChar uni = 0;
  UInt32 size = 0;
  const bool hasUni = GetEventParameter(source, kEventParamKeyUnicodes, typeUnicodeText, nullptr, sizeof uni, &size,
                                        &uni) == noErr &&
                      size >= sizeof uni;
  key.hasRecord = ConvertEventRefToEventRecord(source, &key.record);
  // Without a converted record, one is built in the classic layout, with the key code in the
  // second byte of the message. The character joins it at the end: Return, key code 0x24, gives
  // 0x240D.
  if (!key.hasRecord) {
    key.record.what = keyDown;
    key.record.message = (keyCode & 0xFF) << 8;
    key.record.modifiers = UInt16(modifiers);
  }
  key.modifiers = key.hasRecord ? key.record.modifiers : UInt16(modifiers);
  // The character comes from the first source that has one: the key's own Unicode, then the first
  // unit of the text being sent, then the Mac Roman byte in the record.
  if (hasUni) {
    key.ch = uni;
  } else {
    const std::u16string sent = TextParameter(event, kEventParamTextInputSendText, 2);
    key.ch = sent.empty() ? UniChar(text_tables::kMacRomanToUnicode[key.record.message & 0xFF]) : sent[0];
  }
  // A character beyond ASCII is left out of the message, whose low byte would be read as Mac
  // Roman. It is then found in ch alone.
  if (!key.hasRecord && key.ch < 0x80) key.record.message |= key.ch;
  return key;
}

}  // namespace

// Takes digits and rejects other printing characters. Return goes up to the commanders above, so a
// default button can still answer it.
EKeyStatus MLTEIntegerKeyFilter(ZMLTEPane*, UInt16 charCode, UniChar* charPtr, UInt16 modifiers) {
  return Filter(charCode, charPtr, modifiers, keyStatus_PassUp, IsDigit);
}

// Letters and digits pass, while spaces and punctuation are rejected. Return goes up, as in the
// integer filter.
EKeyStatus MLTEAlphaNumericKeyFilter(ZMLTEPane*, UInt16 charCode, UniChar* charPtr, UInt16 modifiers) {
  return Filter(charCode, charPtr, modifiers, keyStatus_PassUp, [](UniChar c) { return IsDigit(c) || IsLetter(c); });
}

// Since CommonStatus has already sorted out the non-printing characters, nothing is rejected here;
// what this filter adds is that Return goes up instead of into the text.
EKeyStatus MLTEPrintingKeyFilter(ZMLTEPane*, UInt16 charCode, UniChar* charPtr, UInt16 modifiers) {
  return Filter(charCode, charPtr, modifiers, keyStatus_PassUp, IsPrinting);
}

// Differs from the printing filter in Return alone, which is text here and so starts a new line.
EKeyStatus MLTEPrintingOrReturnKeyFilter(ZMLTEPane*, UInt16 charCode, UniChar* charPtr, UInt16 modifiers) {
  return Filter(charCode, charPtr, modifiers, keyStatus_Input, IsPrinting);
}

// Kinds not listed, 0 and 4 among them, give no filter. The key handler then treats every key
// without Command as input, Return included.
MLTEKeyFilterFunc MLTEKeyFilterForKind(UInt8 kind) {
  switch (kind) {
    case 1: return &MLTEIntegerKeyFilter;
    case 2: return &MLTEAlphaNumericKeyFilter;
    case 3: return &MLTEPrintingKeyFilter;
    case 5: return &MLTEPrintingOrReturnKeyFilter;
    default: return nullptr;
  }
}

// ---- construction ----------------------------------------------------------

ZMLTEPane::ZMLTEPane() : LMLTEPane(SPaneInfo{}, LCommander::GetDefaultCommander()) {
  // The pane keeps the limit and the filter; the text object only its own.
  LMLTEPane::SetMaxChars(0);
  LMLTEPane::SetKeyFilterKind(0);
}

// Stream fields are read in the order they were written, after the base class has taken its own;
// changing the order of the reads would misread everything that follows.
ZMLTEPane::ZMLTEPane(LStream* stream) : LMLTEPane(stream) {
  LMLTEPane::SetMaxChars(0);
  LMLTEPane::SetKeyFilterKind(0);
  Str255 text;
  SInt16 traits = 0, maxChars = 0;
  UInt8 attributes = 0, kind = 0;
  MessageT message = 0;
  stream->ReadPString(text);
  *stream >> traits >> maxChars >> attributes >> message >> kind;
  InstallHandlers();
  ApplyAttributes(attributes);
  // The text is still empty: this only records the traits.
  SetTextTraitsID(traits);
  TextTraitsRecord record;
  Handle h = traits != 0 ? GetResource(kTextTraitsType, traits) : nullptr;
  const bool haveTraits = h && ReadTextTraits(h, &record) == noErr;
  const TXNControlTag tags[] = {kTXNJustificationTag, kTXNUseFontSubstitution};
  TXNControlData data[2];
  // Justification is set on the object here because SetTextTraitsID returns early while the text
  // is empty. Missing or unreadable traits give flush left.
  data[0].uValue = !haveTraits                   ? kTXNFlushLeft
                   : record.justification == -1 ? kTXNFlushRight
                   : record.justification == 1  ? kTXNCenter
                                                : kTXNFlushLeft;
  data[1].uValue = 1;
  TXNSetTXNObjectControls(GetTextObject(), false, 2, tags, data);
  SetInitialText(text);
  // The limit is stored after ApplyAttributes, which sets it to 255; stored earlier, it would be
  // lost.
  fMaxChars = maxChars;
  fValueMessage = message;
  fKeyFilter = MLTEKeyFilterForKind(kind);
}

ZMLTEPane::ZMLTEPane(const SPaneInfo& info, LCommander* super, TXNFrameOptions options, ConstStringPtr text,
                     ResIDT textTraitsID, SInt16 maxChars, Boolean hasBox, Boolean wordWrap, MessageT valueMessage,
                     UInt8 keyFilterKind)
    : LMLTEPane(info, super, options) {
  LMLTEPane::SetMaxChars(0);
  LMLTEPane::SetKeyFilterKind(0);
  InstallHandlers();
  ApplyAttributes(UInt8((hasBox ? mlteAttr_Box : 0) | (wordWrap ? mlteAttr_WordWrap : 0)));
  SetInitialText(text);
  fMaxChars = maxChars;
  fValueMessage = valueMessage;
  fKeyFilter = MLTEKeyFilterForKind(keyFilterKind);
  FinishInit();
  // The traits call that follows styles the current selection, so everything is selected first.
  // With the caret alone, the initial text would keep its old style.
  SelectAll();
  SetTextTraitsID(textTraitsID);
}

// Both handlers hold a pointer to this pane and sit on the window's event target, so they go
// before any part of the pane does.
ZMLTEPane::~ZMLTEPane() {
  fKeyHandler.Remove();
  fInlineHandler.Remove();
}

void ZMLTEPane::InstallHandlers() {
  GrafPtr port = GetMacPort();
  WindowRef window = port ? GetWindowFromPort(port) : nullptr;
  // A pane with no window gets no handlers. FocusText therefore checks that each one is installed
  // before it reinstalls it.
  if (!window) return;
  EventTargetRef target = GetWindowEventTarget(window);
  fKeyHandler.Install(target, kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, this,
                      &ZMLTEPane::HandleUnicodeForKeyEvent);
  fInlineHandler.Install(target, kEventClassTextInput, kEventTextInputUpdateActiveInputArea, this,
                         &ZMLTEPane::HandleUpdateActiveInputArea);
}

// Besides decoding the bits, this resets the limit to 255 and the traits ID to 0, so constructors
// call it before they store their own values.
void ZMLTEPane::ApplyAttributes(UInt8 attributes) {
  fMaxChars = 255;
  fTextTraitsID = 0;
  fHasBox = (attributes & mlteAttr_Box) != 0;
  fWordWrap = (attributes & mlteAttr_WordWrap) != 0;
  const TXNControlTag tags[] = {kTXNWordWrapStateTag, kTXNInlineStateTag};
  TXNControlData data[2];
  data[0].uValue = fWordWrap ? kTXNAutoWrap : kTXNNoAutoWrap;
  // Inline input composes text at the caret; without the attribute, composition takes place in a
  // separate bottom-line window. The constructor without a stream never passes that bit.
  data[1].uValue = (attributes & mlteAttr_InlineInput) ? kTXNUseInline : kTXNUseBottomline;
  TXNSetTXNObjectControls(GetTextObject(), false, 2, tags, data);
  if (fHasBox) new ZClipFrameAttachment(this, true, nullptr);
  TXNBackground background{kTXNBackgroundTypeRGB, {}};
  background.bg.color = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  TXNSetBackground(GetTextObject(), &background);
}

void ZMLTEPane::SetInitialText(ConstStringPtr text) { SetText(FromMacRoman(text)); }

// ---- value and text ---------------------------------------------------------

SInt32 ZMLTEPane::GetValue() const { return ParseDecimal(GetText()); }

void ZMLTEPane::SetValue(SInt32 value) {
  Str255 digits;
  NumToString(value, digits);
  // NumToString writes a Pascal string, length byte first: -42 gives 3 and then "-42". The
  // characters are all ASCII, so they widen to UTF-16 without a table.
  SetText(std::u16string(digits + 1, digits + 1 + digits[0]));
  TXNForceUpdate(GetTextObject());
}

OSErr ZMLTEPane::GetSelection(AEDesc& outDesc) const {
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  const std::u16string text = GetText();
  // Both ends are held to the text actually fetched, and start to end, so the length worked out
  // below cannot wrap.
  end = std::min<UInt32>(end, UInt32(text.size()));
  start = std::min(start, end);
  return AECreateDesc(FourCC("TEXT"), text.data() + start, Size(end - start) * 2, &outDesc);
}

// The text object counts bytes and the pane counts UTF-16 units. A character stored as a surrogate
// pair therefore uses two of the allowed characters.
UInt32 ZMLTEPane::TextLength() const { return UInt32(TXNDataSize(GetTextObject()) / 2); }

// Orders the two offsets, so callers can subtract start from end without wrapping.
void ZMLTEPane::GetSel(UInt32& start, UInt32& end) const {
  TXNOffset s = 0, e = 0;
  TXNGetSelection(GetTextObject(), &s, &e);
  start = std::min(s, e);
  end = std::max(s, e);
}

// Affects later input; text already in the pane is not cut, even when it is longer than the new
// limit.
void ZMLTEPane::SetMaxChars(SInt16 maxChars) { fMaxChars = maxChars; }

// Tells whether the text would exceed the limit if added units replaced the selection. With a
// limit of 10, ten characters and three of them selected, one more gives 8 and fits. A limit of 0
// means none. Passing 0 tests the text as it stands, less its selection.
Boolean ZMLTEPane::TooManyCharacters(UInt32 added) const {
  if (fMaxChars == 0) return false;
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  const uint64_t after = uint64_t(added) + TextLength() - std::min<uint64_t>(TextLength(), end - start);
  return after > UInt16(fMaxChars);
}

void ZMLTEPane::SetTextTraitsID(ResIDT textTraitsID) {
  // The ID is recorded even if the text is empty or the resource cannot be read; in those cases no
  // style changes.
  fTextTraitsID = textTraitsID;
  if (TextLength() == 0) return;
  TextTraitsRecord traits;
  Handle h = textTraitsID != 0 ? GetResource(kTextTraitsType, textTraitsID) : nullptr;
  if (!h || ReadTextTraits(h, &traits) != noErr) return;
  Str255 name;
  const size_t nameLength = std::min<size_t>(traits.fontName.size(), 255);
  name[0] = UInt8(nameLength);
  std::memcpy(name + 1, traits.fontName.data(), nameLength);
  // The attributes below hold pointers to this copy and to name, so both must live until
  // TXNSetTypeAttributes returns.
  RGBColor color = traits.color;
  std::vector<TXNTypeAttributes> attributes;
  if (nameLength > 0) {
    TXNTypeAttributes a{kTXNQDFontNameAttribute, kTXNQDFontNameAttributeSize, {}};
    a.data.dataPtr = name;
    attributes.push_back(a);
  }
  if (traits.size > 0) {
    TXNTypeAttributes a{kTXNQDFontSizeAttribute, kTXNFontSizeAttributeSize, {}};
    // MLTE takes the size as a 16.16 fixed-point number: 12 points is 0x000C0000.
    a.data.dataValue = UInt32(traits.size) << 16;
    attributes.push_back(a);
  }
  TXNTypeAttributes face{kTXNQDFontStyleAttribute, kTXNQDFontStyleAttributeSize, {}};
  face.data.dataValue = UInt32(traits.style & 0xFF);
  attributes.push_back(face);
  TXNTypeAttributes klor{kTXNQDFontColorAttribute, kTXNQDFontColorAttributeSize, {}};
  klor.data.dataPtr = &color;
  attributes.push_back(klor);
  TXNSetTypeAttributes(GetTextObject(), attributes.size(), attributes.data(), kTXNUseCurrentSelection,
                       kTXNUseCurrentSelection);
  const TXNControlTag tag = kTXNJustificationTag;
  TXNControlData just;
  just.uValue = traits.justification == -1 ? kTXNFlushRight : traits.justification == 1 ? kTXNCenter : kTXNFlushLeft;
  TXNSetTXNObjectControls(GetTextObject(), false, 1, &tag, &just);
  // The traits' colour has just replaced the grey of an inactive pane, so the grey is put back.
  // This path leaves the whole text selected.
  if (!IsActive()) {
    TXNSelectAll(GetTextObject());
    ColorWholeText(kInactiveText);
  }
}

void ZMLTEPane::SetWordWrap(Boolean wordWrap) {
  if (wordWrap == fWordWrap) return;
  fWordWrap = wordWrap;
  const TXNControlTag tag = kTXNWordWrapStateTag;
  TXNControlData data;
  data.uValue = wordWrap ? kTXNAutoWrap : kTXNNoAutoWrap;
  TXNSetTXNObjectControls(GetTextObject(), false, 1, &tag, &data);
  Refresh();
}

Boolean ZMLTEPane::HasSelection() const {
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  return start != end;
}

void ZMLTEPane::SelectAll() { LMLTEPane::SelectAll(); }

// Removes count units that end at the start of the selection, which after an insertion is the
// caret behind the new text. The caret then stands where the removed text began.
void ZMLTEPane::DeleteBeforeInsertion(UInt32 count) {
  if (count == 0) return;
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  const std::u16string text = GetText();
  start = std::min<UInt32>(start, UInt32(text.size()));
  // Testing against start first keeps the subtraction from wrapping: caret 5 and count 2 give 3,
  // while count 8 gives 0.
  UInt32 from = count >= start ? 0 : start - count;
  // Half a pair never stays: the pair goes whole.
  if (from > 0 && from < text.size() && IsLow(text[from]) && IsHigh(text[from - 1])) --from;
  // Setting empty data over the range from..start deletes it. For "a", a surrogate pair and "b"
  // with the caret at 4, a count of 2 lands on the pair's low half, moves back to 1 and leaves
  // "a".
  TXNSetData(GetTextObject(), kTXNUnicodeTextData, nullptr, 0, from, start);
  TXNSetSelection(GetTextObject(), from, from);
}

// Runs the filter over the count units before the caret, rewrites them without the rejected ones
// and returns how many of them stay. With the integer filter, "1a2" becomes "12", the caret moves
// behind the 2 and the result is 2.
UInt32 ZMLTEPane::FilterInsertedText(UInt32 count) {
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  const std::u16string text = GetText();
  start = std::min<UInt32>(start, UInt32(text.size()));
  count = std::min(count, start);
  if (!fKeyFilter || count == 0) return count;
  UInt32 from = start - count;
  // If the range begins in the middle of a surrogate pair, it is widened to take in the high half,
  // so the pair is judged whole.
  if (from > 0 && from < text.size() && IsLow(text[from]) && IsHigh(text[from - 1])) --from;
  std::u16string kept;
  bool deleted = false;
  for (UInt32 i = from; i < start;) {
    // A pair is kept or dropped as one, on the verdict for its high half. The filter gets a copy
    // of the unit, so writing through the pointer does not alter the text.
    const UInt32 len = IsHigh(text[i]) && i + 1 < start && IsLow(text[i + 1]) ? 2 : 1;
    UniChar c = text[i];
    if (fKeyFilter(this, 0, &c, 0) == keyStatus_Reject) deleted = true;
    else kept.append(text, i, len);
    i += len;
  }
  // The text object is written to just when something was rejected, and there is one beep however
  // many characters went.
  if (deleted) {
    TXNSetData(GetTextObject(), kTXNUnicodeTextData, kept.data(), ByteCount(kept.size() * 2), from, start);
    const UInt32 at = from + UInt32(kept.size());
    TXNSetSelection(GetTextObject(), at, at);
    SysBeep(1);
  }
  // Widening to a whole pair can make kept longer than count, so the result is held to what the
  // caller said was inserted.
  return std::min<UInt32>(count, UInt32(kept.size()));
}

// The selection is added back because the insertion replaced it: ten characters, three of them
// selected, that become twelve mean 12 - 10 + 3 = 5 inserted. A deletion with nothing selected
// comes out negative and counts as 0.
UInt32 ZMLTEPane::InsertedSince(UInt32 before, UInt32 selected) const {
  const int64_t inserted = int64_t(TextLength()) - int64_t(before) + int64_t(selected);
  return inserted > 0 ? UInt32(inserted) : 0;
}

// A message of 0 means the pane has nothing to broadcast.
void ZMLTEPane::OnTextChanged() {
  if (fValueMessage != 0) BroadcastMessage(fValueMessage, this);
}

// Calls the commander's version by name, so the key travels up the chain of command without coming
// back through this pane.
Boolean ZMLTEPane::PassUp(const EventRecord& keyEvent) { return LCommander::HandleKeyPress(keyEvent); }

// ---- typing -----------------------------------------------------------------

OSStatus ZMLTEPane::HandleUnicodeForKeyEvent(EventHandlerCallRef call, EventRef event) {
  if (!IsActive() || !IsTarget()) return eventNotHandledErr;
  TypedKey key = ReadTypedKey(event);
  // True when nothing is selected, whatever the text holds. It is compared again at the end, since
  // commands such as Cut depend on whether there is a selection.
  const bool wasEmpty = !HasSelection();
  UInt8 status = keyStatus_Input;
  if (key.modifiers & cmdKey) status = keyStatus_NotPrinting;
  else if (fKeyFilter) status = fKeyFilter(this, UInt16(key.record.message & 0xFFFF), &key.ch, key.modifiers);

  OSStatus result = noErr;
  switch (status) {
    case keyStatus_Input:
      // Room is tested for one character, before the real number is known. A selection makes room,
      // because typing replaces it.
      if (TooManyCharacters(1)) {
        SysBeep(1);
        return noErr;
      }
      break;
    case keyStatus_TEDelete:
    case keyStatus_TECursor:
    case keyStatus_ExtraEdit:
      // Editing keys insert nothing, so a full pane still takes them.
      break;
    // The key is used up whether or not a commander above acted on it.
    case keyStatus_PassUp:
      PassUp(key.record);
      return noErr;
    case keyStatus_NotPrinting:
      // Never the text object's. A Command key nobody took goes on to the
      // menus; any other key has been through the whole chain already.
      if (PassUp(key.record)) return noErr;
      return (key.modifiers & cmdKey) ? OSStatus(eventNotHandledErr) : OSStatus(noErr);
    default:
      SysBeep(1);
      return noErr;
  }

  FocusDraw();
  const std::u16string before = GetText();
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  // The text object's own handler does the insertion, so the text and selection must be noted
  // before this call and measured after it.
  result = CallNextEventHandler(call, event);
  const UInt32 inserted = InsertedSince(UInt32(before.size()), end - start);
  // A single unit was already judged above. When a key brings more, the filter saw just the first
  // and the limit allowed for one, so the result is checked again: a limit of 10 with 12 units now
  // in the pane removes the last 2 inserted.
  if (inserted > 1) {
    FilterInsertedText(inserted);
    if (TooManyCharacters(0)) {
      SysBeep(1);
      DeleteBeforeInsertion(TextLength() - UInt16(fMaxChars));
    }
  }
  const bool changed = status != keyStatus_TECursor && GetText() != before;
  if (changed) OnTextChanged();
  // Menu items are updated when the text changed or when a selection appeared or vanished; moving
  // a bare caret leaves them alone.
  if (changed || (IsTarget() && wasEmpty != !HasSelection())) SetUpdateCommandStatus(true);
  return result;
}

// Handles text from an input method. Unlike a typed key, it goes to the text object first in every
// case, and what is not allowed is taken out afterwards.
OSStatus ZMLTEPane::HandleUpdateActiveInputArea(EventHandlerCallRef call, EventRef event) {
  if (!IsActive() || !IsTarget()) return eventNotHandledErr;
  SInt32 fixedBytes = 0;
  if (GetEventParameter(event, kEventParamTextInputSendFixLen, typeWildCard, nullptr, sizeof fixedBytes, nullptr,
                        &fixedBytes) != noErr)
    fixedBytes = 0;
  const UInt32 limit = std::clamp<SInt32>(fixedBytes, 0, SInt32(kMaxFixedBytes));
  std::u16string fixed = TextParameter(event, kEventParamTextInputSendText, limit);
  // The text object inserts what the event says is fixed: no more than the
  // pane has read and filters.
  const SInt32 fixedNow = SInt32(fixed.size() * 2);
  if (fixedNow != fixedBytes) SetEventParameter(event, kEventParamTextInputSendFixLen, typeSInt32, sizeof fixedNow, &fixedNow);
  const bool wasEmpty = !HasSelection();
  TypedKey key = ReadTypedKey(event);
  if (!fixed.empty()) {
    key.ch = fixed[0];
    if (!key.hasRecord) key.record.message = (key.record.message & 0xFF00) | (fixed[0] < 0x80 ? fixed[0] : 0);
  }

  UInt8 status = keyStatus_Input;
  // A confirmed Return is not filtered as text; it is marked for the commanders above.
  if ((key.modifiers & cmdKey) || (!fixed.empty() && fixed[0] == kReturnCharCode)) status = keyStatus_NotPrinting;
  else if (fKeyFilter && !fixed.empty()) {
    UniChar first = fixed[0];
    // Just the first unit decides the status; the others are judged one by one in
    // FilterInsertedText once they are in.
    status = fKeyFilter(this, 0, &first, key.modifiers);
  }

  // These flags carry the verdict past the insertion: changes means it may count as a change, trim
  // that it is over the limit and has already beeped, remove that it is rejected, passUp that the
  // key goes to the commanders.
  bool changes = false, trim = false, remove = false, passUp = false;
  switch (status) {
    case keyStatus_Input:
    case keyStatus_ExtraEdit:
      if (!fixed.empty() && TooManyCharacters(UInt32(fixed.size()))) {
        SysBeep(1);
        trim = true;
      }
      changes = true;
      break;
    case keyStatus_TEDelete: changes = true; break;
    case keyStatus_Reject: remove = true; break;  // the filter pass below beeps for it
    case keyStatus_NotPrinting: passUp = true; break;
    default: break;
  }

  FocusDraw();
  const UInt32 before = TextLength();
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  const OSStatus result = CallNextEventHandler(call, event);
  // Held to the confirmed length, so text still being composed is not counted as inserted.
  const UInt32 inserted = std::min<UInt32>(UInt32(fixed.size()), InsertedSince(before, end - start));
  const UInt32 kept = FilterInsertedText(inserted);
  bool changed = changes && kept != 0;
  if (!passUp) {
    if ((trim || TooManyCharacters(0)) && kept > 0 && fMaxChars != 0 && TextLength() > UInt16(fMaxChars)) {
      if (!trim) SysBeep(1);
      // No more than the insertion itself is taken out. With a limit of 10, a length of 12 and 4
      // units kept, 2 go and the change stands; had just 2 been kept, both would go and no change
      // would be reported.
      const UInt32 over = TextLength() - UInt16(fMaxChars);
      DeleteBeforeInsertion(std::min(over, kept));
      if (over >= kept) changed = false;
    }
    // A rejected first character takes the whole insertion with it: "a12" under the integer filter
    // is first cut to "12", then those two go as well.
    if (remove && kept > 0) {
      DeleteBeforeInsertion(kept);
      changed = false;
    }
  }
  if (changed) OnTextChanged();
  if (changed || (IsTarget() && wasEmpty != !HasSelection())) SetUpdateCommandStatus(true);
  if (passUp && PassUp(key.record)) return noErr;
  return result;
}

// ---- commands ---------------------------------------------------------------

Boolean ZMLTEPane::ObeyCommand(CommandT command, void* ioParam) {
  switch (command) {
    case cmd_Undo:
    case cmd_Cut:
    case cmd_Clear:
    case kRedoCommand: {
      // The base class does the editing and does not say here whether anything changed, so the
      // text is compared before and after; an Undo with no effect sends no message.
      const std::u16string before = GetText();
      const Boolean handled = LMLTEPane::ObeyCommand(command, ioParam);
      if (GetText() != before) OnTextChanged();
      return handled;
    }
    case cmd_Paste: {
      ScrapRef scrap = nullptr;
      Size total = 0;
      if (GetCurrentScrap(&scrap) == noErr) {
        UInt32 count = 0;
        GetScrapFlavorCount(scrap, &count);
        std::vector<ScrapFlavorInfo> info(count);
        if (count > 0) GetScrapFlavorInfoList(scrap, &count, info.data());
        for (UInt32 i = 0; i < count && i < info.size(); ++i) {
          Size size = 0;
          if (info[i].flavorType == kScrapFlavorTypeUnicode &&
              GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &size) == noErr && size > 0)
            total += size;
        }
      }
      // Scrap sizes are in bytes, hence the halving. A Unicode paste that cannot fit is refused
      // whole: with a limit of 10 and 8 characters, 6 bytes make 3 units and nothing is pasted.
      // The command still counts as handled.
      if (TooManyCharacters(UInt32(std::min<Size>(total / 2, 0x7FFFFFFF)))) {
        SysBeep(1);
        return true;
      }
      FocusDraw();
      const std::u16string before = GetText();
      UInt32 start = 0, end = 0;
      GetSel(start, end);
      // TXNPaste reads MLTE's private scrap, so the public one must be converted first or text
      // copied elsewhere would not arrive.
      TXNConvertFromPublicScrap();
      TXNPaste(GetTextObject());
      // What went in is measured, not taken from the scrap's sizes: a text
      // flavour alone would otherwise pass the filter and the limit.
      const UInt32 kept = FilterInsertedText(InsertedSince(UInt32(before.size()), end - start));
      // What remains after filtering is cut from its end to fit the limit, never reaching into
      // text that stood before the paste.
      if (kept > 0 && TooManyCharacters(0)) {
        SysBeep(1);
        DeleteBeforeInsertion(std::min<UInt32>(kept, TextLength() - UInt16(fMaxChars)));
      }
      if (GetText() != before) OnTextChanged();
      return true;
    }
    case msg_TabSelect:
      // Tabbing into the pane selects its text, and a disabled pane declines the message.
      if (!IsEnabled()) return false;
      SelectAll();
      return true;
    case cmd_SelectAll: SelectAll(); return true;
    default: return LMLTEPane::ObeyCommand(command, ioParam);
  }
}

void ZMLTEPane::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                  StringPtr outName) {
  if (command == cmd_SelectAll) {
    // Select All needs text to work on; the mark and name are left as the caller set them.
    outEnabled = TextLength() > 0;
    return;
  }
  LMLTEPane::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

// Typing arrives through the text-input handlers; keys that get here are the
// commanders' above.
Boolean ZMLTEPane::HandleKeyPress(const EventRecord& keyEvent) { return LCommander::HandleKeyPress(keyEvent); }

// ---- focus and drawing ------------------------------------------------------

void ZMLTEPane::FocusText(bool on) {
  // FocusDraw calls this each time it runs for the target, so an unchanged state returns at once
  // instead of reinstalling the handlers again and again.
  if (on == fTextFocused) return;
  fTextFocused = on;
  TXNFocus(GetTextObject(), on);
  if (on) {
    // The object's handler went on top; the pane's must see typing first.
    if (fInlineHandler.IsInstalled()) fInlineHandler.Reinstall();
    if (fKeyHandler.IsInstalled()) fKeyHandler.Reinstall();
  }
}

// A negative inset grows the rectangle: by 1, a frame with top 10, left 10, bottom 30 and right
// 110 becomes 9, 9, 31, 111.
Rect ZMLTEPane::FrameOutset(SInt16 by) const {
  Rect r{0, 0, 0, 0};
  CalcLocalFrameRect(r);
  InsetRect(&r, SInt16(-by), SInt16(-by));
  return r;
}

void ZMLTEPane::ColorWholeText(const RGBColor& color) {
  RGBColor c = color;
  TXNTypeAttributes klor{kTXNQDFontColorAttribute, kTXNQDFontColorAttributeSize, {}};
  klor.data.dataPtr = &c;
  TXNSetTypeAttributes(GetTextObject(), 1, &klor, kTXNStartOffset, kTXNEndOffset);
}

void ZMLTEPane::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!IsTarget()) {
    FocusDraw();
    SwitchTarget(this);
    TXNActivate(GetTextObject(), GetFrameID(), kScrollBarsAlwaysActive);
  }
  // The switch of target can be refused, and then the click is dropped. When it succeeds, the same
  // click goes on to place the caret.
  if (!IsTarget()) return;
  TXNClick(GetTextObject(), &mouseDown.macEvent);
  FocusDraw();
}

Boolean ZMLTEPane::FocusDraw(LPane* subPane) {
  const Boolean focused = LMLTEPane::FocusDraw(subPane);
  // Restores the text focus if the pane is the target but could not be focused when it became so.
  if (focused && IsTarget()) FocusText(true);
  return focused;
}

// The order matters: the background is erased one pixel beyond the frame, the text goes over it
// and the theme's frame comes last, so neither can cover the frame. The port's theme state is
// saved first and restored at the end.
void ZMLTEPane::DrawFrame() {
  Rect frame{0, 0, 0, 0};
  if (!CalcLocalFrameRect(frame)) return;
  ThemeDrawingState state = nullptr;
  GetThemeDrawingState(&state);
  NormalizeThemeDrawingState();
  const Rect outer = FrameOutset(1);
  EraseRect(&outer);
  TXNDraw(GetTextObject(), GetMacPort());
  if (!IsTarget()) FocusText(false);
  DrawThemeEditTextFrame(&frame, IsActive() && IsEnabled() ? kThemeStateActive : kThemeStateInactive);
  if (state) SetThemeDrawingState(state, true);
}

void ZMLTEPane::DrawSelf() {
  if (fHasBox) {
    DrawFrame();
    // The ring comes after DrawFrame, whose erasing reaches one pixel outside the frame.
    if (IsTarget()) {
      const Rect ring = FrameOutset(1);
      DrawThemeFocusRect(&ring, true);
    }
    return;
  }
  TXNDraw(GetTextObject(), GetMacPort());
  if (!IsTarget()) FocusText(false);
}

// Invalidates the pane together with what is drawn around it. The target's focus ring needs 4
// pixels on each side, the plain frame 2; a pane without a box needs none.
void ZMLTEPane::RefreshWithRing() {
  Rect r{0, 0, 0, 0};
  if (!CalcPortFrameRect(r)) return;
  if (fHasBox) {
    const SInt16 by = IsTarget() ? 4 : 2;
    InsetRect(&r, SInt16(-by), SInt16(-by));
  }
  InvalPortRect(&r);
}

void ZMLTEPane::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  // Invalidated before and after the change, because the frame and ring lie outside the pane at
  // both its old and its new size.
  if (refresh && fHasBox) RefreshWithRing();
  LMLTEPane::ResizeFrameBy(dWidth, dHeight, refresh);
  if (refresh && fHasBox) RefreshWithRing();
}

void ZMLTEPane::MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  // As with resizing, both the place left and the place reached are invalidated, or pieces of the
  // ring would stay behind.
  if (refresh && fHasBox) RefreshWithRing();
  LMLTEPane::MoveBy(dh, dv, refresh);
  if (refresh && fHasBox) RefreshWithRing();
}

void ZMLTEPane::BeTarget() {
  // If the pane cannot be drawn in yet, everything here is skipped; a later successful FocusDraw
  // turns the text focus on.
  if (!LPane::FocusDraw()) return;
  Rect frame{0, 0, 0, 0};
  if (fHasBox && CalcLocalFrameRect(frame) && !EmptyRect(&frame)) {
    DrawFrame();
    ApplyForeAndBackColors();
    const Rect ring = FrameOutset(1);
    DrawThemeFocusRect(&ring, true);
  }
  FocusText(true);
  TXNActivate(GetTextObject(), GetFrameID(), kScrollBarsAlwaysActive);
}

void ZMLTEPane::DontBeTarget() {
  FocusText(false);
  TXNActivate(GetTextObject(), GetFrameID(), kScrollBarsSyncWithFocus);
  // LPane's FocusDraw is called directly, since the pane's own would turn the text focus back on
  // if the pane still counted as the target. The frame is drawn after the ring is removed, which
  // may have touched it.
  if (fHasBox && LPane::FocusDraw()) {
    ApplyForeAndBackColors();
    const Rect ring = FrameOutset(1);
    DrawThemeFocusRect(&ring, false);
    DrawFrame();
  }
}

void ZMLTEPane::ActivateSelf() {
  // Deactivating drops the text focus but not the target, so a pane that is still the target takes
  // the focus back here.
  if (IsTarget()) FocusText(true);
  // The selection is noted before the whole text is recoloured and set again after, so the user's
  // selection survives the window going to the back and returning.
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  ColorWholeText(kActiveText);
  TXNSetSelection(GetTextObject(), start, end);
  RefreshWithRing();
}

void ZMLTEPane::DeactivateSelf() {
  // Focus goes first, so the text object stops acting as the place for typing while its window is
  // inactive. The pane stays the target.
  FocusText(false);
  UInt32 start = 0, end = 0;
  GetSel(start, end);
  ColorWholeText(kInactiveText);
  TXNSetSelection(GetTextObject(), start, end);
  RefreshWithRing();
}

void ZMLTEPane::HideSelf() {
  // A hidden pane must not go on receiving keys, so the commander above takes over as the target.
  if (IsTarget()) SwitchTarget(GetSuperCommander());
}

void ZMLTEPane::EnableSelf() {
  if (IsActive()) Refresh();
  // The frame is drawn at once because its active or inactive look depends on the enabled state
  // that has just changed.
  if (fHasBox && FocusDraw()) DrawFrame();
}

void ZMLTEPane::DisableSelf() {
  // The target is given up before the redraw, so the frame is drawn without the focus ring's
  // state.
  if (IsTarget()) SwitchTarget(GetSuperCommander());
  if (IsActive()) Refresh();
  if (fHasBox && FocusDraw()) DrawFrame();
}

// Must run before a view containing this pane is built from a stream, since the class ID is looked
// up there to find the stream constructor.
void RegisterMLTEClasses() { URegistrar::RegisterClass<ZMLTEPane>(kZMLTEPaneClassID); }
