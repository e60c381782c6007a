// Overwrites a range of a store with the contents of one buffer, in large
// writes that begin on block boundaries after the first, reporting progress
// in the caller's units. Each write is sized by the pace of the ones before
// (a quarter megabyte to begin with, at most the buffer): grown while
// writes are quick, cut when one takes longer than kPieceTicks, so that the
// progress (and with it a Stop) is looked at several times a second even on
// a slow medium. A pass is made durable by a flush at its end (also when
// it stops early). A flush waits for the medium to take every byte written
// since the one before, and a pass of a gigabyte flushed only at its end
// would keep the progress unlooked at for as long as the medium takes to
// write what the page cache holds of it: the pass is also flushed on the
// way, each time the bytes written since the last flush reach what the
// medium took in kFlushTicks at the last one (2 MiB to begin with), and no
// write runs past that point. A write and a flush together stay within a
// third of a second. Flushing after every write instead would leave the
// medium idle while the next one is made; these flushes cost a three-pass
// wipe of a fast disk about a fifth of its speed.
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
  static constexpr UInt32 kFlushTicks = 12;
  static constexpr UInt64 kFirstFlushBytes = 2 << 20;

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
  // The flush that ends a pass, answered after `err` (the pass's own
  // status, which comes first): what was written stands even when the pass
  // failed or was stopped.
  OSErr EndPass(OSErr err);

  ZIO* fStore;
  UInt32 fBlockSize;
  ZProgress* fProgress;
  UInt32 fProgressUnit;
  UInt64 fCarriedBytes;
  UInt8* fBuffer;
  UInt32 fBufferSize;
  UInt32 fPieceSize;

 private:
  UInt64 fUnflushed;   // bytes written since the last flush
  UInt64 fFlushBytes;  // the bytes that call for a flush on the way

  // One write of the buffer's first `length` bytes, timed, then its progress.
  OSErr WritePiece(UInt64 offset, UInt32 length);
  // A flush on the way, timed: the next one comes after as many bytes as
  // the medium takes in kFlushTicks.
  OSErr FlushOnTheWay();
  UInt32 NextPieceSize() const;
};
