/*
 * Carries out each call on an open fork as one session of the volume's engine. Every method runs
 * its body through Guarded, so back-end codes and toolbox exceptions both leave as File Manager
 * results. Calls that change the fork open their session for writing and end it with Finish, while
 * the others only open it and let it go out of scope.
 */
#include "volumes/hfsmount/HFSForkAccess.h"

#include "platform/files/Files.h"
#include "platform/toolbox/ToolboxException.h"
#include "volumes/hfsmount/HFSFileVolume.h"

namespace {

// Codes the body returns are translated by HFSFileManagerError, and a ToolboxException is turned
// into a code here. An exception of another type passes through to the caller.
template <typename Body>
OSErr Guarded(Body body) {
  try {
    return HFSFileManagerError(body());
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  }
}

}  // namespace

OSErr HFSForkAccess::Read(UInt64 offset, size_t count, void* buffer, size_t* actual) {
  *actual = 0;
  return Guarded([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    return fEngine->ReadFork(fNodeID, fFork, offset, count, buffer, actual);
  });
}

// Finish runs even when the write failed, so the session is ended in both cases. The write's own
// error is the one reported; that of Finish shows only when the write succeeded.
OSErr HFSForkAccess::Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) {
  *actual = 0;
  return Guarded([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    OSErr err = fEngine->WriteFork(fNodeID, fFork, offset, count, buffer, actual);
    OSErr finished = session.Finish();
    return err != noErr ? err : finished;
  });
}

OSErr HFSForkAccess::GetSize(UInt64* size) {
  return Guarded([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry e;
    if (OSErr err = fEngine->GetEntry(fNodeID, &e)) return err;
    *size = e.forks[fFork].logicalSize;
    return noErr;
  });
}

OSErr HFSForkAccess::SetSize(UInt64 size) {
  return Guarded([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    OSErr err = fEngine->SetForkSize(fNodeID, fFork, size);
    OSErr finished = session.Finish();
    return err != noErr ? err : finished;
  });
}

// Counts whole allocation blocks, so it can exceed GetSize: 3 blocks of 4096 bytes give 12288
// however few are in use. The product is taken in 64 bits because large forks pass 4 GB.
OSErr HFSForkAccess::GetPhysicalSize(UInt64* size) {
  return Guarded([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    HFSCatalogEntry e;
    if (OSErr err = fEngine->GetEntry(fNodeID, &e)) return err;
    *size = UInt64(e.forks[fFork].totalBlocks) * fEngine->Format().BlockSize();
    return noErr;
  });
}

OSErr HFSForkAccess::Flush() {
  return Guarded([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, false);
    if (OSErr err = session.Error()) return err;
    // A read-only volume succeeds without a sync. Otherwise the medium is synchronised from a
    // session that is not opened for writing.
    return fEngine->IsReadOnly() ? OSErr(noErr) : fEngine->SyncMedium();
  });
}

OSErr HFSForkAccess::Allocate(UInt64 bytes, UInt16 flags, bool atVolumeOffset, UInt64 volumeOffset,
                              UInt64* allocated) {
  *allocated = 0;
  return Guarded([&]() -> OSErr {
    HFSVolumeEngine::Session session(*fEngine, true);
    if (OSErr err = session.Error()) return err;
    // The volume offset goes by pointer, so that null can mean no place was asked for and offset 0
    // stays a real request.
    OSErr err = fEngine->AllocateFork(fNodeID, fFork, bytes, (flags & kFSAllocContiguousMask) != 0,
                                      (flags & kFSAllocAllOrNothingMask) != 0, atVolumeOffset ? &volumeOffset : nullptr,
                                      allocated);
    OSErr finished = session.Finish();
    return err != noErr ? err : finished;
  });
}
