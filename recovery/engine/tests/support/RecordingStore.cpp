/*
 * Logs a write before handing it to the memory store; the initial fill is left out of the log.
 */
#include "recovery/engine/tests/support/RecordingStore.h"

namespace enginetest {

RecordingStore::RecordingStore(const std::vector<UInt8>& bytes) : ZHandleIO(0) {
  UInt32 moved = 0;
  if (!bytes.empty()) ZHandleIO::WriteAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  SetPosition(0);
  writes.clear();
}

OSErr RecordingStore::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  // Taken before the base write moves the position, so a failed write is listed too.
  writes.push_back(IORange{GetPosition(), count});
  return ZHandleIO::Write(buffer, count, outCount);
}

std::vector<UInt8> RecordingStore::Bytes() {
  std::vector<UInt8> bytes(GetLength());
  UInt32 got = 0;
  if (!bytes.empty()) ReadAt(bytes.data(), 0, UInt32(bytes.size()), &got);
  return bytes;
}

}  // namespace enginetest
