/*
 * Converts HFS Plus names between 16-bit Unicode units and UTF-8. EncodeUTF8 and DecodeUTF8 do the
 * conversion one character at a time and stop at the first problem, keeping the whole characters
 * already converted. The Pascal and counted forms only place or read the length prefix around
 * those two, so limits and status codes come from the same loops. TruncateUTF8PascalString works
 * on bytes alone and needs no decoding.
 */
#include "foundation/UnicodeUTF8.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UniChar kSymbolForNull = 0x2400;

}  // namespace

OSStatus EncodeUTF8(const HFSUniStr255* text, UInt8* buffer, ByteCount bufferSize, ByteCount* byteCount) {
  if (byteCount) *byteCount = 0;
  if (text == nullptr || (buffer == nullptr && bufferSize > 0)) return paramErr;
  const UInt16 n = std::min<UInt16>(text->length, 255);
  ByteCount written = 0;
  OSStatus status = noErr;
  for (UInt16 i = 0; i < n; ++i) {
    // Tested before the next unit is looked at, so a buffer that is exactly full gives this
    // status, and one with some room left, but too little, gives kTECPartialCharErr below.
    if (written >= bufferSize) {
      status = kTECOutputBufferFullStatus;
      break;
    }
    UInt32 c = text->unicode[i];
    if (c == 0) c = kSymbolForNull;
    UInt8 seq[4];
    int len;
    if (c < 0x80) {
      seq[0] = UInt8(c);
      len = 1;
    } else if (c < 0x800) {
      seq[0] = UInt8(0xC0 | (c >> 6));
      seq[1] = UInt8(0x80 | (c & 0x3F));
      len = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A high surrogate counts only with a low one after it, still inside the name; a low one met
      // first is unpaired.
      if (c > 0xDBFF || i + 1 >= n || text->unicode[i + 1] < 0xDC00 || text->unicode[i + 1] > 0xDFFF) {
        status = kTextMalformedInputErr;
        break;
      }
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
      UInt32 cp = 0x10000 + ((c - 0xD800) << 10) + (text->unicode[i + 1] - 0xDC00);
      seq[0] = UInt8(0xF0 | (cp >> 18));
      seq[1] = UInt8(0x80 | ((cp >> 12) & 0x3F));
      seq[2] = UInt8(0x80 | ((cp >> 6) & 0x3F));
      seq[3] = UInt8(0x80 | (cp & 0x3F));
      len = 4;
    } else {
      seq[0] = UInt8(0xE0 | (c >> 12));
      seq[1] = UInt8(0x80 | ((c >> 6) & 0x3F));
      seq[2] = UInt8(0x80 | (c & 0x3F));
      len = 3;
    }
    if (written + len > bufferSize) {
      status = kTECPartialCharErr;
      break;
    }
    std::memcpy(buffer + written, seq, len);
    written += len;
    // The pair used two units, and the loop steps over only one of them.
    if (len == 4) ++i;
  }
  if (written < bufferSize) buffer[written] = 0;
  if (byteCount) *byteCount = written;
  return status;
}

// The target needs byteLimit + 1 bytes. The prefix is written on failure too and covers the part
// that was encoded.
OSStatus UnicodeToUTF8PascalString(const HFSUniStr255* text, StringPtr target, UInt8 byteLimit) {
  if (target == nullptr) return paramErr;
  ByteCount count = 0;
  OSStatus err = EncodeUTF8(text, target + 1, byteLimit, &count);
  target[0] = UInt8(count);
  return err;
}

OSStatus UnicodeToUTF8Counted(const HFSUniStr255* text, UInt8* counted, UInt16 byteLimit) {
  if (counted == nullptr) return paramErr;
  ByteCount count = 0;
  OSStatus err = EncodeUTF8(text, counted + 2, byteLimit, &count);
  UInt16 n = UInt16(count);
  std::memcpy(counted, &n, sizeof n);
  return err;
}

OSStatus DecodeUTF8(const UInt8* bytes, HFSUniStr255* target, ByteCount byteCount, UInt16 unitLimit) {
  if (target == nullptr) return paramErr;
  target->length = 0;
  if (bytes == nullptr) return paramErr;
  unitLimit = std::min<UInt16>(unitLimit, 255);
  const bool terminated = byteCount == 0;
  // The byte at i exists: within the count, or before the terminating zero
  // (a zero there fails the continuation test, so nothing past it is read).
  auto have = [&](ByteCount i) { return terminated || i < byteCount; };
  UInt16 units = 0;
  OSStatus status = noErr;
  ByteCount i = 0;
  while (have(i) && bytes[i] != 0) {
    if (units >= unitLimit) {
      status = kTECOutputBufferFullStatus;
      break;
    }
    UInt8 lead = bytes[i];
    UInt32 value;
    int more;
    // The smallest value that needs this many bytes; E0 80 AF decodes to 0x2F, below 0x800, and is
    // refused as overlong.
    UInt32 minimum;
    if (lead < 0x80) {
      value = lead;
      more = 0;
      minimum = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      value = lead & 0x1F;
      more = 1;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      value = lead & 0x0F;
      more = 2;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      value = lead & 0x07;
      more = 3;
      minimum = 0x10000;
    } else {
      status = kTextMalformedInputErr;
      break;
    }
    bool ok = true;
    for (int k = 1; k <= more; ++k) {
      if (!have(i + k) || bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
        ok = false;
        break;
      }
      value = (value << 6) | (bytes[i + k] & 0x3F);
    }
    // Leads F5 to F7 get this far but are stopped here: F5 already means at least 0x140000.
    if (!ok || value < minimum || value > 0x10FFFF) {
      status = kTextMalformedInputErr;
      break;
    }
    if (value >= 0x10000) {
      // Both surrogates are stored or neither, so the limit never cuts a pair in half.
      if (units + 2 > unitLimit) {
        status = kTECOutputBufferFullStatus;
        break;
      }
      value -= 0x10000;
      target->unicode[units++] = UniChar(0xD800 + (value >> 10));
      target->unicode[units++] = UniChar(0xDC00 + (value & 0x3FF));
    } else {
      target->unicode[units++] = value == kSymbolForNull ? 0 : UniChar(value);
    }
    i += 1 + more;
  }
  target->length = units;
  return status;
}

OSStatus UTF8PascalStringToUnicode(ConstStr255Param text, HFSUniStr255* target, UInt16 unitLimit) {
  if (text == nullptr || target == nullptr) return paramErr;
  if (text[0] == 0) {
    target->length = 0;  // a zero count would mean "up to a zero byte"
    return noErr;
  }
  return DecodeUTF8(text + 1, target, text[0], unitLimit);
}

OSStatus UTF8CountedToUnicode(const UInt8* counted, HFSUniStr255* target, UInt16 unitLimit) {
  if (counted == nullptr || target == nullptr) return paramErr;
  UInt16 n;
  std::memcpy(&n, counted, sizeof n);
  if (n == 0) {
    target->length = 0;
    return noErr;
  }
  return DecodeUTF8(counted + 2, target, n, unitLimit);
}

void TruncateUTF8PascalString(ConstStr255Param source, StringPtr target, UInt8 byteLimit) {
  if (source == nullptr || target == nullptr) return;
  UInt8 n = source[0];
  if (n > byteLimit) {
    // source[1 + n] is the first byte dropped. For 61 C3 A9 with a limit of 2 it is A9, so n falls
    // to 1, where C3 stops the loop.
    n = byteLimit;
    while (n > 0 && source[1 + n] >= 0x80 && source[1 + n] <= 0xBF) --n;
  }
  // memmove permits source and target to be the same string.
  std::memmove(target + 1, source + 1, n);
  target[0] = n;
}
