// Walking the blocks of one I/O, one at a time, forwards or backwards, with
// positions that can be saved and restored: 512-byte blocks of any I/O,
// allocation blocks of an HFS or HFS Plus volume, and a reversing wrapper.
// Block numbers, counts and sectors are 64-bit: devices of 2^32 sectors
// and more are searched whole.
#pragma once

#include <memory>

#include "blockeditor/data/QXExtents.h"
#include "platform/toolbox/ToolboxTypes.h"

class ZIO;
class ZIOBTree;
class ZMacFsVolume;
class QXAbstractIO;

class QXIteratorMark {
 public:
  virtual ~QXIteratorMark() = default;
};

class QXBlockIteratorMark : public QXIteratorMark {
 public:
  QXBlockIteratorMark(UInt64 block, bool beforeFirst, bool firstStepPending)
      : fBlock(block), fBeforeFirst(beforeFirst), fFirstStepPending(firstStepPending) {}
  bool operator==(const QXBlockIteratorMark& other) const {
    return fBlock == other.fBlock && fBeforeFirst == other.fBeforeFirst &&
           fFirstStepPending == other.fFirstStepPending;
  }
  UInt64 fBlock;
  bool fBeforeFirst;
  bool fFirstStepPending;
};

class QXAbstractIterator {
 public:
  virtual ~QXAbstractIterator() = default;
};

enum : SInt16 { kQXSeekBeginning = 0, kQXSeekEnd = 1, kQXSeekMark = 2 };

// A position is before the first block, holding its first step (the next
// Next stays where it is), or on block k, 0 <= k <= count (count: after
// the last).
class QXBlockIterator : public QXAbstractIterator {
 public:
  explicit QXBlockIterator(UInt64 start);
  QXBlockIterator(const QXBlockIterator&) = delete;
  QXBlockIterator& operator=(const QXBlockIterator&) = delete;

  // True while the iterator stands on a block.
  virtual bool Next();
  virtual bool Previous();
  // Kinds above; a null mark seeks to the start block. A mark of another
  // kind throws 'nilP'.
  virtual void Seek(SInt16 kind, const QXIteratorMark* mark = nullptr);
  virtual QXIteratorMark* GetMark();
  virtual bool IsValid() { return true; }
  virtual UInt64 GetCount() { return fCount; }
  virtual bool HasReached(UInt64 block) { return block <= GetCurrent(); }
  virtual UInt64 GetCurrent() { return fCurrent; }
  virtual void SetCount(UInt64 count) { fCount = count; }
  virtual bool IsBeforeFirst() { return (fFlags & kBeforeFirst) != 0; }
  virtual bool SetBeforeFirst();
  virtual bool ClearBeforeFirst();
  virtual UInt64 MapStart(UInt64 start) { return start; }
  // 1 when Next steps to the following block, -1 when to the one before.
  virtual SInt32 GetDirection() { return 1; }

 protected:
  enum : UInt8 { kBeforeFirst = 0x80, kFirstStepPending = 0x40 };
  UInt64 fCurrent;
  UInt64 fCount = 0;
  UInt64 fStart;
  UInt8 fFlags;
};

// The blocks of an I/O (borrowed), 512 bytes each unless set otherwise.
class QXIOBlockIterator : public QXBlockIterator {
 public:
  QXIOBlockIterator(ZIO* io, UInt64 start);

  virtual UInt32 GetBlockSize() { return fBlockSize; }
  // The sector holding byte `offset` of the block.
  virtual UInt64 BlockToSector(UInt64 block, UInt32 offset);
  // The block holding the sector and the sector's byte offset in it.
  virtual UInt64 SectorToBlock(UInt64 sector, UInt32* outRemainder);
  virtual UInt64 GetFirstSector() { return 0; }
  // Also sets the count to the whole blocks between the first sector and
  // the end of the I/O (0 for a size of 0 or a first sector past the end).
  virtual void SetBlockSize(UInt32 bytes);
  virtual ZIO* GetIO() { return fIO; }

 protected:
  ZIO* fIO;
  UInt32 fBlockSize = 512;
};

// Any I/O in 512-byte blocks.
QXIOBlockIterator* MakeIOBlockIterator(ZIO* io, UInt64 start);

// The volume on an I/O, probed at construction (its error thrown): still
// 512-byte blocks, with the volume's geometry and trees at hand.
class QXDiskBlockIterator : public QXIOBlockIterator, public QXFileSystemDetector {
 public:
  QXDiskBlockIterator(ZIO* io, UInt64 start);
  ~QXDiskBlockIterator() override;

  UInt64 BlockToSector(UInt64 block, UInt32 offset) override;
  UInt64 SectorToBlock(UInt64 sector, UInt32* outRemainder) override;

  virtual UInt32 GetAllocationBlockSize() { return fSectorsPerBlock * 512; }
  virtual UInt32 GetSectorsPerAllocationBlock() { return fSectorsPerBlock; }
  virtual UInt32 GetSectorSize() { return 512; }
  virtual UInt64 GetFirstAllocationSector() { return fFirstBlockSector; }
  virtual UInt64 GetAllocationBlockCount() { return fBlockCount; }
  virtual ZIOBTree* GetCatalogTree() { return fCatalog; }
  virtual ZIOBTree* GetExtentsTree() { return fExtents; }

 private:
  UInt32 fSectorsPerBlock = 0;
  UInt64 fFirstBlockSector = 0;
  UInt64 fBlockCount = 0;
  ZMacFsVolume* fVolume = nullptr;
  ZIOBTree* fCatalog = nullptr;  // the volume's own
  ZIOBTree* fExtents = nullptr;
};

// The volume's allocation blocks.
class QXDiskAllocBlockIterator : public QXDiskBlockIterator {
 public:
  QXDiskAllocBlockIterator(ZIO* io, UInt64 start);
  UInt64 GetFirstSector() override { return GetFirstAllocationSector(); }
};

// Passes every operation to the inner iterator (owned).
class QXDiskBlockIteratorDecorator : public QXIOBlockIterator {
 public:
  explicit QXDiskBlockIteratorDecorator(QXIOBlockIterator* inner);

  bool Next() override { return fInner->Next(); }
  bool Previous() override { return fInner->Previous(); }
  void Seek(SInt16 kind, const QXIteratorMark* mark = nullptr) override { fInner->Seek(kind, mark); }
  QXIteratorMark* GetMark() override { return fInner->GetMark(); }
  bool IsValid() override { return fInner->IsValid(); }
  UInt64 GetCount() override { return fInner->GetCount(); }
  bool HasReached(UInt64 block) override { return fInner->HasReached(block); }
  UInt64 GetCurrent() override { return fInner->GetCurrent(); }
  void SetCount(UInt64 count) override { fInner->SetCount(count); }
  bool IsBeforeFirst() override { return fInner->IsBeforeFirst(); }
  bool SetBeforeFirst() override { return fInner->SetBeforeFirst(); }
  bool ClearBeforeFirst() override { return fInner->ClearBeforeFirst(); }
  UInt64 MapStart(UInt64 start) override { return fInner->MapStart(start); }
  SInt32 GetDirection() override { return fInner->GetDirection(); }

  UInt32 GetBlockSize() override { return fInner->GetBlockSize(); }
  UInt64 BlockToSector(UInt64 block, UInt32 offset) override { return fInner->BlockToSector(block, offset); }
  UInt64 SectorToBlock(UInt64 sector, UInt32* outRemainder) override {
    return fInner->SectorToBlock(sector, outRemainder);
  }
  UInt64 GetFirstSector() override;
  void SetBlockSize(UInt32 bytes) override { fInner->SetBlockSize(bytes); }
  ZIO* GetIO() override { return fInner->GetIO(); }

  UInt32 GetAllocationBlockSize();
  UInt32 GetSectorsPerAllocationBlock();
  UInt32 GetSectorSize();
  UInt64 GetFirstAllocationSector();
  ZIOBTree* GetCatalogTree();
  ZIOBTree* GetExtentsTree();

  QXIOBlockIterator* GetInner() const { return fInner.get(); }

 protected:
  template <class R>
  R AskDisk(R (QXDiskBlockIterator::*question)(), R otherwise) const;
  std::unique_ptr<QXIOBlockIterator> fInner;
};

// The inner iterator walked the other way: over a fresh iterator started at
// 0 the last block comes first; over one started at s: s, s - 1, ..., 0.
class QXReverseDiskBlockIterator : public QXDiskBlockIteratorDecorator {
 public:
  explicit QXReverseDiskBlockIterator(QXIOBlockIterator* inner);

  bool Next() override { return fInner->Previous(); }
  bool Previous() override { return fInner->Next(); }
  SInt32 GetDirection() override { return -fInner->GetDirection(); }
  void Seek(SInt16 kind, const QXIteratorMark* mark = nullptr) override;
  // Whether the inner iterator stands at its end.
  bool IsBeforeFirst() override;
};

// The makers QXAbstractIO hands its block iterators out with.
void InstallBlockIteratorMakers();
