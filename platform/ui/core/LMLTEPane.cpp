/*
 * Wraps an MLTE text object in a pane and keeps the two in step. Edits by the user, whether from
 * keys, text-input events or editing commands, pass through UserEdit, which sets the port and
 * calls UserChangedText if the text differs afterwards; SetText and SetValue bypass that notice.
 * Becoming the target gives the object the engine's focus and installs a handler on the window,
 * and losing the target undoes both. All panes share a count and a flag that decide when the
 * engine is stopped. Text offsets count UTF-16 units, while the engine reports sizes in bytes.
 */
#include "platform/ui/core/LMLTEPane.h"

#include <algorithm>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/text/TextUtilities.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"

namespace {

bool IsDecimalDigit(UniChar c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(UniChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Every character the engine keeps but CR and tab; what comes from beyond
// ASCII is printing too (names in any script).
bool IsPrintable(UniChar c) { return c >= 32 && c != 127; }

// Kinds without a filter, 0 and 4 among them, give null, which SetKeyFilterKind takes as no
// filtering.
MLTECharFilterProc FilterOfKind(UInt8 kind) {
  switch (kind) {
    case 1: return &LMLTEPane::IntegerFilter;
    case 2: return &LMLTEPane::AlphaNumericFilter;
    case 3: return &LMLTEPane::PrintingFilter;
    case 5: return &LMLTEPane::PrintingOrReturnFilter;
    default: return nullptr;
  }
}

// Panes alive, and whether they started the engine (the program had not).
int gPanes = 0;
bool gPanesStartedEngine = false;

}  // namespace

Boolean LMLTEPane::IntegerFilter(UniChar ch, void*) { return IsDecimalDigit(ch); }
Boolean LMLTEPane::AlphaNumericFilter(UniChar ch, void*) { return IsDecimalDigit(ch) || IsAsciiLetter(ch); }
Boolean LMLTEPane::PrintingFilter(UniChar ch, void*) { return IsPrintable(ch); }
Boolean LMLTEPane::PrintingOrReturnFilter(UniChar ch, void*) { return ch == '\r' || IsPrintable(ch); }

LMLTEPane::LMLTEPane(const SPaneInfo& info, LCommander* super, TXNFrameOptions options, ResIDT textTraitsID)
    : LPane(info), LCommander(super) {
  Init(options, textTraitsID);
}

LMLTEPane::LMLTEPane(LStream* stream) : LPane(stream), LCommander(LCommander::GetDefaultCommander()) {
  UInt32 options = 0;
  SInt16 traits = 0, textID = 0, maxChars = 0;
  UInt8 kind = 0;
  bool readOnly = false;
  *stream >> options >> traits >> textID >> maxChars >> kind >> readOnly;
  Init(options, traits);
  // A negative maximum would become a huge unsigned number (-1 would be 4294967295), so it is
  // turned into 0, the engine's own limit.
  SetMaxChars(maxChars < 0 ? 0 : UInt32(maxChars));
  SetKeyFilterKind(kind);
  if (textID != 0) {
    if (Handle h = GetResource(FourCC("TEXT"), textID)) {
      // The engine gets a bare pointer into the resource and may allocate memory while it reads,
      // so the handle is locked to keep the block from moving.
      HLock(h);
      if (FocusText()) TXNSetData(fText, kTXNTextData, *h, ByteCount(GetHandleSize(h)), 0, 0);
      HUnlock(h);
    }
  }
  if (readOnly) {
    const TXNControlTag tag = kTXNIOPrivilegesTag;
    TXNControlData data;
    data.uValue = kTXNReadOnly;
    TXNSetTXNObjectControls(fText, false, 1, &tag, &data);
  }
  TXNSetSelection(fText, 0, 0);
}

void LMLTEPane::Init(TXNFrameOptions options, ResIDT textTraitsID) {
  // Only a call that really started the engine answers noErr, so started stays false when the
  // program or an earlier pane has it running.
  const bool started = TXNInitTextension(nullptr, 0, 0) == noErr;
  GrafPtr port = GetMacPort();
  fWindow = port ? GetWindowFromPort(port) : nullptr;
  GrafPtr saved = nullptr;
  // FocusDraw may switch the port, so the caller's port is saved here and put back even when
  // creating the object fails.
  GetPort(&saved);
  FocusDraw();
  Rect frame{0, 0, 0, 0};
  CalcLocalFrameRect(frame);
  const OSStatus err =
      TXNNewObject(nullptr, fWindow, &frame, options, 0, kTXNUnicodeTextFile, 0, &fText, &fFrameID, this);
  if (saved) SetPort(saved);
  if (err != noErr) {
    // A constructor that throws never reaches the destructor, so an engine started by this call is
    // stopped here, before the pane is counted.
    if (started) TXNTerminateTextension();
    ThrowOSErr(err);
  }
  // The flag is kept once set: the first pane starts the engine and sets it, and a second pane,
  // whose started is false, must not clear it.
  gPanesStartedEngine = gPanesStartedEngine || started;
  ++gPanes;
  TXNActivate(fText, fFrameID, kScrollBarsSyncWithFocus);
  SetTextTraitsID(textTraitsID);
}

LMLTEPane::~LMLTEPane() {
  // The handler carries this pane as its user data, so it must go before the pane does. The text
  // object in turn goes before the engine that may be stopped below.
  if (fHandler) RemoveEventHandler(fHandler);
  TXNDeleteObject(fText);
  if (--gPanes == 0 && gPanesStartedEngine) {
    gPanesStartedEngine = false;
    TXNTerminateTextension();
  }
}

Boolean LMLTEPane::FocusText() { return FocusDraw(); }

std::u16string LMLTEPane::GetText() const {
  Handle h = nullptr;
  // The size is in bytes and the offsets in characters of two bytes: 10 bytes make an end offset
  // of 5. The handle received is the caller's copy, disposed of below; a failure gives an empty
  // string.
  const ByteCount size = TXNDataSize(fText);
  if (TXNGetData(fText, 0, TXNOffset(size / 2), &h) != noErr || !h) return {};
  std::u16string text(size_t(GetHandleSize(h)) / 2, u'\0');
  if (!text.empty()) BlockMoveData(*h, text.data(), Size(text.size() * 2));
  DisposeHandle(h);
  return text;
}

void LMLTEPane::SetText(const std::u16string& text) {
  if (!FocusText()) return;
  // The range from 0 to the current end makes the new text replace the old rather than join it.
  TXNSetData(fText, kTXNUnicodeTextData, text.data(), ByteCount(text.size() * 2), 0,
             TXNOffset(TXNDataSize(fText) / 2));
}

void LMLTEPane::SetMaxChars(UInt32 maxChars) { MLTESetMaxLength(fText, maxChars); }

void LMLTEPane::SetKeyFilterKind(UInt8 kind) {
  MLTECharFilterProc filter = FilterOfKind(kind);
  // A kind without a filter is recorded as 0, so after asking for kind 4 GetKeyFilterKind answers
  // 0.
  fFilterKind = filter ? kind : 0;
  MLTESetKeyFilter(fText, filter, this);
}

void LMLTEPane::SetTextTraitsID(ResIDT id) {
  // The ID is recorded even when it is 0 or its resource can't be read; in both cases the text
  // keeps its present look.
  fTextTraitsID = id;
  if (id == 0) return;
  Handle h = GetResource(kTextTraitsType, id);
  TextTraitsRecord traits;
  if (!h || ReadTextTraits(h, &traits) != noErr) return;
  std::vector<TXNTypeAttributes> attributes;
  RGBColor color = traits.color;
  if (traits.size > 0) {
    TXNTypeAttributes a{kTXNQDFontSizeAttribute, kTXNFontSizeAttributeSize, {}};
    // The engine wants the size as a 16.16 fixed-point number: 12 points become 0x000C0000.
    a.data.dataValue = UInt32(traits.size) << 16;
    attributes.push_back(a);
  }
  TXNTypeAttributes face{kTXNQDFontStyleAttribute, kTXNQDFontStyleAttributeSize, {}};
  face.data.dataValue = UInt32(traits.style & 0xFF);
  attributes.push_back(face);
  TXNTypeAttributes klor{kTXNQDFontColorAttribute, kTXNQDFontColorAttributeSize, {}};
  // The attribute holds only a pointer, so color must live until TXNSetTypeAttributes has
  // returned.
  klor.data.dataPtr = &color;
  attributes.push_back(klor);
  if (FocusText())
    TXNSetTypeAttributes(fText, attributes.size(), attributes.data(), 0, TXNOffset(TXNDataSize(fText) / 2));
  const TXNControlTag tag = kTXNJustificationTag;
  TXNControlData just;
  just.uValue = traits.justification == -1 ? kTXNFlushRight : traits.justification == 1 ? kTXNCenter : kTXNFlushLeft;
  TXNSetTXNObjectControls(fText, false, 1, &tag, &just);
}

void LMLTEPane::SelectAll() {
  if (FocusText()) TXNSelectAll(fText);
}

SInt32 LMLTEPane::GetValue() const {
  Str255 digits;
  const std::u16string text = GetText();
  UInt8 n = 0;
  for (char16_t c : text) {
    // A Pascal string holds at most 255 characters, and the copy also ends at the first one beyond
    // ASCII. An empty copy leaves the value 0.
    if (n == 255 || c > 0x7F) break;
    digits[++n] = UInt8(c);
  }
  digits[0] = n;
  SInt32 value = 0;
  if (n > 0) StringToNum(digits, &value);
  return value;
}

void LMLTEPane::SetValue(SInt32 value) {
  Str255 digits;
  NumToString(value, digits);
  // Byte 0 is the length: -5 gives a length of 2, and the two bytes after it are widened to
  // UTF-16.
  SetText(std::u16string(digits + 1, digits + 1 + digits[0]));
}

// Runs an edit and reports it only if the text differs, so moving the caret or pasting the same
// text over itself gives no notice. Without a port the edit isn't run at all.
template <class F>
void LMLTEPane::UserEdit(F&& edit) {
  if (!FocusText()) return;
  const std::u16string before = GetText();
  edit();
  if (GetText() != before) UserChangedText();
}

Boolean LMLTEPane::HandleKeyPress(const EventRecord& keyEvent) {
  // A Command key is a menu's or the super commander's.
  if (keyEvent.modifiers & cmdKey) return LCommander::HandleKeyPress(keyEvent);
  UserEdit([&] { TXNKeyDown(fText, &keyEvent); });
  // The key counts as handled even when the filter or a full field refused it, so it doesn't
  // travel on to other commanders.
  return true;
}

Boolean LMLTEPane::ObeyCommand(CommandT command, void* ioParam) {
  switch (command) {
    // With ioParam given, a disabled or hidden pane answers false and is left alone; without it
    // the text is selected in any case.
    case msg_TabSelect:
      // Tabbed into, the field's whole text is selected: typing replaces it.
      if (ioParam && !(IsEnabled() && IsVisible())) *static_cast<Boolean*>(ioParam) = false;
      else SelectAll();
      return true;
    case cmd_Cut: UserEdit([&] { TXNCut(fText); }); return true;
    case cmd_Clear: UserEdit([&] { TXNClear(fText); }); return true;
    case cmd_Paste: UserEdit([&] { TXNPaste(fText); }); return true;
    case cmd_Copy: TXNCopy(fText); return true;
    case cmd_SelectAll: SelectAll(); return true;
    default: return LCommander::ObeyCommand(command, ioParam);
  }
}

void LMLTEPane::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                  StringPtr outName) {
  TXNOffset start = 0, end = 0;
  TXNGetSelection(fText, &start, &end);
  TXNControlData io{};
  const TXNControlTag tag = kTXNIOPrivilegesTag;
  TXNGetTXNObjectControls(fText, 1, &tag, &io);
  // Read-only text can still be copied and selected; only the commands that change it depend on
  // this.
  const bool writable = io.uValue != kTXNReadOnly;
  switch (command) {
    case cmd_Cut:
    case cmd_Clear: outEnabled = start != end && writable; return;
    case cmd_Copy: outEnabled = start != end; return;
    case cmd_Paste: {
      ScrapRef scrap = nullptr;
      Size size = 0;
      outEnabled = writable && GetCurrentScrap(&scrap) == noErr &&
                   (GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &size) == noErr ||
                    GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) == noErr);
      return;
    }
    case cmd_SelectAll: outEnabled = TXNDataSize(fText) > 0; return;
    default: LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

void LMLTEPane::DrawSelf() {
  if (FocusText()) TXNDraw(fText, GetMacPort());
}

void LMLTEPane::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!IsTarget()) SwitchTarget(this);
  // The present target may refuse to give way; the click is then dropped, so text is never edited
  // in a pane that isn't the target.
  if (!IsTarget()) return;
  if (FocusText()) TXNClick(fText, &mouseDown.macEvent);
}

void LMLTEPane::AlignFrame() {
  Rect frame{0, 0, 0, 0};
  if (!FocusText() || !CalcLocalFrameRect(frame)) return;
  TXNSetFrameBounds(fText, frame.top, frame.left, frame.bottom, frame.right, fFrameID);
}

void LMLTEPane::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  LPane::ResizeFrameBy(dWidth, dHeight, refresh);
  // The engine keeps frame bounds of its own, which must follow once the pane's have changed.
  AlignFrame();
}

void LMLTEPane::MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  LPane::MoveBy(dh, dv, refresh);
  AlignFrame();
}

// Runs before the engine's own handler (installed later, called first): the
// port's origin is set for the pane, then the engine types.
OSStatus LMLTEPane::InputHandler(EventHandlerCallRef call, EventRef event, void* userData) {
  auto* pane = static_cast<LMLTEPane*>(userData);
  // Stays so when UserEdit finds no port and skips the call, which leaves the event to be handled
  // elsewhere.
  OSStatus status = eventNotHandledErr;
  pane->UserEdit([&] { status = CallNextEventHandler(call, event); });
  return status;
}

void LMLTEPane::BeTarget() {
  if (!FocusText()) return;
  TXNFocus(fText, true);
  // The fHandler test keeps a repeated call from installing a second handler, which would never be
  // removed.
  if (fWindow && !fHandler) {
    static const EventTypeSpec kTypes[] = {
        {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
        {kEventClassTextInput, kEventTextInputUpdateActiveInputArea},
    };
    InstallEventHandler(GetWindowEventTarget(fWindow), &InputHandler, 2, kTypes, this, &fHandler);
  }
}

void LMLTEPane::DontBeTarget() {
  // Removed before the port is asked for, so the handler goes even when the pane can't be focused.
  if (fHandler) RemoveEventHandler(fHandler);
  fHandler = nullptr;
  if (FocusText()) TXNFocus(fText, false);
}

void LMLTEPane::ActivateSelf() {
  // In an active pane the scroll bars work even while another pane has the focus; DeactivateSelf
  // ties them to the focus again.
  if (FocusText()) TXNActivate(fText, fFrameID, kScrollBarsAlwaysActive);
}

void LMLTEPane::DeactivateSelf() {
  if (FocusText()) TXNActivate(fText, fFrameID, kScrollBarsSyncWithFocus);
}
