#include "storage/io/ZHandleIO.h"

#include <algorithm>
#include <cstring>

#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"

ZHandleIO::ZHandleIO(UInt32 initialSize) : fHandle(nullptr), fCapacity(0), fOwnership(0), fDefined(0) {
  AllocateHandle(initialSize);
}

ZHandleIO::~ZHandleIO() { ReleaseHandle(); }

ZIO* ZHandleIO::NewCopy() { return new ZHandleIO(0); }

OSErr ZHandleIO::Clone(ZIO** outIO, bool deep) {
  OSErr err = ZMemoryIO::Clone(outIO, deep);
  if (err != noErr || fHandle == nullptr) return err;
  ZHandleIO* copy = static_cast<ZHandleIO*>(*outIO);
  err = copy->AllocateHandle(fCapacity);
  if (err != noErr) {
    copy->Release();
    *outIO = nullptr;
    return err;
  }
  // The copy starts zeroed: only what this block holds is copied.
  if (fDefined) std::memcpy(*copy->fHandle, *fHandle, fDefined);
  return noErr;
}

void ZHandleIO::ReleaseHandle() {
  if (fHandle && fOwnership == kOwnedHandle) DisposeHandle(fHandle);
  fHandle = nullptr;
  fCapacity = 0;
  fDefined = 0;
}

OSErr ZHandleIO::AllocateHandle(UInt32 size) {
  ReleaseHandle();
  if (size == 0) return noErr;
  fOwnership = kOwnedHandle;
  // Storage starts zeroed so that growing the length never shows stale heap.
  fHandle = NewHandleClear(Size(size));
  if (fHandle == nullptr) {
    if (fLength > 0) fLength = 0;
    return MemErrorOrFull();
  }
  fCapacity = size;
  fDefined = size;
  if (fLength > size) fLength = size;
  return noErr;
}

void ZHandleIO::RefreshCapacity() {
  if (fHandle == nullptr) return;
  fCapacity = UInt32(GetHandleSize(fHandle));
  if (fDefined > fCapacity) fDefined = fCapacity;
  if (fLength > fCapacity) fLength = fCapacity;
}

void ZHandleIO::SetHandle(Handle handle, SInt16 ownership) {
  if (handle != fHandle) {
    ReleaseHandle();
    fHandle = handle;
  }
  RefreshCapacity();
  // The caller's bytes, all of them.
  fDefined = fCapacity;
  fOwnership = ownership;
}

Handle ZHandleIO::GetHandle() { return fHandle; }

void* ZHandleIO::GetDataPtr() { return fHandle ? *fHandle : nullptr; }

UInt32 ZHandleIO::GetCapacity() { return fHandle ? fCapacity : 0; }

OSErr ZHandleIO::Reserve(UInt32 size) {
  if (fHandle == nullptr) return AllocateHandle(size);
  if (fCapacity >= size) return noErr;
  // Half as much again at least: a store grown a little at a time is
  // copied a bounded number of times, not once per step.
  const UInt64 least = std::max<UInt64>(std::min<UInt64>((UInt64(size) + 512) & ~UInt64(31), kMaxLength), size);
  UInt64 grown =
      std::max<UInt64>(least, std::min<UInt64>((UInt64(fCapacity) + fCapacity / 2 + 31) & ~UInt64(31), kMaxLength));
  OSErr err = ResizeHandle(fHandle, Size(grown));
  // Memory for the margin may be lacking where the size asked for fits.
  if (err != noErr && grown > least) {
    grown = least;
    err = ResizeHandle(fHandle, Size(grown));
  }
  if (err != noErr) return err;
  fCapacity = UInt32(grown);
  return noErr;
}

OSErr ZHandleIO::SetLength(UInt64 length) {
  const OSErr err = ZMemoryIO::SetLength(length);
  if (fHandle != nullptr && fLength > fDefined) {
    std::memset(*fHandle + fDefined, 0, fLength - fDefined);
    fDefined = fLength;
  }
  return err;
}
