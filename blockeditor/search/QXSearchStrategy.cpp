#include "blockeditor/search/QXSearchStrategy.h"

#include <cstring>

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

bool QXBoyerMooreSearchStrategy::Prepare(const void* pattern, UInt32 length, UInt32 maxLength) {
  if (!QXSearchStrategy::Prepare(pattern, length, maxLength)) return false;
  const UInt32 m = length;
  fSkip.fill(SInt32(m));
  for (UInt32 i = 0; i < m; ++i) fSkip[Key(fPattern[i])] = SInt32(m - 1 - i);
  return true;
}

// One copy per mode: the fold test stays out of the inner loop.
template <bool kExact>
bool QXBoyerMooreSearchStrategy::Scan(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) {
  auto key = [](UInt8 c) { return kExact ? c : kQXFoldTable[c]; };
  const UInt32 m = UInt32(fPattern.size());
  const UInt8* p = fPattern.data();
  const UInt64 last = UInt64(length) - m;  // the last offset a match may start at
  UInt64 pos = start;
  while (pos <= last) {
    UInt32 j = m;
    while (j > 0 && key(p[j - 1]) == key(buffer[pos + j - 1])) --j;
    if (j == 0) {
      *outHit = UInt32(pos);
      return true;
    }
    const UInt32 d = m - j;  // bytes matched right of the mismatch
    const SInt32 skip = fSkip[key(buffer[pos + j - 1])];
    pos += skip > SInt32(d) ? UInt32(skip) - d : 1;
  }
  return false;
}

bool QXBoyerMooreSearchStrategy::Find(const UInt8* buffer, UInt32 length, UInt32 start, UInt32* outHit) {
  const UInt32 m = UInt32(fPattern.size());
  if (m == 0 || length < m) return false;
  return fExact ? Scan<true>(buffer, length, start, outHit) : Scan<false>(buffer, length, start, outHit);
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
