#include "storage/io/ZUsesProxyIO.h"

ZUsesProxyIO::ZUsesProxyIO() : fProxy(nullptr) {}

ZUsesProxyIO::ZUsesProxyIO(ZIO* proxy) : fProxy(nullptr) { SetProxy(proxy); }

ZUsesProxyIO::~ZUsesProxyIO() {
  if (fProxy) fProxy->Release();
}

void ZUsesProxyIO::SetProxy(ZIO* proxy) {
  if (proxy == fProxy) return;
  if (fProxy == nullptr && proxy != nullptr) fWritable = proxy->IsWritable();
  if (proxy) proxy->Retain();
  ZIO* old = fProxy;
  fProxy = proxy;
  if (old) old->Release();
}

ZIO* ZUsesProxyIO::GetProxy() { return fProxy; }

ZIO* ZUsesProxyIO::NewCopy() { return new ZUsesProxyIO(); }

OSErr ZUsesProxyIO::Clone(ZIO** outIO, bool deep) {
  *outIO = nullptr;
  ZIO* proxyCopy = nullptr;
  if (deep && fProxy) {
    OSErr err = fProxy->Clone(&proxyCopy, true);
    if (err != noErr) return err;
  }
  ZIO* copy = nullptr;
  OSErr err = ZIO::Clone(&copy, deep);
  if (err != noErr) {
    if (proxyCopy) proxyCopy->Release();
    return err;
  }
  ZUsesProxyIO* forwarding = static_cast<ZUsesProxyIO*>(copy);
  forwarding->SetProxy(proxyCopy ? proxyCopy : fProxy);
  // Setting a proxy on a store without one takes the proxy's writability;
  // the copy keeps the source's own flag instead, so a clone of a view made
  // read-only stays read-only.
  forwarding->fWritable = fWritable;
  if (proxyCopy) proxyCopy->Release();
  *outIO = copy;
  return noErr;
}

OSErr ZUsesProxyIO::GetInfo(OSType selector, IOInfo* answer) {
  switch (selector) {
    case kIOInfoBaseStore:
    case kIOInfoBlockSize:
    case kIOInfoMaxTransfer:
    case kIOInfoRefNum:
    case kIOInfoDescriptor:
      if (fProxy) return fProxy->GetInfo(selector, answer);
      return ZIO::GetInfo(selector, answer);
    case kIOInfoLengthSettable:
      if (fProxy && fWritable) return fProxy->GetInfo(selector, answer);
      *answer = 0;
      return noErr;
    default:
      return ZIO::GetInfo(selector, answer);
  }
}

bool ZUsesProxyIO::IsWritable() { return fWritable && fProxy && fProxy->IsWritable(); }

bool ZUsesProxyIO::IsOpen() { return fProxy && fProxy->IsOpen(); }

OSErr ZUsesProxyIO::Close() { return fProxy ? fProxy->Close() : OSErr(noErr); }

// Without a proxy a forwarding store has nothing to forward to: it answers
// as an unopened store rather than failing worse.
UInt64 ZUsesProxyIO::GetLength() { return fProxy ? fProxy->GetLength() : 0; }

OSErr ZUsesProxyIO::SetLength(UInt64 length) {
  return fProxy ? fProxy->SetLength(length) : OSErr(fnOpnErr);
}

OSErr ZUsesProxyIO::Flush() { return fProxy ? fProxy->Flush() : OSErr(noErr); }

OSErr ZUsesProxyIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  UInt32 moved = 0;
  OSErr err = fProxy->ReadAt(buffer, fPosition, count, &moved);
  fPosition += moved;
  Report(outCount, moved);
  return err;
}

OSErr ZUsesProxyIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  // The proxy checks only its own permission; this store's flag narrows it.
  if (!IsWritable()) return wPrErr;
  UInt32 moved = 0;
  OSErr err = fProxy->WriteAt(buffer, fPosition, count, &moved);
  fPosition += moved;
  Report(outCount, moved);
  return err;
}
