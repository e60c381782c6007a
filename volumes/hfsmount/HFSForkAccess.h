// An open fork of a file on a volume the suite mounted. It keeps only the
// file's ID and which fork: each call reads the catalog afresh in its own
// session, so another program's changes are always seen.
#pragma once

#include <memory>

#include "platform/files/ForkAccess.h"
#include "volumes/hfsmount/HFSVolumeEngine.h"

class HFSForkAccess : public ForkAccess {
 public:
  // The file counts as open (to every program of the suite) while the
  // fork lives.
  HFSForkAccess(std::shared_ptr<HFSVolumeEngine> engine, UInt32 nodeID, size_t fork)
      : fEngine(std::move(engine)), fNodeID(nodeID), fFork(fork) {
    fEngine->HoldOpenFile(fNodeID);
  }
  ~HFSForkAccess() override { fEngine->ReleaseOpenFile(fNodeID); }
  HFSForkAccess(const HFSForkAccess&) = delete;
  HFSForkAccess& operator=(const HFSForkAccess&) = delete;

  OSErr Read(UInt64 offset, size_t count, void* buffer, size_t* actual) override;
  OSErr Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) override;
  OSErr GetSize(UInt64* size) override;
  OSErr SetSize(UInt64 size) override;
  OSErr GetPhysicalSize(UInt64* size) override;
  OSErr Flush() override;
  OSErr Allocate(UInt64 bytes, UInt16 flags, bool atVolumeOffset, UInt64 volumeOffset, UInt64* allocated) override;

  UInt32 GetNodeID() const { return fNodeID; }

 private:
  std::shared_ptr<HFSVolumeEngine> fEngine;
  UInt32 fNodeID;
  size_t fFork;
};
