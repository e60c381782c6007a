/*
 * Supplies the default behaviour of a store on top of GetLength, SetLength, Read and Write, which
 * subclasses implement. ReadAt and WriteAt move fPosition and then call the plain transfer, so
 * they disturb the position that Read and Write go on from. Clone builds on NewCopy and carries
 * over just the state held here; a subclass with more state has to extend it.
 */
#include "storage/io/ZIO.h"

#include <new>

#include "foundation/MemoryUtilities.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/ToolboxException.h"

OSErr ZIO::Clone(ZIO** outIO, bool /*deep*/) {
  *outIO = nullptr;
  ZIO* copy;
  try {
    // NewCopy may throw, but exceptions stop here: the caller gets a result code and *outIO stays
    // null.
    copy = NewCopy();
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  }
  if (copy == nullptr) return MemErrorOrFull();
  copy->fWritable = fWritable;
  // Set directly, because SetPosition would cut it to the length of a copy that may still be
  // empty.
  copy->fPosition = fPosition;
  *outIO = copy;
  return noErr;
}

OSErr ZIO::GetInfo(OSType selector, IOInfo* answer) {
  switch (selector) {
    case kIOInfoBaseStore:
      *answer = reinterpret_cast<IOInfo>(this);
      return noErr;
    case kIOInfoBlockSize:
    case kIOInfoHasLength:
    case kIOInfoHasPosition:
    case kIOInfoRandomAccess:
      *answer = 1;
      return noErr;
    case kIOInfoMaxTransfer:
      *answer = kIODefaultMaxTransfer;
      return noErr;
    case kIOInfoLengthSettable: {
      if (!IsWritable()) {
        *answer = 0;
        return noErr;
      }
      // Goes through the virtual call, so a subclass that answers kIOInfoHasLength differently
      // changes this answer too.
      return GetInfo(kIOInfoHasLength, answer);
    }
    case kIOInfoRefNum:
      *answer = 0;
      return noErr;
    default:
      return kIOErrUnknownSelector;
  }
}

OSErr ZIO::SetInfo(OSType selector, SInt32 /*value*/) {
  switch (selector) {
    case kIOInfoBlockSize:
    case kIOInfoHasLength:
    case kIOInfoHasPosition:
    case kIOInfoRandomAccess:
    case kIOInfoLengthSettable:
      return kIOErrNotSettable;
    default:
      return kIOErrUnknownSelector;
  }
}

bool ZIO::IsWritable() { return fWritable; }
void ZIO::SetWritable(bool writable) { fWritable = writable; }
bool ZIO::IsOpen() { return false; }
OSErr ZIO::Close() { return noErr; }
UInt64 ZIO::GetPosition() { return fPosition; }

OSErr ZIO::SetPosition(UInt64 position) {
  UInt64 length = GetLength();
  // The length itself is a valid position. Beyond it the position stops at the end, so a failed
  // ReadAt leaves it there.
  if (position > length) {
    fPosition = length;
    return eofErr;
  }
  fPosition = position;
  return noErr;
}

OSErr ZIO::Flush() { return noErr; }

OSErr ZIO::ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) {
  OSErr err = SetPosition(position);
  if (err != noErr) {
    Report(outCount, 0);
    return err;
  }
  return Read(buffer, count, outCount);
}

OSErr ZIO::WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  // Tested before the length is touched, so that a refused write does not grow the store.
  if (!IsWritable()) return wPrErr;
  if (position > GetLength()) {
    OSErr err = SetLength(position);
    if (err != noErr) return err;
  }
  OSErr err = SetPosition(position);
  if (err != noErr) return err;
  return Write(buffer, count, outCount);
}

void ZIO::WillRead(UInt64, UInt64) {}

ZIO* ZIO::GetBaseStore() {
  IOInfo answer = 0;
  if (GetInfo(kIOInfoBaseStore, &answer) != noErr) return this;
  return reinterpret_cast<ZIO*>(answer);
}

void AdviseSequentialReads(ZIO* io) {
  IOInfo descriptor = -1;
  // 0 is a valid descriptor, so only negative values mean none.
  if (io == nullptr || io->GetInfo(kIOInfoDescriptor, &descriptor) != noErr || descriptor < 0) return;
  (void)seam::posix_fadvise(int(descriptor), 0, 0, POSIX_FADV_SEQUENTIAL);
}
