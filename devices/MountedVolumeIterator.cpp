/*
 * Walks the File Manager's volume list, with fIndex keeping the place between calls and fReturned
 * holding the reference numbers already handed out.
 */
#include "devices/MountedVolumeIterator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "platform/files/Files.h"

namespace {

// The private file system's folder as a volume name.
bool IsPrivateFolderName(const HFSUniStr255& name) {
  static const char kName[] = ".com_calverin_vekfs_private";
  size_t n = sizeof kName - 1;
  if (name.length != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (name.unicode[i] != UniChar(kName[i])) return false;
  return true;
}

}  // namespace

bool MountedVolumeIterator::Next(ZPartitionDriver** outDriver) {
  *outDriver = nullptr;
  (void)fFlags;
  for (;;) {
    // Raised before use, as the File Manager's indexes start at 1.
    ++fIndex;
    FSVolumeRefNum vRefNum = 0;
    FSVolumeInfo info{};
    HFSUniStr255 name{};
    if (FSGetVolumeInfo(0, fIndex, &vRefNum, kFSVolInfoFSInfo, &info, &name, nullptr) != noErr) return false;
    if (info.filesystemID != 0 || IsPrivateFolderName(name)) continue;
    // Indexes can shift when volumes mount or unmount during the walk, so a volume may turn up
    // twice.
    if (std::find(fReturned.begin(), fReturned.end(), vRefNum) != fReturned.end()) continue;
    fReturned.push_back(vRefNum);
    *outDriver = new (std::nothrow) ZPartitionDriver(MakeMountedVolumeID(vRefNum), -1);
    // False here means the allocation failed; the volume is already in fReturned and is not
    // offered again.
    return *outDriver != nullptr;
  }
}
