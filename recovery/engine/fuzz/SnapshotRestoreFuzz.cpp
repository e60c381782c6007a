// The restore's check of a snapshot file: the input is the file, restored
// onto a small disk in memory that records every write. Whatever the file
// says, each write must lie inside what the check allowed, inside the
// disk, and the snapshot file itself is never written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "recovery/engine/JMRepair.h"
#include "recovery/engine/tests/support/RecordingStore.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"

namespace {

bool Inside(const IORange& w, const std::vector<IORange>& allowed) {
  for (const IORange& r : allowed)
    if (w.start >= r.start && w.start - r.start <= r.length && w.length <= r.length - (w.start - r.start)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const enginetest::TestDisk disk = enginetest::MakeTestDisk(HFSVolumeKind::kHFS, 2ull << 20);
  if (size > (1u << 20)) return 0;
  ZIORef target(new enginetest::RecordingStore(disk.bytes), false);
  ZIORef file(new enginetest::RecordingStore(std::vector<UInt8>(data, data + size)), false);
  VsResult entry;
  entry.fileIO = file.Get();
  entry.baseIO = target.Get();
  entry.deviceIO = target.Get();
  std::vector<IORange> allowed;
  {
    JMRepair repair(entry, nullptr, nullptr);
    if (repair.Open() == noErr) (void)repair.Run();
    allowed = repair.GetCheckedVolumeRanges();
    for (const IORange& r : repair.GetCheckedDeviceRanges()) allowed.push_back(r);
  }
  entry.fileIO = entry.baseIO = entry.deviceIO = nullptr;
  for (const IORange& w : static_cast<enginetest::RecordingStore*>(target.Get())->writes)
    if (!Inside(w, allowed) || w.start + w.length > disk.bytes.size()) std::abort();
  if (!static_cast<enginetest::RecordingStore*>(file.Get())->writes.empty()) std::abort();
  return 0;
}
