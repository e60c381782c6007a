/*
 * Reads and writes big-endian values at a marker in a byte store. The base class checks ranges,
 * moves the marker and extends the length, while GetBytes and PutBytes in the subclasses only copy
 * at the marker, so they should be reached through ReadBlock and WriteBlock. LDataStream works in
 * a fixed block given by the caller; LHandleStream owns a handle that grows as it is written.
 * Requests that do not fit throw ToolboxException.
 */
#include "platform/ui/core/LStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/toolbox/MemoryManager.h"

// A target outside the data is clamped, not reported. With length 100, -4 from the end gives 96
// and -200 gives 0.
void LStream::SetMarker(SInt32 offset, EStreamFrom from) {
  SInt64 at = offset;
  if (from == streamFrom_End) at = SInt64(fLength) + offset;
  if (from == streamFrom_Marker) at = SInt64(fMarker) + offset;
  fMarker = SInt32(std::clamp<SInt64>(at, 0, fLength));
}

void LStream::SetLength(SInt32 length) {
  fLength = std::max<SInt32>(length, 0);
  fMarker = std::min(fMarker, fLength);
}

void LStream::ReadBlock(void* buffer, SInt32 count) {
  // Checked before anything is copied, so a failed read leaves the marker where it was.
  if (count < 0 || count > BytesLeft())
    throw ToolboxException(eofErr, "stream: " + std::to_string(count) + " bytes wanted at byte " +
                                       std::to_string(fMarker) + " of " + std::to_string(fLength));
  // Keeps an empty read from reaching GetBytes, where a handle stream may have no handle to
  // follow.
  if (count == 0) return;
  GetBytes(buffer, count);
  fMarker += count;
}

void LStream::WriteBlock(const void* buffer, SInt32 count) {
  // The order matters: the sum is tested in 64 bits before CanGrowTo receives it in 32. CanGrowTo
  // may already enlarge the store.
  if (count < 0 || SInt64(fMarker) + count > std::numeric_limits<SInt32>::max() || !CanGrowTo(fMarker + count))
    throw ToolboxException(ioErr, "stream: no room for " + std::to_string(count) + " bytes");
  if (count == 0) return;
  // The marker and length change only after this returns, so a throw here leaves both alone.
  PutBytes(buffer, count);
  fMarker += count;
  // Overwriting in the middle keeps the length; only writing past the end extends it.
  fLength = std::max(fLength, fMarker);
}

void LStream::Skip(SInt32 count) {
  if (count < 0 || count > BytesLeft())
    throw ToolboxException(eofErr, "stream: cannot skip " + std::to_string(count) + " bytes");
  fMarker += count;
}

namespace {
template <typename T>
T ReadBE(LStream& s) {
  UInt8 b[sizeof(T)];
  s.ReadBlock(b, sizeof(T));
  UInt64 v = 0;
  // Shifting makes the result independent of the host's byte order: bytes 01 02 give 0x0102, and
  // FF FE read as SInt16 gives -2.
  for (size_t i = 0; i < sizeof(T); ++i) v = (v << 8) | b[i];
  return T(v);
}
template <typename T>
void WriteBE(LStream& s, T n) {
  UInt8 b[sizeof(T)];
  UInt64 v = UInt64(n);
  // Fills from the last byte backwards, taking the low byte each time; the extra sign bits of a
  // negative number are left unused.
  for (size_t i = sizeof(T); i-- > 0; v >>= 8) b[i] = UInt8(v);
  s.WriteBlock(b, sizeof(T));
}
}  // namespace

LStream& LStream::operator>>(SInt8& n) { n = ReadBE<SInt8>(*this); return *this; }
LStream& LStream::operator>>(UInt8& n) { n = ReadBE<UInt8>(*this); return *this; }
LStream& LStream::operator>>(bool& b) { b = ReadBE<UInt8>(*this) != 0; return *this; }
LStream& LStream::operator>>(SInt16& n) { n = ReadBE<SInt16>(*this); return *this; }
LStream& LStream::operator>>(UInt16& n) { n = ReadBE<UInt16>(*this); return *this; }
LStream& LStream::operator>>(SInt32& n) { n = ReadBE<SInt32>(*this); return *this; }
LStream& LStream::operator>>(UInt32& n) { n = ReadBE<UInt32>(*this); return *this; }
LStream& LStream::operator>>(SInt64& n) { n = ReadBE<SInt64>(*this); return *this; }

LStream& LStream::operator>>(Point& pt) {
  UInt8 b[4];
  // Taken as one block, so a stream that is too short loses no part of the point.
  ReadBlock(b, 4);
  pt.v = SInt16(b[0] << 8 | b[1]);
  pt.h = SInt16(b[2] << 8 | b[3]);
  return *this;
}

LStream& LStream::operator>>(Rect& r) {
  UInt8 b[8];
  ReadBlock(b, 8);
  r.top = SInt16(b[0] << 8 | b[1]);
  r.left = SInt16(b[2] << 8 | b[3]);
  r.bottom = SInt16(b[4] << 8 | b[5]);
  r.right = SInt16(b[6] << 8 | b[7]);
  return *this;
}

LStream& LStream::operator>>(RGBColor& c) {
  UInt8 b[6];
  ReadBlock(b, 6);
  c.red = UInt16(b[0] << 8 | b[1]);
  c.green = UInt16(b[2] << 8 | b[3]);
  c.blue = UInt16(b[4] << 8 | b[5]);
  return *this;
}

LStream& LStream::operator<<(SInt8 n) { WriteBE(*this, n); return *this; }
LStream& LStream::operator<<(UInt8 n) { WriteBE(*this, n); return *this; }
LStream& LStream::operator<<(bool b) { WriteBE<UInt8>(*this, b ? 1 : 0); return *this; }
LStream& LStream::operator<<(SInt16 n) { WriteBE(*this, n); return *this; }
LStream& LStream::operator<<(UInt16 n) { WriteBE(*this, n); return *this; }
LStream& LStream::operator<<(SInt32 n) { WriteBE(*this, n); return *this; }
LStream& LStream::operator<<(UInt32 n) { WriteBE(*this, n); return *this; }
LStream& LStream::operator<<(SInt64 n) { WriteBE(*this, n); return *this; }

LStream& LStream::operator<<(const Point& pt) {
  const UInt8 b[4] = {UInt8(UInt16(pt.v) >> 8), UInt8(pt.v), UInt8(UInt16(pt.h) >> 8), UInt8(pt.h)};
  WriteBlock(b, 4);
  return *this;
}

LStream& LStream::operator<<(const Rect& r) {
  *this << r.top << r.left << r.bottom << r.right;
  return *this;
}

LStream& LStream::operator<<(const RGBColor& c) {
  *this << c.red << c.green << c.blue;
  return *this;
}

// The whole string is consumed even when only maxLength characters are kept, so the next read
// starts behind it. The output needs room for maxLength + 1 bytes.
void LStream::ReadPString(StringPtr outString, UInt8 maxLength) {
  const SInt32 start = fMarker;
  UInt8 length = 0;
  *this >> length;
  UInt8 text[255];
  if (length > BytesLeft()) {
    fMarker = start;  // nothing of a cut string is taken
    // The marker is back on the length byte, hence the extra one: length 5 with 3 bytes behind it
    // asks for 6 where 4 are left.
    ReadBlock(text, length + 1);  // throws
  }
  ReadBlock(text, length);
  const UInt8 kept = std::min(length, maxLength);
  outString[0] = kept;
  std::memcpy(outString + 1, text, kept);
}

void LStream::WritePString(ConstStringPtr inString) {
  // Null is written as an empty string, a single zero byte.
  const SInt32 length = inString ? inString[0] : 0;
  // One block, so that a stream without room takes none of it.
  UInt8 bytes[256];
  bytes[0] = UInt8(length);
  if (length) std::memcpy(bytes + 1, inString + 1, size_t(length));
  WriteBlock(bytes, length + 1);
}

// LDataStream ---------------------------------------------------------------

LDataStream::LDataStream(const void* data, SInt32 length)
    : fData(static_cast<const UInt8*>(data)), fWritable(nullptr) {
  // Null data makes an empty stream whatever length is passed.
  fLength = data ? std::max<SInt32>(length, 0) : 0;
}

LDataStream::LDataStream(void* data, SInt32 length)
    : fData(static_cast<const UInt8*>(data)), fWritable(static_cast<UInt8*>(data)) {
  fLength = data ? std::max<SInt32>(length, 0) : 0;
}

void LDataStream::SetLength(SInt32 length) {
  // A request to grow is ignored, because the caller's block has a fixed size.
  if (length <= fLength) LStream::SetLength(length);
}

void LDataStream::GetBytes(void* buffer, SInt32 count) { std::memcpy(buffer, fData + fMarker, size_t(count)); }

void LDataStream::PutBytes(const void* buffer, SInt32 count) {
  if (!fWritable) throw ToolboxException(ioErr, "stream: read-only data");
  std::memcpy(fWritable + fMarker, buffer, size_t(count));
}

// LHandleStream -------------------------------------------------------------

LHandleStream::LHandleStream() : fHandle(NewHandle(0)) {}

// Takes over the handle: the destructor disposes of it unless DetachDataHandle gives it away
// first.
LHandleStream::LHandleStream(Handle adopted) : fHandle(adopted) {
  fLength = adopted ? SInt32(std::min<Size>(GetHandleSize(adopted), std::numeric_limits<SInt32>::max())) : 0;
}

LHandleStream::~LHandleStream() {
  if (fHandle) DisposeHandle(fHandle);
}

// The caller now owns the handle. The stream is left empty and makes a new handle when it next has
// to grow.
Handle LHandleStream::DetachDataHandle() {
  Handle h = fHandle;
  fHandle = nullptr;
  fLength = fMarker = 0;
  return h;
}

void LHandleStream::SetLength(SInt32 length) {
  length = std::max<SInt32>(length, 0);
  if (!fHandle) fHandle = NewHandle(0);
  SetHandleSize(fHandle, length);
  // The size is read back to find out whether the resize worked; the length changes only after
  // that.
  if (GetHandleSize(fHandle) != length) throw ToolboxException(memFullErr, "stream: no memory");
  LStream::SetLength(length);
}

bool LHandleStream::CanGrowTo(SInt32 length) {
  // Writing within the present length needs no resize, and the handle must not shrink here.
  if (length <= fLength) return fHandle != nullptr;
  if (!fHandle) fHandle = NewHandle(0);
  SetHandleSize(fHandle, length);
  return fHandle && GetHandleSize(fHandle) == length;
}

// The handle is followed anew for each copy, since resizing can move its block.
void LHandleStream::GetBytes(void* buffer, SInt32 count) { std::memcpy(buffer, *fHandle + fMarker, size_t(count)); }

void LHandleStream::PutBytes(const void* buffer, SInt32 count) { std::memcpy(*fHandle + fMarker, buffer, size_t(count)); }
