/*
 * Implements a growable array of equally sized elements that are moved about as raw bytes. A
 * non-null fStorage marks an initialized array; Init or CopyInto must set it before elements can
 * be added. Insertions go through InsertSpace, which grows the block a step at a time, opens a gap
 * and adjusts the iterators before the element is copied in; RemoveAt closes the gap and gives
 * surplus steps back. Attached iterators sit on a linked list headed by fFirstIterator, through
 * which insertions and removals keep their positions in step and the destructor cuts them loose.
 */
#include "foundation/ZArray.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"

namespace {
// Process-heap blocks; the test hook lets a test fail any one of them.
void* HeapAllocate(size_t bytes) {
  if (InjectedHeapFailure()) return nullptr;
  // A request for 0 bytes becomes 1, so a null result can only mean failure; realloc with 0 might
  // also free the block.
  return std::malloc(bytes ? bytes : 1);
}
void* HeapReallocate(void* block, size_t bytes) {
  if (InjectedHeapFailure()) return nullptr;
  return std::realloc(block, bytes ? bytes : 1);
}
}  // namespace

SInt32 CompareSInt32Elements(const void* a, const void* b, void*) {
  SInt32 x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  // Compared rather than subtracted, since the difference of two 32-bit values can overflow.
  return x < y ? -1 : (x > y ? 1 : 0);
}

SInt32 CompareUInt32Elements(const void* a, const void* b, void*) {
  UInt32 x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : (x > y ? 1 : 0);
}

SInt32 CompareSInt16Elements(const void* a, const void* b, void*) {
  SInt16 x, y;
  std::memcpy(&x, a, 2);
  std::memcpy(&y, b, 2);
  // Two 16-bit values differ by at most 65535, so the difference fits in 32 bits.
  return SInt32(x) - SInt32(y);
}

SInt32 CompareUInt16Elements(const void* a, const void* b, void*) {
  UInt16 x, y;
  std::memcpy(&x, a, 2);
  std::memcpy(&y, b, 2);
  return SInt32(x) - SInt32(y);
}

ZArray::ZArray()
    : fStorage(nullptr),
      fCapacity(0),
      fCount(0),
      fElementSize(0),
      fGrowthStep(0),
      fFlags(0),
      fLocked(false),
      fFirstIterator(nullptr) {}

// A constructor returns no status; when the copy fails, fStorage stays null and the new array
// counts as uninitialized.
ZArray::ZArray(const ZArray& source) : ZArray() { source.CopyInto(*this); }

OSErr ZArray::Create(UInt32 elementSize, UInt32 growthStep, UInt32 flags, ZArray** outArray) {
  *outArray = nullptr;
  ZArray* array = new (std::nothrow) ZArray;
  if (array == nullptr) return memFullErr;
  OSErr err = array->Init(elementSize, growthStep, flags);
  if (err != noErr) {
    delete array;
    return err;
  }
  *outArray = array;
  return noErr;
}

OSErr ZArray::Init(UInt32 elementSize, UInt32 growthStep, UInt32 flags) {
  if (fStorage != nullptr) return kArrayAlreadyInitializedErr;
  // A growth step of 0 could never make room for an element.
  if (growthStep == 0) growthStep = 1;
  UInt8* storage = static_cast<UInt8*>(HeapAllocate(size_t(growthStep) * elementSize));
  if (storage == nullptr) return MemErrorOrFull();
  fStorage = storage;
  fElementSize = elementSize;
  fGrowthStep = growthStep;
  fCapacity = growthStep;
  fCount = 0;
  // A fixed array is locked from the start, so SetCapacity leaves its block of growthStep elements
  // alone.
  fLocked = (flags & kArrayFixed) != 0;
  fFlags = flags & ~kArrayUnstoredFlag;
  return noErr;
}

OSErr ZArray::CopyInto(ZArray& destination) const {
  if (fStorage == nullptr) return kArrayNotInitializedErr;
  if (destination.fStorage != nullptr) return kArrayAlreadyInitializedErr;
  UInt8* storage = static_cast<UInt8*>(HeapAllocate(size_t(fCapacity) * fElementSize));
  if (storage == nullptr) return MemErrorOrFull();
  if (fCount != 0) std::memcpy(storage, fStorage, size_t(fCount) * fElementSize);
  destination.fStorage = storage;
  destination.fCapacity = fCapacity;
  destination.fCount = fCount;
  destination.fElementSize = fElementSize;
  destination.fGrowthStep = fGrowthStep;
  destination.fFlags = fFlags;
  destination.fLocked = fLocked;
  // The list is not copied, as those iterators belong to the source. None can be attached to the
  // destination, because attaching needs storage and it had none.
  destination.fFirstIterator = nullptr;
  return noErr;
}

OSErr ZArray::SetCapacity(UInt32 elementCount) {
  if (fStorage == nullptr) return kArrayNotInitializedErr;
  // A locked or fixed array reports success with its capacity unchanged, so callers that need room
  // must check first, as InsertSpace does.
  if (elementCount == fCapacity || fLocked || IsFixed()) return noErr;
  void* storage = HeapReallocate(fStorage, size_t(elementCount) * fElementSize);
  // When realloc fails the old block is still valid, so fStorage and the contents stay as they
  // were.
  if (storage == nullptr) return MemErrorOrFull();
  fStorage = static_cast<UInt8*>(storage);
  fCapacity = elementCount;
  return noErr;
}

OSErr ZArray::Clone(ZArray** outCopy) const {
  *outCopy = nullptr;
  ZArray* copy = new (std::nothrow) ZArray;
  if (copy == nullptr) return memFullErr;
  OSErr err = CopyInto(*copy);
  if (err != noErr) {
    delete copy;
    return err;
  }
  *outCopy = copy;
  return noErr;
}

ZArray::~ZArray() {
  // Iterators may outlive the array: each is cut loose here and then reports being at both ends.
  for (Iterator* it = fFirstIterator; it != nullptr;) {
    Iterator* next = it->fNext;
    it->fArray = nullptr;
    it->fIndex = 0;
    it->fNext = nullptr;
    it = next;
  }
  fFirstIterator = nullptr;
  std::free(fStorage);
}

void ZArray::RemoveAt(UInt32 index) {
  if (fStorage == nullptr) return;
  ShiftDown(index + 1, fCount - index - 1, 1);
  --fCount;
  // With a step of 4 and a capacity of 8, the block shrinks to 4 when the count falls to 3, not at
  // 4, so adding and removing at the boundary does not reallocate each time.
  if (UInt64(fCapacity) > UInt64(fCount) + fGrowthStep) SetCapacity(fCapacity - fGrowthStep);
  for (Iterator* it = fFirstIterator; it != nullptr; it = it->fNext) it->ElementRemoved(index);
}

OSErr ZArray::Move(UInt32 from, UInt32 to) {
  if (fStorage == nullptr) return kArrayNotInitializedErr;
  if (from == to) return noErr;
  UInt8 local[16];
  void* temp = local;
  bool scratch = false;
  if (fElementSize > sizeof(local)) {
    // An element larger than the local buffer is parked in the spare slot past the last one when
    // there is one, otherwise in a heap block; the shifts below stay within the used elements and
    // do not touch it.
    if (fCount < fCapacity) {
      temp = ElementAddress(fCount);
    } else {
      OSErr err = NewTempElement(&temp);
      if (err != noErr) return err;
      scratch = true;
    }
  }
  // Move(1, 3) turns A B C D into A C D B, and Move(3, 1) turns it into A D B C.
  CopyOut(temp, from);
  if (from < to)
    ShiftDown(from + 1, to - from, 1);
  else
    ShiftUp(to, from - to, 1);
  CopyIn(temp, to);
  if (scratch) DisposeTempElement(temp);
  return noErr;
}

void ZArray::Swap(UInt32 a, UInt32 b) { ExchangeElements(a, b); }

void ZArray::ExchangeElements(UInt32 a, UInt32 b) {
  UInt8* p = ElementAddress(a);
  UInt8* q = ElementAddress(b);
  if (p == q) return;
  // The size decides the unit: 12 bytes go as three 32-bit words, 6 as three 16-bit ones, 7 byte
  // by byte.
  if (fElementSize % 4 == 0) {
    for (UInt32 i = 0; i < fElementSize; i += 4) {
      UInt32 x, y;
      std::memcpy(&x, p + i, 4);
      std::memcpy(&y, q + i, 4);
      std::memcpy(p + i, &y, 4);
      std::memcpy(q + i, &x, 4);
    }
  } else if (fElementSize % 2 == 1) {
    for (UInt32 i = 0; i < fElementSize; ++i) {
      UInt8 x = p[i];
      p[i] = q[i];
      q[i] = x;
    }
  } else {
    for (UInt32 i = 0; i < fElementSize; i += 2) {
      UInt16 x, y;
      std::memcpy(&x, p + i, 2);
      std::memcpy(&y, q + i, 2);
      std::memcpy(p + i, &y, 2);
      std::memcpy(q + i, &x, 2);
    }
  }
}

void ZArray::RemoveAll() {
  if (fStorage == nullptr) return;
  fCount = 0;
  if (fCapacity > fGrowthStep) SetCapacity(fGrowthStep);
  for (Iterator* it = fFirstIterator; it != nullptr; it = it->fNext) it->fIndex = 0;
}

void ZArray::Compact() {
  if (fStorage == nullptr) return;
  UInt32 wanted = fCount > 1 ? fCount : 1;
  if (fCapacity > wanted) SetCapacity(wanted);
}

bool ZArray::SetLocked(bool locked) {
  bool was = fLocked;
  if (fStorage != nullptr && locked != was && !IsFixed()) fLocked = locked;
  return was;
}

OSErr ZArray::InsertAt(const void* element, UInt32 index) {
  if (index > fCount) return kArrayIndexErr;
  OSErr err = InsertSpace(index);
  if (err != noErr) return err;
  CopyIn(element, index);
  return noErr;
}

OSErr ZArray::Append(const void* element, UInt32* outIndex) {
  UInt32 index = fCount;
  OSErr err = InsertSpace(index);
  if (err != noErr) return err;
  CopyIn(element, index);
  if (outIndex != nullptr) *outIndex = index;
  return noErr;
}

void ZArray::SetAt(const void* element, UInt32 index) {
  if (fStorage != nullptr) CopyIn(element, index);
}

OSErr ZArray::NewTempElement(void** outBuffer) {
  *outBuffer = HeapAllocate(fElementSize);
  return *outBuffer != nullptr ? OSErr(noErr) : MemErrorOrFull();
}

OSErr ZArray::DisposeTempElement(void* buffer) {
  std::free(buffer);
  return noErr;
}

// The gap still holds old bytes when this returns, so the caller must fill the slot before
// anything reads it.
OSErr ZArray::InsertSpace(UInt32 index) {
  if (fStorage == nullptr) return kArrayNotInitializedErr;
  if (index > fCount) return kArrayIndexErr;
  if (fCount >= fCapacity) {
    // A full array that may not be reallocated refuses rather than writing
    // past its block.
    if (fLocked || IsFixed()) return kArrayFullErr;
    // Capacities are 32-bit; without this test the sum could wrap to a small value and shrink the
    // block.
    if (UInt64(fCapacity) + fGrowthStep > UINT32_MAX) return memFullErr;
    OSErr err = SetCapacity(fCapacity + fGrowthStep);
    if (err != noErr) return err;
  }
  if (index < fCount) ShiftUp(index, fCount - index, 1);
  ++fCount;
  for (Iterator* it = fFirstIterator; it != nullptr; it = it->fNext) it->ElementInserted(index);
  return noErr;
}

// The pointer stays good only until the block is reallocated, which an insertion, a removal or
// Compact may do.
void* ZArray::GetPtr(UInt32 index) const {
  return fStorage != nullptr ? ElementAddress(index) : nullptr;
}

void ZArray::CopyIn(const void* element, UInt32 index) {
  std::memmove(ElementAddress(index), element, fElementSize);
}

void ZArray::CopyOut(void* buffer, UInt32 index) const {
  std::memmove(buffer, ElementAddress(index), fElementSize);
}

void ZArray::ShiftUp(UInt32 first, UInt32 runLength, UInt32 places) {
  if (runLength == 0 || places == 0) return;
  std::memmove(ElementAddress(first + places), ElementAddress(first),
               size_t(runLength) * fElementSize);
}

void ZArray::ShiftDown(UInt32 first, UInt32 runLength, UInt32 places) {
  if (runLength == 0 || places == 0) return;
  std::memmove(ElementAddress(first - places), ElementAddress(first),
               size_t(runLength) * fElementSize);
}

SInt32 ZArray::FindFirst(ZArrayPredicate predicate, void* userData) const {
  if (fStorage == nullptr) return -1;
  for (UInt32 i = 0; i < fCount; ++i)
    if (predicate(ElementAddress(i), userData)) return SInt32(i);
  return -1;
}

SInt32 ZArray::FindLast(ZArrayPredicate predicate, void* userData) const {
  if (fStorage == nullptr) return -1;
  for (UInt32 i = fCount; i > 0; --i)
    if (predicate(ElementAddress(i - 1), userData)) return SInt32(i - 1);
  return -1;
}

void ZArray::Sort(ZArrayComparison comparison, void* userData) {
  if (fStorage == nullptr) return;
  QuickSort(0, fCount, comparison, userData);
}

// first + count must not pass fCount. Iterators keep their index while elements move beneath them.
void ZArray::SortRange(UInt32 first, UInt32 count, ZArrayComparison comparison, void* userData) {
  if (fStorage == nullptr) return;
  QuickSort(first, first + count, comparison, userData);
}

// Quicksort of [lo, hi). The pivot choice and the partition are kept exactly
// as they are: the order in which equal elements end depends on them.
void ZArray::QuickSort(UInt32 lo, UInt32 hi, ZArrayComparison comparison, void* userData) {
  auto cmp = [&](UInt32 a, UInt32 b) {
    return comparison(ElementAddress(a), ElementAddress(b), userData);
  };
  while (hi - lo > 1) {
    if (hi - lo <= 12) {
      SelectionSort(lo, hi, comparison, userData);
      return;
    }
    UInt32 mid = UInt32((UInt64(lo) + hi) / 2);
    UInt32 last = hi - 1;
    if (cmp(lo, mid) < 0) {
      if (cmp(mid, last) < 0)
        ExchangeElements(lo, mid);
      else if (cmp(lo, last) > 0)
        ExchangeElements(lo, last);
    } else if (cmp(lo, last) < 0) {
      if (cmp(mid, last) < 0)
        ExchangeElements(lo, mid);
      else
        ExchangeElements(lo, last);
    }

    // i climbs over smaller elements and j descends over larger ones; both stop at an equal one,
    // so runs of equal elements are split between the sides.
    UInt32 i = lo;
    UInt32 j = hi;
    for (;;) {
      do {
        ++i;
      } while (i < hi && cmp(i, lo) < 0);
      do {
        --j;
      } while (j > lo && cmp(j, lo) > 0);
      if (i >= j) break;
      ExchangeElements(i, j);
    }

    if (j == lo) {  // the pivot is the smallest element
      ++lo;
      continue;
    }
    // j stands on an element not above the pivot, so this puts the pivot in its final place, and
    // both sides can leave it out.
    ExchangeElements(lo, j);
    // Recurse into the smaller side so that the stack stays shallow.
    if (j - lo < hi - (j + 1)) {
      QuickSort(lo, j, comparison, userData);
      lo = j + 1;
    } else {
      QuickSort(j + 1, hi, comparison, userData);
      hi = j;
    }
  }
}

void ZArray::SelectionSort(UInt32 lo, UInt32 hi, ZArrayComparison comparison, void* userData) {
  // m moves only to a strictly smaller element, so the first of several equal minima is chosen; an
  // exchange may still carry an element past its equals.
  for (UInt32 p = lo; p + 1 < hi; ++p) {
    UInt32 m = p;
    for (UInt32 k = p + 1; k < hi; ++k)
      if (comparison(ElementAddress(m), ElementAddress(k), userData) > 0) m = k;
    if (m != p) ExchangeElements(p, m);
  }
}

// Iterator

ZArray::Iterator::Iterator(ZArray* array, UInt32 start) : fArray(nullptr), fIndex(0), fNext(nullptr) {
  if (array != nullptr && array->fStorage != nullptr)
    Attach(array, start < array->fCount ? start : array->fCount);
}

ZArray::Iterator::Iterator(const Iterator& source) : fArray(nullptr), fIndex(0), fNext(nullptr) {
  if (source.fArray != nullptr) Attach(source.fArray, source.fIndex);
}

// New iterators go to the head of the list. The array keeps this object's address, so the iterator
// must stay where it is while attached.
void ZArray::Iterator::Attach(ZArray* array, UInt32 index) {
  fArray = array;
  fIndex = index;
  fNext = array->fFirstIterator;
  array->fFirstIterator = this;
}

void ZArray::Iterator::Detach() {
  if (fArray != nullptr) {
    // link points at the pointer that leads to this iterator, be it the head or another's fNext,
    // so one assignment unlinks either.
    Iterator** link = &fArray->fFirstIterator;
    while (*link != nullptr && *link != this) link = &(*link)->fNext;
    if (*link == this) *link = fNext;
  }
  fArray = nullptr;
  fIndex = 0;
  fNext = nullptr;
}

bool ZArray::Iterator::AtStart() const { return fArray == nullptr || fIndex == 0; }

bool ZArray::Iterator::AtEnd() const { return fArray == nullptr || fIndex >= fArray->fCount; }

void ZArray::Iterator::SetIndex(UInt32 index) {
  if (fArray != nullptr) fIndex = index < fArray->fCount ? index : fArray->fCount;
}

// fIndex stands between elements: Next returns the one after it and Previous the one before, so
// calling them in turn returns the same element twice.
bool ZArray::Iterator::Next(void* buffer) {
  if (fArray == nullptr || fIndex >= fArray->fCount) return false;
  if (buffer != nullptr) fArray->CopyOut(buffer, fIndex);
  ++fIndex;
  return true;
}

bool ZArray::Iterator::Previous(void* buffer) {
  if (fArray == nullptr || fIndex == 0) return false;
  --fIndex;
  if (buffer != nullptr) fArray->CopyOut(buffer, fIndex);
  return true;
}

bool ZArray::Iterator::NextPtr(void** outElement) {
  if (fArray == nullptr || fIndex >= fArray->fCount) return false;
  *outElement = fArray->GetPtr(fIndex);
  ++fIndex;
  return true;
}

bool ZArray::Iterator::PreviousPtr(void** outElement) {
  if (fArray == nullptr || fIndex == 0) return false;
  --fIndex;
  *outElement = fArray->GetPtr(fIndex);
  return true;
}

void ZArray::Iterator::ElementInserted(UInt32 index) {
  // An insertion exactly at fIndex leaves it alone, so the new element is the one Next returns.
  if (index < fIndex) ++fIndex;
}

void ZArray::Iterator::ElementRemoved(UInt32 index) {
  // With fIndex 3, removing 2 gives 2 and the same element stays next; removing 3 leaves 3, which
  // now holds the element that followed.
  if (index < fIndex) --fIndex;
}
