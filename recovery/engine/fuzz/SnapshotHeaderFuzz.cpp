// The snapshot search's acceptance of headers it finds on a damaged
// volume: the input is put in the free space of a small memory volume and
// read as an index header, as a volume file header found by a sector probe
// and as an extent table. Nothing may be read outside the volume, nothing
// written, and whatever is accepted must rebuild to the header found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/toolbox/Gestalt.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/RecordingStore.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "snapshot/KwIndexHeader.h"
#include "snapshot/KwVolumeHeader.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt64 kProbeSector = 1024;  // free space of the volume
constexpr size_t kMaxInput = 8192;

struct World {
  World() {
    // Spin-down stays as it is: the fuzzer must not touch the power settings.
    SetGestaltValue('powr', 0);
    const enginetest::TestDisk disk = enginetest::MakeTestDisk(HFSVolumeKind::kHFSPlus, 2ull << 20);
    std::vector<UInt8> volume(disk.bytes.begin() + disk.volumeOffset,
                              disk.bytes.begin() + disk.volumeOffset + disk.volumeBytes);
    store = new enginetest::RecordingStore(volume);
    model = ZMacFsVolume::CreateForIO(store, true);
    search = std::make_unique<JmSnapshotSearch>(model, nullptr, nullptr, nullptr, false);
  }
  enginetest::RecordingStore* store;
  ZMacFsVolume* model;
  std::unique_ptr<JmSnapshotSearch> search;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size > kMaxInput) size = kMaxInput;
  UInt8 bytes[kMaxInput] = {};
  std::memcpy(bytes, data, size);
  UInt32 moved = 0;
  world.store->WriteAt(bytes, kProbeSector * 512, kMaxInput, &moved);
  world.store->writes.clear();
  JmSnapshotSearch& search = *world.search;
  search.Reset();

  (void)search.CheckIndexHeader(bytes, nullptr);
  (void)search.CheckIndexHeader(bytes, world.store);
  KwVolumeHeader header;
  std::memcpy(header.Bytes(), bytes, KwVolumeHeader::kSize);
  (void)search.ExtentsInsideVolume(header, nullptr, 0);
  (void)search.ExtentsInsideVolume(header, world.store, UInt64(bytes[1023]) << 24);
  if (search.CheckVolumeFileAt(kProbeSector, nullptr, false) == noErr) {
    // Accepted: its rebuilt file starts with the header found.
    const std::vector<VsResult>* found = search.GetFoundFiles();
    if (found == nullptr || found->empty()) std::abort();
    UInt8 first[512];
    UInt32 got = 0;
    if (found->back().fileIO->ReadAt(first, 0, 512, &got) != noErr || std::memcmp(first, bytes, 512) != 0)
      std::abort();
  }
  if (!world.store->writes.empty()) std::abort();
  return 0;
}
