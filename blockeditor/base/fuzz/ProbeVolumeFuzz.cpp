// A memory image whose first sectors are the input (the rest zeros, 1 MiB
// at least) opened by ProbeVolumeOnIO: a failure is an error or the
// library's exception, never a crash; a success hands out whole sectors
// inside the image and leaves the I/O's position where it was. The
// sanitizers catch any bad access.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kImage = 1 << 20;
  if (size > kImage) size = kImage;
  ZHandleIO* io = new ZHandleIO(kImage);
  if (io->SetLength(kImage) != noErr) {
    io->Release();
    return 0;
  }
  UInt32 written = 0;
  if (size > 0) (void)io->WriteAt(data, 0, UInt32(size), &written);
  (void)io->SetPosition(77);
  QXVolumeProbe probe;
  try {
    if (ProbeVolumeOnIO(io, &probe) == noErr) {
      if (probe.sectorsPerBlock == 0 || probe.volume == nullptr) std::abort();
      if (UInt64(probe.firstBlockSector) + UInt64(probe.blockCount) * probe.sectorsPerBlock > kImage / 512)
        std::abort();
      if (io->GetPosition() != 77) std::abort();
      probe.volume->Release();
    } else if (probe.volume != nullptr) {
      std::abort();
    }
  } catch (const ToolboxException&) {
  }
  io->Release();
  return 0;
}
