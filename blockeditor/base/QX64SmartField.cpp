#include "blockeditor/base/QX64SmartField.h"

#include "blockeditor/base/HexText.h"
#include "blockeditor/base/QXNumberText.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LStream.h"

namespace {

constexpr SInt16 kBeepTicks = 60;
// '$' and 16 digits, or 20 decimal digits; room for a pasted "0x" prefix.
constexpr SInt16 kMaxChars = 20;
constexpr UInt8 kEmptyText[1] = {0};

Boolean HostCommand(LEditField* field, CommandT command, void* ioParam) {
  return static_cast<QX64SmartField*>(field)->QXIntegerField::ObeyCommand(command, ioParam);
}

}  // namespace

QX64SmartField::QX64SmartField(LStream* stream) : QXIntegerField(stream) {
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

void QX64SmartField::SetRange(UInt64 minimum, UInt64 maximum) {
  fMinimum = minimum;
  fMaximum = maximum;
  if (minimum == maximum)
    Disable();
  else
    Enable();
}

Boolean QX64SmartField::SetValueIfInRange(UInt64 value) {
  if (value > fMaximum || value < fMinimum) return false;
  fValue = value;
  return true;
}

Boolean QX64SmartField::AcceptValue64(UInt64 value) { return SetValueIfInRange(value); }

void QX64SmartField::SetKeyFilter(Boolean hex) {
  LEditField::SetKeyFilter(hex ? &HexKeyFilter : &UKeyFilters::IntegerField);
}

void QX64SmartField::SetHex(Boolean hex) {
  if (bool(hex) == bool(fHex)) return;
  // What was typed counts first; then the stored value shows in the new radix.
  CommitText();
  SetKeyFilter(hex);
  fHex = hex;
  ShowValue64(fValue);
}

void QX64SmartField::SetText(ConstStr255Param text) { SetDescriptor(text); }

void QX64SmartField::GetText(Str255 text) { GetDescriptor(text); }

Boolean QX64SmartField::HasBadHexText(ConstStr255Param text) { return qxnumber::HasBadHexText(text); }

Boolean QX64SmartField::HasBadDecimalText(ConstStr255Param text) { return qxnumber::HasBadDecimalText(text); }

void QX64SmartField::Restore() {
  ShowValue64(fValue);
  SysBeep(kBeepTicks);
}

void QX64SmartField::CommitText() { Commit(true); }

void QX64SmartField::Commit(Boolean broadcast) {
  Str255 text;
  GetText(text);
  UInt64 value = 0;
  if (!qxnumber::ReadCommittedText(text, fHex, &value)) return Restore();
  const UInt64 before = fValue;
  if (!SetValueIfInRange(value)) return Restore();
  ShowValue64(value);
  if (broadcast && value != before && GetIntegerMessage() != 0) {
    SInt32 low = SInt32(UInt32(value));
    BroadcastMessage(GetIntegerMessage(), &low);
  }
}

Boolean QX64SmartField::ValidateInput() {
  CommitText();
  return true;
}

void QX64SmartField::DontBeTarget() {
  CommitText();
  QXIntegerField::DontBeTarget();
}

Boolean QX64SmartField::ObeyCommand(CommandT command, void* ioParam) { return FilterPaste(command, ioParam, IsHex()); }

Boolean QX64SmartField::HostObeyCommand(CommandT command, void* ioParam) {
  return PasteUnfiltered(this, command, ioParam, &HostCommand);
}
