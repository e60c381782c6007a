#include "foundation/ZStringArray.h"

#include <cstring>
#include <new>

#include "foundation/PascalStrings.h"
#include "platform/text/TextUtilities.h"

ZStringArray::ZStringArray(UInt8 maximumLength, UInt32 growthStep, UInt32 flags) {
  Init(UInt32(maximumLength) + 1, growthStep, flags);
}

OSErr ZStringArray::Create(UInt8 maximumLength, UInt32 growthStep, UInt32 flags, ZStringArray** outArray) {
  *outArray = nullptr;
  ZStringArray* array = new (std::nothrow) ZStringArray;
  if (array == nullptr) return memFullErr;
  OSErr err = array->Init(UInt32(maximumLength) + 1, growthStep, flags);
  if (err != noErr) {
    delete array;
    return err;
  }
  *outArray = array;
  return noErr;
}

OSErr ZStringArray::Clone(ZArray** outCopy) const {
  *outCopy = nullptr;
  ZStringArray* copy = new (std::nothrow) ZStringArray;
  if (copy == nullptr) return memFullErr;
  OSErr err = CopyInto(*copy);
  if (err != noErr) {
    delete copy;
    return err;
  }
  *outCopy = copy;
  return noErr;
}

void ZStringArray::Store(ConstStr255Param string, UInt32 index) {
  UInt8* element = ElementAddress(index);
  UInt8 length = string != nullptr ? string[0] : 0;
  if (length > GetMaximumLength()) length = GetMaximumLength();
  element[0] = length;
  if (length != 0) std::memmove(element + 1, string + 1, length);
  // The unused tail is zeroed so that copies of the array are deterministic.
  std::memset(element + 1 + length, 0, fElementSize - 1 - length);
}

OSErr ZStringArray::InsertString(ConstStr255Param string, UInt32 index) {
  if (index > fCount) return kArrayIndexErr;
  OSErr err = InsertSpace(index);
  if (err != noErr) return err;
  Store(string, index);
  return noErr;
}

OSErr ZStringArray::AppendString(ConstStr255Param string, UInt32* outIndex) {
  UInt32 index = fCount;
  OSErr err = InsertString(string, index);
  if (err == noErr && outIndex != nullptr) *outIndex = index;
  return err;
}

void ZStringArray::SetString(ConstStr255Param string, UInt32 index) {
  if (fStorage != nullptr) Store(string, index);
}

void ZStringArray::GetString(StringPtr buffer, UInt32 index, UInt8 maximum) const {
  if (fStorage == nullptr || index >= fCount) {
    buffer[0] = 0;
    return;
  }
  CopyPascalStringMax(ElementAddress(index), buffer, maximum);
}

SInt32 ZStringArray::CompareExact(const void* a, const void* b, void*) {
  return ComparePascalStringsExact(static_cast<ConstStr255Param>(a), static_cast<ConstStr255Param>(b));
}

SInt32 ZStringArray::CompareNoCase(const void* a, const void* b, void*) {
  return ComparePascalStringsNoCase(static_cast<ConstStr255Param>(a), static_cast<ConstStr255Param>(b));
}

SInt32 ZStringArray::CompareInternational(const void* a, const void* b, void* userData) {
  return CompareString(static_cast<ConstStr255Param>(a), static_cast<ConstStr255Param>(b),
                       static_cast<Handle>(userData));
}

bool ZStringArray::Iterator::NextString(StringPtr buffer, UInt8 maximum) {
  void* element = nullptr;
  if (!NextPtr(&element)) return false;
  CopyPascalStringMax(static_cast<ConstStr255Param>(element), buffer, maximum);
  return true;
}

bool ZStringArray::Iterator::PreviousString(StringPtr buffer, UInt8 maximum) {
  void* element = nullptr;
  if (!PreviousPtr(&element)) return false;
  CopyPascalStringMax(static_cast<ConstStr255Param>(element), buffer, maximum);
  return true;
}
