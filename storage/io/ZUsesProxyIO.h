// A store that forwards to another store, its proxy. It keeps its own
// position (checked against the proxy's length) and its own writable flag,
// which only narrows the proxy's.
#pragma once

#include "storage/io/ZIO.h"

class ZUsesProxyIO : public ZIO {
 public:
  ZUsesProxyIO();
  explicit ZUsesProxyIO(ZIO* proxy);
  ~ZUsesProxyIO() override;

  OSErr Clone(ZIO** outIO, bool deep) override;
  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  bool IsWritable() override;
  bool IsOpen() override;
  OSErr Close() override;
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Flush() override;
  // A plain forwarding store reads as ReadAtProxyFirst does.
  OSErr ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override;

  // Retains the new proxy and releases the old one. A store that had no
  // proxy takes the new proxy's writability as its own flag.
  virtual void SetProxy(ZIO* proxy);
  // Not retained.
  virtual ZIO* GetProxy();

 protected:
  ZIO* NewCopy() override;
  // ReadAt for a store whose length and reads are its proxy's: the proxy
  // reads first, and the length (a system call on a file) is asked for only
  // when nothing came back, with the end-of-file rules of SetPosition.
  OSErr ReadAtProxyFirst(void* buffer, UInt64 position, UInt32 count, UInt32* outCount);

  ZIO* fProxy;
};

// Creates a forwarding store over a proxy and holds it.
class ZUsesProxyIORef : public TSharedRef<ZUsesProxyIO> {
 public:
  explicit ZUsesProxyIORef(ZIO* proxy) : TSharedRef<ZUsesProxyIO>(new ZUsesProxyIO(proxy), false) {}
};
