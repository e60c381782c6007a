// A special file of a mounted volume (extents, catalog, attributes,
// allocation file) as a byte store over the volume: its runs of allocation
// blocks in order. Its trees may grow it: SetLength asks the volume for
// more blocks (the volume updates the header's fork data and any overflow
// records) and takes the longer run list.
#pragma once

#include <vector>

#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfsmount/HFSCatalogEntry.h"

class HFSSpecialFile : public ZMultiRangeIO {
 public:
  // The volume's side of growth.
  class Grower {
   public:
    virtual ~Grower() = default;
    // Makes the file at least `length` bytes long and calls SetRuns.
    virtual OSErr GrowSpecialFile(HFSSpecialFile* file, UInt64 length) = 0;
  };

  // `volume` holds the volume from its first byte; block b lies at
  // firstBlockOffset + b x blockSize. A null grower makes a fixed file.
  HFSSpecialFile(ZIO* volume, UInt32 fileID, UInt32 blockSize, UInt64 firstBlockOffset, Grower* grower);

  UInt32 GetFileID() const { return fFileID; }
  const std::vector<HFSExtent>& GetRuns() const { return fRuns; }
  // paramErr for runs outside the volume.
  OSErr SetRuns(const std::vector<HFSExtent>& runs);

  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  // Only growth; a shorter length is refused (kIOErrFixedLength).
  OSErr SetLength(UInt64 length) override;
  // Nothing: a tree's write-back writes its nodes through to the volume,
  // where raw reads see them at once, and the medium is synced when a
  // program asks (fsync, FlushVol) or the volume is closed, not once per
  // tree and call.
  OSErr Flush() override;

 private:
  UInt32 fFileID;
  UInt32 fBlockSize;
  UInt64 fFirstBlockOffset;
  Grower* fGrower;
  std::vector<HFSExtent> fRuns;
};
