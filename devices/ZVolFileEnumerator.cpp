/*
 * Keeps the ring of folder IDs still to be read and answers totals from a kept count.
 * AllocateQueue must make room before PushFolder can accept a folder. Folders enter at the write
 * index, and PopFolder moves the read index past a finished one.
 */
#include "devices/ZVolFileEnumerator.h"

#include <new>

ZVolFileEnumerator::ZVolFileEnumerator(ZProgress* progress, bool descend)
    : fFolderCount(0),
      fFileCount(0),
      fVRefNum(0),
      fStartFolderID(0),
      fWriteIndex(0),
      fReadIndex(0),
      fDescend(descend),
      fProgress(progress),
      fFolderListMode(kFolderListFIFO) {}

ZVolFileEnumerator::~ZVolFileEnumerator() = default;

OSErr ZVolFileEnumerator::GetFolderCount(UInt32* count) {
  if (count) *count = 0;
  if (fVRefNum == 0) return nsvErr;
  // Two zero totals mean not counted yet, so a count that found nothing is repeated on the next
  // call.
  if (fFolderCount == 0 && fFileCount == 0) {
    if (OSErr err = CountItems()) return err;
  }
  if (count) *count = fFolderCount;
  return noErr;
}

OSErr ZVolFileEnumerator::GetFileCount(UInt32* count) {
  if (count) *count = 0;
  if (fVRefNum == 0) return nsvErr;
  if (fFolderCount == 0 && fFileCount == 0) {
    if (OSErr err = CountItems()) return err;
  }
  if (count) *count = fFileCount;
  return noErr;
}

OSErr ZVolFileEnumerator::PushFolder(UInt32 folderID) {
  const UInt32 capacity = UInt32(fFolderList.size());
  if (capacity == 0) return kEnumeratorFolderListFull;
  UInt32 next = fWriteIndex + 1;
  if (next == capacity) next = 0;
  // One slot stays free so that equal indexes mean empty only: 20 slots hold 19 folders.
  if (next == fReadIndex) return kEnumeratorFolderListFull;
  fFolderList[fWriteIndex] = folderID;
  fWriteIndex = next;
  return noErr;
}

OSErr ZVolFileEnumerator::PopFolder(UInt32* folderID) {
  const UInt32 capacity = UInt32(fFolderList.size());
  // No folder follows the current one, also across the wrap (read 19, write 0 of 20). The read
  // index stays, so CurrentFolder still gives the last folder.
  if (capacity == 0 || fReadIndex + 1 == fWriteIndex || (fReadIndex + 1 == capacity && fWriteIndex == 0)) return -1;
  if (fReadIndex == fWriteIndex) return -1;  // empty
  if (folderID) *folderID = fFolderList[fReadIndex];
  fReadIndex = fReadIndex + 1 == capacity ? 0 : fReadIndex + 1;
  return noErr;
}

UInt32 ZVolFileEnumerator::CurrentFolder() const {
  return fFolderList.empty() || fReadIndex == fWriteIndex ? 0 : fFolderList[fReadIndex];
}

void ZVolFileEnumerator::EmptyFolderList() {
  fWriteIndex = 0;
  fReadIndex = 0;
}

OSErr ZVolFileEnumerator::AllocateQueue(UInt32 folderCount) {
  fFolderList.clear();
  fFolderList.shrink_to_fit();
  EmptyFolderList();
  const UInt32 capacity = folderCount < kMaxFolderList ? folderCount + 20 : kMaxFolderList;
  try {
    fFolderList.assign(capacity, 0);
  } catch (const std::bad_alloc&) {
    // The ring has no slots now, so PushFolder refuses every folder.
    return memFullErr;
  }
  return noErr;
}
