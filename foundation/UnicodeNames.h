// Conversions of HFS Plus names (HFSUniStr255) to and from length-prefixed
// names in a Mac text encoding, to and from CFStrings, and simple case
// mapping of single UTF-16 units.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/text/CFString.h"
#include "platform/text/TextEncodingConverter.h"
#include "platform/toolbox/ToolboxTypes.h"

// Converts the bytes with the script's converter (smSystemScript for the
// system script) into at most unitLimit units (at most 255); when that fails
// with anything but output-full, again with the Mac OS Roman converter, and
// *encoding (optional) is then 0. A name cut at the limit is a success.
// On failure the error of the last conversion.
OSStatus PascalToUnicodeName(ConstStr255Param text, HFSUniStr255* name, TextEncoding* encoding, ScriptCode script,
                             UInt16 unitLimit);

// Converts the name into the encoding with fallbacks. A result of 32 bytes or
// more with shortName set, or one that needed fallbacks or did not fit, is
// shortened to 31 bytes: with a non-zero identifier and more than 31 bytes,
// to a prefix, '#' and the identifier in hexadecimal, then the name's short
// extension (without its period); otherwise to its first 31 bytes (never
// splitting a two-byte character). Other errors leave the output alone.
OSStatus UnicodeToPascalName(const HFSUniStr255* name, StringPtr text, TextEncoding encoding, Boolean shortName,
                             UInt32 identifier);

// The extension among the name's last five units: walking back from the end,
// ASCII letters and digits pass and a '.' ends the walk with success. The
// extension (0-4 bytes, no period) goes to `extension` as a length-prefixed
// string. False for a name shorter than five units or without such an ending.
Boolean ExtractShortExtension(const HFSUniStr255* name, StringPtr extension);
// '#' and the identifier in upper-case hexadecimal without leading zeros.
void FormatIDSuffix(UInt32 identifier, StringPtr suffix);

// The FSRef of the folder part of a POSIX path (before the last '/'; "." when
// there is none, "/" for a name right under the root) and the last part
// decoded from UTF-8 (at most 255 units). The first error.
OSStatus SplitPathToParentRefAndUnicodeName(const char* path, FSRef* parent, HFSUniStr255* name);

// min(length, unitLimit) units (unitLimit at most 255); length 0 for a missing string.
void CFStringToUnicodeName(CFStringRef string, HFSUniStr255* name, UInt16 unitLimit);
// New strings the caller releases; null when they cannot be made.
CFStringRef CreateCFStringFromUnicodeName(const HFSUniStr255* name, CFAllocatorRef allocator);
// A positive capacity below the name's length is raised to it; 0 is unlimited.
CFMutableStringRef CreateMutableCFStringFromUnicodeName(const HFSUniStr255* name, CFIndex capacity,
                                                        CFAllocatorRef allocator);

// Simple case partners of the case-pair table (Unicode 2.1 mappings of the
// Latin, Greek, Cyrillic, Armenian, Georgian, letterlike, enclosed and
// full-width letters); other units come back unchanged.
UniChar UnicodeCharToLower(UniChar unit);
UniChar UnicodeCharToUpper(UniChar unit);
