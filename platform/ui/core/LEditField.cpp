/*
 * Runs an editable text field on a TextEdit record, with key filters, a length limit and undo. A
 * key goes through the field's filter, whose status tells HandleKeyPress whether to type, delete,
 * move the caret, beep or pass the key on. Changes by the user post an undo action before the text
 * is altered, and successive typed keys share one action until EndTyping. TextEdit calls that draw
 * come after FocusText, which points the record at the current port. The caret is active and
 * idling only while the field is the target.
 */
#include "platform/ui/core/LEditField.h"

#include <algorithm>
#include <cstring>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/TextCaret.h"

Boolean LEditField::sReapplyTextTraits = false;

namespace {

// Leaves out the control characters and 127, but takes the upper half of the character set, 128 to
// 255.
bool IsPrinting(UInt16 c) { return c >= 32 && c != 127 && c <= 255; }
bool IsDigit(UInt16 c) { return c >= '0' && c <= '9'; }
bool IsLetter(UInt16 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

EKeyStatus UKeyFilters::EditKeyStatus(UInt16 charCode, UInt16 modifiers) {
  const UInt8 ch = charCode & 0xFF;
  const UInt8 keyCode = charCode >> 8;
  // Tested first, so that Command with any key, arrows included, is left to the commanders.
  if (modifiers & cmdKey) return keyStatus_NotPrinting;
  // The editing keys send control characters, which IsPrinting would turn away, so they are sorted
  // out before it.
  if (ch == kBackspaceCharCode) return keyStatus_TEDelete;
  if (ch >= kLeftArrowCharCode && ch <= kDownArrowCharCode) return keyStatus_TECursor;
  if (ch == kHomeCharCode || ch == kEndCharCode || ch == kPageUpCharCode || ch == kPageDownCharCode || ch == kDeleteCharCode)
    return keyStatus_ExtraEdit;
  // Clear and Escape send the same character; only the key code tells them apart. Plain Escape
  // falls through to NotPrinting.
  if (ch == kEscapeCharCode && keyCode == kClearKeyCode) return keyStatus_ExtraEdit;
  if (!IsPrinting(ch)) return keyStatus_NotPrinting;
  return keyStatus_Input;
}

// The filters get the character in the low byte and the key code in the
// high byte of charCode, as the key event's message holds them.
EKeyStatus UKeyFilters::IntegerField(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  const EKeyStatus s = EditKeyStatus(charCode, modifiers);
  // Only characters to be typed are narrowed further; deleting, caret and Command keys keep their
  // status in a digits-only field.
  if (s != keyStatus_Input) return s;
  return IsDigit(charCode & 0xFF) ? keyStatus_Input : keyStatus_Reject;
}

EKeyStatus UKeyFilters::AlphaNumericField(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  const EKeyStatus s = EditKeyStatus(charCode, modifiers);
  if (s != keyStatus_Input) return s;
  const UInt8 ch = charCode & 0xFF;
  return IsDigit(ch) || IsLetter(ch) ? keyStatus_Input : keyStatus_Reject;
}

EKeyStatus UKeyFilters::PrintingCharField(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  return EditKeyStatus(charCode, modifiers);
}

// Allows one minus sign, at the very start. In "-5" with the caret at 0 both a digit and a second
// minus are rejected; with the minus selected, selEnd is 1 and either may replace it. Without a
// field there is no selection to check, so digits and minus pass.
EKeyStatus UKeyFilters::NegativeIntegerField(LEditField* field, UInt16 charCode, UInt8*, UInt16 modifiers) {
  const EKeyStatus s = EditKeyStatus(charCode, modifiers);
  if (s != keyStatus_Input) return s;
  const UInt8 ch = charCode & 0xFF;
  if (IsDigit(ch)) {
    // Nothing goes before a minus sign that stays.
    if (field && field->GetTextHandle()) {
      const TERec& r = **field->GetTextHandle();
      if (r.selStart == 0 && r.selEnd == 0 && r.teLength > 0 && (*r.hText)[0] == '-') return keyStatus_Reject;
    }
    return keyStatus_Input;
  }
  if (ch != '-') return keyStatus_Reject;
  if (!field || !field->GetTextHandle()) return keyStatus_Input;
  const TERec& r = **field->GetTextHandle();
  if (r.selStart != 0) return keyStatus_Reject;
  // A minus that stays after the selection would make two.
  if (r.selEnd < r.teLength && (*r.hText)[r.selEnd] == '-') return keyStatus_Reject;
  return keyStatus_Input;
}

EKeyStatus UKeyFilters::PrintingCharAndCRField(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  // Return is a control character, so it must be let in before EditKeyStatus calls it NotPrinting.
  if ((charCode & 0xFF) == kReturnCharCode && !(modifiers & cmdKey)) return keyStatus_Input;
  return EditKeyStatus(charCode, modifiers);
}

// Any other number, 0 and 3 among them, gets the printing-character filter, which does not take
// Return as text.
TEKeyFilterFunc UKeyFilters::ForKind(UInt8 kind) {
  switch (kind) {
    case 1: return &IntegerField;
    case 2: return &AlphaNumericField;
    case 4: return &NegativeIntegerField;
    case 5: return &PrintingCharAndCRField;
    default: return &PrintingCharField;
  }
}

LEditField::LEditField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars,
                       UInt8 attributes, TEKeyFilterFunc keyFilter, LCommander* super)
    : LPane(info), LCommander(super) {
  Init(text, textTraitsID, maxChars, attributes, keyFilter);
}

LEditField::LEditField(LStream* stream) : LPane(stream), LCommander(LCommander::GetDefaultCommander()) {
  Str255 text;
  // The reads must keep the stream's order: the pane's data, the text, then traits, limit,
  // attributes and filter kind.
  stream->ReadPString(text);
  SInt16 traits = 0, maxChars = 0;
  UInt8 attributes = 0, kind = 0;
  *stream >> traits >> maxChars >> attributes >> kind;
  Init(text, traits, maxChars, attributes, UKeyFilters::ForKind(kind));
}

void LEditField::Init(ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars, UInt8 attributes,
                      TEKeyFilterFunc keyFilter) {
  fTextTraitsID = textTraitsID;
  // A negative limit becomes 0, which admits no text. It is set before SetText below, which cuts
  // the text to it.
  fMaxChars = std::clamp<SInt16>(maxChars, 0, static_cast<SInt16>(kTEMaxLength));
  fAttributes = attributes;
  fKeyFilter = keyFilter;
  GrafPtr saved = CurrentTextPort();
  FocusDraw();
  // TENew takes its font and size from the current port, so the traits are applied first and the
  // caller's port is put back afterwards.
  ApplyTextTraits();
  Rect r{0, 0, 0, 0};
  fTE = ThrowIfNil(TENew(&r, &r));
  SetPort(saved);
  // Makes lines break only at Returns. AlignTextEditRects reads this flag, so it must be set
  // before that call.
  if (!(attributes & editAttr_WordWrap)) (**fTE).crOnly = -1;
  TEAutoView(true, fTE);
  AlignTextEditRects();
  if (text) SetText(text + 1, text[0]);
  // The field starts without a caret; BeTarget activates it.
  TEDeactivate(fTE);
}

// Actions still held by an undoer find the field gone and undo nothing.
LEditField::~LEditField() { TEDispose(fTE); }

// Callers skip their TextEdit call when this returns false, since the record's port and origin
// were not brought up to date.
Boolean LEditField::FocusText() {
  if (!FocusDraw()) return false;
  // What TextEdit draws at once (typing, the selection) takes the field's
  // colours, as its updates do.
  ApplyForeAndBackColors();
  TERec& r = **fTE;
  r.inPort = GetMacPort();
  if (r.inPort != nullptr) {
    r.hasOrigin = true;
    r.origin = Point{r.inPort->portRect.top, r.inPort->portRect.left};
  }
  return true;
}

void LEditField::ApplyTextTraits() {
  // With ID 0, or a resource that is not found, the port keeps the font it has.
  if (fTextTraitsID == 0) return;
  if (Handle h = GetResource(kTextTraitsType, fTextTraitsID)) {
    SInt16 just = 0;
    SetPortTextTraits(h, &just);
  }
}

void LEditField::SetTextTraitsID(ResIDT id) {
  fTextTraitsID = id;
  if (!FocusText()) return;
  ApplyTextTraits();
  TERec& r = **fTE;
  GrafPtr port = CurrentTextPort();
  // TextEdit draws with the font stored in its record, not the port's, so both values are copied
  // over and the lines measured again.
  r.txFont = GetPortTextFont(port);
  r.txSize = GetPortTextSize(port);
  TECalText(fTE);
  Refresh();
}

void LEditField::AlignTextEditRects() {
  Rect frame{0, 0, 0, 0};
  CalcLocalFrameRect(frame);
  // Three cells each way are required because one comes off each side, leaving at least one for
  // text. Smaller boxes give up 2 pixels a side instead.
  if (HasBox()) {
    // A box of several rows draws its lines in cells of their own: its text
    // starts one cell in, below the top line. A one-row box has no room.
    const bool rows = frame.bottom - frame.top >= 3 * cellsampler::kCellHeight &&
                      frame.right - frame.left >= 3 * cellsampler::kCellWidth;
    if (rows)
      InsetRect(&frame, cellsampler::kCellWidth, cellsampler::kCellHeight);
    else
      InsetRect(&frame, 2, 2);
  }
  // The view rectangle clips and the destination rectangle sets the wrapping width. For an
  // unwrapped field with left at 10 the right edge becomes 30010; the cap of 32000 keeps it within
  // SInt16.
  TERec& r = **fTE;
  r.viewRect = frame;
  r.destRect = frame;
  // One line: no wrapping; the record scrolls sideways to the caret.
  if (r.crOnly < 0) r.destRect.right = static_cast<SInt16>(std::min<SInt32>(32000, frame.left + 30000));
  TECalText(fTE);
}

void LEditField::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  LPane::ResizeFrameBy(dWidth, dHeight, refresh);
  // The record holds its own copy of the rectangles, which would otherwise stay at the old frame.
  AlignTextEditRects();
}

void LEditField::MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  LPane::MoveBy(dh, dv, refresh);
  AlignTextEditRects();
}

StringPtr LEditField::GetDescriptor(Str255 outText) const {
  const TERec& r = **fTE;
  // A Pascal string's length byte holds at most 255, so longer text is cut.
  const SInt16 n = std::min<SInt16>(r.teLength, 255);
  outText[0] = static_cast<UInt8>(n);
  if (n > 0) std::memcpy(outText + 1, *r.hText, n);
  return outText;
}

void LEditField::SetDescriptor(ConstStringPtr text) { SetText(text + 1, text[0]); }

void LEditField::SetText(const void* text, SInt32 length) {
  // Ends the typing run, so that the next key opens a new undo action instead of joining one begun
  // on the old text. Text over the limit is cut without a beep, and UserChangedText is not called.
  EndTyping();
  length = std::clamp<SInt32>(length, 0, fMaxChars);
  TESetText(text, length, fTE);
  Refresh();
}

std::vector<UInt8> LEditField::GetText() const {
  const TERec& r = **fTE;
  if (r.teLength <= 0) return {};
  return std::vector<UInt8>(*r.hText, *r.hText + r.teLength);
}

// Reads leading spaces, one sign and the digits up to the first other character: " -42abc" gives
// -42, and text without digits gives 0.
SInt32 LEditField::GetValue() const {
  const std::vector<UInt8> text = GetText();
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  SInt64 value = 0;
  // Capping at 2147483648 on each step keeps long digit strings from overflowing. That is one
  // above INT32_MAX, so the negative limit can still be reached; "9999999999" ends as 2147483647.
  for (; i < text.size() && IsDigit(text[i]); ++i) value = std::min<SInt64>(value * 10 + (text[i] - '0'), 1LL << 31);
  value = negative ? -value : value;
  return static_cast<SInt32>(std::clamp<SInt64>(value, INT32_MIN, INT32_MAX));
}

void LEditField::SetValue(SInt32 value) {
  // SetText cuts this to the limit too: 12345 in a field of three characters becomes "123".
  const std::string s = std::to_string(value);
  SetText(s.data(), static_cast<SInt32>(s.size()));
}

void LEditField::SelectAll() {
  EndTyping();
  // TextEdit brings the end back to the text's length, so the largest possible length selects
  // everything.
  if (FocusText()) TESetSelect(0, kTEMaxLength, fTE);
}

void LEditField::EndTyping() {
  if (fTypingAction) {
    // The undoer keeps it; it just takes no more keys.
    fTypingAction = nullptr;
  }
}

void LEditField::TypingActionDeleted(LTEStyleTextAction* action) {
  // The end of an older action must not cut short a newer typing run.
  if (fTypingAction == action) fTypingAction = nullptr;
}

// Called before the text changes, so the action is made while the old text and selection are still
// in the record.
void LEditField::PostTextAction(ETextActionKind kind) {
  EndTyping();
  PostAction(this, new LTEStyleTextAction(this, this, kind));
}

void LEditField::TextRestored() {
  EndTyping();
  Refresh();
  UserChangedText();
}

void LEditField::TypeKey(UInt8 ch) {
  // Only the first key of a run posts an action, so typing "abc" makes one undo step.
  if (!fTypingAction) {
    auto* action = new LTEStyleTextAction(this, this, textAction_Typing);
    // Stored before posting, so that a TypingActionDeleted call made during it can clear the
    // pointer.
    fTypingAction = action;
    StDeletionWatch watch(this);
    PostAction(this, action);
    // Posting runs code outside the field that may delete it; after that no member may be touched.
    if (watch.Gone()) return;
  }
  if (FocusText()) {
    TEKey(ch, fTE);
    TESelView(fTE);
  }
  UserChangedText();
}

Boolean LEditField::HandleKeyPress(const EventRecord& keyEvent) {
  // The filter gets a pointer to this character and may replace it; the cases below use the
  // result.
  UInt8 ch = keyEvent.message & charCodeMask;
  const UInt16 charCode = static_cast<UInt16>(keyEvent.message & (charCodeMask | keyCodeMask));
  EKeyStatus status = fKeyFilter ? fKeyFilter(this, charCode, &ch, keyEvent.modifiers)
                                 : UKeyFilters::EditKeyStatus(charCode, keyEvent.modifiers);
  const TERec& r = **fTE;
  switch (status) {
    case keyStatus_Input:
      // The selection is replaced, so it does not count. With a limit of 5 and five characters, a
      // key beeps (6), but with two of them selected it fits (4).
      if (r.teLength - (r.selEnd - r.selStart) + 1 > fMaxChars) {
        SysBeep(1);
      } else {
        TypeKey(ch);
      }
      return true;
    case keyStatus_TEDelete:
      // Nothing to delete: the key is taken without posting an empty undo action.
      if (r.selStart == r.selEnd && r.selStart == 0) return true;
      TypeKey(kBackspaceCharCode);
      return true;
    case keyStatus_TECursor:
      // Moving the caret ends the run, so that text typed elsewhere is undone separately.
      EndTyping();
      if (FocusText()) TEKey(ch, fTE);
      return true;
    case keyStatus_ExtraEdit:
      // EditKeyStatus gives this status to Escape only for the Clear key, which thus runs as the
      // undoable Clear command.
      if (ch == kEscapeCharCode) return ProcessCommand(cmd_Clear, nullptr);
      if (ch == kDeleteCharCode) {
        if (r.selStart == r.selEnd && r.selEnd == r.teLength) return true;
        TypeKey(kDeleteCharCode);
        return true;
      }
      // Home, End and the pages: to the line's start or end, which in a
      // field of one line are the text's (Shift extends the selection).
      EndTyping();
      if (FocusText()) {
        TEKey(ch, fTE);
        TESelView(fTE);
      }
      return true;
    case keyStatus_PassUp:
      return true;
    case keyStatus_Reject:
      SysBeep(1);
      return true;
    case keyStatus_NotPrinting:
    default:
      // Passed on, so that plain Escape or a Command key can reach a commander further up.
      return LCommander::HandleKeyPress(keyEvent);
  }
}

Boolean LEditField::ObeyCommand(CommandT command, void* ioParam) {
  TERec& r = **fTE;
  switch (command) {
    // A caller that passes a Boolean gets false when the field is disabled or hidden, and nothing
    // is selected then.
    case msg_TabSelect:
      // Tabbed into, the field's whole text is selected: typing replaces it.
      if (ioParam && !(IsEnabled() && IsVisible())) *static_cast<Boolean*>(ioParam) = false;
      else SelectAll();
      return true;
    case cmd_Cut:
    case cmd_Clear:
      if (r.selStart == r.selEnd) return true;
      PostTextAction(command == cmd_Cut ? textAction_Cut : textAction_Clear);
      if (FocusText()) command == cmd_Cut ? TECut(fTE) : TEDelete(fTE);
      UserChangedText();
      return true;
    case cmd_Copy:
      // Copying alters no text, so it posts no action and leaves a typing run open.
      if (r.selStart != r.selEnd && FocusText()) TECopy(fTE);
      return true;
    case cmd_Paste: {
      ScrapRef scrap = nullptr;
      Size size = 0;
      if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr)
        return true;
      // A paste fits whole or not at all. With a limit of 10, eight characters and three selected,
      // five more fit, but six make 11 and beep.
      if (r.teLength - (r.selEnd - r.selStart) + size > fMaxChars) {
        SysBeep(1);
        return true;
      }
      std::vector<UInt8> bytes(static_cast<size_t>(size));
      if (size > 0 && GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, bytes.data()) != noErr) return true;
      bytes.resize(static_cast<size_t>(size));
      // Pasted text passes the field's filter as typed text would.
      for (UInt8& b : bytes) {
        UInt8 c = b;
        const EKeyStatus s = fKeyFilter ? fKeyFilter(this, c, &c, 0) : UKeyFilters::EditKeyStatus(c, 0);
        if (s != keyStatus_Input) {
          SysBeep(1);
          return true;
        }
      }
      PostTextAction(textAction_Paste);
      if (FocusText()) {
        TEDelete(fTE);
        TEInsert(bytes.data(), static_cast<SInt32>(bytes.size()), fTE);
        // Puts the caret after the inserted text with nothing selected.
        const SInt32 end = (**fTE).selEnd;
        TESetSelect(end, end, fTE);
      }
      UserChangedText();
      return true;
    }
    case cmd_SelectAll:
      SelectAll();
      return true;
    default:
      return LCommander::ObeyCommand(command, ioParam);
  }
}

void LEditField::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                   StringPtr outName) {
  const TERec& r = **fTE;
  switch (command) {
    case cmd_Cut:
    case cmd_Copy:
    case cmd_Clear:
      outEnabled = r.selStart != r.selEnd;
      return;
    case cmd_Paste: {
      ScrapRef scrap = nullptr;
      Size size = 0;
      // Looks only for text on the scrap; its length and characters are checked when the paste is
      // carried out.
      outEnabled = GetCurrentScrap(&scrap) == noErr && GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) == noErr;
      return;
    }
    case cmd_SelectAll:
      outEnabled = r.teLength > 0;
      return;
    default:
      LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

void LEditField::DrawSelf() {
  Rect frame{0, 0, 0, 0};
  if (!CalcLocalFrameRect(frame)) return;
  // A port font that differs from the record's changes line widths, so the lines are measured
  // again before drawing.
  if (sReapplyTextTraits) {
    ApplyTextTraits();
    (**fTE).txFont = GetPortTextFont(CurrentTextPort());
    (**fTE).txSize = GetPortTextSize(CurrentTextPort());
    TECalText(fTE);
  }
  (**fTE).inPort = GetMacPort();
  // Erasing comes first because TEUpdate draws only the text, and the box comes last so that
  // neither covers it.
  EraseRect(&frame);
  TEUpdate(&frame, fTE);
  if (HasBox()) DrawBox();
}

void LEditField::DrawBox() {
  Rect frame{0, 0, 0, 0};
  if (CalcLocalFrameRect(frame)) FrameRect(&frame);
}

void LEditField::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!IsTarget()) SwitchTarget(this);
  // The switch may not have made this field the target; the click then leaves the selection alone.
  if (!IsTarget()) return;
  EndTyping();
  if (FocusText()) TEClick(mouseDown.whereLocal, (mouseDown.macEvent.modifiers & shiftKey) != 0, fTE);
}

void LEditField::SpendTime(const EventRecord&) {
  if (FocusText()) TEIdle(fTE);
}

// TEIdle blinks the caret, so idle time is due at once unless the front end shows the caret
// itself.
UInt32 LEditField::TicksUntilDue() const { return TextCaretShownByFrontEnd() ? kNeverDue : 0; }

void LEditField::BeTarget() {
  if (FocusText()) TEActivate(fTE);
  StartIdling();
}

void LEditField::DontBeTarget() {
  // Leaving the field closes the typing run, so keys typed after coming back form a new undo step.
  EndTyping();
  if (FocusText()) TEDeactivate(fTE);
  StopIdling();
}

void LEditField::ActivateSelf() {
  // Only the target gets its caret back. DeactivateSelf hides it without giving up the target,
  // which is how this finds the right field.
  if (IsTarget() && FocusText()) TEActivate(fTE);
}

void LEditField::DeactivateSelf() {
  if (FocusText()) TEDeactivate(fTE);
}
