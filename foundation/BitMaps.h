// Bit maps in plain byte blocks, in the order of HFS allocation bitmaps and
// B-tree node maps: bit 0 is the most significant bit of byte 0, bit 8 the
// most significant bit of byte 1, and so on.
//
// The functions know nothing of the block's length: the caller gives every
// range, and each function touches only the bytes that hold the bits of its
// range. Bit numbers are 32-bit (an HFS Plus volume has at most 2^32 - 1
// allocation blocks); ranges are worked out in 64 bits, so a range may end
// exactly at bit 2^32.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

Boolean TestBit(const void* map, UInt32 bit);
void SetBit(void* map, UInt32 bit);
void ClearBit(void* map, UInt32 bit);
// Set or clear the bit; the answer is whether it was set before.
Boolean TestAndSetBit(void* map, UInt32 bit);
Boolean TestAndClearBit(void* map, UInt32 bit);

// Bits first ... first + count - 1; nothing for count 0.
void SetBitRange(void* map, UInt32 firstBit, UInt32 count);
void ClearBitRange(void* map, UInt32 firstBit, UInt32 count);
UInt32 CountSetBits(const void* map, UInt32 firstBit, UInt32 count);

// The lowest clear (set) bit n with start <= n < end. False when there is
// none, also when start >= end (the map is then not read). outBit may be null.
Boolean FindFirstClearBit(const void* map, UInt32 endBit, UInt32 startBit, UInt32* outBit);
Boolean FindFirstSetBit(const void* map, UInt32 endBit, UInt32 startBit, UInt32* outBit);
// The highest clear (set) bit n with n <= from; false when there is none.
Boolean FindLastClearBit(const void* map, UInt32 fromBit, UInt32* outBit);
Boolean FindLastSetBit(const void* map, UInt32 fromBit, UInt32* outBit);

// Operation codes of CombineBitMaps.
enum : UInt8 {
  kBitMapAnd = 0,
  kBitMapOr = 1,
  kBitMapXor = 2,
  kBitMapAndNot = 3,  // first AND NOT second
};

// destination bit n = first bit n (operation) second bit n for n < count; the
// destination's bits beyond the count in its last partial byte are kept. An
// unknown operation changes nothing.
void CombineBitMaps(const void* first, const void* second, UInt32 count, UInt8 operation,
                    void* destination);
