/*
 * Moves one block between an I/O and two buffers of equal size, and settles after each step which
 * of the two may change. Read fills the working copy and mirrors it, edits touch the working copy
 * alone, and Write and PutRun bring the disk copy level once the bytes are out, so comparing the
 * buffers is the whole test for unsaved changes. SetIO and Allocate have to come before a read or
 * write, which otherwise returns an error. Where a method tells the listeners of a change, the
 * buffers already hold the final bytes.
 */
#include "blockeditor/data/QXBlockDocument.h"

#include <algorithm>
#include <cstring>

#include "blockeditor/data/QXEditorIO.h"

QXBlockDocument::~QXBlockDocument() = default;

// The I/O is borrowed: the old pointer is replaced, not closed. Only a direct writer gets the
// device. The new writer is constructed before reset destroys the old one, so both exist for a
// moment.
void QXBlockDocument::SetIO(ZIO* io, UInt32 blockSize, Boolean direct, ZBlockedDevice* guardedDevice) {
  fIO = io;
  if (io == nullptr) fWriter.reset();
  else if (direct) fWriter.reset(new QXWrite(QXWrite::Direct{}, io, blockSize, guardedDevice));
  else fWriter.reset(new QXWrite(QXWrite::Queued{}, io, blockSize));
}

// Clearing keeps the capacity, so shrink_to_fit asks for the memory back. fBufferSize keeps its
// old value, which is why the methods that touch bytes test HasBuffers first.
void QXBlockDocument::Free() {
  fWorking.clear();
  fDisk.clear();
  fWorking.shrink_to_fit();
  fDisk.shrink_to_fit();
}

void QXBlockDocument::Allocate(UInt32 size) {
  fBufferSize = size;
  fWorking.assign(fBufferSize, 0);
  fDisk.assign(fBufferSize, 0);
}

// The fork's answer is cut to the buffer: 5,000 valid bytes in a 4,096-byte block give 4,096.
UInt32 QXBlockDocument::GetDataSize() const {
  if (fFork != nullptr) return std::min(fFork->GetValidDataSize(fCurrentSector), fBufferSize);
  return fBufferSize;
}

// Compares bytes instead of keeping a flag, so typing a byte back to its old value makes the block
// unmodified again.
Boolean QXBlockDocument::IsModified() const {
  return HasBuffers() && fBufferSize != 0 && std::memcmp(fWorking.data(), fDisk.data(), fBufferSize) != 0;
}

OSErr QXBlockDocument::Read(UInt64 sector) {
  fCurrentSector = sector;
  fReadSector = sector;
  fReadError = noErr;
  UInt32 done = 0;
  // Stands when there is no I/O, no buffer, or a sector whose byte offset would pass 64 bits. With
  // 512-byte sectors the last one accepted is 2^55 - 1; a larger one would wrap round to a low
  // offset.
  OSErr err = paramErr;
  if (fIO != nullptr && HasBuffers() && (fSectorSize == 0 || sector <= ~UInt64(0) / fSectorSize)) {
    err = fIO->ReadAt(fWorking.data(), sector * fSectorSize, fBufferSize, &done);
    // A fork ends inside its last block: the rest is not an error there.
    if (err == eofErr && fFork != nullptr) err = noErr;
    if (err == noErr && done < fBufferSize && fFork == nullptr) err = eofErr;
  }
  // Done after a failed read too: the copies then agree, and the block does not count as edited.
  if (HasBuffers()) std::memcpy(fDisk.data(), fWorking.data(), fBufferSize);
  if (fFork != nullptr) fFork->SetLastReadCount(done);
  if (err != noErr) {
    fReadError = err;
    fReadErrorSector = sector;
  }
  return err;
}

OSErr QXBlockDocument::Write(UInt32 size) {
  if (!HasBuffers() || fWriter == nullptr) return fnOpnErr;
  size = std::min(size, fBufferSize);
  // The whole 64-bit sector: a device of 2^32 sectors or more must not
  // have its block written to another sector.
  const OSErr err = fWriter->Write(fWorking.data(), size, fCurrentSector);
  if (err != noErr) return err;
  std::memcpy(fDisk.data(), fWorking.data(), size);
  // A partial write leaves the read error standing, since the rest of the block is still unread.
  if (size == fBufferSize) fReadError = noErr;
  Tell(QXBlockChange::kReverted);
  return noErr;
}

// Leaves the disk copy and the listeners alone, so a modified block still counts as modified
// afterwards. A short write without an error comes back as ioErr.
OSErr QXBlockDocument::WriteDirect() {
  if (fIO == nullptr || !HasBuffers()) return fnOpnErr;
  if (fSectorSize != 0 && fCurrentSector > ~UInt64(0) / fSectorSize) return paramErr;
  UInt32 done = 0;
  const OSErr err = fIO->WriteAt(fWorking.data(), fCurrentSector * fSectorSize, fBufferSize, &done);
  if (err != noErr) return err;
  return done == fBufferSize ? OSErr(noErr) : OSErr(ioErr);
}

OSErr QXBlockDocument::PutRun(const UInt8* bytes, UInt64 length) {
  if (fIO == nullptr || !HasBuffers() || bytes == nullptr) return fnOpnErr;
  OSErr err = paramErr;
  // The limit is tested by division first, so the product and sum after it cannot overflow. At
  // sector 10 of 512 bytes, a run of 1,024 bytes ends at 6,144, which the I/O's length must reach.
  // The 32-bit limit is there because WriteAt takes a 32-bit count.
  const Boolean fits = length <= 0xFFFFFFFFull && fSectorSize != 0 &&
                       fCurrentSector <= (~UInt64(0) - length) / fSectorSize &&
                       fCurrentSector * fSectorSize + length <= fIO->GetLength();
  if (!fits) err = eofErr;
  if (fits) {
    QXMarkSaver mark(fIO);
    UInt32 done = 0;
    err = fIO->WriteAt(bytes, fCurrentSector * fSectorSize, UInt32(length), &done);
    if (err == noErr && done != length) err = ioErr;
  }
  // A run longer than the block changes only the bytes shown; a shorter one leaves the tail of the
  // block as it was.
  const size_t n = size_t(std::min<UInt64>(length, fBufferSize));
  std::memcpy(fWorking.data(), bytes, n);
  // Only the working copy changes when the disk did not take the run: the
  // block stays modified.
  if (err == noErr) std::memcpy(fDisk.data(), bytes, n);
  return err;
}

void QXBlockDocument::ReplaceBytes(UInt64 first, UInt64 last, const UInt8* bytes) {
  if (bytes == nullptr || !HasBuffers() || first > last || last >= fBufferSize) return;
  // The range includes `last`: 4 to 7 takes four bytes, read from the start of `bytes`. memmove
  // allows the source to lie inside the working copy.
  std::memmove(fWorking.data() + first, bytes, size_t(last - first) + 1);
  Tell(QXBlockChange::kEdited);
}

void QXBlockDocument::ZeroBytes(UInt64 first, UInt64 last) {
  if (!HasBuffers() || first > last || last >= fBufferSize) return;
  std::memset(fWorking.data() + first, 0, size_t(last - first) + 1);
  Tell(QXBlockChange::kEdited);
}

void QXBlockDocument::PutBytes(const UInt8* bytes, UInt32 count) {
  if (bytes == nullptr || !HasBuffers()) return;
  std::memcpy(fWorking.data(), bytes, std::min(count, fBufferSize));
}

void QXBlockDocument::Clear() {
  if (!HasBuffers()) return;
  std::fill(fWorking.begin(), fWorking.end(), 0);
  // A block that is zeros on disk is unmodified once cleared, so the message depends on the
  // comparison.
  TellEditState();
}

void QXBlockDocument::Revert() {
  if (!HasBuffers()) return;
  std::memcpy(fWorking.data(), fDisk.data(), fBufferSize);
  Tell(QXBlockChange::kReverted);
}

OSErr QXBlockDocument::ApplyExternalChange(const UInt8* newImage, UInt64 sector, const UInt8* oldImage,
                                           SInt32 position, SInt32 length) {
  if (sector != GetShownSector() || !HasBuffers()) return noErr;
  if (newImage == nullptr || oldImage == nullptr || position < 0 || length < 0 ||
      UInt64(position) + UInt64(length) > fBufferSize)
    return paramErr;
  // Both images are whole blocks indexed by `position`. Only the range is compared, and with the
  // disk copy, so unsaved edits outside it survive while those inside it are overwritten.
  if (std::memcmp(fDisk.data() + position, oldImage + position, size_t(length)) != 0) {
    Tell(QXBlockChange::kExternalConflict);
    return paramErr;
  }
  std::memcpy(fWorking.data() + position, newImage + position, size_t(length));
  std::memcpy(fDisk.data() + position, newImage + position, size_t(length));
  Tell(QXBlockChange::kExternal);
  return noErr;
}

void QXBlockDocument::AddListener(QXBlockDocumentListener* listener) {
  if (listener != nullptr && std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end())
    fListeners.push_back(listener);
}

void QXBlockDocument::RemoveListener(QXBlockDocumentListener* listener) {
  fListeners.erase(std::remove(fListeners.begin(), fListeners.end(), listener), fListeners.end());
}

void QXBlockDocument::Tell(QXBlockChange change) {
  // A listener may leave while it hears.
  const std::vector<QXBlockDocumentListener*> listeners = fListeners;
  // The lookup in the live list skips a listener that an earlier one removed. One added during the
  // round first hears the next change.
  for (QXBlockDocumentListener* listener : listeners)
    if (std::find(fListeners.begin(), fListeners.end(), listener) != fListeners.end())
      listener->BlockDocumentChanged(this, change);
}

void QXBlockDocument::TellEditState() { Tell(IsModified() ? QXBlockChange::kEdited : QXBlockChange::kReverted); }
