// Names and texts read from a disk are any bytes: drawn as they are, a
// control character would move the terminal's cursor or start one of its
// sequences. Shown text has each control character replaced by a mark.
//
// In bytes (Mac Roman or UTF-8) the controls are C0 and DEL: bytes 0x80 to
// 0x9F are letters of Mac Roman and parts of letters of UTF-8. In UTF-16
// the C1 controls (U+0080 to U+009F) are controls too.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"

std::string ShownText(std::string_view bytes, char mark = '?');
// Lines of text shown as above, their newlines kept.
std::string ShownLines(std::string_view text, char mark = '?');
// A Pascal string's bytes; null gives the empty text.
std::string ShownText(ConstStr255Param text, char mark = '?');
std::u16string ShownText(std::u16string_view units, char16_t mark = u'?');
// A name in UTF-16 (at most its 255 units), shown as above, in UTF-8 for a
// terminal or a log.
std::string ShownUTF8(const HFSUniStr255& name, char16_t mark = u'?');

// A new string (the caller's) of the first `limit` units of `text` (all of
// them when `limit` is negative), shown as above; null for null.
CFStringRef CreateShownText(CFStringRef text, char16_t mark = u'?', CFIndex limit = -1);
