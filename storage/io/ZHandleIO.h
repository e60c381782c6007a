// A memory store over a relocatable Memory Manager block, owned (kind 3)
// or borrowed from someone else. The block grows geometrically; storage is
// zeroed once, when the length first reaches it, never when it is merely
// reserved.
#pragma once

#include "storage/io/ZMemoryIO.h"

class ZHandleIO : public ZMemoryIO {
 public:
  // The handle is disposed of by the store.
  static constexpr SInt16 kOwnedHandle = 3;

  explicit ZHandleIO(UInt32 initialSize = 0);
  ~ZHandleIO() override;

  OSErr Clone(ZIO** outIO, bool deep) override;
  OSErr SetLength(UInt64 length) override;
  void* GetDataPtr() override;
  UInt32 GetCapacity() override;
  OSErr Reserve(UInt32 size) override;

  virtual void ReleaseHandle();
  // Takes the handle's current size as the capacity.
  virtual void RefreshCapacity();
  virtual void SetHandle(Handle handle, SInt16 ownership);
  virtual OSErr AllocateHandle(UInt32 size);
  virtual Handle GetHandle();

 protected:
  ZIO* NewCopy() override;

  Handle fHandle;
  UInt32 fCapacity;
  SInt16 fOwnership;
  // Bytes of the block that hold something (zeros or data); beyond them
  // the block is as the heap gave it.
  UInt32 fDefined;
};

class ZHandleIORef : public TSharedRef<ZHandleIO> {
 public:
  explicit ZHandleIORef(UInt32 initialSize)
      : TSharedRef<ZHandleIO>(new ZHandleIO(initialSize), false) {}
};
