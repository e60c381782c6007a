// The I/O views of the editor's windows, each forwarding to the window
// device's I/O (its proxy): a volume seen in allocation blocks, a raw
// device, and a fork of a file read and written at disk level through its
// extent map (or through the File Manager when that route cannot be used).
// Positions are 64-bit bytes; sectors are 512 bytes.
#pragma once

#include <memory>

#include "blockeditor/data/QXExtents.h"
#include "formats/HFSFormat.h"
#include "platform/files/FilesTypes.h"
#include "storage/io/ZUsesProxyIO.h"

class ZIOBTree;
class QXBlockIterator;

// Saves an I/O's position and puts it back when it goes.
class QXMarkSaver {
 public:
  explicit QXMarkSaver(ZIO* io) : fIO(io), fPosition(io ? io->GetPosition() : 0) {}
  ~QXMarkSaver() {
    if (fIO) fIO->SetPosition(fPosition);
  }
  QXMarkSaver(const QXMarkSaver&) = delete;
  QXMarkSaver& operator=(const QXMarkSaver&) = delete;

 private:
  ZIO* fIO;
  UInt64 fPosition;
};

class QXAbstractIO : public ZUsesProxyIO {
 public:
  explicit QXAbstractIO(ZIO* proxy) : ZUsesProxyIO(proxy) {}

  // Positions are volume sectors that fall into allocation blocks.
  virtual bool IsLogicalVolume() = 0;
  virtual bool IsVolumeLevel() = 0;
  // The allocation-block iterator from the block holding the sector;
  // throws for every I/O but a volume's (ask IsVolumeLevel first).
  virtual QXBlockIterator* NewBlockIterator(UInt64 startSector);
  virtual bool IsFileLevel() = 0;
  virtual UInt64 GetFirstBlockSector() { return 0; }
  virtual UInt32 GetAllocationBlockCount() { return 0; }
  // 0 unless the I/O is volume-level.
  UInt32 GetAllocationBlockSize() const { return fAllocationBlockSize; }

  // Where the block iterators come from; installed by the search code.
  typedef QXBlockIterator* (*AllocBlockIteratorMaker)(QXAbstractIO* io, UInt64 startBlock);
  typedef QXBlockIterator* (*IOBlockIteratorMaker)(ZIO* io, UInt64 startSector);
  static void SetIteratorMakers(AllocBlockIteratorMaker allocBlock, IOBlockIteratorMaker ioBlock);
  static IOBlockIteratorMaker GetIOBlockIteratorMaker();

 protected:
  UInt32 fAllocationBlockSize = 0;
  static AllocBlockIteratorMaker sAllocBlockMaker;
  static IOBlockIteratorMaker sIOBlockMaker;
};

// A partition or volume seen as a volume: its header (at byte 1024 of the
// proxy) says HFS ('BD') or, for any other signature, HFS Plus.
class QXLogicalDiskIO : public QXAbstractIO, public QXFileSystemDetector {
 public:
  // Throws the proxy's error when the header cannot be read.
  explicit QXLogicalDiskIO(ZIO* proxy);

  bool IsLogicalVolume() override { return true; }
  bool IsVolumeLevel() override { return true; }
  // The length and the bytes are the proxy's.
  OSErr ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override {
    return ReadAtProxyFirst(buffer, position, count, outCount);
  }
  void WillRead(UInt64 position, UInt64 length) override {
    if (fProxy) fProxy->WillRead(position, length);
  }
  QXBlockIterator* NewBlockIterator(UInt64 startSector) override;
  bool IsFileLevel() override { return false; }
  UInt64 GetFirstBlockSector() override;
  UInt32 GetAllocationBlockCount() override;
  const UInt8* GetHeader() const { return fHeader; }

 private:
  UInt8 fHeader[kMDBSize] = {};
};

// The allocation block an iterator starting at a sector begins with: a
// sector before the first block counts as the first block's; clamped to
// the block count; 0 when the block size is unusable.
UInt64 QXIteratorStartBlock(UInt64 startSector, UInt64 firstBlockSector, UInt32 blockSize, UInt32 blockCount);

// A whole device as raw sectors.
class QXPhysicalDiskIO : public QXAbstractIO {
 public:
  explicit QXPhysicalDiskIO(ZIO* proxy) : QXAbstractIO(proxy) {}
  OSErr ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) override {
    return ReadAtProxyFirst(buffer, position, count, outCount);
  }
  void WillRead(UInt64 position, UInt64 length) override {
    if (fProxy) fProxy->WillRead(position, length);
  }
  bool IsLogicalVolume() override { return false; }
  bool IsVolumeLevel() override { return false; }
  bool IsFileLevel() override { return false; }
};

class QXAbstractFileIO : public QXAbstractIO {
 public:
  explicit QXAbstractFileIO(ZIO* proxy) : QXAbstractIO(proxy) {}
  bool IsLogicalVolume() override { return false; }
  bool IsFileLevel() override { return true; }
};

// One fork read and written at disk level: each 512-byte piece goes to the
// volume sector the fork's extent map gives. The fork cannot grow (-20);
// a piece that lies past the map ends the transfer with an error and
// nothing is read or written there.
class QXDiskLevelFileIO : public QXAbstractFileIO {
 public:
  // The proxy is the volume-level I/O (sector n at byte n x 512). HFS Plus
  // names are turned into their Unicode form by the File Manager.
  QXDiskLevelFileIO(ZIO* volumeIO, const FSSpec& spec, bool resourceFork);
  // The file named by its parent and Unicode name (HFS Plus only; HFS
  // names convert to it as Mac OS Roman).
  QXDiskLevelFileIO(ZIO* volumeIO, UInt32 parentID, const HFSUniStr255& name, bool resourceFork);

  bool IsVolumeLevel() override { return false; }

  // The volume sector of a fork sector; false past the extent map.
  bool MapSector(UInt64 forkSector, UInt64* outVolumeSector);

  UInt64 GetLength() override { return fLogicalLength; }
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Flush() override;

  void OpenHFSFork(ZIOBTree* catalog, ZIOBTree* extents, UInt32 parentID, ConstStr255Param name, bool resourceFork);
  void OpenHFSPlusFork(ZIOBTree* catalog, ZIOBTree* extents, UInt32 parentID, const HFSUniStr255& name,
                       bool resourceFork);
  QXExtentSet* GetExtentSet() const { return fExtents.get(); }

 private:
  // Probes the volume, then opens the fork by one of the two names.
  void OpenFork(const FSSpec* spec, UInt32 parentID, const HFSUniStr255* name, bool resourceFork);
  OSErr Transfer(void* buffer, UInt32 count, UInt32* outCount, bool write);

  std::unique_ptr<QXExtentSet> fExtents;
  UInt64 fFirstBlockSector = 0;
  UInt32 fSectorsPerBlock = 0;
  UInt64 fLogicalLength = 0;
};

// A fork through the File Manager (a ZFileIO as proxy), forwarding only.
class QXFileSystemFileIO : public QXAbstractFileIO {
 public:
  explicit QXFileSystemFileIO(ZIO* forkIO) : QXAbstractFileIO(forkIO) {}
  bool IsVolumeLevel() override { return false; }
};
