// A byte store over a fork the File Manager has open, named by its file
// reference number. Transfers are synchronous parameter-block calls at
// explicit offsets that bypass the File Manager's cache unless told not to.
//
// The parameter-block calls carry 31-bit offsets: a transfer that starts
// beyond them answers fileBoundsErr rather than landing at a wrapped offset,
// and lengths of 2 GB or more cannot be set (dskFulErr). The length itself is
// always the fork's full one.
//
// For a resource fork the store keeps its own copy of the first 128 bytes
// once it has written any of them, and serves reads of that range from the
// copy. Copies (Clone, NewCopy) share the reference number without owning it.
#pragma once

#include <array>
#include <memory>

#include "platform/files/Files.h"
#include "storage/io/ZIO.h"

class ZFileIO : public ZIO {
 public:
  static constexpr UInt32 kHeaderCopySize = 128;
  // The first offset a transfer cannot start at.
  static constexpr UInt64 kOffsetLimit = 0x80000000ULL;

  ZFileIO();
  // A positive reference number is bound with SetRefNum; the store is then
  // writable when the fork was opened for writing.
  ZFileIO(FSIORefNum refNum, bool owns);
  // Shares the reference number and never closes it; no header copy.
  ZFileIO(const ZFileIO& other);
  ~ZFileIO() override;

  // 'SLn?' answers IsWritable, 'ioRN' the reference number.
  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  bool IsWritable() override;
  bool IsOpen() override;
  // Flushes when writable and closes the fork, owned or not; fnOpnErr
  // without a reference number.
  OSErr Close() override;
  // 0 when the File Manager cannot say.
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  // wPrErr, writing nothing, when the store is not writable.
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Flush() override;

  // Reads the fork's first 128 bytes into a new header copy (once; the mark
  // stays where it is). The copy is kept also when the fork is shorter.
  virtual OSErr LoadHeaderCopy();
  virtual FSIORefNum GetRefNum();
  // Closes an owned current fork first. Takes the fork's write permission
  // and kind from the File Manager; the kind query's error is the result.
  virtual OSErr SetRefNum(FSIORefNum refNum, bool owns);
  virtual void SetUncached(bool uncached);
  virtual bool IsUncached();

 protected:
  ZIO* NewCopy() override;

  UInt16 PositionMode() const;
  // Lays the header copy over the bytes just read at `position`.
  void OverlayHeaderCopy(void* buffer, UInt64 position, UInt32 count);

  FSIORefNum fRefNum;
  bool fForkWritable;
  bool fUncached;
  bool fOwns;
  std::unique_ptr<std::array<UInt8, kHeaderCopySize>> fHeaderCopy;
  UInt8 fResourceForkMarker;  // 0xFF for a resource fork
};

class ZFileIORef : public TSharedRef<ZFileIO> {
 public:
  ZFileIORef(FSIORefNum refNum, bool owns) : TSharedRef<ZFileIO>(new ZFileIO(refNum, owns), false) {}
};
