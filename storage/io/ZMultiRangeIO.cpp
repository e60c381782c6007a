/*
 * Maps stream positions to proxy offsets and splits each transfer at the range borders. SetRanges
 * builds fRanges and, in step with it, fEnds, the running sum of the lengths; Locate searches
 * fEnds to find the range that holds a position. Read and Write share one loop, Transfer, which
 * locates a piece, moves it and repeats until the count is used up or an error stops it.
 */
#include "storage/io/ZMultiRangeIO.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/MemoryUtilities.h"

OSErr ZMultiRangeIO::Create(ZMultiRangeIO** outIO, ZIO* proxy, UInt32 rangeCount,
                            const IORange* ranges) {
  *outIO = nullptr;
  ZMultiRangeIO* io;
  try {
    // Built with an empty table first, so that the result of SetRanges can be returned to the
    // caller.
    io = new ZMultiRangeIO(proxy, 0, nullptr);
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  }
  OSErr err = io->SetRanges(rangeCount, ranges);
  if (err != noErr) {
    io->Release();
    return err;
  }
  *outIO = io;
  return noErr;
}

ZMultiRangeIO::ZMultiRangeIO(ZIO* proxy, UInt32 rangeCount, const IORange* ranges)
    : ZUsesProxyIO(proxy), fTotalLength(0) {
  SetRanges(rangeCount, ranges);
}

ZIO* ZMultiRangeIO::NewCopy() { return new ZMultiRangeIO(fProxy, 0, nullptr); }

OSErr ZMultiRangeIO::Clone(ZIO** outIO, bool deep) {
  OSErr err = ZUsesProxyIO::Clone(outIO, deep);
  if (err != noErr) return err;
  ZMultiRangeIO* copy = static_cast<ZMultiRangeIO*>(*outIO);
  // NewCopy makes a store without ranges, so the table is handed over here.
  err = copy->SetRanges(GetRangeCount(), GetRanges());
  if (err != noErr) {
    copy->Release();
    *outIO = nullptr;
  }
  return err;
}

OSErr ZMultiRangeIO::SetRanges(UInt32 rangeCount, const IORange* ranges) {
  if (ranges == nullptr) rangeCount = 0;
  // The count was once cut to 16 bits; a longer table is refused instead.
  if (rangeCount > kMaxRanges) return paramErr;
  std::vector<UInt64> ends;
  UInt64 total = 0;
  try {
    ends.resize(rangeCount);
    for (UInt32 i = 0; i < rangeCount; i++) {
      UInt64 end;
      if (__builtin_add_overflow(total, ranges[i].length, &total)) return paramErr;
      // The hole marker is not an offset, so adding the length to it proves nothing and is left
      // out.
      if (ranges[i].start != kHoleStart &&
          __builtin_add_overflow(ranges[i].start, ranges[i].length, &end))
        return paramErr;
      // Lengths 100, 0 and 50 give ends 100, 100 and 150.
      ends[i] = total;
    }
    std::vector<IORange> table(ranges, ranges + rangeCount);
    // The new tables are complete before either old one is replaced, so a failure above leaves the
    // store as it was.
    fRanges.swap(table);
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  }
  fEnds.swap(ends);
  fTotalLength = total;
  if (fPosition > fTotalLength) fPosition = fTotalLength;
  return noErr;
}

OSErr ZMultiRangeIO::GetInfo(OSType selector, IOInfo* answer) {
  if (selector == kIOInfoLengthSettable) {
    *answer = 0;
    return noErr;
  }
  return ZUsesProxyIO::GetInfo(selector, answer);
}

UInt64 ZMultiRangeIO::GetLength() { return fTotalLength; }

OSErr ZMultiRangeIO::SetLength(UInt64) { return kIOErrFixedLength; }

OSErr ZMultiRangeIO::Locate(UInt64 p, UInt64* proxyOffset, UInt64* left) const {
  if (p >= fTotalLength) return eofErr;
  // The first range ending after p; ranges of length 0 end where the one
  // before them does and are passed over.
  size_t i = std::upper_bound(fEnds.begin(), fEnds.end(), p) - fEnds.begin();
  // With ends 100, 100 and 150, position 120 finds the third range: it starts at 100, so 20 bytes
  // lie before the position and 30 are left.
  UInt64 rangeStart = fEnds[i] - fRanges[i].length;
  UInt64 inside = p - rangeStart;
  *proxyOffset = fRanges[i].start == kHoleStart ? kHoleStart : fRanges[i].start + inside;
  *left = fRanges[i].length - inside;
  return noErr;
}

OSErr ZMultiRangeIO::Transfer(void* buffer, UInt32 count, UInt32* outCount, bool write) {
  char* bytes = static_cast<char*>(buffer);
  UInt32 total = 0;
  UInt32 n = count;
  OSErr err = noErr;
  while (n != 0) {
    UInt64 at, left;
    // fPosition stays put until the loop is over, so the bytes done so far are added here.
    err = Locate(fPosition + total, &at, &left);
    if (err != noErr) break;
    // A piece ends with its range: 60 bytes from position 90 over ranges of 100 and 50 go as 10
    // and then 50.
    UInt32 piece = left < n ? UInt32(left) : n;
    UInt32 moved = 0;
    if (at == kHoleStart) {
      if (write) {
        err = paramErr;
        break;
      }
      std::memset(bytes + total, 0, piece);
      moved = piece;
    } else {
      // Tested only for real ranges, since a hole reads as zeros without a proxy.
      if (fProxy == nullptr) {
        err = fnOpnErr;
        break;
      }
      err = write ? fProxy->WriteAt(bytes + total, at, piece, &moved)
                  : fProxy->ReadAt(bytes + total, at, piece, &moved);
      if (err != noErr) break;
      // A proxy that moves nothing without an error would loop forever.
      if (moved == 0) {
        err = write ? dskFulErr : eofErr;
        break;
      }
    }
    total += moved;
    n -= moved;
  }
  fPosition += total;
  Report(outCount, total);
  return err;
}

OSErr ZMultiRangeIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  return Transfer(buffer, count, outCount, false);
}

OSErr ZMultiRangeIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (!IsWritable()) return wPrErr;
  // Dropping const is harmless to the caller's bytes: with write set, Transfer only passes them to
  // WriteAt.
  return Transfer(const_cast<void*>(buffer), count, outCount, true);
}
