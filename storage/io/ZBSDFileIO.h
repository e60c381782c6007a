// A store over a POSIX file descriptor (files, device nodes). The store's
// position is the descriptor's offset. Writability comes from the
// descriptor's access mode, never from the caller.
#pragma once

#include "ZIO.h"

class ZBSDFileIO : public ZIO {
 public:
  ZBSDFileIO();
  // A negative descriptor leaves the store without one.
  ZBSDFileIO(int descriptor, bool owns);
  // Shares the descriptor and never closes it.
  ZBSDFileIO(const ZBSDFileIO& other);
  ~ZBSDFileIO() override;

  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  bool IsWritable() override;
  bool IsOpen() override;
  OSErr Close() override;
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  UInt64 GetPosition() override;
  OSErr SetPosition(UInt64 position) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Flush() override;

  virtual int GetDescriptor();
  // Closes an owned current descriptor first.
  virtual void SetDescriptor(int descriptor, bool owns);

  // A file store never grows to this length.
  static constexpr UInt64 kMaxLength = 0x80000000ULL;

 protected:
  ZIO* NewCopy() override;

  int fDescriptor;
  bool fCanWrite;
  bool fOwns;
};

class ZBSDFileIORef : public TSharedRef<ZBSDFileIO> {
 public:
  ZBSDFileIORef(int descriptor, bool owns)
      : TSharedRef<ZBSDFileIO>(new ZBSDFileIO(descriptor, owns), false) {}
};
