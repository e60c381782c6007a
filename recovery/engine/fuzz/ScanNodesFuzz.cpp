// The block loop on arbitrary bytes: the leaf test, probing, the three
// record parsers, filing into real memory trees and the parent pass. Byte
// 0 picks the mode (bits 0-1: 0 HFS, 1 HFS Plus with known node sizes,
// 2 probing; bit 2: scan past the declared record count); the rest is the
// stream. Nothing may be read or written outside a buffer, whatever the
// bytes say.
#include <cstddef>
#include <cstdint>
#include <new>

#include "formats/BTreeFormat.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/io/ZHandleIO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  const UInt32 length = UInt32(size - 1);
  TestRecoveryHost host;
  host.scanPastRecordCount = (mode & 4) != 0;
  ZHandleIORef store(0);
  UInt32 moved = 0;
  store->WriteAt(data + 1, 0, length, &moved);

  ScanGeometry g;
  g.hfsPlus = (mode & 3) != 0;
  g.blockSize = g.hfsPlus ? 4096 : 512;
  g.totalBlocks = 4096;
  g.ioLength = length;
  // Known sizes: the largest node size the stream holds, 512 to 32768.
  UInt32 nodeSize = 512;
  while (nodeSize < kBTreeMaxNodeSize && nodeSize * 2 <= length) nodeSize *= 2;
  if ((mode & 3) == 2) nodeSize = 0;

  JmScavenge scan(&host.progress, &host.mainWindow);
  try {
    scan.PrepareWithoutVolume(g, nodeSize, nodeSize);
    scan.SetStream(store, {{0, length}});
    scan.ScanRanges();
    scan.FixParentLinks();
  } catch (const JmScavengeError&) {
  } catch (const ToolboxException&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
