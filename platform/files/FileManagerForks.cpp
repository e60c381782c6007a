// Open forks: opening, reading and writing at a position, the mark, the
// fork's size, closing, and the information of open forks.
#include <cstring>
#include <limits>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/ForkTable.h"

namespace {

// Opens the data and resource forks of files and then reads, writes, positions, resizes and closes
// them. OpenForkOfNode settles write access against the file's lock, the volume and the forks
// already open, then puts a control block into the shared ForkTable and answers its reference
// number. Later calls find the block by that number and work through its access object and its
// mark, with PositionFor turning a mode and an offset into an absolute position. Older calls such
// as FSRead, SetEOF and PBReadSync wrap the 64-bit ones. FSCloseFork flushes a writable fork and
// removes its block.
const char16_t kResourceForkName[] = u"RESOURCE_FORK";

// The absolute position a positioning mode names; posErr when it is negative.
OSErr PositionFor(ForkControlBlock* fcb, UInt16 positionMode, SInt64 offset, SInt64* position) {
  SInt64 base = 0;
  // Only the two low bits choose the base; the other bits of the mode are ignored here.
  switch (positionMode & 0x0003) {
    // The offset is ignored at the mark, even if it is negative.
    case fsAtMark:
      *position = SInt64(fcb->mark);
      return noErr;
    case fsFromStart:
      base = 0;
      break;
    case fsFromLEOF: {
      UInt64 size = 0;
      if (OSErr err = fcb->access->GetSize(&size)) return err;
      base = SInt64(size);
      break;
    }
    case fsFromMark:
      base = SInt64(fcb->mark);
      break;
  }
  // The limit is compared before adding, so the sum itself cannot overflow. With a fork of 100
  // bytes and fsFromLEOF, an offset of -30 gives 70 and -101 gives posErr. A position past the end
  // is accepted here and left to the caller.
  if ((offset > 0 && base > std::numeric_limits<SInt64>::max() - offset) || base + offset < 0) return posErr;
  *position = base + offset;
  return noErr;
}

// A plain open (denyModes -1, by permission) or a deny-mode open (denyModes
// holds kDenyAccess... and kDeny... bits; permissions is then ignored).
OSErr OpenForkOfNode(const NodeRef& node, ForkKind kind, SInt8 permissions, FSIORefNum* refNum,
                     SInt16 denyModes = -1) {
  bool denyOpen = denyModes >= 0;
  if (denyOpen && (denyModes & ~(kDenyAccessRead | kDenyAccessWrite | kDenyRead | kDenyWrite))) return paramErr;
  if (!denyOpen && (permissions < fsCurPerm || permissions > fsRdWrShPerm)) return paramErr;
  FSCatalogInfo info{};
  if (OSErr err = node.volume->GetCatalogInfo(node.nodeID, kFSCatInfoNodeFlags, &info, nullptr, nullptr)) return err;
  if (info.nodeFlags & kFSNodeIsDirectoryMask) return notAFileErr;
  bool locked = (info.nodeFlags & kFSNodeLockedMask) != 0;
  // `wantWrite` says whether writing is tried, `mustWrite` whether failing to get it is an error.
  // They differ only for fsCurPerm, which wants to write but accepts reading; a deny-mode open
  // that asks for write access must get it.
  bool wantWrite = denyOpen ? (denyModes & kDenyAccessWrite) != 0 : permissions != fsRdPerm;
  bool mustWrite = denyOpen ? wantWrite
                            : permissions == fsWrPerm || permissions == fsRdWrPerm || permissions == fsRdWrShPerm;
  if (wantWrite && (locked || node.volume->IsReadOnly())) {
    // For a locked file on a read-only volume the lock decides the error.
    if (mustWrite) return locked ? permErr : wPrErr;
    wantWrite = false;  // fsCurPerm settles for reading
  }
  bool shared = !denyOpen && permissions == fsRdWrShPerm;
  ForkTable& table = ForkTable::Instance();
  if (wantWrite && !denyOpen) {
    // One exclusive writer, or any number of shared ones.
    bool exclusive = table.HasExclusiveWriter(node, kind);
    bool anyWriter = exclusive;
    // The table is indexed from 1 and a null entry ends it. Volume, node and kind must all agree,
    // so a writer of the data fork does not hinder one of the resource fork.
    for (size_t i = 1; !anyWriter; ++i) {
      ForkControlBlock* f = table.ByIndex(i, 0);
      if (!f) break;
      anyWriter = f->node.volume == node.volume && f->node.nodeID == node.nodeID && f->kind == kind && f->writable;
    }
    // With a shared writer already open, fsRdWrShPerm goes on, fsRdWrPerm gets opWrErr and
    // fsCurPerm falls back to reading.
    if (exclusive || (!shared && anyWriter)) {
      if (mustWrite) return opWrErr;
      wantWrite = false;
    }
  }
  // Deny modes hold among the forks open in this process.
  SInt16 bits = denyModes;
  // A plain permission is put into deny bits so that DenyConflict can weigh both kinds of open
  // alike. Reading asks for read access alone; an exclusive writer also asks for write access and
  // denies writing to others; a shared writer denies nothing.
  if (!denyOpen) {
    bits = kDenyAccessRead;
    if (wantWrite) bits |= kDenyAccessWrite;
    if (wantWrite && !shared) bits |= kDenyWrite;
  }
  if (table.DenyConflict(node, kind, bits, denyOpen)) {
    // Only an fsCurPerm open that still hopes to write gets a second try, as a reader; any other
    // conflict is final.
    if (denyOpen || mustWrite || !wantWrite) return afpDenyConflict;
    wantWrite = false;  // fsCurPerm: try reading only
    if (table.DenyConflict(node, kind, kDenyAccessRead, false)) return afpDenyConflict;
  }
  auto fcb = std::make_unique<ForkControlBlock>();
  OSErr err = node.volume->OpenFork(node.nodeID, kind, wantWrite, &fcb->access);
  // The volume may refuse writing for a reason the flags did not show; fsCurPerm then tries once
  // more for reading, and the error of that try counts.
  if (err && wantWrite && !mustWrite) {
    wantWrite = false;
    err = node.volume->OpenFork(node.nodeID, kind, false, &fcb->access);
  }
  if (err) return err;
  fcb->node = node;
  fcb->kind = kind;
  // A deny-mode open ignored the permission it was passed, so the one recorded is derived from the
  // access it got.
  fcb->permissions = denyOpen ? SInt8(wantWrite ? fsRdWrPerm : fsRdPerm) : permissions;
  fcb->writable = wantWrite;
  fcb->sharedWrite = shared;
  fcb->denyModes = denyModes;
  // The table takes over the block, and a number of 0 means that it was not entered. The caller's
  // refNum is written only after success.
  FSIORefNum n = table.Add(std::move(fcb));
  if (n == 0) return tmfoErr;
  *refNum = n;
  return noErr;
}

OSErr OpenForkOfSpec(const FSSpec* spec, bool resourceFork, SInt8 permission, FSIORefNum* refNum) {
  if (!refNum) return paramErr;
  NodeRef node;
  if (OSErr err = ResolveFSSpec(spec, &node, nullptr, nullptr)) return err;
  return OpenForkOfNode(node, resourceFork ? ForkKind::kResource : ForkKind::kData, permission, refNum);
}

}  // namespace

// The data fork's name is empty, and an empty name is what FSOpenFork takes for the data fork.
// Only the length is set.
OSErr FSGetDataForkName(HFSUniStr255* dataForkName) {
  if (!dataForkName) return paramErr;
  dataForkName->length = 0;
  return noErr;
}

OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName) {
  if (!resourceForkName) return paramErr;
  ToHFSUniStr255(kResourceForkName, resourceForkName);
  return noErr;
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
                 FSIORefNum* forkRefNum) {
  if (!forkRefNum || (forkNameLength && !forkName)) return paramErr;
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  ForkKind kind = ForkKind::kData;
  if (forkNameLength) {
    std::u16string name;
    for (UniCharCount i = 0; i < forkNameLength; ++i) name.push_back(char16_t(forkName[i]));
    // The match is exact, including case; any name other than the resource fork's gives
    // errFSForkNotFound.
    if (name != kResourceForkName) return errFSForkNotFound;
    kind = ForkKind::kResource;
  }
  return OpenForkOfNode(node, kind, permissions, forkRefNum);
}

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum) {
  return OpenForkOfSpec(spec, false, permission, refNum);
}

OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum) {
  return OpenForkOfSpec(spec, true, permission, refNum);
}

// Reads from the resolved position and leaves the mark after the last byte delivered. In a fork of
// 100 bytes with the mark at 90, a request for 20 delivers 10, moves the mark to 100 and returns
// eofErr, so the buffer holds valid data despite the error.
OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount) {
  if (actualCount) *actualCount = 0;
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  if (requestCount && !buffer) return paramErr;
  SInt64 start = 0;
  if (OSErr err = PositionFor(fcb, positionMode, positionOffset, &start)) return err;
  size_t done = 0;
  OSErr err = fcb->access->Read(UInt64(start), requestCount, buffer, &done);
  // The mark moves before the error is looked at, so after a partial read it agrees with
  // actualCount.
  fcb->mark = UInt64(start) + done;
  if (actualCount) *actualCount = done;
  if (err) return err;
  return done < requestCount ? eofErr : noErr;
}

// Works like FSReadFork, but needs a fork opened for writing. After a failed write the mark stands
// behind the bytes that did get written, and actualCount tells how many.
OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  const void* buffer, ByteCount* actualCount) {
  if (actualCount) *actualCount = 0;
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  if (!fcb->writable) return wrPermErr;
  if (requestCount && !buffer) return paramErr;
  SInt64 start = 0;
  if (OSErr err = PositionFor(fcb, positionMode, positionOffset, &start)) return err;
  size_t done = 0;
  OSErr err = fcb->access->Write(UInt64(start), requestCount, buffer, &done);
  fcb->mark = UInt64(start) + done;
  if (actualCount) *actualCount = done;
  return err;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position) {
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  if (!position) return paramErr;
  *position = SInt64(fcb->mark);
  return noErr;
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  SInt64 position = 0;
  if (OSErr err = PositionFor(fcb, positionMode, positionOffset, &position)) return err;
  UInt64 size = 0;
  if (OSErr err = fcb->access->GetSize(&size)) return err;
  // Past the end: the mark stops at the end of the fork.
  if (UInt64(position) > size) {
    fcb->mark = size;
    return eofErr;
  }
  fcb->mark = UInt64(position);
  return noErr;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize) {
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  if (!forkSize) return paramErr;
  UInt64 size = 0;
  if (OSErr err = fcb->access->GetSize(&size)) return err;
  *forkSize = SInt64(size);
  return noErr;
}

// The new size is given like a position: fsAtMark cuts or extends the fork to the mark, and
// fsFromLEOF with 50 makes it 50 bytes longer.
OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset) {
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  if (!fcb->writable) return wrPermErr;
  SInt64 size = 0;
  if (OSErr err = PositionFor(fcb, positionMode, positionOffset, &size)) return err;
  if (OSErr err = fcb->access->SetSize(UInt64(size))) return err;
  // After shortening, the mark is pulled back to the new end; growing the fork leaves it alone.
  if (fcb->mark > UInt64(size)) fcb->mark = UInt64(size);
  return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum) {
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  return fcb->access->Flush();
}

OSErr FSCloseFork(FSIORefNum forkRefNum) {
  ForkControlBlock* fcb = ForkTable::Instance().Find(forkRefNum);
  if (!fcb) return rfNumErr;
  // Flushing must come before Remove, after which the block can no longer be used. A flush error
  // is returned, but the number is given up all the same, so the caller must not close it again.
  OSErr err = fcb->writable ? fcb->access->Flush() : OSErr(noErr);
  ForkTable::Instance().Remove(forkRefNum);
  return err;
}

// Asks the volume and not this process's fork table. The answer is set to false first and stays so
// when an error is returned.
OSErr FSIsFileOpenInSuite(const FSRef* ref, Boolean* inUse) {
  if (!inUse) return paramErr;
  *inUse = false;
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  bool open = false;
  if (OSErr err = node.volume->IsFileOpenAnywhere(node.nodeID, &open)) return err;
  *inUse = open;
  return noErr;
}

// Describes the fork with the given number or, when that is 0, the next one of a walk. A walk
// starts with *iterator at 0 and ends with errFSNoMoreItems, which leaves the iterator unchanged.
OSErr FSGetForkCBInfo(FSIORefNum desiredRefNum, FSVolumeRefNum volume, SInt16* iterator, FSIORefNum* actualRefNum,
                      FSForkInfo* forkInfo, FSRef* ref, HFSUniStr255* outForkName) {
  ForkTable& table = ForkTable::Instance();
  ForkControlBlock* fcb = nullptr;
  if (desiredRefNum != 0) {
    fcb = table.Find(desiredRefNum);
    if (!fcb) return rfNumErr;
  } else {
    if (!iterator) return paramErr;
    // The iterator is the reference number last answered.
    for (size_t i = 1;; ++i) {
      // The search starts over at index 1 on every call and compares reference numbers, so forks
      // closed between two calls do not upset a remembered position.
      ForkControlBlock* f = table.ByIndex(i, volume);
      if (!f) return errFSNoMoreItems;
      if (f->refNum > *iterator) {
        fcb = f;
        break;
      }
    }
    *iterator = fcb->refNum;
  }
  if (actualRefNum) *actualRefNum = fcb->refNum;
  if (forkInfo) {
    std::memset(forkInfo, 0, sizeof *forkInfo);
    forkInfo->flags = fcb->writable ? 0x01 : 0x00;
    forkInfo->permissions = fcb->permissions;
    forkInfo->volume = fcb->node.vRefNum;
    forkInfo->nodeID = fcb->node.nodeID;
    forkInfo->forkID = fcb->kind == ForkKind::kResource ? 0xFF : 0;
    forkInfo->currentPosition = fcb->mark;
    fcb->access->GetSize(&forkInfo->logicalEOF);
    fcb->access->GetPhysicalSize(&forkInfo->physicalEOF);
  }
  if (ref) MakeFSRef(fcb->node, fcb->node.nodeID, ref);
  if (outForkName) {
    if (fcb->kind == ForkKind::kResource)
      ToHFSUniStr255(kResourceForkName, outForkName);
    else
      outForkName->length = 0;
  }
  return noErr;
}

// Answers one fork per call. The caller sets `initialize` to 0 before the first call and then
// passes the same record back. A file with an empty resource fork gives the data fork and then
// errFSNoMoreItems; a folder gives errFSNoMoreItems at once.
OSErr FSIterateForks(const FSRef* ref, CatPositionRec* forkIterator, HFSUniStr255* forkName, SInt64* forkSize,
                     UInt64* forkPhysicalSize) {
  if (!forkIterator) return paramErr;
  NodeRef node;
  if (OSErr err = ResolveFSRef(ref, &node)) return err;
  FSCatalogInfo info{};
  if (OSErr err = node.volume->GetCatalogInfo(node.nodeID, kFSCatInfoNodeFlags | kFSCatInfoDataSizes |
                                                               kFSCatInfoRsrcSizes,
                                              &info, nullptr, nullptr))
    return err;
  if (forkIterator->initialize == 0) {
    forkIterator->initialize = 1;
    forkIterator->priv[0] = 0;
  }
  // Position 0: the data fork; 1: the resource fork when it holds anything.
  while (true) {
    // The position advances before the fork is answered, so the next call goes on with the
    // following one.
    SInt16 at = forkIterator->priv[0]++;
    if (info.nodeFlags & kFSNodeIsDirectoryMask) return errFSNoMoreItems;
    if (at == 0) {
      if (forkName) forkName->length = 0;
      if (forkSize) *forkSize = SInt64(info.dataLogicalSize);
      if (forkPhysicalSize) *forkPhysicalSize = info.dataPhysicalSize;
      return noErr;
    }
    if (at == 1) {
      if (info.rsrcLogicalSize == 0) continue;
      if (forkName) ToHFSUniStr255(kResourceForkName, forkName);
      if (forkSize) *forkSize = SInt64(info.rsrcLogicalSize);
      if (forkPhysicalSize) *forkPhysicalSize = info.rsrcPhysicalSize;
      return noErr;
    }
    // Held at 2 so that repeated calls after the end do not keep counting the 16-bit position up.
    forkIterator->priv[0] = 2;
    return errFSNoMoreItems;
  }
}

OSErr FSClose(FSIORefNum refNum) { return FSCloseFork(refNum); }

OSErr FSRead(FSIORefNum refNum, SInt32* count, void* buffPtr) {
  // Negative counts are refused before the cast, since ByteCount is unsigned and would turn -1
  // into a huge request.
  if (!count || *count < 0) return paramErr;
  ByteCount done = 0;
  OSErr err = FSReadFork(refNum, fsAtMark, 0, ByteCount(*count), buffPtr, &done);
  *count = SInt32(done);
  return err;
}

// `count` goes in as the request and comes back as the number of bytes written, after a failure
// too.
OSErr FSWrite(FSIORefNum refNum, SInt32* count, const void* buffPtr) {
  if (!count || *count < 0) return paramErr;
  ByteCount done = 0;
  OSErr err = FSWriteFork(refNum, fsAtMark, 0, ByteCount(*count), buffPtr, &done);
  *count = SInt32(done);
  return err;
}

OSErr GetFPos(FSIORefNum refNum, SInt32* filePos) {
  if (!filePos) return paramErr;
  SInt64 position = 0;
  if (OSErr err = FSGetForkPosition(refNum, &position)) return err;
  // A mark past 2147483647 does not fit the 32-bit result, so an error is returned and filePos
  // stays as it was.
  if (position > std::numeric_limits<SInt32>::max()) return fsDataTooBigErr;
  *filePos = SInt32(position);
  return noErr;
}

OSErr SetFPos(FSIORefNum refNum, SInt16 posMode, SInt32 posOff) {
  // The offset widens to 64 bits with its sign, so moving back from the mark or the end works.
  return FSSetForkPosition(refNum, UInt16(posMode), posOff);
}

OSErr GetEOF(FSIORefNum refNum, SInt32* logEOF) {
  if (!logEOF) return paramErr;
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(refNum, &size)) return err;
  // The same limit as in GetFPos: a larger fork needs FSGetForkSize.
  if (size > std::numeric_limits<SInt32>::max()) return fsDataTooBigErr;
  *logEOF = SInt32(size);
  return noErr;
}

OSErr SetEOF(FSIORefNum refNum, SInt32 logEOF) {
  if (logEOF < 0) return posErr;
  return FSSetForkSize(refNum, fsFromStart, logEOF);
}

// Reads through FSReadFork and reports back in the block. ioActCount is 0 for a negative request,
// which never reaches the fork.
OSErr PBReadSync(ParmBlkPtr pb) {
  IOParam& p = pb->ioParam;
  ByteCount done = 0;
  OSErr err = p.ioReqCount < 0 ? OSErr(paramErr)
                               : FSReadFork(p.ioRefNum, UInt16(p.ioPosMode), p.ioPosOffset, ByteCount(p.ioReqCount),
                                            p.ioBuffer, &done);
  p.ioActCount = SInt32(done);
  // ioPosOffset comes back as the new mark, capped at 0x7FFFFFFF, so a caller using fsFromMark or
  // fsFromLEOF must set it again before the next call. The fork is looked up here because the
  // number may be invalid, and then the field is left alone.
  if (ForkControlBlock* fcb = ForkTable::Instance().Find(p.ioRefNum))
    p.ioPosOffset = SInt32(fcb->mark > 0x7FFFFFFF ? 0x7FFFFFFF : fcb->mark);
  p.ioResult = err;
  return err;
}

OSErr PBWriteSync(ParmBlkPtr pb) {
  IOParam& p = pb->ioParam;
  ByteCount done = 0;
  OSErr err = p.ioReqCount < 0 ? OSErr(paramErr)
                               : FSWriteFork(p.ioRefNum, UInt16(p.ioPosMode), p.ioPosOffset, ByteCount(p.ioReqCount),
                                             p.ioBuffer, &done);
  p.ioActCount = SInt32(done);
  // As in PBReadSync, the offset is replaced by the mark after the transfer, also when the write
  // failed, as long as the number is valid.
  if (ForkControlBlock* fcb = ForkTable::Instance().Find(p.ioRefNum))
    p.ioPosOffset = SInt32(fcb->mark > 0x7FFFFFFF ? 0x7FFFFFFF : fcb->mark);
  p.ioResult = err;
  return err;
}

OSErr PBFlushFileSync(ParmBlkPtr pb) {
  pb->ioParam.ioResult = FSFlushFork(pb->ioParam.ioRefNum);
  return pb->ioParam.ioResult;
}

// A positive ioFCBIndx picks the fork by its place among those of ioVRefNum; otherwise ioRefNum
// names it. The two cases also fail differently, with fnOpnErr and rfNumErr.
OSErr PBGetFCBInfoSync(FCBPBPtr pb) {
  ForkTable& table = ForkTable::Instance();
  ForkControlBlock* fcb =
      pb->ioFCBIndx > 0 ? table.ByIndex(size_t(pb->ioFCBIndx), pb->ioVRefNum) : table.Find(pb->ioRefNum);
  if (!fcb) {
    pb->ioResult = pb->ioFCBIndx > 0 ? fnOpnErr : rfNumErr;
    return pb->ioResult;
  }
  UInt64 size = 0, physical = 0;
  fcb->access->GetSize(&size);
  fcb->access->GetPhysicalSize(&physical);
  auto clamp = [](UInt64 v) { return SInt32(v > 0x7FFFFFFF ? 0x7FFFFFFF : v); };
  pb->ioRefNum = fcb->refNum;
  pb->ioFCBFlNm = fcb->node.nodeID;
  pb->ioFCBFlags = UInt16((fcb->writable ? 0x0100 : 0) | (fcb->kind == ForkKind::kResource ? 0x0200 : 0));
  pb->ioFCBStBlk = 0;
  pb->ioFCBEOF = clamp(size);
  pb->ioFCBPLen = clamp(physical);
  pb->ioFCBCrPs = clamp(fcb->mark);
  pb->ioFCBVRefNum = fcb->node.vRefNum;
  pb->ioFCBClpSiz = 0;
  FSSpec spec;
  // If no spec can be made, the fork is still described: the parent becomes 0, the name empty and
  // the result noErr.
  OSErr err = MakeFSSpecOfNode(fcb->node, &spec);
  pb->ioFCBParID = err ? 0 : HFSCatalogNodeID(spec.parID);
  if (pb->ioNamePtr) {
    if (err)
      pb->ioNamePtr[0] = 0;
    else
      std::memcpy(pb->ioNamePtr, spec.name, size_t(spec.name[0]) + 1);
  }
  if (pb->ioFCBIndx > 0) pb->ioVRefNum = fcb->node.vRefNum;
  pb->ioResult = noErr;
  return noErr;
}

namespace {

// Opens by volume, folder and name with deny modes. The file must exist, because the fnfErr that
// FSMakeFSSpec returns for a missing one stops the open.
OSErr OpenDeny(HParmBlkPtr pb, ForkKind kind) {
  if (!pb) return paramErr;
  // OpenForkOfNode takes a negative value for a plain open by permission, so one must not get
  // through to it.
  if (pb->accessParam.ioDenyModes < 0) return pb->ioParam.ioResult = paramErr;
  FSSpec spec;
  OSErr err = FSMakeFSSpec(pb->accessParam.ioVRefNum, pb->accessParam.ioDirID, pb->accessParam.ioNamePtr, &spec);
  NodeRef node;
  if (!err) err = ResolveFSSpec(&spec, &node, nullptr, nullptr);
  FSIORefNum refNum = 0;
  // fsCurPerm only fills the argument; a deny-mode open does not look at it.
  if (!err) err = OpenForkOfNode(node, kind, fsCurPerm, &refNum, pb->accessParam.ioDenyModes);
  // A failed open leaves 0 here, so no old number remains in the block.
  pb->ioParam.ioRefNum = err ? 0 : refNum;
  pb->ioParam.ioResult = err;
  return err;
}

}  // namespace

OSErr PBHOpenDenySync(HParmBlkPtr pb) { return OpenDeny(pb, ForkKind::kData); }
OSErr PBHOpenRFDenySync(HParmBlkPtr pb) { return OpenDeny(pb, ForkKind::kResource); }
