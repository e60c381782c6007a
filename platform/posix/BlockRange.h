// Any byte range of a medium that moves whole blocks only, at block
// boundaries (a raw device node, a disk of 512-byte sectors): the whole
// blocks inside the range move in one call straight into the caller's
// memory, and a partial block at either edge is read whole into a scratch
// block and copied from there.
//
// Header only: the preview plug-in, which links no library, reads its
// device with it as the device layer reads its nodes.
#pragma once

#include <errno.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

struct BlockRangeRead {
  size_t moved = 0;  // bytes placed in the caller's buffer, from its start
  int error = 0;     // errno of the read that failed, 0 when none did
};

// Reads `count` bytes at byte `offset`. `readWhole(at, into, bytes)` reads
// `bytes` (whole blocks) at block boundary `at` and answers the bytes read
// (fewer only at the medium's end or where an error cut the read short),
// or -1 with errno. The range stops at the first read that comes short or
// fails; `scratch` grows to one block when an edge needs it.
template <typename ReadWhole>
BlockRangeRead ReadBlockRange(uint64_t offset, void* buffer, size_t count, uint64_t unit,
                              std::vector<unsigned char>& scratch, ReadWhole&& readWhole) {
  BlockRangeRead r;
  if (count == 0 || unit == 0) return r;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  auto read = [&](uint64_t at, unsigned char* into, size_t bytes) -> ssize_t {
    errno = 0;
    ssize_t n = readWhole(at, into, bytes);
    if (n < 0) r.error = errno != 0 ? errno : EIO;
    return n;
  };
  auto edge = [&]() -> unsigned char* {
    if (scratch.size() < unit) scratch.resize(size_t(unit));
    return scratch.data();
  };

  // The head: the block that holds `offset`, when the range starts inside
  // it or is shorter than a block.
  const uint64_t head = offset % unit;
  if (head != 0 || count < unit) {
    unsigned char* block = edge();
    ssize_t got = read(offset - head, block, size_t(unit));
    if (got < 0 || uint64_t(got) <= head) return r;
    r.moved = size_t(std::min<uint64_t>(count, uint64_t(got) - head));
    std::memcpy(out, block + head, r.moved);
    if (r.moved == count || uint64_t(got) < unit) return r;
  }
  // The whole blocks, straight into the caller's memory.
  const size_t whole = size_t((count - r.moved) / unit * unit);
  if (whole != 0) {
    ssize_t got = read(offset + r.moved, out + r.moved, whole);
    if (got < 0) return r;
    r.moved += size_t(got);
    if (size_t(got) < whole) return r;
  }
  // The tail: the start of the block after the whole ones.
  if (r.moved < count) {
    unsigned char* block = edge();
    ssize_t got = read(offset + r.moved, block, size_t(unit));
    if (got < 0) return r;
    size_t take = std::min(count - r.moved, size_t(got));
    std::memcpy(out + r.moved, block, take);
    r.moved += take;
  }
  return r;
}
