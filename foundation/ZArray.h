// The library's one container: a growable array of fixed-size elements in one
// block of the process heap, with live iterators that stay on their element
// while the array changes, an in-place quicksort and linear searches.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Results of the container family.
enum : OSErr {
  kArrayNotInitializedErr = 26001,      // the array has no storage
  kArrayAlreadyInitializedErr = 26002,  // Init of an initialised array
  kArrayIndexErr = 26003,               // insertion index beyond the count
  kSortedArrayDuplicateErr = 26004,     // a unique sorted array holds the key already
  kArrayFullErr = 26005,                // full, and fixed or locked: it may not grow
};

// Array flags. Other bits are kept with the array and change nothing.
enum : UInt32 {
  kArrayFixed = 0x800,       // never reallocated; the lock cannot change
  kArrayUnstoredFlag = 0x200,  // cleared by Init
};

// predicate (element, user data): true accepts the element.
typedef Boolean (*ZArrayPredicate)(const void* element, void* userData);
// comparison (a, b, user data): negative when a sorts before b, 0 when equal.
typedef SInt32 (*ZArrayComparison)(const void* a, const void* b, void* userData);

SInt32 CompareSInt32Elements(const void* a, const void* b, void* userData);
SInt32 CompareUInt32Elements(const void* a, const void* b, void* userData);
SInt32 CompareSInt16Elements(const void* a, const void* b, void* userData);
SInt32 CompareUInt16Elements(const void* a, const void* b, void* userData);

class ZArray {
 public:
  class Iterator;

  ZArray();
  ZArray(const ZArray& source);
  ZArray& operator=(const ZArray&) = delete;

  static OSErr Create(UInt32 elementSize, UInt32 growthStep, UInt32 flags, ZArray** outArray);
  OSErr Init(UInt32 elementSize, UInt32 growthStep, UInt32 flags);
  // Copies this array into an uninitialised one (with an empty iterator list).
  OSErr CopyInto(ZArray& destination) const;
  // Reallocates to that many elements; 0 without change when locked or fixed.
  OSErr SetCapacity(UInt32 elementCount);

  // Virtual operations, in the order subclasses rely on.
  virtual OSErr Clone(ZArray** outCopy) const;
  virtual ~ZArray();
  virtual void RemoveAt(UInt32 index);
  virtual OSErr Move(UInt32 from, UInt32 to);
  virtual void Swap(UInt32 a, UInt32 b);
  virtual void RemoveAll();
  virtual void Compact();
  virtual bool SetLocked(bool locked);
  virtual OSErr InsertAt(const void* element, UInt32 index);
  virtual OSErr Append(const void* element, UInt32* outIndex = nullptr);
  virtual void SetAt(const void* element, UInt32 index);
  virtual OSErr NewTempElement(void** outBuffer);
  virtual OSErr DisposeTempElement(void* buffer);
  virtual OSErr InsertSpace(UInt32 index);
  virtual void* GetPtr(UInt32 index) const;
  virtual void CopyIn(const void* element, UInt32 index);
  virtual void CopyOut(void* buffer, UInt32 index) const;
  virtual void ShiftUp(UInt32 first, UInt32 runLength, UInt32 places);
  virtual void ShiftDown(UInt32 first, UInt32 runLength, UInt32 places);
  virtual SInt32 FindFirst(ZArrayPredicate predicate, void* userData) const;
  virtual SInt32 FindLast(ZArrayPredicate predicate, void* userData) const;
  virtual void Sort(ZArrayComparison comparison, void* userData);
  virtual void SortRange(UInt32 first, UInt32 count, ZArrayComparison comparison, void* userData);

  bool IsInitialized() const { return fStorage != nullptr; }
  UInt32 GetCount() const { return fCount; }
  UInt32 GetElementSize() const { return fElementSize; }
  void* GetStorage() const { return fStorage; }
  UInt32 GetCapacity() const { return fCapacity; }
  UInt32 GetGrowthStep() const { return fGrowthStep; }
  UInt32 GetFlags() const { return fFlags; }
  bool IsLocked() const { return fLocked; }
  bool IsFixed() const { return (fFlags & kArrayFixed) != 0; }

 protected:
  UInt8* ElementAddress(UInt32 index) const { return fStorage + size_t(index) * fElementSize; }
  void ExchangeElements(UInt32 a, UInt32 b);

  UInt8* fStorage;
  UInt32 fCapacity;
  UInt32 fCount;
  UInt32 fElementSize;
  UInt32 fGrowthStep;
  UInt32 fFlags;
  bool fLocked;
  Iterator* fFirstIterator;

 private:
  void QuickSort(UInt32 lo, UInt32 hi, ZArrayComparison comparison, void* userData);
  void SelectionSort(UInt32 lo, UInt32 hi, ZArrayComparison comparison, void* userData);
};

// Position in an array that follows its element across inserts and removes.
class ZArray::Iterator {
 public:
  explicit Iterator(ZArray* array, UInt32 start = 0);
  Iterator(const Iterator& source);
  Iterator& operator=(const Iterator&) = delete;
  ~Iterator() { Detach(); }

  bool AtStart() const;
  bool AtEnd() const;
  void SetIndex(UInt32 index);
  bool Next(void* buffer);
  bool Previous(void* buffer);
  bool NextPtr(void** outElement);
  bool PreviousPtr(void** outElement);
  // Only the array calls these two.
  void ElementInserted(UInt32 index);
  void ElementRemoved(UInt32 index);
  void Detach();

  ZArray* GetArray() const { return fArray; }
  UInt32 GetIndex() const { return fIndex; }

 private:
  friend class ZArray;
  void Attach(ZArray* array, UInt32 index);

  ZArray* fArray;
  UInt32 fIndex;
  Iterator* fNext;
};
