// Text resources, read into clean records and written back, and the
// Resource Manager's string calls.
//
//   'STR#'  16-bit count, then length-prefixed strings
//   'STR '  one length-prefixed string
//   'vers'  major (BCD), minor and fix (a nibble each), stage (0x20
//           development, 0x40 alpha, 0x60 beta, 0x80 final), revision
//           (BCD), 16-bit region code, short and long version strings
//           (length-prefixed)
//   'Txtr'  text traits, in this order: size, style, justification, mode
//           (16 bits each), colour (6), font number (2), font name
//           (length-prefixed; when not empty it names the font and the
//           number is looked up from it); one pad byte to an even length
//           may follow
//   'TEXT'  the text's bytes (Mac Roman)
//   'styl'  the style runs of the 'TEXT' of the same ID: 16-bit count, then
//           20 bytes a run: first character (4), line height (2), ascent
//           (2), font number (2), face (1), 0 (1), size (2), colour (6)
//
// Readers answer badExtResource with the reason in `why` for short,
// over-long or inconsistent data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

struct StringList {
  std::vector<std::string> strings;
};
OSErr ReadStringList(const uint8_t* data, size_t size, StringList* out, std::string* why = nullptr);
OSErr ReadStringList(Handle h, StringList* out, std::string* why = nullptr);
void WriteStringList(const StringList& in, std::vector<uint8_t>* out);

OSErr ReadStringResource(const uint8_t* data, size_t size, std::string* out, std::string* why = nullptr);

struct VersionRecord {
  int major = 0;  // 0..99
  int minor = 0;  // 0..9
  int fix = 0;    // 0..9
  UInt8 stage = 0x80;
  int revision = 0;  // 0..99
  SInt16 region = 0;
  std::string shortVersion;
  std::string longVersion;
};
OSErr ReadVersion(const uint8_t* data, size_t size, VersionRecord* out, std::string* why = nullptr);
OSErr ReadVersion(Handle h, VersionRecord* out, std::string* why = nullptr);
void WriteVersion(const VersionRecord& in, std::vector<uint8_t>* out);
// "development", "alpha", "beta", "final", or null.
const char* VersionStageName(UInt8 stage);

struct TextTraitsRecord {
  SInt16 size = 0;
  SInt16 style = 0;
  SInt16 justification = 0;
  SInt16 mode = 0;
  RGBColor color{0, 0, 0};
  SInt16 fontNumber = 0;
  std::string fontName;
};
OSErr ReadTextTraits(const uint8_t* data, size_t size, TextTraitsRecord* out, std::string* why = nullptr);
OSErr ReadTextTraits(Handle h, TextTraitsRecord* out, std::string* why = nullptr);
void WriteTextTraits(const TextTraitsRecord& in, std::vector<uint8_t>* out);

struct StyleRun {
  SInt32 start = 0;
  SInt16 height = 0;
  SInt16 ascent = 0;
  SInt16 font = 0;
  UInt8 face = 0;
  SInt16 size = 0;
  RGBColor color{0, 0, 0};
};

struct StyleRuns {
  std::vector<StyleRun> runs;
};
// The runs start at 0 and in ascending order.
OSErr ReadStyleRuns(const uint8_t* data, size_t size, StyleRuns* out, std::string* why = nullptr);
OSErr ReadStyleRuns(Handle h, StyleRuns* out, std::string* why = nullptr);
void WriteStyleRuns(const StyleRuns& in, std::vector<uint8_t>* out);

// A 'TEXT' with its 'styl': every run starts inside the text.
struct StyledText {
  std::string text;
  StyleRuns styles;
};
OSErr ReadStyledText(Handle text, Handle styles, StyledText* out, std::string* why = nullptr);
OSErr ReadStyledText(const uint8_t* text, size_t textSize, const uint8_t* styles, size_t stylesSize, StyledText* out,
                     std::string* why = nullptr);

// String n (from 1) of the 'STR#' resource from the resource chain; empty
// when the list, or that string, is missing or damaged.
void GetIndString(Str255 theString, SInt16 strListID, SInt16 index);
// The 'STR ' resource's handle from the resource chain; null when missing.
StringHandle GetString(SInt16 stringID);

constexpr ResType kStringListType = FourCC("STR#");
constexpr ResType kStringType = FourCC("STR ");
constexpr ResType kVersionType = FourCC("vers");
constexpr ResType kTextTraitsType = FourCC("Txtr");
constexpr ResType kTextType = FourCC("TEXT");
constexpr ResType kStyleType = FourCC("styl");
