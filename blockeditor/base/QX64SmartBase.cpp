/*
 * Converts between a number and its text in the current radix, reaching the text through the
 * subclass's GetText and SetText. No value is stored here, so each read parses the text again.
 */
#include "blockeditor/base/QX64SmartBase.h"

#include "blockeditor/base/QXNumberText.h"

UInt64 QX64SmartBase::GetValue64() {
  Str255 text;
  GetText(text);
  return fHex ? qxnumber::HexTextValue(text) : qxnumber::DecimalTextValue(text);
}

void QX64SmartBase::SetValue64(UInt64 value) {
  if (AcceptValue64(value)) ShowValue64(value);
}

// -1 becomes $FFFFFFFFFFFFFFFF, the largest unsigned value, when a range is checked.
Boolean QX64SmartBase::AcceptValue32(SInt32 value) { return AcceptValue64(UInt64(SInt64(value))); }

SInt32 QX64SmartBase::GetValue32() { return SInt32(UInt32(GetValue64())); }

void QX64SmartBase::SetValue32(SInt32 value) {
  if (!AcceptValue32(value)) return;
  Str255 text;
  qxnumber::FormatValue32(value, fHex, text);
  SetText(text);
}

void QX64SmartBase::SetHex(Boolean hex) {
  if (bool(hex) == bool(fHex)) return;
  SetKeyFilter(hex);
  // Read before fHex changes: a decimal "10" read after a switch to hexadecimal would become 16.
  const UInt64 value = GetValue64();
  fHex = hex;
  ShowValue64(value);
}

void QX64SmartBase::ShowValue64(UInt64 value) {
  Str255 text;
  qxnumber::FormatValue64(value, fHex, text);
  SetText(text);
}
