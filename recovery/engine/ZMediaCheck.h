// Reads every block of a block device store to find the unreadable ones.
// Chunks of up to 8 MB are read in turn; a chunk that fails with a media
// error is, when asked, read again in quarters down to single blocks, and
// each bad block goes to the error handler (none: kMediaErrBadBlock ends
// the check). Nothing is written.
//
// Library code: no part of the recovery program runs one.
#pragma once

#include "devices/ZBlockDeviceIO.h"
#include "foundation/ZProgress.h"
#include "recovery/engine/ZMediaErrorHandler.h"

struct ZMediaCheckOptions {
  // Read a failing chunk again piece by piece, so that only the blocks that
  // fail themselves are reported (off: a failing chunk is reported by its
  // first block).
  bool retryInPieces = false;
};

class ZMediaCheck {
 public:
  // The store is retained; progress and handler are the caller's and may be
  // null.
  ZMediaCheck(ZBlockDeviceIO* io, ZProgress* progress, const ZMediaCheckOptions& options,
              ZMediaErrorHandler* handler);
  virtual ~ZMediaCheck();
  ZMediaCheck(const ZMediaCheck&) = delete;
  ZMediaCheck& operator=(const ZMediaCheck&) = delete;

  // Prepare, CheckAll, the progress's Finish, and always Cleanup; the first
  // error. paramErr for a store without blocks of a known size (or of more
  // than 8 MB).
  virtual OSErr Run();

  // Whether an error is one the medium gives for an unreadable block.
  static bool IsMediaError(OSErr err);

 protected:
  // Allocates the read buffer: the smallest of the working-buffer limit,
  // 8 MB, the device and (with a progress object) the store's largest read.
  virtual OSErr Prepare();
  virtual void Cleanup();
  virtual OSErr CheckAll();
  virtual OSErr CheckRange(UInt64 first, UInt32 count);
  virtual OSErr HandleReadError(UInt64 first, UInt32 count);
  // Pieces of a quarter of the range (single blocks below 5), in order.
  virtual OSErr CheckRangeInPieces(UInt64 first, UInt32 count);
  virtual OSErr ReportBadBlock(UInt64 block);
  virtual OSErr ReadBlocks(UInt64 first, UInt32 count);

  // Moves the progress on by blocks done; its value keeps the scale of a
  // maximum cut to 32 bits.
  OSErr AdvanceProgress(UInt32 count);

  ZBlockDeviceIO* fIO;
  UInt64 fBlockCount;
  UInt64 fBlockSize;
  ZProgress* fProgress;
  ZMediaCheckOptions fOptions;
  ZMediaErrorHandler* fHandler;
  void* fBuffer;
  UInt32 fBufferBlocks;
  // Progress values are blocks >> fProgressShift, so that the maximum fits.
  UInt32 fProgressShift;
  UInt64 fBlocksDone;
};
