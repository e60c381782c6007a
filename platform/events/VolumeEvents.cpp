#include "platform/events/VolumeEvents.h"

#include <errno.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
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

// How often the table is looked at when the system cannot tell of changes
// (no inotify).
constexpr UInt32 kLookInterval = 30;

// What changes the table: it is replaced by a rename, or removed; and the
// folder watched can itself go.
constexpr uint32_t kTableEvents = IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
// A folder above the missing table folder: what makes the next one appear.
constexpr uint32_t kAboveEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// A volume as the list names it: the number, and the serial that tells it
// from an earlier volume that had the number.
using VolumeKey = std::pair<FSVolumeRefNum, UInt32>;

struct Watch {
  std::unique_ptr<DiskTableWatch> table;
  std::set<VolumeKey> volumes;
  EventLoop::SourceID timer = 0;  // only without inotify
  EventLoop::SourceID folderSource = 0;
  int notify = -1;
  int watched = -1;      // the inotify watch in place
  bool onTable = false;  // on the table's folder itself, else on a folder above it
};

Watch* gWatch = nullptr;

std::set<VolumeKey> ListVolumes() {
  std::set<VolumeKey> keys;
  VolumeList& list = VolumeList::Instance();
  VolumeList::Entry entry;
  for (size_t i = 1; list.ByIndex(i, &entry); ++i) keys.insert({entry.refNum, entry.serial});
  return keys;
}

std::string Above(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Puts the watch on the table's folder, or while it is missing on the
// nearest folder above it, to learn when the next one comes. False when
// inotify cannot watch at all.
bool Arm() {
  if (gWatch->watched >= 0) ::inotify_rm_watch(gWatch->notify, gWatch->watched);
  gWatch->watched = -1;
  const std::string folder = DiskTable::StateDir();
  for (int tries = 0; tries < 64; ++tries) {
    std::string path = folder;
    int wd;
    while ((wd = ::inotify_add_watch(gWatch->notify, path.c_str(),
                                     (path == folder ? kTableEvents : kAboveEvents) | IN_ONLYDIR)) < 0) {
      if ((errno != ENOENT && errno != ENOTDIR) || path == "/") return false;
      path = Above(path);
    }
    gWatch->watched = wd;
    gWatch->onTable = path == folder;
    if (gWatch->onTable) return true;
    // The next folder down may have come before the watch was in place.
    std::string next = folder;
    while (Above(next) != path) next = Above(next);
    struct stat st;
    if (::stat(next.c_str(), &st) != 0) return true;
    ::inotify_rm_watch(gWatch->notify, wd);
    gWatch->watched = -1;
  }
  return false;
}

void Notified(int fd) {
  alignas(inotify_event) char buffer[4096];
  bool rearm = !gWatch->onTable;  // a folder above changed: look again
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->wd == gWatch->watched && (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))) rearm = true;
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  if (rearm && !Arm()) {
    // Cannot watch any more: look on a timer from now on.
    if (!gWatch->timer) gWatch->timer = EventLoop::Main().AddTimer(kLookInterval, kLookInterval, [] { CheckVolumes(); });
  }
  CheckVolumes();
}

}  // namespace

void StartVolumeWatch() {
  if (gWatch) return;
  gWatch = new Watch;
  gWatch->table = std::make_unique<DiskTableWatch>();
  gWatch->table->Changed();  // the table as it is now is the one seen
  gWatch->volumes = ListVolumes();
  // The loop sleeps until the table's folder changes; only without inotify
  // does it look on a timer.
  gWatch->notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (gWatch->notify >= 0 && Arm()) {
    gWatch->folderSource = EventLoop::Main().AddDescriptor(gWatch->notify, POLLIN, [](int fd, short) { Notified(fd); });
  } else {
    gWatch->timer = EventLoop::Main().AddTimer(kLookInterval, kLookInterval, [] { CheckVolumes(); });
  }
}

void StopVolumeWatch() {
  if (!gWatch) return;
  if (gWatch->timer) EventLoop::Main().RemoveTimer(gWatch->timer);
  if (gWatch->folderSource) EventLoop::Main().RemoveDescriptor(gWatch->folderSource);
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
