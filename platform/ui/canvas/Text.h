// Fonts and text in the current port, measured by the model of
// FontMetrics.h. Drawing a character puts it in the port's glyph plane at the
// pen (see GlyphPlane.h), moves the pen by its advance and, when the draw log
// is on, logs the call. srcCopy text erases its line box to the background
// colour first; every other mode leaves the pixels as they are.
#pragma once

#include <string>

#include "platform/ui/canvas/QuickDrawTypes.h"

// The font table: the system font 0, the application font 1 and the families
// our layouts name. Names compare without regard to ASCII case; an unknown
// name gives 0 (GetFNum) and an unknown number an empty name.
enum : SInt16 {
  systemFont = 0,
  applicationFont = 1,
  kFontSans = 3,
  kFontMono = 4,
  kFontSerif = 20,
};
void GetFNum(ConstStr255Param name, SInt16* familyID);
void GetFontName(SInt16 familyID, Str255 name);
typedef SInt16 FMFontFamily;
typedef UInt32 FMFont;
constexpr FMFontFamily kInvalidFontFamily = -1;
FMFontFamily FMGetFontFamilyFromName(ConstStr255Param name);
// A family's font for a style: the family number itself (one font a family).
OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily family, Style style, FMFont* font, Style* intrinsic);

void GetFontInfo(FontInfo* info);
SInt16 CharWidth(SInt16 ch);
SInt16 StringWidth(ConstStr255Param s);
SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount);
void DrawChar(SInt16 ch);
void DrawString(ConstStr255Param s);
void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount);

// Truncation: `…` (Mac Roman 0xC9) replaces what is cut.
typedef SInt16 TruncCode;
enum : TruncCode { truncEnd = 0, truncMiddle = 0x4000 };
enum : SInt16 { notTruncated = 0, truncated = 1, truncErr = -1 };
constexpr UInt8 kMacRomanEllipsis = 0xC9;
// The string cut to fit `width`; the middle form keeps one more character on
// the left than on the right when they differ. When not even the ellipsis
// fits, the string becomes empty.
SInt16 TruncString(SInt16 width, Str255 theString, TruncCode truncWhere);
SInt16 TruncText(SInt16 width, Ptr textPtr, SInt16* length, TruncCode truncWhere);

// Line breaking over one style run [textStart, textEnd) of the text, in the
// current port's font. `*textWidth` (16.16) is the width left on the line and
// is reduced by what fits; `*textOffset` is non-zero on entry when the run
// starts the line (a word longer than the line is then cut at a character),
// and answers where the line ends. Spaces at a break hang past the width; a
// carriage return ends the line after itself.
typedef SInt8 StyledLineBreakCode;
enum : StyledLineBreakCode { smBreakWord = 0, smBreakChar = 1, smBreakOverflow = 2 };
StyledLineBreakCode StyledLineBreak(Ptr textPtr, SInt32 textLen, SInt32 textStart, SInt32 textEnd, SInt32 flags,
                                    Fixed* textWidth, SInt32* textOffset);

// Text traits ('Txtr': size, style, justification, mode, colour, font number,
// font name): applied to the current port. A font name in the table wins over
// the number; a size of 0 or less keeps the port's size. The reader's error
// (badExtResource) for a damaged record, and nothing changes.
OSErr SetPortTextTraits(Handle textTraits, SInt16* justification);

// Platform extras.
// UTF-16 text (theme and CFString forms): width, and drawing at the pen.
SInt16 UnicodeTextWidth(const UniChar* text, size_t count, Style face);
void DrawUnicodeText(const UniChar* text, size_t count, const char* callName);
// The characters of UTF-16 text, an unpaired surrogate as U+FFFD.
std::u32string DecodeUTF16(const UniChar* text, size_t count);
// Mac Roman bytes as Unicode.
std::u32string DecodeMacRoman(const UInt8* text, size_t count);
// Draws characters at the pen in the current port (the one path of all text
// drawing); logs `callName` when given.
void DrawCharacters(const std::u32string& text, const char* callName);
