// The block a block editor window shows: one block of a device (a sector,
// or the B-tree node that begins there) held twice, a working copy the
// user edits and a disk copy that mirrors the disk, with the I/O it is read
// through and the writer that takes it back. The views draw and edit it;
// the windows and record windows bind to it.
//
// Nothing reaches the disk but what is asked for: Write hands the working
// copy to the writer (queued, or direct behind the mounted-volume guard),
// and WriteDirect and PutRun go to the I/O itself. Every position and
// length given is checked against the buffers.
//
// Its listeners hear of changes. Byte edits made here (ReplaceBytes,
// ZeroBytes, Clear, Revert, a write, a change from elsewhere) are told at
// once; bytes changed through GetWorking (the template fields) and a new
// block are told by whoever changed or loaded them, once drawn (Tell,
// TellEditState).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "blockeditor/data/QXWrite.h"
#include "storage/io/ZIO.h"

class QXBlockDocument;
class ZBlockedDevice;

enum class QXBlockChange : UInt8 {
  kEdited,    // the working copy differs from the disk copy
  kReverted,  // the working copy is the disk copy again
  kExternal,  // both copies took a change written elsewhere
  kExternalConflict,  // a change written elsewhere found the disk copy changed: not taken
};

class QXBlockDocumentListener {
 public:
  virtual ~QXBlockDocumentListener() = default;
  virtual void BlockDocumentChanged(QXBlockDocument* document, QXBlockChange change) = 0;
};

// What a fork gives the document that holds one of its blocks: a fork ends
// inside its last block.
class QXBlockDocumentFork {
 public:
  virtual ~QXBlockDocumentFork() = default;
  // Bytes of the block at the sector that hold fork data.
  virtual UInt32 GetValidDataSize(UInt64 sector) = 0;
  virtual void SetLastReadCount(UInt32 count) = 0;
};

class QXBlockDocument {
 public:
  QXBlockDocument() = default;
  ~QXBlockDocument();
  QXBlockDocument(const QXBlockDocument&) = delete;
  QXBlockDocument& operator=(const QXBlockDocument&) = delete;

  // The I/O blocks are read from and the writer that takes them back:
  // direct (guarded by that device object when there is one) or queued,
  // in blocks of `blockSize`. A null I/O drops the writer too.
  void SetIO(ZIO* io, UInt32 blockSize, Boolean direct, ZBlockedDevice* guardedDevice);
  ZIO* GetIO() const { return fIO; }
  QXWrite* GetWriter() const { return fWriter.get(); }
  // The writer goes before its owner lets go of the device it writes to.
  void DropWriter() { fWriter.reset(); }
  void SetFork(QXBlockDocumentFork* fork) { fFork = fork; }
  QXBlockDocumentFork* GetFork() const { return fFork; }

  UInt64 GetSectorSize() const { return fSectorSize; }
  void SetSectorSize(UInt64 size) { fSectorSize = size; }

  // Buffers.
  void Free();
  // Both copies, zeros, of `size` bytes.
  void Allocate(UInt32 size);
  Boolean HasBuffers() const { return !fWorking.empty() && fWorking.size() == fDisk.size(); }
  UInt8* GetWorking() { return fWorking.empty() ? nullptr : fWorking.data(); }
  const UInt8* GetWorking() const { return fWorking.empty() ? nullptr : fWorking.data(); }
  const UInt8* GetDiskCopy() const { return fDisk.empty() ? nullptr : fDisk.data(); }
  UInt32 GetBufferSize() const { return fBufferSize; }
  UInt32 GetWorkingSize() const { return UInt32(fWorking.size()); }
  // Bytes of the buffer that hold data: a fork's block ends at its fork.
  UInt32 GetDataSize() const;
  Boolean IsModified() const;

  // Reads the block at `sector` into both copies and makes it current.
  // Whatever could not be read stays zeros, and the error is remembered so
  // that a write of this block asks first. A fork is told the bytes read.
  OSErr Read(UInt64 sector);
  OSErr GetReadError() const { return fReadError; }
  Boolean ReadFailed() const { return fReadError != noErr; }
  // The current block is one whose read failed.
  Boolean IsUnreadBlock() const { return fReadError != noErr && fReadErrorSector == fCurrentSector; }

  // The block written (current), and the one last moved to.
  UInt64 GetCurrentSector() const { return fCurrentSector; }
  void SetCurrentSector(UInt64 sector) { fCurrentSector = sector; }
  UInt64 GetLastSector() const { return fLastSector; }
  void SetLastSector(UInt64 sector) { fLastSector = sector; }
  // The sector whose bytes the copies hold: the one last read. A typed
  // location moves the current sector, never this one.
  UInt64 GetReadSector() const { return fReadSector; }
  // The sector the view shows, which a typed location can move ahead of
  // the current one; the current sector when no view says.
  void SetShownSector(std::function<UInt64()> shown) { fShownSector = std::move(shown); }
  UInt64 GetShownSector() const { return fShownSector ? fShownSector() : fCurrentSector; }

  // The first `size` bytes of the working copy to the writer at the
  // current sector; on success they are the disk copy too. fnOpnErr
  // without buffers or writer.
  OSErr Write(UInt32 size);
  // The working copy straight to the I/O at the current sector.
  OSErr WriteDirect();
  // A pasted run of `length` bytes straight to the I/O at the current
  // sector, whole or not at all (eofErr when it runs past the end); the
  // working copy takes its head, the disk copy too when it was written.
  OSErr PutRun(const UInt8* bytes, UInt64 length);

  // Byte edits of the working copy, told as edits. Ranges outside the
  // buffer are ignored.
  void ReplaceBytes(UInt64 first, UInt64 last, const UInt8* bytes);
  void ZeroBytes(UInt64 first, UInt64 last);
  // Quiet: `count` bytes from the start (no more than the buffer).
  void PutBytes(const UInt8* bytes, UInt32 count);
  void Clear();
  void Revert();
  // A change written elsewhere (a record window): the range of `newImage`
  // goes into both copies when the disk copy's range equals `oldImage`'s,
  // else the listeners hear of the conflict and paramErr comes back. A
  // block other than the one shown is not touched.
  OSErr ApplyExternalChange(const UInt8* newImage, UInt64 sector, const UInt8* oldImage, SInt32 position,
                            SInt32 length);

  void AddListener(QXBlockDocumentListener* listener);
  void RemoveListener(QXBlockDocumentListener* listener);
  void Tell(QXBlockChange change);
  // Edited or reverted, as the copies stand.
  void TellEditState();

 private:
  ZIO* fIO = nullptr;
  std::unique_ptr<QXWrite> fWriter;
  QXBlockDocumentFork* fFork = nullptr;
  UInt64 fSectorSize = 512;
  UInt32 fBufferSize = 0;
  std::vector<UInt8> fWorking;
  std::vector<UInt8> fDisk;
  UInt64 fCurrentSector = 0;
  UInt64 fLastSector = 0;
  UInt64 fReadSector = 0;
  std::function<UInt64()> fShownSector;
  OSErr fReadError = noErr;
  UInt64 fReadErrorSector = 0;
  std::vector<QXBlockDocumentListener*> fListeners;
};
