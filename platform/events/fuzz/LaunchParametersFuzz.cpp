// The launch parameters' reader: a record's what, message and where, then
// the message bytes.
#include <cstddef>
#include <cstdint>

#include "platform/events/AESocketTransport.h"
#include "platform/system/ProcessManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  LaunchParameters p;
  p.what = UInt16((data[0] << 8) | data[1]);
  p.message = (UInt32(data[2]) << 24) | (UInt32(data[3]) << 16) | (UInt32(data[4]) << 8) | data[5];
  p.where.v = SInt16((data[6] << 8) | data[7]);
  p.where.h = SInt16((data[8] << 8) | data[9]);
  p.messageBuffer.assign(data + 10, data + size);
  AppleEvent event;
  if (AEReadLaunchParameters(p, &event) == noErr) AEDisposeDesc(&event);
  return 0;
}
