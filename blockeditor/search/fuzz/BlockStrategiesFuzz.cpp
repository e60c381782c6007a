// Any block and pattern through the three block strategies, against a
// plain scan in the same run: Boyer-Moore and the offset match find what
// the scan finds (exact and through the fold table), the signature test
// answers as the built-in table says, a run of blocks answers what Find
// answers block by block, and no strategy reads outside the block or the
// pattern (the sanitizers see that).
//
// Input: mode byte (bit 0 ignore case, bit 1 backwards, bits 2-4 the number
// of blocks the bytes are cut into less one), pattern length, 16-bit
// start, 16-bit fixed offset, the pattern, then the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blockeditor/base/QXFoldTable.h"
#include "blockeditor/search/QXSearchStrategy.h"

namespace {

long Naive(const UInt8* b, UInt32 n, const UInt8* p, UInt32 m, UInt32 start, bool exact) {
  auto key = [exact](UInt8 c) { return exact ? c : kQXFoldTable[c]; };
  if (m == 0 || m > n) return -1;
  for (UInt64 pos = start; pos + m <= n; ++pos) {
    UInt32 i = 0;
    while (i < m && key(b[pos + i]) == key(p[i])) ++i;
    if (i == m) return long(pos);
  }
  return -1;
}

long Run(QXSearchStrategy& s, const UInt8* b, UInt32 n, UInt32 start) {
  UInt32 hit = 0;
  return s.Find(b, n, start, &hit) ? long(hit) : -1;
}

UInt32 BE32(const UInt8* p) { return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const UInt8 mode = data[0];
  const bool exact = (mode & 1) == 0;
  const UInt32 m = data[1];
  const UInt32 start = UInt32(data[2]) << 8 | data[3];
  const UInt32 offset = UInt32(data[4]) << 8 | data[5];
  data += 6;
  size -= 6;
  if (size < m) return 0;
  // Copies of their own size, so that a read past either is seen.
  const std::vector<UInt8> pattern(data, data + m);
  const std::vector<UInt8> block(data + m, data + size);
  const UInt8* b = block.empty() ? nullptr : block.data();
  const UInt32 n = UInt32(block.size());

  QXBoyerMooreSearchStrategy bm(exact);
  const bool prepared = bm.Prepare(pattern.data(), m, n);
  // A limit of 0 means none.
  if (prepared != (m != 0 && (n == 0 || m <= n))) std::abort();
  if (prepared) {
    if (Run(bm, b, n, start) != Naive(b, n, pattern.data(), m, start, exact)) std::abort();
    if (bm.GetPatternLength() != m) std::abort();
    // The bytes cut into blocks, the later ones searched from a start of
    // their own: the run's answer is the first block Find matches in.
    const UInt32 count = ((mode >> 2) & 7) + 1, size = n / count;
    const bool backwards = (mode & 2) != 0;
    const UInt32 later = offset % (size + 1);
    if (size >= m) {
      const std::vector<UInt8> blocks(b, b + size * count);
      long want = -1, wantBlock = -1;
      for (UInt32 k = 0; k < count && want < 0; ++k) {
        wantBlock = backwards ? count - 1 - k : k;
        want = Naive(blocks.data() + wantBlock * size, size, pattern.data(), m, k == 0 ? start : later, exact);
      }
      UInt32 index = 0, hit = 0;
      const bool found = bm.FindInRun({blocks.data(), size, count, backwards, start, later}, &index, &hit);
      if (found != (want >= 0) || (found && (long(index) != wantBlock || long(hit) != want))) std::abort();
    }
  }

  QXOffsetSearchStrategy at(exact, offset);
  if (at.Prepare(pattern.data(), m, n)) {
    long expected = -1;
    if (offset >= start && UInt64(offset) + m <= n && Naive(b + offset, m, pattern.data(), m, 0, exact) == 0)
      expected = long(offset);
    if (Run(at, b, n, start) != expected) std::abort();
  }

  QXKWBlockSearchStrategy kw;
  bool signature = false;
  if (start == 0 && n >= 8) {
    const UInt32 w0 = BE32(b), w1 = BE32(b + 4);
    signature = (w0 == BE32(reinterpret_cast<const UInt8*>("KW04")) && w1 >= 0x4000 && w1 < 0x5000) ||
                (w0 == BE32(reinterpret_cast<const UInt8*>("KW05")) && w1 >= 0x5001 && w1 < 0x6001);
  }
  if (Run(kw, b, n, start) != (signature ? 0 : -1)) std::abort();
  return 0;
}
