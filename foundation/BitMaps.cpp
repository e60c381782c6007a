/*
 * Sets, clears, tests, counts, finds and combines bits in byte blocks. Ranges are split into
 * masked partial bytes at the edges and whole bytes or 64-bit words between them, so bits outside
 * a range are neither changed nor counted. The four public searches wrap two templates, which
 * invert the loaded bits when a clear one is wanted and so need only look for a 1. Nothing here is
 * atomic: the test-and-set forms are a plain read followed by a plain write.
 */
#include "foundation/BitMaps.h"

#include <cstring>

#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/BigEndian.h"

// Long ranges go by 64-bit words loaded big-endian, so that the word's most
// significant bit is the lowest bit number; every word lies inside the bytes
// of the range. The results are those of a bit-by-bit walk.

namespace {

inline const UInt8* Bytes(const void* map) { return static_cast<const UInt8*>(map); }
inline UInt8* Bytes(void* map) { return static_cast<UInt8*>(map); }
// Bit 10 gives 0x80 >> 2 = 0x20, to be used on byte 1.
inline UInt8 Mask(UInt64 bit) { return UInt8(0x80u >> (bit & 7)); }

// Bits [from, to) of one byte as a mask, 0 <= from < to <= 8.
inline UInt8 ByteMask(unsigned from, unsigned to) {
  // Example: from 2, to 5 gives 0x3F & 0x7F8 = 0x38, which is bits 2, 3 and 4.
  return UInt8((0xFFu >> from) & (0xFFu << (8 - to)));
}

// The count is made on 32 bits, so a byte brings 24 extra zeros: 0x20 gives 26 - 24 = 2. The
// result for 0 is undefined, so callers test the byte first.
inline int LeadingZeros8(UInt8 b) { return __builtin_clz(unsigned(b)) - 24; }

// Sets (value true) or clears bits [first, end).
void FillRange(UInt8* m, UInt64 first, UInt64 end, bool value) {
  if (first >= end) return;
  UInt64 firstByte = first >> 3;
  // Taken from end - 1 so that a range ending on a byte boundary does not reach into the next
  // byte. The empty range has to be gone by now, or end 0 would wrap.
  UInt64 lastByte = (end - 1) >> 3;
  auto apply = [&](UInt64 byte, UInt8 mask) {
    m[byte] = value ? UInt8(m[byte] | mask) : UInt8(m[byte] & ~mask);
  };
  if (firstByte == lastByte) {
    // The upper limit is a distance from the byte's start and not end & 7, which would be 0 for a
    // range that ends with the byte.
    apply(firstByte, ByteMask(unsigned(first & 7), unsigned(end - (firstByte << 3))));
    return;
  }
  // Example: bits 5 to 19 (end 20) lie in bytes 0 to 2. Byte 0 gets mask 0x07, byte 2 gets 0xF0,
  // and byte 1 alone is filled whole.
  UInt64 wholeFrom = firstByte;
  if (first & 7) {
    apply(firstByte, ByteMask(unsigned(first & 7), 8));
    ++wholeFrom;
  }
  UInt64 wholeTo = lastByte + 1;  // exclusive
  if (end & 7) {
    apply(lastByte, ByteMask(0, unsigned(end & 7)));
    --wholeTo;
  }
  if (wholeTo > wholeFrom) FillMemory(m + wholeFrom, size_t(wholeTo - wholeFrom), value ? 0xFF : 0x00);
}

// The bits of interest are 1 in the answer: a byte as it is when searching
// for set bits, inverted when searching for clear ones.
template <bool kSet>
inline UInt8 Want(UInt8 b) {
  return kSet ? b : UInt8(~b);
}
template <bool kSet>
inline UInt64 Want(UInt64 w) {
  return kSet ? w : ~w;
}

template <bool kSet>
Boolean FindFirst(const UInt8* m, UInt32 endBit, UInt32 startBit, UInt32* outBit) {
  const UInt64 end = endBit;
  UInt64 n = startBit;
  if (n >= end) return false;
  auto found = [outBit](UInt64 bit) {
    if (outBit) *outBit = UInt32(bit);
    return true;
  };
  if (n & 7) {
    UInt64 byteStart = n & ~UInt64(7);
    UInt64 byteEnd = byteStart + 8;
    unsigned to = unsigned((end < byteEnd ? end : byteEnd) - byteStart);
    // The mask drops bits below the start and from the end on, so a hit needs no further range
    // check. Byte 0x90 searched from bit 3 leaves 0x10, which is bit 3.
    UInt8 b = Want<kSet>(m[n >> 3]) & ByteMask(unsigned(n & 7), to);
    if (b) return found(byteStart + LeadingZeros8(b));
    if (end <= byteEnd) return false;
    n = byteEnd;
  }
  // n is now on a byte boundary and not above end, so the subtraction cannot wrap. The word itself
  // need not be aligned in memory.
  while (end - n >= 64) {
    UInt64 w = Want<kSet>(GetBE64(m + (n >> 3)));
    if (w) return found(n + __builtin_clzll(w));
    n += 64;
  }
  while (n < end) {
    unsigned to = end - n >= 8 ? 8 : unsigned(end - n);
    UInt8 b = Want<kSet>(m[n >> 3]) & ByteMask(0, to);
    if (b) return found(n + LeadingZeros8(b));
    // The last step may carry n past end, which simply stops the loop.
    n += 8;
  }
  return false;
}

template <bool kSet>
Boolean FindLast(const UInt8* m, UInt32 fromBit, UInt32* outBit) {
  auto found = [outBit](UInt64 bit) {
    if (outBit) *outBit = UInt32(bit);
    return true;
  };
  UInt64 byte = fromBit >> 3;
  // Keeps the bits up to and including fromBit: for 10, byte 1 is masked with 0xE0. The lowest 1
  // left is the highest bit number, so 0x20 gives 8 + 7 - 5 = 10.
  UInt8 b = Want<kSet>(m[byte]) & ByteMask(0, (fromBit & 7) + 1);
  if (b) return found(byte * 8 + 7 - __builtin_ctz(unsigned(b)));
  // Bytes below `byte`, down to and including byte 0.
  while (byte >= 8) {
    UInt64 w = Want<kSet>(GetBE64(m + byte - 8));
    // The word holds the eight bytes just below `byte`. With byte 9 it covers bits 8 to 71, and a
    // 1 in its lowest place gives 8 + 63 - 0 = 71.
    if (w) return found((byte - 8) * 8 + 63 - __builtin_ctzll(w));
    byte -= 8;
  }
  while (byte > 0) {
    --byte;
    b = Want<kSet>(m[byte]);
    if (b) return found(byte * 8 + 7 - __builtin_ctz(unsigned(b)));
  }
  return false;
}

}  // namespace

Boolean TestBit(const void* map, UInt32 bit) { return (Bytes(map)[bit >> 3] & Mask(bit)) != 0; }

void SetBit(void* map, UInt32 bit) { Bytes(map)[bit >> 3] |= Mask(bit); }

void ClearBit(void* map, UInt32 bit) { Bytes(map)[bit >> 3] &= UInt8(~Mask(bit)); }

Boolean TestAndSetBit(void* map, UInt32 bit) {
  UInt8& b = Bytes(map)[bit >> 3];
  Boolean was = (b & Mask(bit)) != 0;
  b |= Mask(bit);
  return was;
}

Boolean TestAndClearBit(void* map, UInt32 bit) {
  UInt8& b = Bytes(map)[bit >> 3];
  Boolean was = (b & Mask(bit)) != 0;
  b &= UInt8(~Mask(bit));
  return was;
}

void SetBitRange(void* map, UInt32 firstBit, UInt32 count) {
  // Widened before adding: bit 0xFFFFFFFF with count 1 ends at 2^32, which 32 bits would turn into
  // 0, an empty range.
  FillRange(Bytes(map), firstBit, UInt64(firstBit) + count, true);
}

void ClearBitRange(void* map, UInt32 firstBit, UInt32 count) {
  FillRange(Bytes(map), firstBit, UInt64(firstBit) + count, false);
}

UInt32 CountSetBits(const void* map, UInt32 firstBit, UInt32 count) {
  const UInt8* m = Bytes(map);
  UInt64 n = firstBit;
  const UInt64 end = n + count;
  UInt64 total = 0;
  if (n >= end) return 0;
  if (n & 7) {
    UInt64 byteStart = n & ~UInt64(7);
    UInt64 byteEnd = byteStart + 8;
    unsigned to = unsigned((end < byteEnd ? end : byteEnd) - byteStart);
    total += __builtin_popcount(unsigned(m[n >> 3] & ByteMask(unsigned(n & 7), to)));
    n = byteEnd;
  }
  // Written as a sum because n may already lie past end when the range sat inside one byte; end -
  // n would then wrap to a huge number.
  while (n + 64 <= end) {
    total += __builtin_popcountll(GetBE64(m + (n >> 3)));
    n += 64;
  }
  while (n < end) {
    unsigned to = end - n >= 8 ? 8 : unsigned(end - n);
    total += __builtin_popcount(unsigned(m[n >> 3] & ByteMask(0, to)));
    n += 8;
  }
  return UInt32(total);
}

Boolean FindFirstClearBit(const void* map, UInt32 endBit, UInt32 startBit, UInt32* outBit) {
  return FindFirst<false>(Bytes(map), endBit, startBit, outBit);
}

Boolean FindFirstSetBit(const void* map, UInt32 endBit, UInt32 startBit, UInt32* outBit) {
  return FindFirst<true>(Bytes(map), endBit, startBit, outBit);
}

Boolean FindLastClearBit(const void* map, UInt32 fromBit, UInt32* outBit) {
  return FindLast<false>(Bytes(map), fromBit, outBit);
}

Boolean FindLastSetBit(const void* map, UInt32 fromBit, UInt32* outBit) {
  return FindLast<true>(Bytes(map), fromBit, outBit);
}

void CombineBitMaps(const void* first, const void* second, UInt32 count, UInt8 operation,
                    void* destination) {
  // With higher codes turned away here, the default case below stands for and-not alone.
  if (operation > kBitMapAndNot) return;
  const UInt8* a = Bytes(first);
  const UInt8* b = Bytes(second);
  UInt8* d = Bytes(destination);
  auto op = [operation](auto x, auto y) -> decltype(x) {
    switch (operation) {
      case kBitMapAnd: return x & y;
      case kBitMapOr: return x | y;
      case kBitMapXor: return x ^ y;
      default: return x & ~y;
    }
  };
  const size_t whole = count / 8;
  size_t k = 0;
  // Byte k of the result comes from byte k of each source, also when the
  // destination is one of the sources.
  for (; k + 8 <= whole; k += 8) {
    // Native byte order will do here, unlike in the searches: each result bit depends only on the
    // same bit of both sources, and load and store use the same order.
    UInt64 x, y;
    std::memcpy(&x, a + k, 8);
    std::memcpy(&y, b + k, 8);
    UInt64 r = op(x, y);
    std::memcpy(d + k, &r, 8);
  }
  for (; k < whole; ++k) d[k] = UInt8(op(unsigned(a[k]), unsigned(b[k])));
  unsigned tail = count & 7;
  if (tail) {
    // With count 13 the tail is 5 and the mask 0xF8, so the low three bits of destination byte 1
    // stay as they were.
    UInt8 mask = ByteMask(0, tail);
    UInt8 r = UInt8(op(unsigned(a[whole]), unsigned(b[whole])));
    d[whole] = UInt8((d[whole] & ~mask) | (r & mask));
  }
}
