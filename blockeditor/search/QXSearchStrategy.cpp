#include "blockeditor/search/QXSearchStrategy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "blockeditor/base/QXFoldTable.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

UInt8 QXSearchStrategy::Key(UInt8 byte) const { return fExact ? byte : kQXFoldTable[byte]; }

bool QXSearchStrategy::Prepare(const void* pattern, UInt32 length, UInt32 maxLength) {
  fPattern.clear();
  // An empty pattern would match everywhere (or read before itself).
  if (pattern == nullptr || length == 0 || (maxLength != 0 && length > maxLength)) return false;
  const auto* bytes = static_cast<const UInt8*>(pattern);
  fPattern.assign(bytes, bytes + length);
  return true;
}

bool QXSearchStrategy::FindInRun(const QXBlockRun& run, UInt32* outIndex, UInt32* outHit) {
  for (UInt32 k = 0; k < run.count; ++k) {
    const UInt32 i = run.backwards ? run.count - 1 - k : k;
    if (Find(run.bytes + UInt64(i) * run.blockLength, run.blockLength, k == 0 ? run.firstStart : run.laterStart,
             outHit)) {
      *outIndex = i;
      return true;
    }
  }
  return false;
}

// --- Bytes anywhere ------------------------------------------------------------------

namespace {

// Two compares find every byte value a key stands for.
constexpr bool NoKeyStandsForMoreThanTwo() {
  for (int key = 0; key < 256; ++key) {
    int values = 0;
    for (int b = 0; b < 256; ++b) values += kQXFoldTable[size_t(b)] == key ? 1 : 0;
    if (values > 2) return false;
  }
  return true;
}
static_assert(NoKeyStandsForMoreThanTwo());

// How often a byte turns up on a disk, roughly: the zeros and ones of
// empty space most, then text, then the rest.
int Commonness(UInt8 b) {
  if (b == 0x00) return 6;
  if (b == 0xFF) return 5;
  if (b == ' ') return 4;
  if (b >= 'a' && b <= 'z') return 3;
  if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b < 0x20) return 2;
  return b < 0x80 ? 1 : 0;
}

#if defined(__x86_64__)
// The vector search for the two anchor bytes: offsets from `*pos` on, whole
// steps at a time while a step fits up to `last`, where the byte at `first`
// + offset is one the first anchor stands for and the byte at `second` +
// offset one of the second's, handed to `matches` until it says yes; *pos
// is left where the whole steps end. An anchor's values are found by one
// compare (one value), by one compare after setting the bit in which its two
// values differ (ASCII letters), or by two compares.
enum class AnchorTest { kOne, kMasked, kTwo };

struct AnchorVectors {
  UInt8 value[2][2];  // each anchor's values: both compared with kTwo
  UInt8 mask[2];      // each anchor's bit set before comparing with kMasked
};

template <AnchorTest kTest, class Matches>
__attribute__((target("avx512bw"))) size_t Scan64(const UInt8* first, const UInt8* second, const AnchorVectors& v,
                                                  size_t last, size_t* pos, Matches matches) {
  const __m512i a0 = _mm512_set1_epi8(char(v.value[0][0])), a1 = _mm512_set1_epi8(char(v.value[0][1]));
  const __m512i b0 = _mm512_set1_epi8(char(v.value[1][0])), b1 = _mm512_set1_epi8(char(v.value[1][1]));
  const __m512i am = _mm512_set1_epi8(char(v.mask[0])), bm = _mm512_set1_epi8(char(v.mask[1]));
  auto bits = [&](const UInt8* x, const UInt8* y) __attribute__((target("avx512bw"))) {
    __m512i vx = _mm512_loadu_si512(x), vy = _mm512_loadu_si512(y);
    if constexpr (kTest == AnchorTest::kMasked) {
      vx = _mm512_or_si512(vx, am);
      vy = _mm512_or_si512(vy, bm);
    }
    if constexpr (kTest == AnchorTest::kTwo)
      return UInt64(_mm512_cmpeq_epi8_mask(vx, a0) | _mm512_cmpeq_epi8_mask(vx, a1)) &
             UInt64(_mm512_cmpeq_epi8_mask(vy, b0) | _mm512_cmpeq_epi8_mask(vy, b1));
    return UInt64(_mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(vx, a0), vy, b0));
  };
  size_t at = *pos;
  for (; at + 127 <= last; at += 128) {
    const UInt64 m0 = bits(first + at, second + at), m1 = bits(first + at + 64, second + at + 64);
    if ((m0 | m1) == 0) continue;
    for (const auto& [mask, base] : {std::pair<UInt64, size_t>{m0, at}, {m1, at + 64}})
      for (UInt64 m = mask; m != 0; m &= m - 1)
        if (matches(base + size_t(__builtin_ctzll(m)))) return base + size_t(__builtin_ctzll(m));
  }
  *pos = at;
  return size_t(-1);
}

template <AnchorTest kTest, class Matches>
__attribute__((target("avx2"))) size_t Scan32(const UInt8* first, const UInt8* second, const AnchorVectors& v,
                                              size_t last, size_t* pos, Matches matches) {
  const __m256i a0 = _mm256_set1_epi8(char(v.value[0][0])), a1 = _mm256_set1_epi8(char(v.value[0][1]));
  const __m256i b0 = _mm256_set1_epi8(char(v.value[1][0])), b1 = _mm256_set1_epi8(char(v.value[1][1]));
  const __m256i am = _mm256_set1_epi8(char(v.mask[0])), bm = _mm256_set1_epi8(char(v.mask[1]));
  auto both = [&](const UInt8* x, const UInt8* y) __attribute__((target("avx2"))) {
    __m256i vx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    __m256i vy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    if constexpr (kTest == AnchorTest::kMasked) {
      vx = _mm256_or_si256(vx, am);
      vy = _mm256_or_si256(vy, bm);
    }
    __m256i mx = _mm256_cmpeq_epi8(vx, a0), my = _mm256_cmpeq_epi8(vy, b0);
    if constexpr (kTest == AnchorTest::kTwo) {
      mx = _mm256_or_si256(mx, _mm256_cmpeq_epi8(vx, a1));
      my = _mm256_or_si256(my, _mm256_cmpeq_epi8(vy, b1));
    }
    return _mm256_and_si256(mx, my);
  };
  size_t at = *pos;
  for (; at + 63 <= last; at += 64) {
    const __m256i m0 = both(first + at, second + at), m1 = both(first + at + 32, second + at + 32);
    const __m256i any = _mm256_or_si256(m0, m1);
    if (_mm256_testz_si256(any, any)) continue;
    UInt64 m = UInt64(UInt32(_mm256_movemask_epi8(m0))) | UInt64(UInt32(_mm256_movemask_epi8(m1))) << 32;
    for (; m != 0; m &= m - 1)
      if (matches(at + size_t(__builtin_ctzll(m)))) return at + size_t(__builtin_ctzll(m));
  }
  *pos = at;
  return size_t(-1);
}

template <AnchorTest kTest, class Matches>
size_t Scan16(const UInt8* first, const UInt8* second, const AnchorVectors& v, size_t last, size_t* pos,
              Matches matches) {
  const __m128i a0 = _mm_set1_epi8(char(v.value[0][0])), a1 = _mm_set1_epi8(char(v.value[0][1]));
  const __m128i b0 = _mm_set1_epi8(char(v.value[1][0])), b1 = _mm_set1_epi8(char(v.value[1][1]));
  const __m128i am = _mm_set1_epi8(char(v.mask[0])), bm = _mm_set1_epi8(char(v.mask[1]));
  size_t at = *pos;
  for (; at + 15 <= last; at += 16) {
    __m128i vx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + at));
    __m128i vy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + at));
    if constexpr (kTest == AnchorTest::kMasked) {
      vx = _mm_or_si128(vx, am);
      vy = _mm_or_si128(vy, bm);
    }
    __m128i mx = _mm_cmpeq_epi8(vx, a0), my = _mm_cmpeq_epi8(vy, b0);
    if constexpr (kTest == AnchorTest::kTwo) {
      mx = _mm_or_si128(mx, _mm_cmpeq_epi8(vx, a1));
      my = _mm_or_si128(my, _mm_cmpeq_epi8(vy, b1));
    }
    for (UInt32 m = UInt32(_mm_movemask_epi8(_mm_and_si128(mx, my))); m != 0; m &= m - 1)
      if (matches(at + size_t(__builtin_ctz(m)))) return at + size_t(__builtin_ctz(m));
  }
  *pos = at;
  return size_t(-1);
}

// The widest vectors the processor has (asked once), then narrower ones
// for what is left.
template <AnchorTest kTest, class Matches>
size_t VectorScan(const UInt8* first, const UInt8* second, const AnchorVectors& v, size_t last, size_t* pos,
                  Matches matches) {
  static const int width = __builtin_cpu_supports("avx512bw") ? 64 : __builtin_cpu_supports("avx2") ? 32 : 16;
  size_t hit = size_t(-1);
  if (width == 64) hit = Scan64<kTest>(first, second, v, last, pos, matches);
  if (hit == size_t(-1) && width >= 32) hit = Scan32<kTest>(first, second, v, last, pos, matches);
  if (hit == size_t(-1)) hit = Scan16<kTest>(first, second, v, last, pos, matches);
  return hit;
}
#endif

}  // namespace

bool QXBoyerMooreSearchStrategy::Prepare(const void* pattern, UInt32 length, UInt32 maxLength) {
  if (!QXSearchStrategy::Prepare(pattern, length, maxLength)) return false;
  const UInt32 m = length;
  fKeys.resize(m);
  for (UInt32 i = 0; i < m; ++i) fKeys[i] = Key(fPattern[i]);
  // The byte values a key stands for, and how common the commonest is.
  auto values = [&](UInt8 key, UInt8 out[2]) {
    out[0] = out[1] = key;
    int n = 0;
    if (!fExact)
      for (int b = 0; b < 256 && n < 2; ++b)
        if (kQXFoldTable[size_t(b)] == key) out[n++] = UInt8(b);
    return std::max(Commonness(out[0]), Commonness(out[1]));
  };
  UInt8 scratch[2];
  // The rarer-looking bytes, as far apart as ties allow.
  UInt32 second = m - 1;
  for (UInt32 i = m - 1; i-- > 0;)
    if (values(fKeys[i], scratch) < values(fKeys[second], scratch)) second = i;
  UInt32 first = second;
  for (UInt32 i = 0; i < m; ++i)
    if (i != second && (first == second || values(fKeys[i], scratch) < values(fKeys[first], scratch))) first = i;
  fAnchor[0] = first;
  fAnchor[1] = second;
  values(fKeys[first], fAnchorBytes[0]);
  values(fKeys[second], fAnchorBytes[1]);
  return true;
}

bool QXBoyerMooreSearchStrategy::Matches(const UInt8* at) const {
  const size_t m = fKeys.size();
  if (fExact) return std::memcmp(at, fKeys.data(), m) == 0;
  for (size_t j = 0; j < m; ++j)
    if (kQXFoldTable[at[j]] != fKeys[j]) return false;
  return true;
}

size_t QXBoyerMooreSearchStrategy::ScanOneByOne(const UInt8* bytes, size_t last, size_t pos) const {
  const UInt8* first = bytes + fAnchor[0];
  const UInt8* second = bytes + fAnchor[1];
  for (; pos <= last; ++pos) {
    const UInt8 x = first[pos], y = second[pos];
    if ((x == fAnchorBytes[0][0] || x == fAnchorBytes[0][1]) && (y == fAnchorBytes[1][0] || y == fAnchorBytes[1][1]) &&
        Matches(bytes + pos))
      return pos;
  }
  return kNone;
}

size_t QXBoyerMooreSearchStrategy::Scan(const UInt8* bytes, size_t length, size_t start) const {
  const size_t m = fKeys.size();
  if (m == 0 || length < m || start > length - m) return kNone;
  const size_t last = length - m;  // the last offset a match may start at
  size_t pos = start;
  if (m == 1 && fAnchorBytes[0][0] == fAnchorBytes[0][1]) {
    const void* hit = std::memchr(bytes + pos, fAnchorBytes[0][0], length - pos);
    return hit ? size_t(static_cast<const UInt8*>(hit) - bytes) : kNone;
  }
#if defined(__x86_64__)
  // Loads stay inside the bytes: the last one read lies at most at last + m - 1.
  if (last - pos >= 15) {
    auto matches = [&](size_t at) { return Matches(bytes + at); };
    const UInt8* first = bytes + fAnchor[0];
    const UInt8* second = bytes + fAnchor[1];
    AnchorVectors v{};
    bool masked = true, one = true;
    for (int k = 0; k < 2; ++k) {
      const UInt8 a = fAnchorBytes[k][0], b = fAnchorBytes[k][1], differ = UInt8(a ^ b);
      v.value[k][0] = a;
      v.value[k][1] = b;
      one = one && differ == 0;
      masked = masked && (differ & (differ - 1)) == 0;
      v.mask[k] = differ;
    }
    // The masked test compares against the value with the bit set.
    AnchorVectors orred = v;
    for (int k = 0; k < 2; ++k) orred.value[k][0] = UInt8(v.value[k][0] | v.mask[k]);
    const size_t hit = one      ? VectorScan<AnchorTest::kOne>(first, second, v, last, &pos, matches)
                       : masked ? VectorScan<AnchorTest::kMasked>(first, second, orred, last, &pos, matches)
                                : VectorScan<AnchorTest::kTwo>(first, second, v, last, &pos, matches);
    if (hit != kNone) return hit;
  }
#endif
  return ScanOneByOne(bytes, last, pos);
}

bool QXBoyerMooreSearchStrategy::Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) {
  const size_t hit = Scan(buffer, length, start);
  if (hit == kNone) return false;
  *outHit = UInt32(hit);
  return true;
}

bool QXBoyerMooreSearchStrategy::FindInRun(const QXBlockRun& run, UInt32* outIndex, UInt32* outHit) {
  const size_t size = run.blockLength, m = fKeys.size();
  if (run.count == 0 || m == 0 || m > size) return false;
  const UInt32 firstVisited = run.backwards ? run.count - 1 : 0;
  // Where block i's search begins; a start past the block leaves it out.
  auto from = [&](UInt32 i) {
    return size_t(i) * size + std::min<size_t>(i == firstVisited ? run.firstStart : run.laterStart, size);
  };
  // The run is searched as one stretch of bytes; a match that begins
  // before its block's start or runs into the next block is passed over.
  const size_t total = size * run.count;
  bool found = false;
  size_t pos = from(0), hit;
  while ((hit = Scan(run.bytes, total, pos)) != kNone) {
    const UInt32 i = UInt32(hit / size);
    if (hit < from(i)) {
      pos = from(i);
      continue;
    }
    // Every later match beginning in this block would run out of it too.
    if (hit % size + m > size) {
      if (i + 1 == run.count) break;
      pos = from(i + 1);
      continue;
    }
    *outIndex = i;
    *outHit = UInt32(hit % size);
    found = true;
    // Backwards the last block with a match is the first one visited.
    if (!run.backwards || i + 1 == run.count) break;
    pos = from(i + 1);
  }
  return found;
}

bool QXOffsetSearchStrategy::Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) {
  const UInt32 m = UInt32(fPattern.size());
  if (m == 0 || fOffset < start || UInt64(fOffset) + m > length) return false;
  for (UInt32 i = 0; i < m; ++i)
    if (Key(buffer[fOffset + i]) != Key(fPattern[i])) return false;
  *outHit = fOffset;
  return true;
}

// --- Snapshot files ---------------------------------------------------------------

namespace {

struct SharedTable {
  std::vector<QXKWBlockSearchStrategy::Entry> entries;
  Handle resource = nullptr;
  UInt32 users = 0;
};

SharedTable& Shared() {
  static SharedTable table;
  return table;
}

void LoadTable(SharedTable& table) {
  table.entries.clear();
  table.resource = GetResource(FourCC("KWsr"), 4200);
  if (table.resource != nullptr && *table.resource != nullptr) {
    const Size size = GetHandleSize(table.resource);
    HLockHi(table.resource);
    const auto* bytes = reinterpret_cast<const UInt8*>(*table.resource);
    for (Size at = 0; at + 8 <= size; at += 8)
      table.entries.push_back({GetBE32(bytes + at), SInt16(GetBE16(bytes + at + 4))});
    return;
  }
  table.resource = nullptr;
  table.entries = {{FourCC("KW04"), 0x4000}, {FourCC("KW05"), 0x5001}};
}

}  // namespace

QXKWBlockSearchStrategy::QXKWBlockSearchStrategy() : QXSearchStrategy(true) {
  SharedTable& table = Shared();
  if (table.users++ == 0) LoadTable(table);
}

QXKWBlockSearchStrategy::~QXKWBlockSearchStrategy() {
  SharedTable& table = Shared();
  if (--table.users != 0) return;
  if (table.resource != nullptr) {
    HUnlock(table.resource);
    HPurge(table.resource);
  }
  table.resource = nullptr;
  table.entries.clear();
}

const std::vector<QXKWBlockSearchStrategy::Entry>& QXKWBlockSearchStrategy::GetTable() { return Shared().entries; }

bool QXKWBlockSearchStrategy::Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) {
  if (start != 0 || length < 8) return false;
  const UInt32 w0 = GetBE32(buffer);
  const UInt32 w1 = GetBE32(buffer + 4);
  for (const Entry& entry : Shared().entries) {
    if (entry.signature == 0) break;
    if (entry.signature != w0) continue;
    const UInt32 v = UInt32(SInt32(entry.lowestVersion));
    if (w1 >= v && w1 - v < 4096) {
      *outHit = 0;
      return true;
    }
    return false;
  }
  return false;
}
