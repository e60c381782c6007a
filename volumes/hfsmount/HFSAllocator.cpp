#include "volumes/hfsmount/HFSAllocator.h"

#include <algorithm>

void HFSAllocator::Load(std::vector<UInt8> bytes, UInt32 totalBlocks) {
  fBytes = std::move(bytes);
  if (fBytes.size() < (UInt64(totalBlocks) + 7) / 8) fBytes.resize((UInt64(totalBlocks) + 7) / 8, 0xFF);
  fOnMedium = fBytes;
  fTotal = totalBlocks;
  fLoaded = true;
  fChangedFirst = fChangedEnd = 0;
}

bool HFSAllocator::IsUsed(UInt32 block) const {
  if (block >= fTotal) return true;
  return (fBytes[block >> 3] & (0x80 >> (block & 7))) != 0;
}

UInt32 HFSAllocator::CountFree() const {
  UInt32 used = 0;
  UInt32 wholeBytes = fTotal / 8;
  for (UInt32 i = 0; i < wholeBytes; ++i) used += UInt32(__builtin_popcount(fBytes[i]));
  for (UInt32 b = wholeBytes * 8; b < fTotal; ++b) used += IsUsed(b) ? 1 : 0;
  return fTotal - used;
}

UInt32 HFSAllocator::FreeRunAt(UInt32 block, UInt32 limit) const {
  UInt32 n = 0;
  while (n < limit && block + n < fTotal) {
    UInt32 b = block + n;
    // Whole free bytes at a time.
    if ((b & 7) == 0 && b + 8 <= fTotal && fBytes[b >> 3] == 0 && n + 8 <= limit) {
      n += 8;
      continue;
    }
    if (IsUsed(b)) break;
    ++n;
  }
  return n;
}

bool HFSAllocator::FindRun(UInt32 count, UInt32 from, UInt32* start) const {
  if (count == 0 || count > fTotal) return false;
  if (from >= fTotal) from = 0;
  // Two passes: from `from` to the end, then from 0.
  for (int pass = 0; pass < 2; ++pass) {
    UInt32 b = pass == 0 ? from : 0;
    UInt32 end = pass == 0 ? fTotal : std::min(fTotal, from + count);
    while (b < end) {
      if ((b & 7) == 0 && b + 8 <= fTotal && fBytes[b >> 3] == 0xFF) {
        b += 8;
        continue;
      }
      if (IsUsed(b)) {
        ++b;
        continue;
      }
      UInt32 run = FreeRunAt(b, count);
      if (run >= count) {
        *start = b;
        return true;
      }
      b += run + 1;
    }
  }
  return false;
}

OSErr HFSAllocator::Allocate(UInt32 count, UInt32 near, bool contiguous, const UInt32* exact,
                             std::vector<HFSExtent>* runs) {
  if (count == 0) return noErr;
  if (count > fTotal) return dskFulErr;
  std::vector<HFSExtent> taken;
  UInt32 left = count;
  auto take = [&](UInt32 start, UInt32 n) {
    MarkUsed(start, n);
    if (!taken.empty() && taken.back().start + taken.back().count == start)
      taken.back().count += n;
    else
      taken.push_back({start, n});
    left -= n;
  };
  if (exact && *exact < fTotal) {
    UInt32 run = FreeRunAt(*exact, left);
    if (run > 0 && (!contiguous || run == left)) take(*exact, run);
  }
  if (left > 0 && !taken.empty()) {
    // Grow the last run in place when the blocks after it are free.
    UInt32 after = taken.back().start + taken.back().count;
    UInt32 run = FreeRunAt(after, left);
    if (run > 0 && (!contiguous || run == left)) take(after, run);
  }
  if (left > 0 && taken.empty() && near < fTotal) {
    UInt32 run = FreeRunAt(near, left);
    if (run > 0 && (!contiguous || run == left)) take(near, run);
  }
  if (left > 0) {
    UInt32 start = 0;
    if (FindRun(left, near, &start)) {
      take(start, left);
    } else if (!contiguous) {
      // The first free runs from `near` on, whatever their lengths.
      for (UInt32 pass = 0, b = near < fTotal ? near : 0; left > 0 && pass < 2; ++pass, b = 0) {
        UInt32 end = pass == 0 ? fTotal : std::min(fTotal, near);
        while (left > 0 && b < end) {
          UInt32 run = FreeRunAt(b, std::min(left, end - b));
          if (run == 0) {
            ++b;
            continue;
          }
          take(b, run);
          b += run;
        }
      }
    }
  }
  if (left > 0) {
    for (const HFSExtent& r : taken) MarkFree(r.start, r.count);
    return dskFulErr;
  }
  runs->insert(runs->end(), taken.begin(), taken.end());
  return noErr;
}

void HFSAllocator::NoteChange(UInt32 first, UInt32 count) {
  UInt32 a = first >> 3, b = UInt32((UInt64(first) + count + 7) >> 3);
  if (fChangedEnd == fChangedFirst) {
    fChangedFirst = a;
    fChangedEnd = b;
  } else {
    fChangedFirst = std::min(fChangedFirst, a);
    fChangedEnd = std::max(fChangedEnd, b);
  }
}

void HFSAllocator::MarkUsed(UInt32 first, UInt32 count) {
  for (UInt32 b = first; b < first + count && b < fTotal; ++b) fBytes[b >> 3] |= UInt8(0x80 >> (b & 7));
  NoteChange(first, count);
}

void HFSAllocator::MarkFree(UInt32 first, UInt32 count) {
  for (UInt32 b = first; b < first + count && b < fTotal; ++b) fBytes[b >> 3] &= UInt8(~(0x80 >> (b & 7)));
  NoteChange(first, count);
}

OSErr HFSAllocator::Publish(bool frees,
                            const std::function<OSErr(UInt32 offset, const UInt8* bytes, UInt32 count)>& write) {
  if (!fLoaded || fChangedEnd == fChangedFirst) return noErr;
  const UInt32 first = fChangedFirst, end = std::min<UInt32>(fChangedEnd, UInt32(fBytes.size()));
  std::vector<UInt8> out(fBytes.begin() + first, fBytes.begin() + end);
  if (!frees)
    for (UInt32 i = first; i < end; ++i) out[i - first] |= fOnMedium[i];
  if (OSErr err = write(first, out.data(), end - first)) return err;
  std::copy(out.begin(), out.end(), fOnMedium.begin() + first);
  if (frees) fChangedFirst = fChangedEnd = 0;
  return noErr;
}
