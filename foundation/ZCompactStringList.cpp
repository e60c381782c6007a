/*
 * Packs strings into a ZArray whose element is one byte, so the inherited count is the number of
 * bytes in use and fStringCount counts the strings. Appending writes at the end of the block.
 * Every walk, by index, by offset or by iterator, steps from one length prefix to the next through
 * StoredSize, so an index costs a walk from the start while an offset is reached directly.
 */
#include "foundation/ZCompactStringList.h"

#include <cstring>
#include <new>

#include "platform/toolbox/BigEndian.h"

ZCompactStringList::ZCompactStringList() : fLastAppendOffset(0), fStringCount(0), fMode(0) {}

ZCompactStringList::ZCompactStringList(UInt32 growthStep, UInt8 mode, UInt32 flags)
    : ZCompactStringList() {
  Init(growthStep, mode, flags);
}

// The base is default-constructed, not copied, because CopyInto needs an uninitialised
// destination.
ZCompactStringList::ZCompactStringList(const ZCompactStringList& source)
    : ZArray(), fLastAppendOffset(0), fStringCount(0), fMode(0) {
  source.CopyInto(*this);
}

OSErr ZCompactStringList::Create(UInt32 growthStep, UInt8 mode, UInt32 flags,
                                 ZCompactStringList** outList) {
  *outList = nullptr;
  ZCompactStringList* list = new (std::nothrow) ZCompactStringList;
  if (list == nullptr) return memFullErr;
  OSErr err = list->Init(growthStep, mode, flags);
  if (err != noErr) {
    delete list;
    return err;
  }
  *outList = list;
  return noErr;
}

OSErr ZCompactStringList::Init(UInt32 growthStep, UInt8 mode, UInt32 flags) {
  // With an element size of 1, the growth step and the capacity are counted in bytes, not strings.
  OSErr err = ZArray::Init(1, growthStep, flags);
  if (err != noErr) return err;
  fLastAppendOffset = 0;
  fStringCount = 0;
  fMode = mode;
  return noErr;
}

OSErr ZCompactStringList::CopyInto(ZCompactStringList& destination) const {
  OSErr err = ZArray::CopyInto(destination);
  if (err != noErr) return err;
  destination.fLastAppendOffset = fLastAppendOffset;
  destination.fStringCount = fStringCount;
  destination.fMode = fMode;
  return noErr;
}

OSErr ZCompactStringList::Clone(ZArray** outCopy) const {
  *outCopy = nullptr;
  ZCompactStringList* copy = new (std::nothrow) ZCompactStringList;
  if (copy == nullptr) return memFullErr;
  OSErr err = CopyInto(*copy);
  if (err != noErr) {
    delete copy;
    return err;
  }
  *outCopy = copy;
  return noErr;
}

// p must point at a prefix, not into the text. A prefix of 00 03 gives 5 bytes in mode 1 and 8 in
// mode 2.
UInt32 ZCompactStringList::StoredSize(const void* p) const {
  const UInt8* s = static_cast<const UInt8*>(p);
  switch (fMode) {
    case kCompactPascalStrings: return UInt32(s[0]) + 1;
    case kCompactLongStrings: return UInt32(GetBE16(s)) + 2;
    default: return 2 * UInt32(GetBE16(s)) + 2;
  }
}

OSErr ZCompactStringList::AppendString(const void* string, UInt32* outOffset) {
  if (fStorage == nullptr) return kArrayNotInitializedErr;
  UInt32 size = StoredSize(string);
  // Summed in 64 bits so that a huge list is refused instead of wrapping round to a small size.
  UInt64 needed = UInt64(fCount) + size;
  if (needed > UINT32_MAX) return memFullErr;
  if (needed > fCapacity) {
    // A fixed or locked list cannot grow: refuse rather than write past it.
    if (fLocked || IsFixed()) return kArrayFullErr;
    // Rounds up to a whole number of growth steps: with a step of 256, 256 bytes needed give 256
    // and 257 give 512.
    UInt64 capacity = UInt64(fGrowthStep) * ((needed - 1) / fGrowthStep + 1);
    if (capacity > UINT32_MAX) return memFullErr;
    OSErr err = SetCapacity(UInt32(capacity));
    if (err != noErr) return err;
  }
  // The source must not lie in this list's own block, which SetCapacity may just have moved.
  std::memcpy(fStorage + fCount, string, size);
  fLastAppendOffset = fCount;
  if (outOffset != nullptr) *outOffset = fCount;
  fCount += size;
  ++fStringCount;
  return noErr;
}

// The buffer must have room for the prefix plus `maximum` characters, or twice `maximum` bytes of
// text in mode 2.
const UInt8* ZCompactStringList::GetStringAtOffset(void* buffer, UInt32 offset, UInt16 maximum) const {
  UInt8* out = static_cast<UInt8*>(buffer);
  const UInt8* p = PtrAtOffset(offset);
  if (p == nullptr) {
    out[0] = 0;
    if (fMode != kCompactPascalStrings) out[1] = 0;
    return nullptr;
  }
  UInt32 prefix = fMode == kCompactPascalStrings ? 1 : 2;
  UInt32 unit = fMode == kCompactUnicodeStrings ? 2 : 1;
  // An offset inside a string reads a stray length: never read past the bytes in use.
  UInt32 rest = fCount - offset;
  UInt32 n = 0;
  if (rest >= prefix) {
    n = fMode == kCompactPascalStrings ? p[0] : GetBE16(p);
    // In mode 2 with 7 bytes left, a stray length of 40 is cut to (7 - 2) / 2 = 2 units.
    if (n > (rest - prefix) / unit) n = (rest - prefix) / unit;
  }
  if (n > maximum) n = maximum;
  // The prefix is written from the cut length, so the copy is a valid stored string by itself.
  if (prefix == 1)
    out[0] = UInt8(n);
  else
    PutBE16(out, UInt16(n));
  std::memcpy(out + prefix, p + prefix, size_t(n) * unit);
  return p;
}

void ZCompactStringList::UndoLastAppend() {
  // After an undo both values are equal, so a second call does nothing until another append moves
  // them apart.
  if (fLastAppendOffset < fCount) {
    fCount = fLastAppendOffset;
    --fStringCount;
  }
}

const UInt8* ZCompactStringList::PtrAtOffset(UInt32 offset) const {
  if (fStorage == nullptr || offset >= fCount) return nullptr;
  return fStorage + offset;
}

void ZCompactStringList::RemoveAllStrings() {
  fLastAppendOffset = 0;
  fStringCount = 0;
  ZArray::RemoveAll();
}

SInt32 ZCompactStringList::OffsetOfIndex(UInt32 index) const {
  if (fStorage == nullptr || index >= fStringCount) return -1;
  UInt32 offset = 0;
  for (UInt32 i = 0; i < index; ++i) offset += StoredSize(fStorage + offset);
  return SInt32(offset);
}

// Stops at the first string start at or past the offset. With Pascal strings of 2 and 1
// characters, offset 3 gives 1, while offset 2 is stepped over and gives -1.
SInt32 ZCompactStringList::IndexOfOffset(UInt32 offset) const {
  if (fStorage == nullptr || offset >= fCount) return -1;
  UInt32 at = 0;
  SInt32 index = 0;
  while (at < offset) {
    at += StoredSize(fStorage + at);
    ++index;
  }
  return at == offset ? index : -1;
}

// The position is a plain byte offset, so strings appended during the walk are still reached. The
// returned pointer holds only until the block is reallocated.
bool ZCompactStringList::Iterator::NextPtr(const UInt8** outString) {
  if (fList == nullptr || fOffset >= fList->GetCount()) return false;
  const UInt8* p = fList->PtrAtOffset(fOffset);
  *outString = p;
  fOffset += fList->StoredSize(p);
  return true;
}

bool ZCompactStringList::Iterator::NextString(void* buffer, UInt16 maximum) {
  if (fList == nullptr || fOffset >= fList->GetCount()) return false;
  const UInt8* p = fList->GetStringAtOffset(buffer, fOffset, maximum);
  // Advances by the stored string, not the cut copy, or the next read would start inside the text.
  fOffset += fList->StoredSize(p);
  return true;
}
