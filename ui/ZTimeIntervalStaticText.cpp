/*
 * Formats the stored number, or its placeholder, into a local string and makes it the descriptor.
 */
#include "ui/ZTimeIntervalStaticText.h"

#include "ui/ZStaticTextFormat.h"

void ZTimeIntervalStaticText::ShowValue() {
  Str255 text;
  ztext::FormatTimeInterval(fIntValue, text);
  SetDescriptor(text);
}

void ZTimeIntervalStaticText::ShowPlaceholder() {
  Str255 text;
  ztext::FormatTimeIntervalPlaceholder(text);
  SetDescriptor(text);
}
