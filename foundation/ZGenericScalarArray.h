// Array of scalar values (pointers) with by-value access.
#pragma once

#include <cstring>

#include "foundation/ZGenericArray.h"

template <class T>
class ZGenericScalarArray : public ZGenericArray<T> {
 public:
  ZGenericScalarArray() {}
  ZGenericScalarArray(UInt32 growthStep, UInt32 flags) : ZGenericArray<T>(growthStep, flags) {}
  ZGenericScalarArray(const ZGenericScalarArray& source) : ZGenericArray<T>(source) {}
  ~ZGenericScalarArray() override {}

  static OSErr Create(UInt32 growthStep, UInt32 flags, ZGenericScalarArray** outArray) {
    *outArray = nullptr;
    ZGenericScalarArray* array = new (std::nothrow) ZGenericScalarArray;
    if (array == nullptr) return memFullErr;
    OSErr err = array->Init(sizeof(T), growthStep, flags);
    if (err != noErr) {
      delete array;
      return err;
    }
    *outArray = array;
    return noErr;
  }

  // A plain scalar array holding the same values; nothing is retained.
  OSErr Clone(ZArray** outCopy) const override {
    *outCopy = nullptr;
    ZGenericScalarArray* copy = new (std::nothrow) ZGenericScalarArray;
    if (copy == nullptr) return memFullErr;
    OSErr err = this->CopyInto(*copy);
    if (err != noErr) {
      delete copy;
      return err;
    }
    *outCopy = copy;
    return noErr;
  }

  virtual OSErr InsertValueAt(T value, UInt32 index) {
    if (index > this->fCount) return kArrayIndexErr;
    OSErr err = this->InsertSpace(index);
    if (err != noErr) return err;
    Store(value, index);
    return noErr;
  }

  virtual OSErr AppendValue(T value, UInt32* outIndex = nullptr) {
    UInt32 index = this->fCount;
    OSErr err = this->InsertSpace(index);
    if (err != noErr) return err;
    Store(value, index);
    if (outIndex != nullptr) *outIndex = index;
    return noErr;
  }

  // The index must be below the count. Not virtual, so that the typed
  // pointer arrays can answer their own pointer type under the same name.
  T ValueAt(UInt32 index) const {
    if (this->fStorage == nullptr) return T();
    return Load(index);
  }

  // An index at or past the count is ignored.
  virtual void SetValueAt(T value, UInt32 index) {
    if (index < this->fCount) Store(value, index);
  }

  virtual SInt32 IndexOfValue(T value) const {
    if (this->fStorage == nullptr) return -1;
    for (UInt32 i = 0; i < this->fCount; ++i)
      if (Load(i) == value) return SInt32(i);
    return -1;
  }

 protected:
  T Load(UInt32 index) const {
    T value;
    std::memcpy(&value, this->ElementAddress(index), sizeof(T));
    return value;
  }
  void Store(T value, UInt32 index) { std::memcpy(this->ElementAddress(index), &value, sizeof(T)); }
};
