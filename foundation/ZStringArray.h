// Array of length-prefixed strings of a fixed maximum length (at most 255):
// each element is the length byte plus room for the maximum.
#pragma once

#include "foundation/ZArray.h"

class ZStringArray : public ZArray {
 public:
  class Iterator : public ZArray::Iterator {
   public:
    explicit Iterator(ZStringArray* array, UInt32 start = 0) : ZArray::Iterator(array, start) {}
    // The next or previous string cut to `maximum`; false at either end.
    bool NextString(StringPtr buffer, UInt8 maximum = 255);
    bool PreviousString(StringPtr buffer, UInt8 maximum = 255);
  };

  ZStringArray() {}
  ZStringArray(UInt8 maximumLength, UInt32 growthStep, UInt32 flags);
  ZStringArray(const ZStringArray& source) : ZArray(source) {}

  static OSErr Create(UInt8 maximumLength, UInt32 growthStep, UInt32 flags, ZStringArray** outArray);

  OSErr Clone(ZArray** outCopy) const override;
  // Strings are stored cut to the array's maximum length.
  virtual OSErr InsertString(ConstStr255Param string, UInt32 index);
  virtual OSErr AppendString(ConstStr255Param string, UInt32* outIndex = nullptr);
  // The index must be below the count.
  virtual void SetString(ConstStr255Param string, UInt32 index);
  // The string cut to `maximum`; the empty string when there is none.
  virtual void GetString(StringPtr buffer, UInt32 index, UInt8 maximum = 255) const;

  UInt8 GetMaximumLength() const { return fElementSize ? UInt8(fElementSize - 1) : 0; }

  // Comparisons for ZArray::Sort.
  // Byte order; a common prefix puts the shorter string first.
  static SInt32 CompareExact(const void* a, const void* b, void* userData);
  // The same with ASCII letters folded to lower case.
  static SInt32 CompareNoCase(const void* a, const void* b, void* userData);
  // The system's international order; the user data is the sort table handle.
  static SInt32 CompareInternational(const void* a, const void* b, void* userData);

 private:
  void Store(ConstStr255Param string, UInt32 index);
};
