/*
 * Edits a four-character code as text and converts it to and from a 32-bit value. Two constructors
 * pass the limit, key filter and wrapping to the base; the other two let SetUpCodeField replace
 * what the base or the stream had set. GetValue accepts short text by padding it, while
 * ValidateInput refuses it.
 */
#include "ui/ZOSTypeField.h"

#include "foundation/PascalStrings.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/TextEdit.h"

namespace {

constexpr SInt16 kCodeChars = 4;

}  // namespace

ZOSTypeField::ZOSTypeField() { SetUpCodeField(); }

ZOSTypeField::ZOSTypeField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, Boolean hasBox,
                           LCommander* super, MessageT valueMessage)
    : ZEditField(info, text, textTraitsID, kCodeChars, hasBox, false, &UKeyFilters::PrintingCharField, super,
                 valueMessage) {}

ZOSTypeField::ZOSTypeField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, UInt8 attributes,
                           LCommander* super, MessageT valueMessage)
    : ZEditField(info, text, textTraitsID, kCodeChars, static_cast<UInt8>(attributes & ~editAttr_WordWrap),
                 &UKeyFilters::PrintingCharField, super, valueMessage) {}

ZOSTypeField::ZOSTypeField(LStream* stream) : ZEditField(stream) { SetUpCodeField(); }

void ZOSTypeField::SetUpCodeField() {
  SetMaxChars(kCodeChars);
  SetKeyFilter(&UKeyFilters::PrintingCharField);
  TERec& te = **GetTextHandle();
  // In TextEdit a negative crOnly breaks lines only at returns. The rectangles are realigned only
  // if wrapping was on.
  if (te.crOnly >= 0) {
    te.crOnly = -1;
    AlignTextEditRects();
  }
}

SInt32 ZOSTypeField::GetValue() const {
  Str255 text;
  // Works on a copy, so the padding never shows in the field: "ab" becomes "ab" and two spaces,
  // 0x61622020.
  GetDescriptor(text);
  while (text[0] < kCodeChars) text[++text[0]] = ' ';
  OSType code = 0;
  PascalStringToOSType(&code, text);
  return static_cast<SInt32>(code);
}

void ZOSTypeField::SetValue(SInt32 value) {
  Str255 text;
  OSTypeToPascalString(static_cast<OSType>(value), text);
  SetDescriptor(text);
}

Boolean ZOSTypeField::ValidateInput() {
  if (GetText().size() == static_cast<size_t>(kCodeChars)) return true;
  SelectAll();
  SysBeep(1);
  return false;
}
