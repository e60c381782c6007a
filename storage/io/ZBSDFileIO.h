// A store over a POSIX file descriptor (files, device nodes). Writability
// comes from the descriptor's access mode, never from the caller.
//
// The store keeps its own position, starting at the descriptor's offset, and
// moves bytes with positioned calls: a transfer is one system call, and the
// length is asked only when a transfer moves nothing or when growth rules
// need it. The descriptor's offset is brought to the position whenever the
// descriptor is handed out or let go, so code that uses the descriptor
// itself sees the offset it always did. A clone starts at the source's
// position and then moves on its own.
//
// A clone of an owning store shares the ownership: the descriptor is closed
// when the last of them lets go, so a clone that outlives its source keeps a
// valid descriptor and closing a clone never frees a number the source still
// uses.
#pragma once

#include <sys/types.h>

#include <memory>

#include "storage/io/ZIO.h"

class ZBSDFileIO : public ZIO {
 public:
  ZBSDFileIO();
  // A negative descriptor leaves the store without one.
  ZBSDFileIO(int descriptor, bool owns);
  // Shares the descriptor, and its ownership when the source owns it; the
  // copy answers IsOpen false and closes only as the last owner.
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
  // Synchronises the data (and the size that reaches it) with the medium.
  OSErr Flush() override;
  OSErr ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override;
  OSErr WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override;
  void WillRead(UInt64 position, UInt64 length) override;

  virtual int GetDescriptor();
  // Lets go of the current descriptor first (closing it when this store is
  // its last owner).
  virtual void SetDescriptor(int descriptor, bool owns);

  // A file store never grows to this length.
  static constexpr UInt64 kMaxLength = 0x80000000ULL;

 protected:
  ZIO* NewCopy() override;

  // Moves the descriptor's offset to the position when transfers left it
  // behind.
  void SyncDescriptorOffset();
  // One read or write of `count` bytes at the position; the position does
  // not move. Descriptors without positioned calls (pipes, append mode) go
  // through the descriptor's offset instead, and the position follows it.
  ssize_t Transfer(void* buffer, UInt32 count, bool write);
  void NoteEnd(UInt64 end) {
    if (end > fKnownLength) fKnownLength = end;
  }

  // Lets go of the descriptor; closes it when this store is its last owner,
  // or, with `closeBorrowed`, when the store was lent it directly (not
  // through a copy). Returns the close's result, 0 when nothing was closed.
  int DropDescriptor(bool closeBorrowed);

  int fDescriptor;
  bool fCanWrite;
  bool fOwns;
  // The descriptor came from another store through a copy.
  bool fFromCopy;
  // Held by the owner and its copies; the last to go closes the descriptor.
  struct SharedDescriptor;
  std::shared_ptr<SharedDescriptor> fOwnership;
  // Positioned calls work on the descriptor.
  bool fPositioned;
  // The descriptor's offset may differ from the position.
  bool fOffsetStale;
  // A length the file had lately (asked, set, or reached by a transfer).
  // Only a hint: a write at or below it skips asking for the length.
  UInt64 fKnownLength;
};

class ZBSDFileIORef : public TSharedRef<ZBSDFileIO> {
 public:
  ZBSDFileIORef(int descriptor, bool owns)
      : TSharedRef<ZBSDFileIO>(new ZBSDFileIO(descriptor, owns), false) {}
};
