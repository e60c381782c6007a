// Byte streams with a marker: big-endian numbers, Pascal strings, points,
// rectangles and colours. The stream constructors of the object model read
// their data with these (see UReanimator.h). LDataStream reads and writes a
// block of memory it does not own, of fixed length; LHandleStream owns a
// handle that grows as it is written.
//
// Reading past the end throws the class library's exception with eofErr
// and reads nothing, so a short record never yields half a field.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxException.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

enum EStreamFrom { streamFrom_Start, streamFrom_End, streamFrom_Marker };

class LStream {
 public:
  virtual ~LStream() = default;

  SInt32 GetMarker() const { return fMarker; }
  // Clamped to [0, length].
  void SetMarker(SInt32 offset, EStreamFrom from = streamFrom_Start);
  SInt32 GetLength() const { return fLength; }
  virtual void SetLength(SInt32 length);
  bool AtEnd() const { return fMarker >= fLength; }
  SInt32 BytesLeft() const { return fLength - fMarker; }

  // Exactly `count` bytes or an exception (eofErr reading, ioErr writing
  // beyond what the stream can hold); the marker moves past them.
  void ReadBlock(void* buffer, SInt32 count);
  void WriteBlock(const void* buffer, SInt32 count);
  // Skips `count` bytes of data (eofErr past the end).
  void Skip(SInt32 count);

  // Big-endian numbers.
  LStream& operator>>(SInt8& n);
  LStream& operator>>(UInt8& n);
  LStream& operator>>(bool& b);  // one byte, nonzero true
  LStream& operator>>(SInt16& n);
  LStream& operator>>(UInt16& n);
  LStream& operator>>(SInt32& n);
  LStream& operator>>(UInt32& n);
  LStream& operator>>(SInt64& n);
  LStream& operator>>(Point& pt);       // v, h
  LStream& operator>>(Rect& r);         // top, left, bottom, right
  LStream& operator>>(RGBColor& color);  // red, green, blue
  LStream& operator<<(SInt8 n);
  LStream& operator<<(UInt8 n);
  LStream& operator<<(bool b);
  LStream& operator<<(SInt16 n);
  LStream& operator<<(UInt16 n);
  LStream& operator<<(SInt32 n);
  LStream& operator<<(UInt32 n);
  LStream& operator<<(SInt64 n);
  LStream& operator<<(const Point& pt);
  LStream& operator<<(const Rect& r);
  LStream& operator<<(const RGBColor& color);

  // A Pascal string (length byte and text) into a Str255; the whole
  // string is read even when `outString` is shorter (maxLength its size).
  void ReadPString(StringPtr outString, UInt8 maxLength = 255);
  void WritePString(ConstStringPtr inString);

 protected:
  // Move `count` bytes at the marker; the marker and length are the base's.
  virtual void GetBytes(void* buffer, SInt32 count) = 0;
  virtual void PutBytes(const void* buffer, SInt32 count) = 0;
  // Whether the stream can grow to `length` bytes for writing.
  virtual bool CanGrowTo(SInt32 length) { return length <= fLength; }

  SInt32 fMarker = 0;
  SInt32 fLength = 0;
};

// Memory that the stream does not own. A read-only stream (from const
// data) refuses writes with ioErr.
class LDataStream : public LStream {
 public:
  LDataStream(const void* data, SInt32 length);
  LDataStream(void* data, SInt32 length);
  void SetLength(SInt32 length) override;  // only shorter
  const UInt8* GetBuffer() const { return fData; }

 protected:
  void GetBytes(void* buffer, SInt32 count) override;
  void PutBytes(const void* buffer, SInt32 count) override;

 private:
  const UInt8* fData;
  UInt8* fWritable;
};

// A handle the stream owns (or adopts); writing past the end grows it.
class LHandleStream : public LStream {
 public:
  LHandleStream();                        // a new empty handle
  explicit LHandleStream(Handle adopted);  // owns it from now on
  ~LHandleStream() override;
  LHandleStream(const LHandleStream&) = delete;
  LHandleStream& operator=(const LHandleStream&) = delete;

  void SetLength(SInt32 length) override;
  Handle GetDataHandle() const { return fHandle; }
  // Gives up the handle (the caller owns it) and leaves the stream empty.
  Handle DetachDataHandle();

 protected:
  void GetBytes(void* buffer, SInt32 count) override;
  void PutBytes(const void* buffer, SInt32 count) override;
  bool CanGrowTo(SInt32 length) override;

 private:
  Handle fHandle;
};
