// Text Utilities and the international resources, as far as the suite calls
// them: 32-bit decimal text, the number and time separators of the system
// script's 'itl0', and the international string order.
//
// Only the Roman script exists here. The separators are a process-wide model
// that starts with the usual defaults; tests and settings may change it or
// make the resource missing.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Decimal text of a signed 32-bit value: an optional '-' then the digits.
void NumToString(SInt32 theNum, StringPtr theString);

// Value of a decimal text. Like the original routine it does not check
// digits: a leading '-' or '+' is taken as the sign and every other character
// adds its low four bits as a digit ("1a" gives 11, "1,0" gives 120). The
// arithmetic wraps at 32 bits. A missing string or result does nothing.
void StringToNum(ConstStr255Param theString, SInt32* theNum);

// The separators of the system script's 'itl0' resource.
struct Intl0Separators {
  UInt8 decimalPt = '.';
  UInt8 thousSep = ',';
  UInt8 timeSep = ':';
};

// Copies the separators; false (and `out` untouched) when the resource is
// missing, so that callers apply their own fallback.
bool GetIntl0Separators(Intl0Separators* out);

// Model control: new separators, a missing resource, or back to the defaults.
void SetIntl0Separators(const Intl0Separators& separators);
void SetIntl0Missing();
void ResetIntl0Separators();

// International order of two strings of the Roman script: letters compare
// without regard to case but with their diacritical marks (a < á < b), the
// marks deciding only when the strings are otherwise equal. Answers -1, 0 or
// 1. The sort table handle is accepted and ignored (null or not): there is
// one table. A missing string sorts before any other.
SInt16 CompareString(ConstStr255Param aStr, ConstStr255Param bStr, Handle itl2Handle);
