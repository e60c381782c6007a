/*
 * Presents a list of allocation block runs as one continuous byte store, by turning each run into
 * a byte range of the volume for the base class. SetRuns replaces the list; growth goes the other
 * way round, from SetLength to the Grower, which finds blocks and calls SetRuns again.
 */
#include "volumes/hfsmount/HFSSpecialFile.h"

HFSSpecialFile::HFSSpecialFile(ZIO* volume, UInt32 fileID, UInt32 blockSize, UInt64 firstBlockOffset,
                               Grower* grower)
    : ZMultiRangeIO(volume, 0, nullptr),
      fFileID(fileID),
      fBlockSize(blockSize),
      fFirstBlockOffset(firstBlockOffset),
      fGrower(grower) {}

OSErr HFSSpecialFile::SetRuns(const std::vector<HFSExtent>& runs) {
  const UInt64 volumeLength = GetProxy() ? GetProxy()->GetLength() : 0;
  std::vector<IORange> ranges;
  ranges.reserve(runs.size());
  for (const HFSExtent& r : runs) {
    UInt64 start = fFirstBlockOffset + UInt64(r.start) * fBlockSize;
    UInt64 length = UInt64(r.count) * fBlockSize;
    // Length is compared with what remains after start, not added to it, so a huge count cannot
    // wrap past the check.
    if (start > volumeLength || length > volumeLength - start) return paramErr;
    ranges.push_back(IORange{start, length});
  }
  if (OSErr err = SetRanges(UInt32(ranges.size()), ranges.data())) return err;
  // Kept only once the ranges were accepted, so GetRuns and the bytes served agree.
  fRuns = runs;
  return noErr;
}

OSErr HFSSpecialFile::GetInfo(OSType selector, IOInfo* answer) {
  if (selector == kIOInfoLengthSettable) {
    *answer = fGrower != nullptr && IsWritable() ? 1 : 0;
    return noErr;
  }
  return ZMultiRangeIO::GetInfo(selector, answer);
}

OSErr HFSSpecialFile::SetLength(UInt64 length) {
  if (length == GetLength()) return noErr;
  if (length < GetLength() || fGrower == nullptr || !IsWritable()) return kIOErrFixedLength;
  return fGrower->GrowSpecialFile(this, length);
}

OSErr HFSSpecialFile::Flush() { return noErr; }
