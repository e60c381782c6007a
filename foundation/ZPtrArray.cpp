#include "foundation/ZPtrArray.h"

ZPtrArray::~ZPtrArray() {}

OSErr ZPtrArray::Create(UInt32 growthStep, UInt32 flags, ZPtrArray** outArray) {
  *outArray = nullptr;
  ZPtrArray* array = new (std::nothrow) ZPtrArray;
  if (array == nullptr) return memFullErr;
  OSErr err = array->Init(sizeof(ZPtrArrayItem*), growthStep, flags);
  if (err != noErr) {
    delete array;
    return err;
  }
  *outArray = array;
  return noErr;
}
