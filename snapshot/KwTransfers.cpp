/*
 * Repeats a store's partial reads and writes until the whole count has moved, an error comes back
 * or a call moves nothing.
 */
#include "snapshot/KwTransfers.h"

OSErr KwReadFully(ZIO* io, void* buffer, UInt32 count, UInt32* outCount) {
  UInt8* bytes = static_cast<UInt8*>(buffer);
  UInt32 done = 0;
  OSErr err = noErr;
  while (done < count) {
    UInt32 moved = 0;
    err = io->Read(bytes + done, count - done, &moved);
    // Bytes that came with an error still count, so *outCount covers them.
    done += moved;
    if (err != noErr) break;
    // Without this test a store at its end would keep the loop running forever.
    if (moved == 0) {
      err = eofErr;
      break;
    }
  }
  if (outCount) *outCount = done;
  return err;
}

OSErr KwReadFullyAt(ZIO* io, UInt64 position, void* buffer, UInt32 count, UInt32* outCount) {
  // Set first, so that a failed seek reports 0 bytes.
  if (outCount) *outCount = 0;
  if (OSErr err = io->SetPosition(position)) return err;
  return KwReadFully(io, buffer, count, outCount);
}

OSErr KwWriteFully(ZIO* io, const void* buffer, UInt32 count) {
  const UInt8* bytes = static_cast<const UInt8*>(buffer);
  UInt32 done = 0;
  while (done < count) {
    UInt32 moved = 0;
    OSErr err = io->Write(bytes + done, count - done, &moved);
    if (err != noErr) return err;
    if (moved == 0) return ioErr;
    done += moved;
  }
  return noErr;
}
