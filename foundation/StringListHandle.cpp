// 'STR#'-shaped string lists in a relocatable block: a 16-bit big-endian
// count, then the length-prefixed strings back to back.
#include <cstring>

#include "foundation/PascalStrings.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// Offset of entry `index` (1-based) or -1 when the block does not hold it
// whole. The block may come from a file, so every length is checked.
long OffsetOfEntry(Handle list, UInt16 index) {
  const Size size = GetHandleSize(list);
  if (size < 2 || *list == nullptr) return -1;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*list);
  if (index == 0 || index > GetBE16(bytes)) return -1;
  long offset = 2;
  for (UInt16 i = 1;; ++i) {
    if (offset >= size || offset + 1 + bytes[offset] > size) return -1;
    if (i == index) return offset;
    offset += 1 + bytes[offset];
  }
}

}  // namespace

Handle NewStringListHandle() { return NewHandleClear(2); }

void DisposeStringListHandle(Handle list) {
  if (list != nullptr) DisposeHandle(list);
}

UInt16 AppendToStringListHandle(Handle list, ConstStr255Param string) {
  if (list == nullptr || string == nullptr) return 0;
  const Size oldSize = GetHandleSize(list);
  if (oldSize < 2 || *list == nullptr) return 0;
  const UInt16 count = GetBE16(reinterpret_cast<const UInt8*>(*list));
  if (count == 0xFFFF) return 0;  // the count field is full
  Str255 copy;  // the string may live inside the block that moves
  std::memcpy(copy, string, size_t(string[0]) + 1);
  SetHandleSize(list, oldSize + 1 + copy[0]);
  if (MemError() != noErr) return 0;
  UInt8* bytes = reinterpret_cast<UInt8*>(*list);
  std::memcpy(bytes + oldSize, copy, size_t(copy[0]) + 1);
  PutBE16(bytes, UInt16(count + 1));
  return UInt16(count + 1);
}

UInt16 FindInStringListHandle(Handle list, ConstStr255Param string) {
  if (list == nullptr || string == nullptr) return 0;
  const Size size = GetHandleSize(list);
  if (size < 2 || *list == nullptr) return 0;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*list);
  const UInt16 count = GetBE16(bytes);
  long offset = 2;
  for (UInt16 i = 1; i <= count && i != 0; ++i) {
    if (offset >= size || offset + 1 + bytes[offset] > size) return 0;
    if (bytes[offset] == string[0] && std::memcmp(bytes + offset + 1, string + 1, string[0]) == 0) return i;
    offset += 1 + bytes[offset];
  }
  return 0;
}

void GetFromStringListHandle(Handle list, UInt16 index, StringPtr target) {
  if (target == nullptr) return;
  target[0] = 0;
  if (list == nullptr) return;
  const long offset = OffsetOfEntry(list, index);
  if (offset < 0) return;
  const UInt8* entry = reinterpret_cast<const UInt8*>(*list) + offset;
  std::memcpy(target, entry, size_t(entry[0]) + 1);
}
