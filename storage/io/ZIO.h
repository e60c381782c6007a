// The random-access byte store every layer of the suite reads and writes
// through: devices, partitions, files, memory, windows and range lists.
//
// Positions and lengths are 64-bit, transfer counts 32-bit. Every transfer
// reports the bytes actually moved (0 when it failed before moving any) and
// advances the position by them, also when it ends with an error.
#pragma once

#include <cstdint>

#include "foundation/ZSharedObject.h"
#include "platform/toolbox/ToolboxTypes.h"

// Capability selectors answered by GetInfo.
enum : OSType {
  kIOInfoBaseStore = 'BStr',        // innermost store of a chain (a ZIO*)
  kIOInfoBlockSize = 'HRB?',        // transfer granularity in bytes
  kIOInfoHasLength = 'Len?',
  kIOInfoHasPosition = 'Mrk?',
  kIOInfoRandomAccess = 'Ran?',
  kIOInfoMaxTransfer = 'MRB?',      // largest transfer worth asking for
  kIOInfoLengthSettable = 'SLn?',
  kIOInfoRefNum = 'ioRN',           // descriptor or file reference number
  kIOInfoDescriptor = 'fdes',       // the POSIX descriptor under the chain, when one is
};

// Result codes of the byte-store layer.
enum : OSErr {
  kIOErrUnknownSelector = 23892,
  kIOErrNotSettable = 23893,
  kIOErrFixedLength = 23894,
  kIOErrBeyondDevice = 23897,
};

constexpr UInt32 kIODefaultMaxTransfer = 4194304;

// A GetInfo answer is pointer-sized: 'BStr' answers a store pointer.
typedef intptr_t IOInfo;

class ZIO : public ZSharedObject {
 public:
  ZIO() : fPosition(0), fWritable(false) {}

  // A copy of the store (count 1) with the same position and writable flag;
  // deep copies the whole chain under a forwarding store.
  virtual OSErr Clone(ZIO** outIO, bool deep);
  // The answer is left untouched when the result is not 0.
  virtual OSErr GetInfo(OSType selector, IOInfo* answer);
  virtual OSErr SetInfo(OSType selector, SInt32 value);
  virtual bool IsWritable();
  virtual void SetWritable(bool writable);
  virtual bool IsOpen();
  virtual OSErr Close();
  virtual UInt64 GetLength() = 0;
  virtual OSErr SetLength(UInt64 length) = 0;
  virtual UInt64 GetPosition();
  virtual OSErr SetPosition(UInt64 position);
  virtual OSErr Read(void* buffer, UInt32 count, UInt32* outCount) = 0;
  virtual OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) = 0;
  virtual OSErr Flush();
  virtual OSErr ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount);
  virtual OSErr WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount);
  // A hint that `length` bytes from `position` will be read soon, for walks
  // the system's own read-ahead does not follow (backwards): a store over a
  // descriptor has the system start reading them in, a view passes the
  // range on where its reads would go, and the rest let it pass.
  virtual void WillRead(UInt64 position, UInt64 length);

  // Convenience for callers: the innermost store of the chain.
  ZIO* GetBaseStore();

 protected:
  // A new store of the same class and configuration, count 1. Throws on
  // allocation failure (Clone turns that into a result).
  virtual ZIO* NewCopy() = 0;

  static void Report(UInt32* outCount, UInt32 count) {
    if (outCount) *outCount = count;
  }

  UInt64 fPosition;
  bool fWritable;
};

// Holder of one reference to a store; retains like ZSharedObjectRef unless
// told not to. Adopt takes over a reference the caller owns (a store fresh
// from creation or Clone).
class ZIORef : public TSharedRef<ZIO> {
 public:
  explicit ZIORef(ZIO* io = nullptr, bool retain = true) : TSharedRef<ZIO>(io, retain) {}
  void Adopt(ZIO* io) {
    Assign(io);
    if (io) io->Release();
  }
};

// Tells the system that the store will be read from start to end, so that
// it reads further ahead: advice to the descriptor at the bottom of the
// chain, when there is one. A hint only: nothing read changes.
void AdviseSequentialReads(ZIO* io);
