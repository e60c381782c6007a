#include "foundation/Forks.h"

#include "foundation/FileSpecsAndNames.h"

namespace {

bool gHaveForkNames = false;
HFSUniStr255 gDataForkName;
HFSUniStr255 gResourceForkName;

bool SameName(const HFSUniStr255& a, const HFSUniStr255& b) {
  if (a.length != b.length) return false;
  for (UInt16 i = 0; i < a.length; ++i) {
    if (a.unicode[i] != b.unicode[i]) return false;
  }
  return true;
}

constexpr UInt16 kFCBWriteFlag = 0x0100;
constexpr UInt16 kFCBResourceFlag = 0x0200;

// The one transfer at an offset that leaves the mark alone. `cacheMode` is 0
// or noCacheMask, added to the positioning mode.
OSErr TransferKeepingPosition(FSIORefNum refNum, UInt32* count, void* buffer, SInt64 offset, bool writing,
                              UInt16 cacheMode) {
  UInt32 wanted = count ? *count : 0;
  SInt64 saved = 0;
  if (OSErr err = FSGetForkPosition(refNum, &saved)) return err;
  OSErr err = noErr;
  if (buffer) {
    ByteCount done = 0;
    const UInt16 mode = fsFromStart | cacheMode;
    err = writing ? FSWriteFork(refNum, mode, offset, wanted, buffer, &done)
                  : FSReadFork(refNum, mode, offset, wanted, buffer, &done);
    if (count) *count = UInt32(done);
  }
  // The mark goes back whatever the transfer did.
  OSErr restored = FSSetForkPosition(refNum, fsFromStart, saved);
  return err ? err : restored;
}

// The older interface's transfer: 32-bit count and offset, bypassing the File
// Manager's cache. Like the move of the mark it stands for, an offset past
// the end of the fork moves nothing (eofErr).
OSErr TransferAt(FSIORefNum refNum, SInt32* count, void* buffer, SInt32 offset, bool writing) {
  if (!count) return paramErr;
  const SInt32 wanted = *count;
  *count = 0;
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(refNum, &size)) return err;
  if (offset < 0) return posErr;
  if (offset > size) return eofErr;
  if (wanted < 0 || (wanted > 0 && !buffer)) return paramErr;
  UInt32 done = UInt32(wanted);
  OSErr err = TransferKeepingPosition(refNum, &done, buffer, offset, writing, noCacheMask);
  *count = SInt32(done);
  return err;
}

OSErr ControlBlock(FSIORefNum refNum, FCBPBRec* pb) {
  *pb = FCBPBRec{};
  pb->ioRefNum = refNum;
  pb->ioFCBIndx = 0;
  return PBGetFCBInfoSync(pb);
}

OSErr ForkRef(FSIORefNum refNum, FSVolumeRefNum volume, FSRef* ref) {
  FSForkInfo info{};
  FSRef found;
  if (OSErr err = FSGetForkCBInfo(refNum, volume, nullptr, nullptr, &info, &found, nullptr)) return err;
  if (volume != kFSInvalidVolumeRefNum && info.volume != volume) return rfNumErr;  // open on another volume
  *ref = found;
  return noErr;
}

}  // namespace

OSErr EnsureForkNames() {
  if (gHaveForkNames) return noErr;
  if (OSErr err = FSGetDataForkName(&gDataForkName)) return err;
  if (OSErr err = FSGetResourceForkName(&gResourceForkName)) return err;
  gHaveForkNames = true;
  return noErr;
}

OSErr OpenForkOfFSSpec(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum, Boolean resourceFork) {
  if (OSErr err = EnsureForkNames()) return err;
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  const HFSUniStr255& name = resourceFork ? gResourceForkName : gDataForkName;
  return FSOpenFork(&ref, name.length, name.unicode, permission, refNum);
}

OSErr OpenDataForkOfFSRef(const FSRef* ref, SInt8 permission, FSIORefNum* refNum) {
  FSSpec spec;
  if (OSErr err = FSRefToFSSpec(ref, &spec)) return err;
  return OpenForkOfFSSpec(&spec, permission, refNum, false);
}

OSErr OpenResourceForkOfFSRef(const FSRef* ref, SInt8 permission, FSIORefNum* refNum) {
  FSSpec spec;
  if (OSErr err = FSRefToFSSpec(ref, &spec)) return err;
  return OpenForkOfFSSpec(&spec, permission, refNum, true);
}

OSErr ReadForkKeepingPosition(FSIORefNum refNum, UInt32* count, void* buffer, SInt64 offset) {
  return TransferKeepingPosition(refNum, count, buffer, offset, false, 0);
}

OSErr WriteForkKeepingPosition(FSIORefNum refNum, UInt32* count, const void* buffer, SInt64 offset) {
  return TransferKeepingPosition(refNum, count, const_cast<void*>(buffer), offset, true, 0);
}

OSErr ReadForkAt(FSIORefNum refNum, SInt32* count, void* buffer, SInt32 offset) {
  return TransferAt(refNum, count, buffer, offset, false);
}

OSErr WriteForkAt(FSIORefNum refNum, SInt32* count, const void* buffer, SInt32 offset) {
  return TransferAt(refNum, count, const_cast<void*>(buffer), offset, true);
}

OSErr ReadDataForkStart(const FSSpec* spec, void* buffer, UInt32 count) {
  FSIORefNum refNum = 0;
  if (OSErr err = OpenForkOfFSSpec(spec, fsRdPerm, &refNum, false)) return err;
  OSErr err = noErr;
  if (buffer) err = FSReadFork(refNum, fsFromStart, 0, count, buffer, nullptr);
  FSCloseFork(refNum);
  return err;
}

OSErr GetForkKind(FSIORefNum refNum, UInt8* kind) {
  if (OSErr err = EnsureForkNames()) return err;
  HFSUniStr255 name;
  if (OSErr err = FSGetForkCBInfo(refNum, 0, nullptr, nullptr, nullptr, nullptr, &name)) return err;
  if (SameName(name, gDataForkName))
    *kind = 0;
  else if (SameName(name, gResourceForkName))
    *kind = 255;
  return noErr;
}

OSErr GetForkFSRef(FSIORefNum refNum, FSRef* ref) { return ForkRef(refNum, kFSInvalidVolumeRefNum, ref); }

OSErr GetForkFSSpec(FSIORefNum refNum, FSSpec* spec) {
  FSRef ref;
  if (OSErr err = GetForkFSRef(refNum, &ref)) return err;
  return FSRefToFSSpec(&ref, spec);
}

OSErr GetForkFSRefOnVolume(FSIORefNum refNum, FSVolumeRefNum volume, FSRef* ref) {
  return ForkRef(refNum, volume, ref);
}

OSErr GetForkFSSpecOnVolume(FSIORefNum refNum, FSVolumeRefNum volume, FSSpec* spec) {
  FSRef ref;
  if (OSErr err = GetForkFSRefOnVolume(refNum, volume, &ref)) return err;
  return FSRefToFSSpec(&ref, spec);
}

OSErr IsResourceForkRefNum(FSIORefNum refNum, Boolean* isResourceFork) {
  FCBPBRec pb;
  OSErr err = ControlBlock(refNum, &pb);
  if (isResourceFork) *isResourceFork = err == noErr && (pb.ioFCBFlags & kFCBResourceFlag);
  return err;
}

Boolean IsForkReadOnly(FSIORefNum refNum) {
  FCBPBRec pb;
  if (ControlBlock(refNum, &pb) != noErr) return true;
  return (pb.ioFCBFlags & kFCBWriteFlag) == 0;
}
