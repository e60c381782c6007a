// Typed pointer array: ZGenericPtrArray<T*> stores T pointers in a ZPtrArray.
#pragma once

#include "foundation/ZPtrArray.h"
#include "foundation/ZPtrArrayIterator.h"

template <class P>
class ZGenericPtrArray;

template <class T>
class ZGenericPtrArray<T*> : public ZPtrArray {
 public:
  class Iterator : public ZPtrArrayIterator {
   public:
    explicit Iterator(ZGenericPtrArray* array, UInt32 start = 0) : ZPtrArrayIterator(array, start) {}
    T* NextValue() { return FromItem(ZPtrArrayIterator::NextValue()); }
    T* PreviousValue() { return FromItem(ZPtrArrayIterator::PreviousValue()); }
  };

  ZGenericPtrArray() {}
  ZGenericPtrArray(UInt32 growthStep, UInt32 flags) : ZPtrArray(growthStep, flags) {}
  ZGenericPtrArray(const ZGenericPtrArray& source) : ZPtrArray(source) {}
  ~ZGenericPtrArray() override {}

  static OSErr Create(UInt32 growthStep, UInt32 flags, ZGenericPtrArray** outArray) {
    *outArray = nullptr;
    ZGenericPtrArray* array = new (std::nothrow) ZGenericPtrArray;
    if (array == nullptr) return memFullErr;
    OSErr err = array->Init(sizeof(ZPtrArrayItem*), growthStep, flags);
    if (err != noErr) {
      delete array;
      return err;
    }
    *outArray = array;
    return noErr;
  }

  // Typed forms of the by-value operations; they go through the virtual
  // table, so the retaining arrays' overrides apply. They hide the untyped
  // forms on purpose (a typed array takes T pointers only), which clang
  // would report as an oversight.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  OSErr InsertValueAt(T* value, UInt32 index) { return Base()->InsertValueAt(ToItem(value), index); }
  OSErr AppendValue(T* value, UInt32* outIndex = nullptr) {
    return Base()->AppendValue(ToItem(value), outIndex);
  }
  T* ValueAt(UInt32 index) const { return FromItem(Base()->ValueAt(index)); }
  void SetValueAt(T* value, UInt32 index) { Base()->SetValueAt(ToItem(value), index); }
  SInt32 IndexOfValue(T* value) const { return Base()->IndexOfValue(ToItem(value)); }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

  static ZPtrArrayItem* ToItem(T* p) { return reinterpret_cast<ZPtrArrayItem*>(p); }
  static T* FromItem(ZPtrArrayItem* p) { return reinterpret_cast<T*>(p); }

 private:
  ZPtrArray* Base() { return this; }
  const ZPtrArray* Base() const { return this; }
};
