/*
 * Keeps a call's writes in memory, as ranges sorted by offset, until they are committed together.
 * The order is Hold, then reads and writes, then CommitHeld; in between, Write adds to the ranges
 * through Overlay and Read patches its result through ShowHeld. The flags, the count of Direct
 * objects and the ranges sit in one state that copies of the store share, so holding through one
 * copy holds for all.
 */
#include "volumes/hfsmount/HFSMediumStore.h"

#include <errno.h>

#include <algorithm>
#include <cstring>
#include <iterator>

// The position is taken first because the read moves it. Only the bytes really read are patched,
// even when the read ends in an error.
OSErr HFSMediumStore::Read(void* buffer, UInt32 count, UInt32* outCount) {
  const UInt64 at = GetPosition();
  UInt32 moved = 0;
  const OSErr err = ZBSDFileIO::Read(buffer, count, &moved);
  ShowHeld(at, static_cast<UInt8*>(buffer), moved);
  if (outCount) *outCount = moved;
  return err;
}

OSErr HFSMediumStore::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  const UInt64 at = GetPosition();
  const auto* bytes = static_cast<const UInt8*>(buffer);
  // A store that cannot be written falls through to the base class, which gives the result. On the
  // held path the base class never runs, so the position is moved here by hand.
  if (fState->holding && fState->direct == 0 && IsWritable()) {
    Overlay(at, bytes, count, true);
    fPosition = at + count;
    fOffsetStale = true;
    if (outCount) *outCount = count;
    return noErr;
  }
  fState->unsynced = true;
  UInt32 moved = 0;
  const OSErr err = ZBSDFileIO::Write(buffer, count, &moved);
  // Held bytes stay the latest of their range.
  Overlay(at, bytes, moved, false);
  if (outCount) *outCount = moved;
  return err;
}

OSErr HFSMediumStore::SetLength(UInt64 length) {
  fState->unsynced = true;
  return ZBSDFileIO::SetLength(length);
}

// While writes are held, the request is also remembered, since a sync now cannot cover bytes still
// in memory. CommitHeld repeats it once they are out.
OSErr HFSMediumStore::Flush() {
  if (fState->holding) fState->flushAsked = true;
  if (!fState->unsynced) return noErr;
  const OSErr err = ZBSDFileIO::Flush();
  // A sync that failed is asked again at the next flush.
  if (err == noErr) fState->unsynced = false;
  return err;
}

void HFSMediumStore::Hold() { fState->holding = true; }

int HFSMediumStore::CommitHeld(MountedVolumeLock& lock) {
  State& state = *fState;
  // Cleared before the commit, so that its writes are not held again.
  state.holding = false;
  std::vector<MediumWrite> writes;
  writes.reserve(state.held.size());
  for (auto& [offset, bytes] : state.held) writes.push_back(MediumWrite{offset, std::move(bytes)});
  state.held.clear();
  const int e = lock.Commit(writes, [this](const MediumWrite& w) {
    constexpr size_t kPiece = 1u << 20;
    // Goes out in pieces of at most 1 MiB: 2.5 MiB takes two full pieces and a half one. A short
    // write counts as a failure.
    for (size_t done = 0; done < w.bytes.size();) {
      const UInt32 n = UInt32(std::min(kPiece, w.bytes.size() - done));
      UInt32 moved = 0;
      if (WriteAt(w.bytes.data() + done, w.offset + done, n, &moved) != noErr || moved != n) return EIO;
      done += n;
    }
    return 0;
  });
  // The sync comes after the writes it must cover. An error of the commit is kept over one of the
  // sync.
  if (state.flushAsked) {
    state.flushAsked = false;
    if (Flush() != noErr && e == 0) return EIO;
  }
  return e;
}

// A count rather than a flag, so that these can nest. A null store makes the object do nothing.
HFSMediumStore::Direct::Direct(HFSMediumStore* store) : fStore(store) {
  if (fStore) fStore->fState->direct++;
}

HFSMediumStore::Direct::~Direct() {
  if (fStore) fStore->fState->direct--;
}

void HFSMediumStore::Overlay(UInt64 offset, const UInt8* bytes, size_t count, bool add) {
  auto& held = fState->held;
  if (count == 0 || (!add && held.empty())) return;
  const UInt64 end = offset + count;
  // The first range that may meet or touch [offset, end).
  auto first = held.upper_bound(offset);
  if (first != held.begin()) {
    auto before = std::prev(first);
    if (before->first + before->second.size() >= offset) first = before;
  }
  // Replaces only bytes that are already held and never extends a range, so a later commit cannot
  // put older bytes over what was just written directly.
  if (!add) {
    for (auto it = first; it != held.end() && it->first < end; ++it) {
      const UInt64 from = std::max(it->first, offset), to = std::min(it->first + it->second.size(), end);
      if (from < to) std::memcpy(it->second.data() + (from - it->first), bytes + (from - offset), size_t(to - from));
    }
    return;
  }
  UInt64 start = offset, stop = end;
  auto last = first;
  // Ranges that only touch are joined too. With 100 to 110 and 120 to 130 held, adding 110 to 120
  // leaves one range of 30 bytes at 100.
  for (; last != held.end() && last->first <= end; ++last) {
    start = std::min(start, last->first);
    stop = std::max(stop, last->first + last->second.size());
  }
  std::vector<UInt8> merged(size_t(stop - start));
  for (auto it = first; it != last; ++it) std::copy(it->second.begin(), it->second.end(), merged.begin() + long(it->first - start));
  // Copied after the old ranges, so that the newest bytes win where they overlap.
  std::memcpy(merged.data() + (offset - start), bytes, count);
  held.erase(first, last);
  held.emplace(start, std::move(merged));
}

void HFSMediumStore::ShowHeld(UInt64 offset, UInt8* bytes, size_t count) const {
  const auto& held = fState->held;
  if (count == 0 || held.empty()) return;
  const UInt64 end = offset + count;
  auto it = held.upper_bound(offset);
  // The range stepped back to may end before the offset; the test of from against to then skips
  // it.
  if (it != held.begin()) --it;
  for (; it != held.end() && it->first < end; ++it) {
    const UInt64 from = std::max(it->first, offset), to = std::min(it->first + it->second.size(), end);
    if (from < to) std::memcpy(bytes + (from - offset), it->second.data() + (from - it->first), size_t(to - from));
  }
}

ZIO* HFSMediumStore::NewCopy() { return new HFSMediumStore(*this); }
