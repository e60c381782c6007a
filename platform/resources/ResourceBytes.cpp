/*
 * Moves big-endian fields between raw bytes and typed values. Reads of the cursor go through Need,
 * which refuses them once a failure is recorded, so a caller can chain reads with && and ask
 * ReaderResult once at the end. The writer builds its larger fields from U16, high byte first, in
 * the order in which the cursor reads them.
 */
#include "platform/resources/ResourceBytes.h"

#include <cstdio>

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

bool ResourceCursor::Fail(const std::string& message) {
  // Later failures keep the first message. The position is added to every message, so fError is
  // never empty after a failure, which Failed() relies on.
  if (fError.empty()) fError = message + " (at byte " + std::to_string(fPos) + " of " + std::to_string(fSize) + ")";
  return false;
}

bool ResourceCursor::Need(const char* what, size_t count) {
  if (Failed()) return false;
  // Compared with the bytes left rather than by adding count to fPos, since that sum could wrap
  // for a huge count.
  if (count > Left())
    return Fail(std::string(what) + ": needs " + std::to_string(count) + " bytes, " + std::to_string(Left()) + " left");
  return true;
}

bool ResourceCursor::U8(const char* what, UInt8* value) {
  if (!Need(what, 1)) return false;
  *value = fData[fPos++];
  return true;
}

bool ResourceCursor::U16(const char* what, UInt16* value) {
  if (!Need(what, 2)) return false;
  *value = GetBE16(fData + fPos);
  fPos += 2;
  return true;
}

bool ResourceCursor::S16(const char* what, SInt16* value) {
  UInt16 v = 0;
  if (!U16(what, &v)) return false;
  *value = SInt16(v);
  return true;
}

bool ResourceCursor::U32(const char* what, UInt32* value) {
  if (!Need(what, 4)) return false;
  *value = GetBE32(fData + fPos);
  fPos += 4;
  return true;
}

bool ResourceCursor::S32(const char* what, SInt32* value) {
  UInt32 v = 0;
  if (!U32(what, &v)) return false;
  *value = SInt32(v);
  return true;
}

bool ResourceCursor::ReadRect(const char* what, Rect* value) {
  if (!Need(what, 8)) return false;
  value->top = GetBES16(fData + fPos);
  value->left = GetBES16(fData + fPos + 2);
  value->bottom = GetBES16(fData + fPos + 4);
  value->right = GetBES16(fData + fPos + 6);
  fPos += 8;
  return true;
}

bool ResourceCursor::ReadPoint(const char* what, Point* value) {
  if (!Need(what, 4)) return false;
  value->v = GetBES16(fData + fPos);
  value->h = GetBES16(fData + fPos + 2);
  fPos += 4;
  return true;
}

bool ResourceCursor::ReadRGB(const char* what, RGBColor* value) {
  if (!Need(what, 6)) return false;
  value->red = GetBE16(fData + fPos);
  value->green = GetBE16(fData + fPos + 2);
  value->blue = GetBE16(fData + fPos + 4);
  fPos += 6;
  return true;
}

bool ResourceCursor::PString(const char* what, std::string* value) {
  if (!Need(what, 1)) return false;
  // The length byte is only looked at here. The second check covers it and the text together, so
  // when the text does not fit, the position stays on the length byte.
  size_t length = fData[fPos];
  if (!Need(what, 1 + length)) return false;
  value->assign(reinterpret_cast<const char*>(fData + fPos + 1), length);
  fPos += 1 + length;
  return true;
}

bool ResourceCursor::Bytes(const char* what, size_t count, std::vector<uint8_t>* value) {
  if (!Need(what, count)) return false;
  value->assign(fData + fPos, fData + fPos + count);
  fPos += count;
  return true;
}

// Nothing is copied, so the pointer is good only as long as the data given to the cursor.
bool ResourceCursor::Span(const char* what, size_t count, const uint8_t** start) {
  if (!Need(what, count)) return false;
  *start = fData + fPos;
  fPos += count;
  return true;
}

bool ResourceCursor::Skip(const char* what, size_t count) {
  if (!Need(what, count)) return false;
  fPos += count;
  return true;
}

bool ResourceCursor::AlignEven(const char* what) { return fPos % 2 == 0 || Skip(what, 1); }

bool ResourceCursor::ExpectEnd(const char* what) {
  if (Failed()) return false;
  if (!AtEnd()) return Fail(std::string(what) + ": " + std::to_string(Left()) + " bytes more than the layout holds");
  return true;
}

OSErr ReaderResult(const ResourceCursor& cursor, std::string* why) {
  if (!cursor.Failed()) return noErr;
  if (why) *why = cursor.Error();
  return badExtResource;
}

void ResourceWriter::U16(UInt16 value) {
  fOut->push_back(UInt8(value >> 8));
  fOut->push_back(UInt8(value));
}

void ResourceWriter::U32(UInt32 value) {
  // High half first: 0x00480000 becomes the bytes 00 48 00 00.
  U16(UInt16(value >> 16));
  U16(UInt16(value));
}

void ResourceWriter::WriteRect(const Rect& r) {
  S16(r.top);
  S16(r.left);
  S16(r.bottom);
  S16(r.right);
}

void ResourceWriter::WritePoint(const Point& p) {
  S16(p.v);
  S16(p.h);
}

void ResourceWriter::WriteRGB(const RGBColor& c) {
  U16(c.red);
  U16(c.green);
  U16(c.blue);
}

void ResourceWriter::PString(const std::string& s) {
  // The length has to fit one byte, so 300 characters are cut to 255 and the count matches the
  // text that follows.
  size_t n = s.size() > 255 ? 255 : s.size();
  fOut->push_back(UInt8(n));
  fOut->insert(fOut->end(), s.begin(), s.begin() + long(n));
}

HandleBytes::HandleBytes(Handle h) {
  if (h == nullptr || *h == nullptr) return;
  // Points into the handle's block without locking it, so the block must not move or be resized
  // while this is in use.
  data = reinterpret_cast<const uint8_t*>(*h);
  size = size_t(GetHandleSize(h));
}

std::string FourCharText(OSType code) {
  std::string s = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char(code >> shift);
    // One unsuitable byte turns the whole code into hex, dropping the characters gathered so far:
    // 'A', 'B', 'C' and a zero byte give 0x41424300. The quote and the backslash count as
    // unsuitable because the text is itself quoted.
    if (c < 0x20 || c > 0x7E || c == '\'' || c == '\\') {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", code);
      return hex;
    }
    s += c;
  }
  return s + "'";
}
