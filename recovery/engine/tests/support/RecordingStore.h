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

// A store that fails every write after the first `budget` (a kill or a
// power loss at that point): those writes change nothing.
class FailingStore : public RecordingStore {
 public:
  FailingStore(const std::vector<UInt8>& bytes, size_t budget) : RecordingStore(bytes), fBudget(budget) {}
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override {
    if (writes.size() >= fBudget) {
      if (outCount) *outCount = 0;
      failed = true;
      return ioErr;
    }
    return RecordingStore::Write(buffer, count, outCount);
  }
  bool failed = false;

 private:
  size_t fBudget;
};

}  // namespace enginetest
