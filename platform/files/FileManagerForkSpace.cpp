// Creating forks and allocating their space: volumes that allocate as they
// write only check a request against their free space; the others reserve it.
#include <algorithm>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/ForkTable.h"

namespace {

const char16_t kCreatableForkName[] = u"RESOURCE_FORK";

}  // namespace

OSErr FSCreateFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName) {
  if (forkNameLength && !forkName) return paramErr;
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  FSCatalogInfo info{};
  if (OSErr err = node.volume->GetCatalogInfo(node.nodeID, kFSCatInfoNodeFlags, &info, nullptr, nullptr)) return err;
  if (info.nodeFlags & kFSNodeIsDirectoryMask) return notAFileErr;
  if (forkNameLength == 0) return noErr;
  std::u16string name;
  for (UniCharCount i = 0; i < forkNameLength; ++i) name.push_back(char16_t(forkName[i]));
  return name == kCreatableForkName ? OSErr(noErr) : OSErr(errFSBadForkName);
}

OSErr FSAllocateFork(FSIORefNum forkRefNum, UInt16 flags, UInt16 positionMode, SInt64 positionOffset,
                     UInt64 requestCount, UInt64* actualCount) {
  if (actualCount) *actualCount = 0;
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  if (!fcb->writable) return wrPermErr;
  if (flags & kFSAllocReservedMask) return errFSBadAllocFlags;
  UInt64 start = 0;
  switch (positionMode & 0x0003) {
    case fsAtMark:
      start = fcb->mark;
      break;
    case fsFromStart:
      if (positionOffset < 0) return posErr;
      start = UInt64(positionOffset);
      break;
    case fsFromLEOF:
    case fsFromMark: {
      UInt64 base = fcb->mark;
      if ((positionMode & 0x0003) == fsFromLEOF) {
        if (OSErr err = fcb->access->GetSize(&base)) return err;
      }
      if (positionOffset < 0 && UInt64(-positionOffset) > base) return posErr;
      start = base + UInt64(positionOffset);
      break;
    }
  }
  UInt64 physical = 0;
  if (OSErr err = fcb->access->GetPhysicalSize(&physical)) return err;
  UInt64 end = start + requestCount < start ? ~UInt64(0) : start + requestCount;
  UInt64 needed = end > physical ? end - physical : 0;
  if (needed == 0) {
    if (actualCount) *actualCount = requestCount;
    return noErr;
  }
  // Back-ends that allocate ahead of writing do so now.
  UInt64 added = 0;
  OSErr err = fcb->access->Allocate(needed, flags, false, 0, &added);
  if (err != ForkAccess::kForkAllocationUnsupported) {
    // What the call reserved when it could not reserve all of it.
    if (actualCount) *actualCount = err == noErr ? requestCount : std::min(requestCount, added);
    return err;
  }
  FSVolumeInfo volume{};
  if (OSErr err = fcb->node.volume->GetVolumeInfo(kFSVolInfoSizes, &volume)) return err;
  if (needed > volume.freeBytes) {
    // What fits is granted unless the caller wants all or nothing.
    if (actualCount && !(flags & kFSAllocAllOrNothingMask)) *actualCount = requestCount - (needed - volume.freeBytes);
    return dskFulErr;
  }
  if (actualCount) *actualCount = requestCount;
  return noErr;
}
