// Array kept in the order of a comparison, with binary search. InsertAt and
// SetAt store where they are told and can break the order.
#pragma once

#include "foundation/ZArray.h"

// comparison (key, element, user data): negative when the key sorts first.
typedef SInt32 (*ZSortedArrayComparison)(const void* key, const void* element, void* userData);

// Which of several equal elements a search names.
enum : UInt8 {
  kSortedPlaceMet = 0,    // the one the binary search met
  kSortedPlaceFirst = 1,  // the first: appends go before all equal elements
  kSortedPlaceLast = 2,   // the last: appends go after all equal elements
};

class ZSortedArray : public ZArray {
 public:
  ZSortedArray();
  ZSortedArray(UInt32 elementSize, ZSortedArrayComparison comparison, void* userData, bool unique,
               UInt32 growthStep, UInt32 flags);
  ZSortedArray(const ZSortedArray& source);

  static OSErr Create(UInt32 elementSize, ZSortedArrayComparison comparison, void* userData,
                      bool unique, UInt32 growthStep, UInt32 flags, ZSortedArray** outArray);
  OSErr Init(UInt32 elementSize, ZSortedArrayComparison comparison, void* userData, bool unique,
             UInt32 growthStep, UInt32 flags);
  OSErr CopyInto(ZSortedArray& destination) const;

  OSErr Clone(ZArray** outCopy) const override;
  // Inserts at the element's place; kSortedArrayDuplicateErr when the array is
  // unique and holds an equal key. The index is handed out in both cases.
  OSErr Append(const void* element, UInt32* outIndex = nullptr) override;

  // A new comparison re-sorts the array with it.
  void SetComparison(ZSortedArrayComparison comparison);
  void SetUserData(void* userData, bool resort);
  void SetEqualKeyPlacement(UInt8 placement) { fPlacement = placement; }

  // Binary search; the index is the equal element's (see placement) or the
  // insertion point of an absent key.
  bool Search(const void* key, UInt32* outIndex = nullptr) const;
  // Search, and copy the stored element over the key buffer when found.
  bool Find(void* keyBuffer, UInt32* outIndex = nullptr) const;

  ZSortedArrayComparison GetComparison() const { return fComparison; }
  void* GetUserData() const { return fUserData; }
  bool IsUnique() const { return fUnique; }
  UInt8 GetEqualKeyPlacement() const { return fPlacement; }

 private:
  ZSortedArrayComparison fComparison;
  void* fUserData;
  bool fUnique;
  UInt8 fPlacement;
};
