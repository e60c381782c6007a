/*
 * Copies, compares and verifies byte ranges between stores, in pieces of at most 1,024 bytes held
 * on the stack. The work runs on each store's current position, set once at the start and then
 * moved on by the reads and writes, so the two stores of a copy or comparison must not share one
 * position. The buffered variants wrap both stores and run the same plain functions over the
 * wrappers.
 */
#include "volumes/hfs/IOCopyAndCompare.h"

#include <algorithm>

#include "foundation/MemoryUtilities.h"
#include "storage/io/ZSeqBufferedIO.h"

namespace {

constexpr UInt32 kChunk = 1024;

// Stores may move fewer bytes than asked without an error: both helpers go
// on until the piece is done. A store that moves nothing and says nothing
// is at its end (reading) or out of room (writing).
OSErr ReadFully(ZIO* store, UInt8* buffer, UInt32 count) {
  UInt32 done = 0;
  while (done < count) {
    UInt32 moved = 0;
    OSErr err = store->Read(buffer + done, count - done, &moved);
    done += moved;
    // A full count wins over an error reported with the last bytes; WriteFully, in contrast,
    // returns an error even when everything was moved.
    if (done == count) return noErr;
    if (err != noErr) return err;
    if (moved == 0) return eofErr;
  }
  return noErr;
}

OSErr WriteFully(ZIO* store, const UInt8* buffer, UInt32 count) {
  UInt32 done = 0;
  while (done < count) {
    UInt32 moved = 0;
    OSErr err = store->Write(buffer + done, count - done, &moved);
    done += moved;
    if (err != noErr) return err;
    if (moved == 0) return dskFulErr;
  }
  return noErr;
}

UInt32 CopyBufferSize(UInt32 bufferSize, UInt64 length) {
  return UInt32(std::min<UInt64>(bufferSize, length));
}

}  // namespace

OSErr CopyIO(ZIO* source, UInt64 sourceStart, ZIO* destination, UInt64 destinationStart,
             UInt64 length) {
  OSErr err = source->SetPosition(sourceStart);
  if (err != noErr) return err;
  err = destination->SetPosition(destinationStart);
  if (err != noErr) return err;
  UInt8 chunk[kChunk];
  UInt64 left = length;
  while (left > 0) {
    UInt32 moved = 0;
    OSErr readErr = source->Read(chunk, UInt32(std::min<UInt64>(left, kChunk)), &moved);
    // What was read is written, also before a read error is returned.
    err = WriteFully(destination, chunk, moved);
    // A write error takes precedence over a read error from the same round.
    if (err != noErr) return err;
    if (readErr != noErr) return readErr;
    // A source that ends before the requested length is an error, not a short copy.
    if (moved == 0) return eofErr;
    left -= moved;
  }
  // Hands on bytes the destination may still hold in a buffer, and lets a failure there reach the
  // caller.
  return destination->Flush();
}

OSErr CopyWholeIO(ZIO* source, ZIO* destination) {
  UInt64 length = source->GetLength();
  // Set before copying, so a longer destination keeps no old tail and one that cannot take the
  // size fails before any data moves.
  OSErr err = destination->SetLength(length);
  if (err != noErr) return err;
  return CopyIO(source, 0, destination, 0, length);
}

OSErr CompareIO(ZIO* a, ZIO* b, UInt64 start, UInt64 length) {
  OSErr err = a->SetPosition(start);
  if (err != noErr) return err;
  err = b->SetPosition(start);
  if (err != noErr) return err;
  // Zero means everything from start to the end, and then the lengths must match too. With start
  // 512 and two stores of 2,048 bytes, 1,536 bytes are compared.
  if (length == 0) {
    UInt64 end = a->GetLength();
    if (b->GetLength() != end) return eofErr;
    length = end - start;  // start is within both: the positions were set
  }
  UInt8 chunkA[kChunk];
  UInt8 chunkB[kChunk];
  UInt64 left = length;
  while (left > 0) {
    UInt32 n = UInt32(std::min<UInt64>(left, kChunk));
    err = ReadFully(a, chunkA, n);
    if (err != noErr) return err;
    err = ReadFully(b, chunkB, n);
    if (err != noErr) return err;
    if (!EqualMemory(chunkA, chunkB, n)) return kIOErrCompareFailed;
    left -= n;
  }
  return noErr;
}

OSErr WriteAndVerify(ZIO* store, const void* data, UInt32 length, void* scratch,
                     UInt32 scratchSize) {
  UInt8 local[kChunk];
  if (scratch == nullptr || scratchSize == 0) {
    scratch = local;
    scratchSize = kChunk;
  }
  // The data goes to the store's current position, remembered here for reading back. On success
  // the store stands just after the data.
  UInt64 start = store->GetPosition();
  const UInt8* bytes = static_cast<const UInt8*>(data);
  OSErr err = WriteFully(store, bytes, length);
  if (err != noErr) return err;
  // Flushed before the position goes back, so that pending bytes are passed on before the check.
  err = store->Flush();
  if (err != noErr) return err;
  err = store->SetPosition(start);
  if (err != noErr) return err;
  UInt8* back = static_cast<UInt8*>(scratch);
  for (UInt32 done = 0; done < length;) {
    // For 2,500 bytes and the local buffer, the pieces are 1,024, 1,024 and 452 bytes.
    UInt32 n = std::min(length - done, scratchSize);
    err = ReadFully(store, back, n);
    if (err != noErr) return err;
    if (!EqualMemory(back, bytes + done, n)) return kIOErrCompareFailed;
    done += n;
  }
  return noErr;
}

OSErr CopyIOBuffered(ZIO* source, UInt64 sourceStart, ZIO* destination, UInt64 destinationStart,
                     UInt64 length, UInt32 bufferSize) {
  // No buffer is larger than the copy: 300 bytes with a bufferSize of 32,768 get buffers of 300.
  UInt32 size = CopyBufferSize(bufferSize, length);
  ZSeqBufferedIORef from(source, size);
  ZSeqBufferedIORef to(destination, size);
  return CopyIO(from, sourceStart, to, destinationStart, length);
}

OSErr CopyWholeIOBuffered(ZIO* source, ZIO* destination, UInt32 bufferSize) {
  UInt32 size = CopyBufferSize(bufferSize, source->GetLength());
  ZSeqBufferedIORef from(source, size);
  ZSeqBufferedIORef to(destination, size);
  return CopyWholeIO(from, to);
}

OSErr CompareIOBuffered(ZIO* a, ZIO* b, UInt64 start, UInt64 length, UInt32 bufferSize) {
  // The size is not cut to length here, because a length of zero stands for the whole rest and
  // would give an empty buffer.
  ZSeqBufferedIORef bufferedA(a, bufferSize);
  ZSeqBufferedIORef bufferedB(b, bufferSize);
  return CompareIO(bufferedA, bufferedB, start, length);
}
