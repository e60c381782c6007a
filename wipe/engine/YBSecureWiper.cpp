/*
 * Repeats the library's single wipe three times, with fPassIndex as the link: the WipeAll and
 * WipeFreeBlocks loops set it and FillBuffer reads it to choose the pattern. WipeWholeStore picks
 * the secure or the one-pass wiper and deletes it whether the wipe succeeds or fails.
 */
#include "wipe/engine/YBSecureWiper.h"

#include <new>

#include "foundation/MemoryUtilities.h"
#include "wipe/engine/WipePatterns.h"
#include "wipe/engine/WipeProgress.h"

OSErr YBCountingWiper::Progress(UInt64 bytes) {
  NoteBytesWritten(fProgress, bytes);
  return ZIOWiper::Progress(bytes);
}

OSErr YBSecureWiper::WipeAll() {
  for (fPassIndex = 0; fPassIndex < kPassCount; fPassIndex++) {
    NoteWipePass(fProgress, UInt32(fPassIndex + 1), kPassCount);
    if (OSErr err = ZIOWiper::WipeAll()) return err;
  }
  return noErr;
}

OSErr YBSecureWiper::FillBuffer() {
  if (fBuffer == nullptr) return paramErr;  // not initialised
  switch (fPassIndex) {
    case 0:
      FillFirstPassPattern(fBuffer, fBufferSize, fBufferSize, kDefaultFirstPassByte);
      break;
    case 1:
      // Works on what the buffer already holds, so the bytes of pass 0 must still be there.
      ComplementBuffer(fBuffer, fBufferSize);
      break;
    default:
      FillUserPattern(fBuffer, fBufferSize);
      break;
  }
  return noErr;
}

OSErr YBSecureAlBlkWiper::WipeFreeBlocks() {
  for (fPassIndex = 0; fPassIndex < kPassCount; fPassIndex++) {
    NoteWipePass(fProgress, UInt32(fPassIndex + 1), kPassCount);
    if (OSErr err = ZIOAllocBlkWiper::WipeFreeBlocks()) return err;
  }
  return noErr;
}

OSErr WipeWholeStore(ZIO* store, ZProgress* progress, UInt32 unit, bool secure) {
  ZIOWiper* wiper =
      secure ? static_cast<ZIOWiper*>(new (std::nothrow) YBSecureWiper) : new (std::nothrow) YBCountingWiper;
  // The one-pass wiper names no pass itself, so pass 1 of 1 is told here.
  if (!secure) NoteWipePass(progress, 1, 1);
  if (wiper == nullptr) return MemErrorOrFull();
  OSErr err = wiper->Init(store, progress, unit, 0xFFFFFFFFu);
  if (err == noErr) err = wiper->WipeAll();
  delete wiper;
  return err;
}
