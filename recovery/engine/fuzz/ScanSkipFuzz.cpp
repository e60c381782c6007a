// A snapshot volume header met in the scan stream: its extent table read by
// its version's layout into skip ranges, and blocks tested against them.
// The input is the header's bytes (any length); nothing outside them may be
// read, and no sum may wrap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/io/ZHandleIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // Exactly the input's bytes, so that the sanitizer sees a read beyond.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(bytes, data, size);
  TestRecoveryHost host;
  JmScavenge scan(&host.progress, &host.mainWindow);
  ScanGeometry g;
  g.hfsPlus = size == 0 || (data[size - 1] & 1) != 0;
  g.totalBlocks = 1000;
  g.ioLength = 1 << 20;
  g.embeddedOffset = size > 1 ? UInt64(data[size - 2]) << 40 : 0;
  scan.PrepareWithoutVolume(g, 4096, 4096);
  ZHandleIORef store(0);
  store->SetLength(1 << 20);
  scan.SetStream(store, {{0, 1 << 16}, {UInt64(1) << 19, 1 << 16}});
  scan.NoteSnapshotHeader(bytes, UInt32(size));
  for (const ScanSkipRange& r : scan.GetSkipList()) {
    scan.IsSkipped(r.start, 4096);
    scan.IsSkipped(r.start + r.length, 512);
  }
  for (UInt64 p = 0; p < (1 << 17); p += 8192) scan.IsSkipped(p, 8192);
  std::free(bytes);
  return 0;
}
