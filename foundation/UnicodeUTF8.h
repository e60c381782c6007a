// UTF-8 forms of HFS Plus names. The zero unit, which HFS Plus names may hold
// but POSIX paths cannot, is written as U+2400 (SYMBOL FOR NULL) and read back
// as zero. Status codes are the Text Encoding Converter's.
#pragma once

#include "platform/text/TextEncodingConverter.h"
#include "platform/toolbox/ToolboxTypes.h"

// Writes at most bufferSize bytes: 0; kTECOutputBufferFullStatus when no byte
// is left for the next unit; kTECPartialCharErr when its sequence does not fit
// whole; kTextMalformedInputErr for an unpaired surrogate. The bytes written
// go to *byteCount; a zero byte follows them when room is left (not counted).
OSStatus EncodeUTF8(const HFSUniStr255* text, UInt8* buffer, ByteCount bufferSize, ByteCount* byteCount);
// The same into a length-prefixed string of at most byteLimit (0-255) bytes.
OSStatus UnicodeToUTF8PascalString(const HFSUniStr255* text, StringPtr target, UInt8 byteLimit);
// The same into a counted UTF-8 buffer: a native 16-bit byte count, then the
// bytes (byteLimit of them at most).
OSStatus UnicodeToUTF8Counted(const HFSUniStr255* text, UInt8* counted, UInt16 byteLimit);

// Reads byteCount bytes (0: up to a zero byte; a zero byte always ends the
// text) into at most unitLimit units (at most 255): 0;
// kTECOutputBufferFullStatus when the limit is reached before the next
// character; kTextMalformedInputErr for a malformed sequence (overlong forms,
// bad or missing continuation bytes, leads 0xF8 and up, values above
// U+10FFFF). The units decoded so far are always stored. Never reads past
// byteCount bytes or the terminating zero.
OSStatus DecodeUTF8(const UInt8* bytes, HFSUniStr255* target, ByteCount byteCount, UInt16 unitLimit);
// An empty string decodes to an empty name.
OSStatus UTF8PascalStringToUnicode(ConstStr255Param text, HFSUniStr255* target, UInt16 unitLimit);
OSStatus UTF8CountedToUnicode(const UInt8* counted, HFSUniStr255* target, UInt16 unitLimit);

// Copies at most byteLimit bytes; a cut moves back until the first dropped
// byte is not a continuation byte, so no character is split.
void TruncateUTF8PascalString(ConstStr255Param source, StringPtr target, UInt8 byteLimit);
