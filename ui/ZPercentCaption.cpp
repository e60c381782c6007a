/*
 * Builds percentage text by placing a separator among the value's decimal digits, so nothing is
 * divided or rounded. ShowValue asks the system for the separator each time and sets the result as
 * the caption's descriptor.
 */
#include "ui/ZPercentCaption.h"

#include <algorithm>
#include <cstring>

#include "platform/text/TextUtilities.h"
#include "platform/ui/core/LStream.h"

namespace {
// At this limit the longest text is a sign, 251 digits, the separator and "%", 254 bytes.
constexpr SInt16 kMostPlaces = 250;
}

std::string PercentText(SInt32 value, SInt16 places, UInt8 decimalPoint) {
  const size_t p = size_t(std::clamp<SInt16>(places, 0, kMostPlaces));
  // Widened first, because -2147483648 has no positive 32-bit counterpart.
  const SInt64 magnitude = value < 0 ? -SInt64(value) : SInt64(value);
  std::string digits = std::to_string(magnitude);
  // Pads to at least one digit before the separator: 5 with 2 places becomes "005", then "0.05".
  if (digits.size() < p + 1) digits.insert(0, p + 1 - digits.size(), '0');
  if (p > 0) digits.insert(digits.size() - p, 1, char(decimalPoint));
  return (value < 0 ? "-" : "") + digits + "%";
}

ZPercentCaption::ZPercentCaption(LStream* stream) : ZIntegerCaption(stream) { *stream >> fPlaces; }

ZPercentCaption::ZPercentCaption(const SPaneInfo& info, SInt32 value, Boolean valueShown, ResIDT textTraitsID,
                                 SInt16 places)
    : ZIntegerCaption(info, value, valueShown, textTraitsID), fPlaces(places) {}

void ZPercentCaption::ShowValue() {
  Intl0Separators separators;
  GetIntl0Separators(&separators);  // missing: "."
  const std::string text = PercentText(fValue, fPlaces, separators.decimalPt);
  Str255 descriptor;
  descriptor[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(descriptor + 1, text.data(), descriptor[0]);
  SetDescriptor(descriptor);
}
