// The texts of the numeric static texts and captions: integers with
// thousands separators, seconds as hours:minutes:seconds, and a double
// through a printf format that is checked before it is used. The
// separators are the system script's 'itl0' ones, read at each call (','
// and ':' without the resource).
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

class LPane;

namespace ztext {

// "-1,234,567": groups of three digits from the right; the sign is not
// counted.
void FormatGroupedInteger(SInt32 value, Str255 outText);

// "1:02:05" for 3725; a negative count is "-" and the text of its size.
void FormatTimeInterval(SInt32 seconds, Str255 outText);
// "-:--:--" with the time separator in place of each ':'.
void FormatTimeIntervalPlaceholder(Str255 outText);

// The longest format kept, in characters.
constexpr UInt8 kMaxFloatFormatLength = 30;

// Whether `format` holds exactly one floating-point conversion (f F e E g
// G a A, with flags, a width and a precision of at most 255 written as
// digits, no length modifier but 'l') and nothing else but text and "%%".
// Anything else would read arguments that are not there.
bool IsSingleFloatFormat(const std::string& format);

// The value through the format, cut at 255 characters; false (and an empty
// text) when the format is not a single floating-point conversion.
bool FormatFloat(const std::string& format, double value, Str255 outText);

// The dimmed-text rule of the captions that draw themselves, applied to the
// current port: a black foreground takes the theme's dialog text colour for
// the pane's state; any other, when the pane is not both active and
// enabled, goes half way to white.
void ApplyDimmedTextColor(const LPane& pane);

}  // namespace ztext
