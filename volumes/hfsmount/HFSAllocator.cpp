/*
 * Hands out runs of free blocks from a bitmap in memory, where a set bit means used, and passes
 * changed bytes to a writer. Allocate tries the wanted places first, then one run elsewhere, then
 * scattered pieces. Marking a range also widens a single span of changed bytes, which Publish
 * writes out with the help of a second copy of what the medium holds. Load has to come first,
 * since it sets the block total that bounds the searches.
 */
#include "volumes/hfsmount/HFSAllocator.h"

#include <algorithm>

#include "foundation/BitMaps.h"

void HFSAllocator::Load(std::vector<UInt8> bytes, UInt32 totalBlocks) {
  fBytes = std::move(bytes);
  // Blocks the given bytes do not reach count as used, so they are not handed out. For 20 blocks
  // and 2 bytes, a third byte of 0xFF is added.
  if (fBytes.size() < (UInt64(totalBlocks) + 7) / 8) fBytes.resize((UInt64(totalBlocks) + 7) / 8, 0xFF);
  fOnMedium = fBytes;
  fTotal = totalBlocks;
  fLoaded = true;
  fChangedFirst = fChangedEnd = 0;
}

bool HFSAllocator::IsUsed(UInt32 block) const { return block >= fTotal || TestBit(fBytes.data(), block); }

UInt32 HFSAllocator::CountFree() const { return fTotal - CountSetBits(fBytes.data(), 0, fTotal); }

UInt32 HFSAllocator::FreeRunAt(UInt32 block, UInt32 limit) const {
  if (block >= fTotal) return 0;
  const UInt32 end = block + std::min(limit, fTotal - block);
  UInt32 used = end;
  // The result keeps its starting value, the end, when no used block is found, so a run free up to
  // the limit counts in full.
  FindFirstSetBit(fBytes.data(), end, block, &used);
  return used - block;
}

bool HFSAllocator::FindRun(UInt32 count, UInt32 from, UInt32* start) const {
  if (count == 0 || count > fTotal) return false;
  if (from >= fTotal) from = 0;
  // Two passes: from `from` to the end, then from 0.
  for (int pass = 0; pass < 2; ++pass) {
    UInt32 b = pass == 0 ? from : 0;
    // The second pass ends where a run from before `from` would reach it
    // (in 64 bits: near the top of a large volume the sum passes 2^32).
    UInt32 end = pass == 0 ? fTotal : UInt32(std::min<UInt64>(fTotal, UInt64(from) + count));
    UInt32 firstFree = 0;
    while (b < end && FindFirstClearBit(fBytes.data(), end, b, &firstFree)) {
      UInt32 run = FreeRunAt(firstFree, count);
      if (run >= count) {
        *start = firstFree;
        return true;
      }
      // The block after the run is in use (or the map ends there).
      const UInt64 next = UInt64(firstFree) + run + 1;
      // With blocks 10 to 12 free, 13 in use and 5 wanted, the search resumes at 14.
      if (next >= end) break;
      b = UInt32(next);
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
    // Marked at once, so that the searches that follow do not find these blocks again.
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
    // One run for all that is left is preferred; the remainder is split only when no such run
    // exists.
    if (FindRun(left, near, &start)) {
      take(start, left);
    } else if (!contiguous) {
      // The first free runs from `near` on, whatever their lengths.
      for (UInt32 pass = 0, b = near < fTotal ? near : 0; left > 0 && pass < 2; ++pass, b = 0) {
        UInt32 end = pass == 0 ? fTotal : std::min(fTotal, near);
        while (left > 0 && b < end && FindFirstClearBit(fBytes.data(), end, b, &b)) {
          UInt32 run = FreeRunAt(b, std::min(left, end - b));
          take(b, run);
          b += run;
        }
      }
    }
  }
  if (left > 0) {
    // The caller's list has not been touched yet, so freeing the taken runs undoes the whole
    // attempt.
    for (const HFSExtent& r : taken) MarkFree(r.start, r.count);
    return dskFulErr;
  }
  runs->insert(runs->end(), taken.begin(), taken.end());
  return noErr;
}

void HFSAllocator::NoteChange(UInt32 first, UInt32 count) {
  // Whole bytes, the end rounded up: blocks 10 to 17 give a = 1 and b = (10 + 8 + 7) >> 3 = 3, so
  // bytes 1 and 2.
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
  if (first < fTotal) SetBitRange(fBytes.data(), first, std::min(count, fTotal - first));
  NoteChange(first, count);
}

void HFSAllocator::MarkFree(UInt32 first, UInt32 count) {
  if (first < fTotal) ClearBitRange(fBytes.data(), first, std::min(count, fTotal - first));
  NoteChange(first, count);
}

OSErr HFSAllocator::Publish(bool frees,
                            const std::function<OSErr(UInt32 offset, const UInt8* bytes, UInt32 count)>& write) {
  if (!fLoaded || fChangedEnd == fChangedFirst) return noErr;
  const UInt32 first = fChangedFirst, end = std::min<UInt32>(fChangedEnd, UInt32(fBytes.size()));
  std::vector<UInt8> out(fBytes.begin() + first, fBytes.begin() + end);
  // If the medium holds 0xF0 and memory 0xCC, 0xFC is written: the new blocks appear and the freed
  // ones stay marked.
  if (!frees)
    for (UInt32 i = first; i < end; ++i) out[i - first] |= fOnMedium[i];
  if (OSErr err = write(first, out.data(), end - first)) return err;
  std::copy(out.begin(), out.end(), fOnMedium.begin() + first);
  // Without frees the range is kept, because freed blocks in it still have to be written. A failed
  // write keeps it too, so a later call tries again.
  if (frees) fChangedFirst = fChangedEnd = 0;
  return noErr;
}
