/*
 * Puts one buffer between small sequential transfers and the proxy. The buffer serves either as a
 * read-ahead window or as a run of pending writes, and fMode says which; SwitchMode writes pending
 * bytes out before the use changes. fStart and fValid give the proxy offset and the number of
 * bytes held. WriteOutBuffer is the step through which pending bytes reach the proxy, and Flush,
 * Close, SetLength and SetBuffer lead to it. Without a buffer, transfers go straight to the proxy.
 */
#include "storage/io/ZSeqBufferedIO.h"

#include <algorithm>
#include <cstring>

#include "foundation/MemoryUtilities.h"

namespace {
constexpr UInt8 kReading = ZSeqBufferedIOHelper::kReading;
constexpr UInt8 kWriting = ZSeqBufferedIOHelper::kWriting;
}  // namespace

ZSeqBufferedIO::ZSeqBufferedIO() : fState(new ZSeqBufferedIOHelper) {
  SetBufferSize(kDefaultBufferSize);
}

ZSeqBufferedIO::ZSeqBufferedIO(ZIO* proxy, UInt32 bufferSize)
    : ZUsesProxyIO(proxy), fState(new ZSeqBufferedIOHelper) {
  // A size of 0 leaves the store unbuffered. A failed allocation does the same, as its result is
  // not passed on.
  if (bufferSize != 0) SetBufferSize(bufferSize);
}

ZSeqBufferedIO::~ZSeqBufferedIO() {
  // Has to come before fState is deleted, as the pending bytes live there. The result is lost, so
  // a caller who needs it calls Flush or Close first.
  if (fProxy) Flush();
  delete fState;
}

ZIO* ZSeqBufferedIO::NewCopy() { return new ZSeqBufferedIO(nullptr, fState->fCapacity); }

OSErr ZSeqBufferedIO::SwitchMode(UInt8 mode) {
  if (fState->fMode == mode) return noErr;
  // Flush must run while the old mode is still set: WriteOutBuffer writes only in kWriting, so
  // changing fMode first would drop the pending bytes.
  OSErr err = Flush();
  fState->fMode = mode;
  fState->Empty();
  return err;
}

// Pending bytes are written before the proxy closes under them.
OSErr ZSeqBufferedIO::Close() {
  OSErr err = fProxy ? WriteOutBuffer() : OSErr(noErr);
  // The proxy is closed even when writing out failed, and the earlier error is the one returned.
  OSErr closeErr = ZUsesProxyIO::Close();
  return err != noErr ? err : closeErr;
}

UInt64 ZSeqBufferedIO::GetLength() {
  UInt64 length = ZUsesProxyIO::GetLength();
  // Pending bytes count as part of the store: 200 bytes waiting at 950 over a proxy of 1000 give a
  // length of 1150.
  if (fState->fMode == kWriting && fState->fValid != 0 && fState->End() > length)
    length = fState->End();
  return length;
}

OSErr ZSeqBufferedIO::SetLength(UInt64 length) {
  if (fState->fMode == kWriting) {
    OSErr err = Flush();
    if (err != noErr) return err;
  } else {
    // Read-ahead bytes past a new end, or in a regrown tail, would no
    // longer be the proxy's.
    fState->Empty();
  }
  return ZUsesProxyIO::SetLength(length);
}

OSErr ZSeqBufferedIO::Flush() {
  if (fProxy == nullptr) return noErr;
  // In reading mode this writes nothing but still empties the window, so the next read goes back
  // to the proxy.
  OSErr err = WriteOutBuffer();
  OSErr proxyErr = fProxy->Flush();
  return err != noErr ? err : proxyErr;
}

OSErr ZSeqBufferedIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  // Pending writes have to reach the proxy first, or the read would return the older bytes beneath
  // them.
  OSErr err = SwitchMode(kReading);
  if (err != noErr) return err;

  ZSeqBufferedIOHelper& s = *fState;
  UInt8* to = static_cast<UInt8*>(buffer);
  UInt64 at = fPosition;
  UInt32 left = count;
  UInt32 total = 0;
  // Whatever the window already holds is served first; only the remainder costs a proxy call.
  if (s.fValid != 0 && s.fStart <= at && at < s.End()) {
    UInt32 n = UInt32(std::min<UInt64>(left, s.End() - at));
    std::memcpy(to, s.Bytes() + (at - s.fStart), n);
    at += n;
    to += n;
    total += n;
    left -= n;
  }
  if (left != 0) {
    // Remainders under half the capacity refill the window and are copied from it. With a capacity
    // of 65536, 100 bytes take this path, while 32768 go straight into the caller's memory and
    // leave the window as it is.
    if (s.fBuffer != nullptr && left < s.fCapacity / 2) {
      err = ReadAhead(at, 0);
      if (err == noErr) {
        UInt32 available = s.fStart == at ? s.fValid : 0;
        UInt32 n = std::min(left, available);
        if (n != 0) std::memcpy(to, s.Bytes(), n);
        total += n;
        if (n < left) err = eofErr;
      }
    } else {
      UInt32 moved = 0;
      err = fProxy->ReadAt(to, at, left, &moved);
      total += moved;
    }
  }
  fPosition += total;
  Report(outCount, total);
  return err;
}

OSErr ZSeqBufferedIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  if (!IsWritable()) return wPrErr;
  OSErr err = SwitchMode(kWriting);
  if (err != noErr) return err;
  UInt32 moved = 0;
  if (fState->fBuffer != nullptr)
    err = WriteBuffered(buffer, fPosition, count, &moved);
  else
    err = fProxy->WriteAt(buffer, fPosition, count, &moved);
  fPosition += moved;
  Report(outCount, moved);
  return err;
}

OSErr ZSeqBufferedIO::WriteBuffered(const void* buffer, UInt64 position, UInt32 count,
                                    UInt32* outCount) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  ZSeqBufferedIOHelper& s = *fState;
  // Bytes put into a read-ahead buffer would never be written.
  if (s.fMode != kWriting) return paramErr;
  const UInt8* from = static_cast<const UInt8*>(buffer);
  if (s.fBuffer == nullptr) return fProxy->WriteAt(from, position, count, outCount);

  // The buffer holds one unbroken run, so a write that does not continue it, even one that
  // overlaps it, sends the old run out first. This also keeps the writes in order.
  if (position != s.End()) {
    OSErr err = WriteOutBuffer();
    if (err != noErr) return err;
  }
  UInt32 room = s.fCapacity - s.fValid;
  if (s.fValid == 0) s.fStart = position;
  if (count <= room) {
    if (count != 0) std::memcpy(s.Bytes() + s.fValid, from, count);
    s.fValid += count;
    Report(outCount, count);
    return noErr;
  }
  // With a capacity of 1000 and 900 bytes pending, a write of 300 fills the last 100, sends out
  // 1000 and keeps 200 as the new run.
  std::memcpy(s.Bytes() + s.fValid, from, room);
  s.fValid = s.fCapacity;
  OSErr err = WriteOutBuffer();
  if (err != noErr) return err;
  UInt32 rest = count - room;
  if (rest <= s.fCapacity) {
    s.fStart = position + room;
    std::memcpy(s.Bytes(), from + room, rest);
    s.fValid = rest;
    Report(outCount, count);
    return noErr;
  }
  // A rest larger than the buffer gains nothing from being copied, so it goes directly to the
  // proxy.
  UInt32 moved = 0;
  err = fProxy->WriteAt(from + room, position + room, rest, &moved);
  Report(outCount, room + moved);
  return err;
}

bool ZSeqBufferedIO::HasBuffer() { return fState != nullptr && fState->fBuffer != nullptr; }

// A proxy may take fewer bytes than offered without an error: the rest is
// offered again, so that pending bytes are never dropped while the result
// says they were written.
OSErr ZSeqBufferedIO::WriteOutBuffer() {
  ZSeqBufferedIOHelper& s = *fState;
  OSErr err = noErr;
  if (s.fMode == kWriting && s.fValid != 0 && fProxy != nullptr) {
    UInt32 done = 0;
    while (done < s.fValid) {
      UInt32 moved = 0;
      err = fProxy->WriteAt(s.Bytes() + done, s.fStart + done, s.fValid - done, &moved);
      done += moved;
      if (err != noErr) break;
      if (moved == 0) {
        err = dskFulErr;
        break;
      }
    }
  }
  s.Empty();
  return err;
}

OSErr ZSeqBufferedIO::SetBufferSize(UInt32 size) {
  UInt32 obtained = 0;
  return AllocateStreamBuffer(size, &obtained, kMinBufferSize);
}

OSErr ZSeqBufferedIO::AllocateStreamBuffer(UInt32 size, UInt32* outSize, UInt32 minimum) {
  // The old buffer is gone from here on, even if flushing it failed; in that case no new one is
  // allocated.
  OSErr err = ReleaseBuffer();
  if (err != noErr) return err;
  UInt64 wanted = std::min(size, kMaxBufferSize);
  IOInfo granularity = 1;
  if (GetInfo(kIOInfoBlockSize, &granularity) != noErr || granularity < 1) granularity = 1;
  UInt64 unit = UInt64(granularity);
  if (unit != 1) {
    // Rounded up to whole blocks of the proxy: 1000 bytes with blocks of 512 become 1024.
    UInt64 rounded = (wanted + unit - 1) / unit * unit;
    if (rounded >= minimum && rounded <= 0xFFFFFFFFULL) wanted = rounded;
  }
  size_t obtained = 0;
  void* memory = AllocateBuffer(wanted, &obtained, minimum, minimum);
  if (memory == nullptr) return memFullErr;
  // The allocation may differ from the size wanted, so large blocks are fitted again, this time
  // downwards: 10000 bytes with blocks of 4096 give 8192.
  if (unit > minimum && unit < obtained) obtained = obtained / unit * unit;
  SetBuffer(memory, UInt32(obtained), true);
  if (outSize) *outSize = UInt32(obtained);
  return noErr;
}

OSErr ZSeqBufferedIO::ReleaseBuffer() {
  OSErr err = Flush();
  fState->Drop();
  return err;
}

UInt32 ZSeqBufferedIO::GetBufferSize() { return fState->fBuffer ? fState->fCapacity : 0; }

void ZSeqBufferedIO::SetBuffer(void* memory, UInt32 capacity, bool owns) {
  // Pending bytes go out before their buffer is given up.
  if (fProxy) WriteOutBuffer();
  fState->Take(memory, capacity, owns);
}

OSErr ZSeqBufferedIO::ReadAhead(UInt64 position, UInt32 count) {
  if (fProxy == nullptr) return fnOpnErr;
  ZSeqBufferedIOHelper& s = *fState;
  // A count of 0 asks for a full buffer.
  UInt32 want = count == 0 ? s.fCapacity : std::min(count, s.fCapacity);
  OSErr err = SwitchMode(kReading);
  if (err != noErr) return err;

  UInt32 kept = 0;
  if (s.fValid != 0 && s.fStart == position) {
    kept = s.fValid;
  } else if (s.fValid != 0 && s.fStart < position && position < s.End()) {
    // The tail of the window is reused: with 500 bytes from 1000, position 1400 moves the last 100
    // to the front and reading goes on at 1500. The two areas may overlap, hence memmove.
    kept = UInt32(s.End() - position);
    std::memmove(s.Bytes(), s.Bytes() + (position - s.fStart), kept);
  }
  // A proxy may answer with fewer bytes than asked before its end: read on,
  // so that a short window always means the end and Read's end of file is
  // never answered in mid-store.
  UInt32 got = 0;
  UInt32 target = kept < want ? kept + std::min(want - kept, s.fCapacity - kept) : kept;
  while (kept + got < target) {
    UInt32 moved = 0;
    err = fProxy->ReadAt(s.Bytes() + kept + got, position + kept + got, target - kept - got, &moved);
    got += moved;
    if (err == eofErr) err = noErr;  // the end of the proxy is no error here
    if (err != noErr || moved == 0) break;
  }
  // Set on errors too, since the bytes may have been moved above and the window must describe what
  // the buffer now holds.
  s.fStart = position;
  s.fValid = kept + got;
  return err;
}

OSErr ZSeqBufferedIO::PeekBuffer(void** outMemory, UInt64* outStart, UInt32* outValid) {
  // The caller gets the address of the live buffer, not a copy, so a later refill changes what it
  // sees.
  if (fState->fBuffer == nullptr || fState->fMode == kWriting) return paramErr;
  *outMemory = fState->fBuffer;
  *outStart = fState->fStart;
  *outValid = fState->fValid;
  return noErr;
}

// First half of writing in place: the caller fills the space returned here and then calls
// CommitWrite with the number of bytes. The store must already be in writing mode, and the room is
// 0 when the buffer is full.
OSErr ZSeqBufferedIO::GetWriteSpace(UInt64 position, void** outMemory, UInt32* outRoom) {
  ZSeqBufferedIOHelper& s = *fState;
  if (s.fBuffer == nullptr) return paramErr;
  if (position != s.End()) {
    OSErr err = Flush();
    if (err != noErr) return err;
  }
  if (s.fMode != kWriting) return paramErr;
  // An empty buffer may start anywhere. Flush keeps the bytes when there is no proxy, and then a
  // position that does not continue them is refused.
  if (s.fValid == 0)
    s.fStart = position;
  else if (position != s.End())
    return paramErr;
  *outMemory = s.Bytes() + s.fValid;
  *outRoom = s.fCapacity - s.fValid;
  return noErr;
}

OSErr ZSeqBufferedIO::CommitWrite(UInt32 count) {
  ZSeqBufferedIOHelper& s = *fState;
  // More than the room would describe bytes outside the buffer.
  if (s.fBuffer == nullptr || s.fMode != kWriting || count > s.fCapacity - s.fValid)
    return paramErr;
  // Only the pending run grows; fPosition is not moved.
  s.fValid += count;
  return noErr;
}
