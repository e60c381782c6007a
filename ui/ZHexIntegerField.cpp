/*
 * Keeps a number as hexadecimal text with two digits a byte. The text is the only store of the
 * value: SetValue writes its low digits, GetValue parses them, and GetWideValue hands the result
 * to the inherited range check. The digit count must be set before a value is written, because
 * SetValue cuts the text to it.
 */
#include "ui/ZHexIntegerField.h"

#include <algorithm>

#include "foundation/PascalStrings.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/TextEdit.h"
#include "ui/ZKeyFilters.h"

namespace {

constexpr SInt16 kStreamByteCount = 4;
constexpr RGBColor kHexBackColor{0xDDDD, 0xDDDD, 0xDDDD};

}  // namespace

ZHexIntegerField::ZHexIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, Boolean hasBox,
                                   LCommander* super, SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter,
                                   MessageT valueMessage, SInt16 byteCount)
    : ZIntegerField(info, value, textTraitsID, hasBox, super, minValue, maxValue, keyFilter, valueMessage) {
  // The base constructor's SetValue call cannot reach this class's override, so the value is
  // written again once the digit count is known.
  SetByteCount(byteCount);
  SetValue(value);
}

ZHexIntegerField::ZHexIntegerField(const SPaneInfo& info, SInt32 value, ResIDT textTraitsID, UInt8 attributes,
                                   LCommander* super, SInt32 minValue, SInt32 maxValue, TEKeyFilterFunc keyFilter,
                                   MessageT valueMessage, SInt16 byteCount)
    : ZIntegerField(info, value, textTraitsID, attributes, super, minValue, maxValue, keyFilter, valueMessage) {
  SetByteCount(byteCount);
  SetValue(value);
}

ZHexIntegerField::ZHexIntegerField(LStream* stream) : ZIntegerField(stream) {
  SetKeyFilter(&HexIntegerKeyFilter);
  SetByteCount(kStreamByteCount);
}

void ZHexIntegerField::SetByteCount(SInt16 byteCount) {
  // A byte count of 0 gives 2 digits and one of 9 gives 8, the most a 32-bit value needs.
  SetMaxChars(static_cast<SInt16>(2 * std::clamp<SInt16>(byteCount, 1, 4)));
}

SInt32 ZHexIntegerField::GetValue() const {
  Str255 text;
  GetDescriptor(text);
  if (text[0] == 0) return 0;
  SInt32 value = 0;
  HexStringToLong(text, &value);
  return value;
}

// The eight digits of the value, of which a shorter field shows the last:
// the low bytes that its digit count holds.
void ZHexIntegerField::SetValue(SInt32 value) {
  Str255 digits;
  LongToHexString(value, digits);
  const SInt16 count = std::clamp<SInt16>(GetDigitCount(), 0, digits[0]);
  // The length byte comes first, so with 8 digits and a count of 4 the copy starts at digits + 5.
  // Higher digits are lost: 0x12345 becomes 2345.
  SetText(digits + 1 + digits[0] - count, count);
}

// The inherited version parses decimal and would read 1F as 1.
SInt64 ZHexIntegerField::GetWideValue() const { return GetValue(); }

Boolean ZHexIntegerField::ValidateInput() {
  const std::vector<UInt8> text = GetText();
  const size_t digits = static_cast<size_t>(GetDigitCount());
  if (text.size() > digits) return false;
  if (!ValidateRange()) return false;
  if (text.size() < digits) {
    // The text read at the start is still current, as ValidateRange changes the field only when it
    // fails. An empty text counts as 0 and, if that is in range, becomes all zeros.
    std::vector<UInt8> padded(digits - text.size(), '0');
    padded.insert(padded.end(), text.begin(), text.end());
    SetText(padded.data(), static_cast<SInt32>(padded.size()));
  }
  return true;
}

void ZHexIntegerField::FinishCreateSelf() {
  ZIntegerField::FinishCreateSelf();
  fBackColor = kHexBackColor;
}

void ZHexIntegerField::DrawSelf() {
  Rect frame{0, 0, 0, 0};
  if (!CalcLocalFrameRect(frame)) return;
  TERec& te = **GetTextHandle();
  GrafPtr const savedTEPort = te.inPort;
  GrafPtr port = nullptr;
  GetPort(&port);
  // TextEdit draws into the port named in its record, so the record points at the current port
  // during the update and gets its own back at the end.
  te.inPort = port;
  if (GetReapplyTextTraits()) {
    ApplyTextTraits();
    te.txFont = GetPortTextFont(port);
    te.txSize = GetPortTextSize(port);
    TECalText(GetTextHandle());
  }
  RGBColor savedBack;
  GetBackColor(&savedBack);
  if (HasBox()) {
    DrawBox();
    // Keeps the erase below from wiping out the box just drawn.
    InsetRect(&frame, 2, 2);
  } else {
    RGBBackColor(&fBackColor);
  }
  EraseRect(&frame);
  TEUpdate(&frame, GetTextHandle());
  RGBBackColor(&savedBack);
  (**GetTextHandle()).inPort = savedTEPort;
}
