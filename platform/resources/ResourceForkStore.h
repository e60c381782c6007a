// Where the bytes of an open resource file live. The Resource Manager reads
// a fork whole when it opens it and writes it whole when it updates it, so a
// store only needs these two transfers. The stores of this folder serve
// host paths (data fork, or resource fork in the AppleDouble companion) and
// memory; the File Manager adds stores for forks of the volumes it serves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ResourceForkStore {
 public:
  virtual ~ResourceForkStore() = default;
  // The whole fork (empty for an empty fork).
  virtual OSErr ReadAll(std::vector<uint8_t>* bytes) = 0;
  // Replaces the whole fork with `bytes`.
  virtual OSErr WriteAll(const std::vector<uint8_t>& bytes) = 0;
  virtual bool IsWritable() const = 0;
  // Stores with the same non-empty identity are the same fork: opening a
  // fork that is open already gives the file that is open.
  virtual std::string Identity() const = 0;
  // The File Manager's reference number of the fork, when the store keeps
  // one open; the resource file then takes the same number. 0 for none.
  virtual SInt16 ForkRefNum() const { return 0; }
};

// A failed open or transfer of a store, from a Darwin errno: fnfErr,
// dirNFErr, notAFileErr, permErr, dskFulErr, ... and ioErr for the rest.
// For writes, access and read-only volume errors become wrPermErr and
// vLckdErr.
OSErr ResourceStoreError(int darwinErrno, bool writing);
