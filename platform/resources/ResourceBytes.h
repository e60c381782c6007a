// Reading and writing the bytes of typed resources.
//
// ResourceCursor reads big-endian fields from a resource's bytes, and never
// past them: each read checks the bytes left first, and the first failure is
// kept with a message that says what was being read and where. Every reader
// of a typed resource (IconResources.h, PictureResource.h, ...) answers
// noErr or badExtResource, with that message for tools and tests.
//
// ResourceWriter appends big-endian fields; rez and the tests build
// resources with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ResourceCursor {
 public:
  ResourceCursor(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

  size_t Offset() const { return fPos; }
  size_t Size() const { return fSize; }
  size_t Left() const { return fSize - fPos; }
  bool AtEnd() const { return fPos == fSize; }
  bool Failed() const { return !fError.empty(); }
  const std::string& Error() const { return fError; }

  // Each answers false (and reads nothing) when the field does not fit.
  bool U8(const char* what, UInt8* value);
  bool U16(const char* what, UInt16* value);
  bool S16(const char* what, SInt16* value);
  bool U32(const char* what, UInt32* value);
  bool S32(const char* what, SInt32* value);
  bool ReadRect(const char* what, Rect* value);
  bool ReadPoint(const char* what, Point* value);
  bool ReadRGB(const char* what, RGBColor* value);
  // A length byte and that many bytes.
  bool PString(const char* what, std::string* value);
  bool Bytes(const char* what, size_t count, std::vector<uint8_t>* value);
  // The bytes stay in place: `*start` points at them.
  bool Span(const char* what, size_t count, const uint8_t** start);
  bool Skip(const char* what, size_t count);
  // Skips a zero pad byte when the offset is odd.
  bool AlignEven(const char* what);
  // Fails unless every byte was read ("over-long" data).
  bool ExpectEnd(const char* what);

  // Records a failure at the current offset; always answers false.
  bool Fail(const std::string& message);

 private:
  bool Need(const char* what, size_t count);

  const uint8_t* fData;
  size_t fSize;
  size_t fPos = 0;
  std::string fError;
};

// The result of a reader: noErr, or badExtResource with the cursor's message
// in `*why` when given.
OSErr ReaderResult(const ResourceCursor& cursor, std::string* why);

class ResourceWriter {
 public:
  explicit ResourceWriter(std::vector<uint8_t>* out) : fOut(out) {}

  void U8(UInt8 value) { fOut->push_back(value); }
  void U16(UInt16 value);
  void U32(UInt32 value);
  void S16(SInt16 value) { U16(UInt16(value)); }
  void S32(SInt32 value) { U32(UInt32(value)); }
  void WriteRect(const Rect& r);
  void WritePoint(const Point& p);
  void WriteRGB(const RGBColor& c);
  // At most 255 bytes are written; callers check lengths before.
  void PString(const std::string& s);
  void Bytes(const std::vector<uint8_t>& bytes) { fOut->insert(fOut->end(), bytes.begin(), bytes.end()); }
  void Bytes(const uint8_t* bytes, size_t count) { fOut->insert(fOut->end(), bytes, bytes + count); }
  void AlignEven() {
    if (fOut->size() % 2) fOut->push_back(0);
  }
  size_t Size() const { return fOut->size(); }

 private:
  std::vector<uint8_t>* fOut;
};

// The bytes of a handle (empty for null or purged handles).
struct HandleBytes {
  explicit HandleBytes(Handle h);
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// 'ABCD' for printable codes, else 0x hex digits.
std::string FourCharText(OSType code);
