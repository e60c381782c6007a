#include "storage/io/ZHandleIO.h"

#include <cstring>

#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"

ZHandleIO::ZHandleIO(UInt32 initialSize) : fHandle(nullptr), fCapacity(0), fOwnership(0) {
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
  if (fCapacity) std::memcpy(*copy->fHandle, *fHandle, fCapacity);
  return noErr;
}

void ZHandleIO::ReleaseHandle() {
  if (fHandle && fOwnership == kOwnedHandle) DisposeHandle(fHandle);
  fHandle = nullptr;
  fCapacity = 0;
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
  if (fLength > size) fLength = size;
  return noErr;
}

void ZHandleIO::RefreshCapacity() {
  if (fHandle == nullptr) return;
  fCapacity = UInt32(GetHandleSize(fHandle));
  if (fLength > fCapacity) fLength = fCapacity;
}

void ZHandleIO::SetHandle(Handle handle, SInt16 ownership) {
  if (handle != fHandle) {
    ReleaseHandle();
    fHandle = handle;
  }
  RefreshCapacity();
  fOwnership = ownership;
}

Handle ZHandleIO::GetHandle() { return fHandle; }

void* ZHandleIO::GetDataPtr() { return fHandle ? *fHandle : nullptr; }

UInt32 ZHandleIO::GetCapacity() { return fHandle ? fCapacity : 0; }

OSErr ZHandleIO::Reserve(UInt32 size) {
  if (fHandle == nullptr) return AllocateHandle(size);
  if (fCapacity >= size) return noErr;
  UInt32 newCapacity = (size + 512) & ~UInt32(31);
  OSErr err = ResizeHandle(fHandle, Size(newCapacity));
  if (err != noErr) return err;
  std::memset(*fHandle + fCapacity, 0, newCapacity - fCapacity);
  fCapacity = newCapacity;
  return noErr;
}
