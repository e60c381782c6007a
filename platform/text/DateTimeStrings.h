// Dates and times as text, in the formats of the built-in Roman script (the
// US conventions): short "12/14/26", abbreviated "Mon, Dec 14, 2026", long
// "Monday, December 14, 2026"; times "1:05 PM" or "1:05:09 PM", with the time
// separator of the 'itl0' model (TextUtilities.h). The count is seconds since
// 1904-01-01 in local time, as GetDateTime gives it.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

typedef SInt8 DateForm;
enum : DateForm { shortDate = 0, longDate = 1, abbrevDate = 2 };

// The international resource handle is accepted and ignored: the built-in
// formats serve every call. A null result does nothing.
void DateString(UInt32 dateTime, DateForm longFlag, Str255 result, Handle intlHandle);
void TimeString(UInt32 dateTime, Boolean wantSeconds, Str255 result, Handle intlHandle);
