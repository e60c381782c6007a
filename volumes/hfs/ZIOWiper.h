// Overwrites a range of a store with the contents of one buffer, in large
// writes that begin on block boundaries after the first, reporting progress
// in the caller's units. Each write is sized by the pace of the ones before
// (a quarter megabyte to begin with, at most the buffer): grown while
// writes are quick, cut when one takes longer than kPieceTicks, so that the
// progress (and with it a Stop) is looked at several times a second even on
// a slow medium. A pass is made durable by one flush at its end
// (also when it stops early), never a flush per write: a flush waits for
// the medium, and between writes it would halve the wipe's speed.
//
// Subclasses run passes (WipeAll) and fill patterns (FillBuffer); the
// wipers of free allocation blocks and B-tree free space build on this one.
#pragma once

#include "storage/io/ZIO.h"

class ZProgress;

class ZIOWiper {
 public:
  static constexpr UInt32 kPieceTicks = 8;
  static constexpr UInt32 kFirstPieceBytes = 256 * 1024;

  ZIOWiper();
  // Frees the buffer and releases the store.
  virtual ~ZIOWiper();
  ZIOWiper(const ZIOWiper&) = delete;
  ZIOWiper& operator=(const ZIOWiper&) = delete;

  // Takes the store's block size, retains the store and prepares a buffer of
  // at most `maxBufferSize` bytes. Progress (may be null) counts in units of
  // `progressUnit` bytes.
  OSErr Init(ZIO* store, ZProgress* progress, UInt32 progressUnit, UInt32 maxBufferSize);

  // Fills the buffer and overwrites the whole store, then flushes it (also
  // after a failure or a cancel, so that what was written stands); the
  // first error is answered.
  virtual OSErr WipeAll();
  // Writes the buffer over the range; the flush is the caller's.
  virtual OSErr WipeRange(UInt64 start, UInt64 length);
  virtual OSErr Prepare(UInt32 maxBufferSize);
  // Zeros; subclasses fill their patterns.
  virtual OSErr FillBuffer();
  virtual OSErr WriteBuffer(UInt64 offset, UInt32 length);
  // -128 (or another status of the progress object) stops the wipe.
  virtual OSErr Progress(UInt64 bytes);

  ZIO* GetStore() const { return fStore; }
  UInt32 GetBlockSize() const { return fBlockSize; }
  UInt8* GetBuffer() const { return fBuffer; }
  UInt32 GetBufferSize() const { return fBufferSize; }
  // The bytes of the next write.
  UInt32 GetPieceSize() const { return fPieceSize; }

 protected:
  ZIO* fStore;
  UInt32 fBlockSize;
  ZProgress* fProgress;
  UInt32 fProgressUnit;
  UInt64 fCarriedBytes;
  UInt8* fBuffer;
  UInt32 fBufferSize;
  UInt32 fPieceSize;

 private:
  // One write of the buffer's first `length` bytes, timed, then its progress.
  OSErr WritePiece(UInt64 offset, UInt32 length);
};
