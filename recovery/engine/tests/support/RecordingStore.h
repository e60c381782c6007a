// A memory store that keeps a list of every write made to it (position and
// length, in order): restores must write only where they checked.
#pragma once

#include <vector>

#include "storage/io/ZHandleIO.h"
#include "storage/io/ZMultiRangeIO.h"

namespace enginetest {

class RecordingStore : public ZHandleIO {
 public:
  explicit RecordingStore(const std::vector<UInt8>& bytes);
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  std::vector<UInt8> Bytes();

  std::vector<IORange> writes;
};

}  // namespace enginetest
