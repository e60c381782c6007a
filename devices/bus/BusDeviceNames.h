// Text pieces of the bus classes' display names and location strings.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

void AppendText(StringPtr target, const char* text);
// Decimal, with a minus sign for negative values.
void AppendNumber(StringPtr target, SInt32 value);
// "AppleRAID " as the whole name.
void SetAppleRAIDName(StringPtr target);
