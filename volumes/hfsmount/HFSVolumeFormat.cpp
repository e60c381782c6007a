/*
 * Picks the concrete format object from a volume's signature, and supplies the 1904-based clock
 * readings in UTC and local time.
 */
#include "volumes/hfsmount/HFSVolumeFormat.h"

#include "platform/toolbox/Clock.h"
#include "volumes/hfsmount/HFSPlusVolumeFormat.h"
#include "volumes/hfsmount/HFSStandardVolumeFormat.h"

std::unique_ptr<HFSVolumeFormat> HFSVolumeFormat::ForSignature(UInt16 signature) {
  if (signature == kHFSPlusSigWord) return std::make_unique<HFSPlusVolumeFormat>();
  if (signature == kHFSSigWord) return std::make_unique<HFSStandardVolumeFormat>();
  return nullptr;
}

// Goes through Unix time to reach UTC; the epoch offset is added in 64 bits before narrowing to
// 32.
UInt32 UTCNow1904() { return UInt32(MacLocalTimeToUnix(CurrentDateTime1904()) + SInt64(kMacEpochOffset)); }

UInt32 LocalNow1904() { return CurrentDateTime1904(); }
