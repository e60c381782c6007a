/*
 * Edits a 64-bit number whose stored value stays apart from the text being typed. Key presses are
 * screened one at a time, and a commit then parses the whole text, checks the range, and either
 * stores and redisplays the value or refuses it. Refusals of both kinds meet in Refuse, which
 * beeps and sends a message to a sink shared by all the fields. Losing the focus, validation and a
 * change of radix commit first, so typed text is settled before they go on.
 */
#include "blockeditor/base/QX64SmartField.h"

#include <string>

#include "appframework/AlertsAndErrors.h"
#include "blockeditor/base/QXNumberText.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/TextResources.h"
#include "platform/text/TextUtilities.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LStream.h"

namespace {

constexpr SInt16 kBeepTicks = 60;
// '$' and 16 digits, or 20 decimal digits; room for a pasted "0x" prefix.
constexpr SInt16 kMaxChars = 20;
constexpr UInt8 kEmptyText[1] = {0};
// Items of STR# 2001: no number, outside the range, a key no number
// holds (decimal, hexadecimal), longer than any number.
constexpr SInt16 kMessagesListID = 2001;
constexpr SInt16 kNotANumberItem = 46;
constexpr SInt16 kOutsideRangeItem = 47;
constexpr SInt16 kBadDecimalKeyItem = 48;
constexpr SInt16 kBadHexKeyItem = 49;
constexpr SInt16 kTooLongItem = 50;

void ShowRefusalAlert(SInt16, ConstStr255Param text) {
  (void)ShowTextAlert(text, kAlertLayoutOneButton, kAlertIconCaution);
}
QX64SmartField::RefusalSink sRefusalSink = &ShowRefusalAlert;

bool IsDecimalDigit(UInt8 ch) { return ch >= '0' && ch <= '9'; }
bool IsHexLetter(UInt8 ch) { return (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }

// Digits only after an optional hexadecimal prefix: a number too large
// for the field rather than no number.
bool OnlyDigits(ConstStr255Param text, bool hex) {
  const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  size_t at = 0;
  if (qxnumber::HasHexPrefix(text)) {
    // Skips '$', or the two characters of a "0x" prefix.
    at = s[0] == '$' ? 1 : 2;
    hex = true;
  }
  // Empty text, or a prefix with nothing after it, is no number.
  if (at >= s.size()) return false;
  for (; at < s.size(); ++at)
    if (!IsDecimalDigit(UInt8(s[at])) && !(hex && IsHexLetter(UInt8(s[at])))) return false;
  return true;
}

Boolean HostCommand(LEditField* field, CommandT command, void* ioParam) {
  // The qualified call goes straight to the parent's ObeyCommand. A virtual call would come back
  // to this class's override and its paste filter.
  return static_cast<QX64SmartField*>(field)->QXIntegerField::ObeyCommand(command, ioParam);
}

}  // namespace

QX64SmartField::QX64SmartField(LStream* stream) : QXIntegerField(stream) {
  // The parent constructor has already consumed its own data, which leaves the radix byte next in
  // the stream.
  UInt8 radix = 0;
  *stream >> radix;
  fHex = radix != 0;
  SetKeyFilter(fHex);
}

QX64SmartField::QX64SmartField(const SPaneInfo& info, ResIDT textTraitsID, LCommander* super, MessageT valueMessage,
                               Boolean hex)
    : QXIntegerField(info, kEmptyText, textTraitsID, kMaxChars, editAttr_Box, nullptr,
                     super, valueMessage) {
  fHex = hex;
  SetKeyFilter(fHex);
}

// Minimum and maximum both start at 0, so a new field accepts only 0 until this is called. The
// stored value and the shown text are not touched here.
void QX64SmartField::SetRange(UInt64 minimum, UInt64 maximum) {
  fMinimum = minimum;
  fMaximum = maximum;
  if (minimum == maximum)
    Disable();
  else
    Enable();
}

// Stores without redisplaying; the callers show the value themselves.
Boolean QX64SmartField::SetValueIfInRange(UInt64 value) {
  if (value > fMaximum || value < fMinimum) return false;
  fValue = value;
  return true;
}

Boolean QX64SmartField::AcceptValue64(UInt64 value) { return SetValueIfInRange(value); }

// HandleKeyPress has sorted the printing keys already, saying why it
// refuses one; the filter passes the rest.
void QX64SmartField::SetKeyFilter(Boolean) { LEditField::SetKeyFilter(&UKeyFilters::PrintingCharField); }

void QX64SmartField::SetHex(Boolean hex) {
  if (bool(hex) == bool(fHex)) return;
  // What was typed counts first; then the stored value shows in the new radix.
  CommitText();
  SetKeyFilter(hex);
  // Set only after the commit, which must read the text in the radix it was typed in.
  fHex = hex;
  ShowValue64(fValue);
}

void QX64SmartField::SetText(ConstStr255Param text) { SetDescriptor(text); }

void QX64SmartField::GetText(Str255 text) { GetDescriptor(text); }

Boolean QX64SmartField::HasBadHexText(ConstStr255Param text) { return qxnumber::HasBadHexText(text); }

Boolean QX64SmartField::HasBadDecimalText(ConstStr255Param text) { return qxnumber::HasBadDecimalText(text); }

// Answers the sink in use before, so that a caller can put it back later.
QX64SmartField::RefusalSink QX64SmartField::SetRefusalSink(RefusalSink sink) {
  RefusalSink previous = sRefusalSink;
  sRefusalSink = sink != nullptr ? sink : &ShowRefusalAlert;
  return previous;
}

void QX64SmartField::Refuse(SInt16 item, ConstStr255Param what, Boolean restore) {
  // Comes before the test of fRefusing, so a refusal that arrives while a message is up still
  // restores the text.
  if (restore) ShowValue64(fValue);
  SysBeep(kBeepTicks);
  // The alert takes the keys from the field, which would take the edit
  // once more.
  if (fRefusing) return;
  fRefusing = true;
  Str255 minimum, maximum, pattern, text;
  qxnumber::FormatValue64(fMinimum, fHex, minimum);
  qxnumber::FormatValue64(fMaximum, fHex, maximum);
  pattern[0] = 0;
  GetIndString(pattern, kMessagesListID, item);
  ConstStr255Param const values[4] = {what, minimum, maximum, nullptr};
  SubstitutePlaceholders(pattern, values, text);
  sRefusalSink(item, text);
  fRefusing = false;
}

// The letters A to F pass in decimal mode too, since after a prefix they are digits: "$1F" is 31.
// Only single characters are judged here; a misplaced one is caught at the commit.
Boolean QX64SmartField::TakesCharacter(UInt8 ch) const {
  if (IsDecimalDigit(ch) || IsHexLetter(ch)) return true;
  // A hexadecimal prefix in decimal mode reads the text as hexadecimal.
  return !fHex && (ch == '$' || ch == 'x' || ch == 'X');
}

Boolean QX64SmartField::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  const bool printing = ch >= kSpaceCharCode && ch != kDeleteCharCode;
  // Command keys and control characters, such as Return and the arrows, skip the tests below and
  // go to the parent.
  if ((keyEvent.modifiers & cmdKey) != 0 || !printing) return QXIntegerField::HandleKeyPress(keyEvent);
  // The key as a string of length 1, ready to be put into the message.
  const UInt8 typed[2] = {1, ch};
  if (!TakesCharacter(ch)) {
    Refuse(fHex ? kBadHexKeyItem : kBadDecimalKeyItem, typed, false);
    // A refused key counts as handled, so it is not offered to anyone else.
    return true;
  }
  const TERec& r = **GetTextHandle();
  // Typing replaces the selection, so its length is taken off first. With a limit of 20 and a full
  // field, a key is refused when nothing is selected (21), but passes with 3 characters selected
  // (18).
  if (r.teLength - (r.selEnd - r.selStart) + 1 > GetMaxChars()) {
    Str255 most;
    NumToString(GetMaxChars(), most);
    Refuse(kTooLongItem, most, false);
    return true;
  }
  return QXIntegerField::HandleKeyPress(keyEvent);
}

void QX64SmartField::CommitText() { Commit(true); }

void QX64SmartField::Commit(Boolean broadcast) {
  Str255 text;
  GetText(text);
  UInt64 value = 0;
  if (!qxnumber::ReadCommittedText(text, fHex, &value))
    return Refuse(OnlyDigits(text, fHex) ? kOutsideRangeItem : kNotANumberItem, text, true);
  // Kept before the next call overwrites fValue, to tell a real change from a commit of the same
  // number.
  const UInt64 before = fValue;
  if (!SetValueIfInRange(value)) return Refuse(kOutsideRangeItem, text, true);
  // Redisplayed even when the value is unchanged, which brings the typed text into the field's
  // usual form.
  ShowValue64(value);
  if (broadcast && value != before && GetIntegerMessage() != 0) {
    // Listeners get the low 32 bits only: $100000005 arrives as 5, and GetStoredValue has the
    // whole number. The pointer is to a local, good only during the broadcast.
    SInt32 low = SInt32(UInt32(value));
    BroadcastMessage(GetIntegerMessage(), &low);
  }
}

Boolean QX64SmartField::ValidateInput() {
  CommitText();
  // True even after a refusal, because the field then holds its earlier value again.
  return true;
}

void QX64SmartField::DontBeTarget() {
  // Commits before the parent gives up the focus, so a refused edit already shows the stored value
  // by then.
  CommitText();
  QXIntegerField::DontBeTarget();
}

Boolean QX64SmartField::ObeyCommand(CommandT command, void* ioParam) { return FilterPaste(command, ioParam, IsHex()); }

Boolean QX64SmartField::HostObeyCommand(CommandT command, void* ioParam) {
  // HostCommand is passed along as the way to the parent's own handling of the command.
  return PasteUnfiltered(this, command, ioParam, &HostCommand);
}
