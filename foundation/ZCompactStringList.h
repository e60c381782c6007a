// Many variable-length strings back to back in one growable byte block, each
// with its own length prefix, addressed by byte offset. No per-string
// allocation and no gaps; one level of undo for the last append.
#pragma once

#include "foundation/ZArray.h"

// Stored form of one string.
enum : UInt8 {
  kCompactPascalStrings = 0,   // length byte n, then n bytes
  kCompactLongStrings = 1,     // 16-bit big-endian length n, then n bytes
  kCompactUnicodeStrings = 2,  // 16-bit big-endian length n, then n UTF-16 units
};

class ZCompactStringList : public ZArray {
 public:
  class Iterator;

  ZCompactStringList();
  ZCompactStringList(UInt32 growthStep, UInt8 mode, UInt32 flags);
  ZCompactStringList(const ZCompactStringList& source);

  static OSErr Create(UInt32 growthStep, UInt8 mode, UInt32 flags, ZCompactStringList** outList);
  OSErr Init(UInt32 growthStep, UInt8 mode, UInt32 flags);
  OSErr CopyInto(ZCompactStringList& destination) const;

  OSErr Clone(ZArray** outCopy) const override;

  // `string` is in the list's stored form; its size comes from its own prefix.
  virtual OSErr AppendString(const void* string, UInt32* outOffset = nullptr);
  // Copies the string at the offset into `buffer` in stored form, cut to
  // `maximum` characters (units in mode 2), and returns the stored string; an
  // offset outside the list gives an empty string and null.
  virtual const UInt8* GetStringAtOffset(void* buffer, UInt32 offset, UInt16 maximum) const;
  virtual void UndoLastAppend();
  virtual const UInt8* PtrAtOffset(UInt32 offset) const;
  virtual void RemoveAllStrings();

  // Byte offset of the string with that number, -1 when there is none.
  SInt32 OffsetOfIndex(UInt32 index) const;
  // Number of the string that starts at the offset, -1 when none starts there.
  SInt32 IndexOfOffset(UInt32 offset) const;

  UInt32 GetStringCount() const { return fStringCount; }
  UInt32 GetLastAppendOffset() const { return fLastAppendOffset; }
  UInt8 GetMode() const { return fMode; }
  // Bytes the string at p occupies in this list's stored form.
  UInt32 StoredSize(const void* p) const;

 private:
  UInt32 fLastAppendOffset;
  UInt32 fStringCount;
  UInt8 fMode;
};

class ZCompactStringList::Iterator {
 public:
  explicit Iterator(const ZCompactStringList* list, UInt32 offset = 0) : fList(list), fOffset(offset) {}

  bool NextPtr(const UInt8** outString);
  // Copies the next string in stored form, cut to `maximum` characters.
  bool NextString(void* buffer, UInt16 maximum);

  UInt32 GetOffset() const { return fOffset; }

 private:
  const ZCompactStringList* fList;
  UInt32 fOffset;
};
