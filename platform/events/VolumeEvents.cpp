#include "platform/events/VolumeEvents.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <utility>

#include "platform/disks/DiskTable.h"
#include "platform/disks/DiskTableWatch.h"
#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/files/VolumeList.h"

namespace {

// How often the table is looked at when no notice of its folder came.
constexpr UInt32 kLookInterval = 30;

// A volume as the list names it: the number, and the serial that tells it
// from an earlier volume that had the number.
using VolumeKey = std::pair<FSVolumeRefNum, UInt32>;

struct Watch {
  std::unique_ptr<DiskTableWatch> table;
  std::set<VolumeKey> volumes;
  EventLoop::SourceID timer = 0;
  EventLoop::SourceID folderSource = 0;
  int notify = -1;  // inotify on the table's folder, once it exists
};

Watch* gWatch = nullptr;

std::set<VolumeKey> ListVolumes() {
  std::set<VolumeKey> keys;
  VolumeList& list = VolumeList::Instance();
  VolumeList::Entry entry;
  for (size_t i = 1; list.ByIndex(i, &entry); ++i) keys.insert({entry.refNum, entry.serial});
  return keys;
}

void WatchFolder() {
  if (gWatch->notify < 0) {
    gWatch->notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (gWatch->notify < 0) return;
  }
  if (gWatch->folderSource) return;
  if (::inotify_add_watch(gWatch->notify, DiskTable::StateDir().c_str(),
                          IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE) < 0)
    return;  // no folder yet: the timer tries again
  gWatch->folderSource = EventLoop::Main().AddDescriptor(gWatch->notify, POLLIN, [](int fd, short) {
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    CheckVolumes();
  });
}

}  // namespace

void StartVolumeWatch() {
  if (gWatch) return;
  gWatch = new Watch;
  gWatch->table = std::make_unique<DiskTableWatch>();
  gWatch->table->Changed();  // the table as it is now is the one seen
  gWatch->volumes = ListVolumes();
  gWatch->timer = EventLoop::Main().AddTimer(kLookInterval, kLookInterval, [] {
    WatchFolder();
    CheckVolumes();
  });
  WatchFolder();
}

void StopVolumeWatch() {
  if (!gWatch) return;
  EventLoop::Main().RemoveTimer(gWatch->timer);
  EventLoop::Main().RemoveDescriptor(gWatch->folderSource);
  if (gWatch->notify >= 0) ::close(gWatch->notify);
  delete gWatch;
  gWatch = nullptr;
}

void CheckVolumes() {
  if (!gWatch || !gWatch->table->Changed()) return;
  const std::set<VolumeKey> now = ListVolumes();
  for (const VolumeKey& key : gWatch->volumes)
    if (!now.count(key)) PostVolumeUnmounted(key.first);
  for (const VolumeKey& key : now)
    if (!gWatch->volumes.count(key)) PostVolumeMounted(key.first);
  gWatch->volumes = now;
}
