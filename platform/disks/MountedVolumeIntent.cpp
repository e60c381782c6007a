// MountedVolumeLock: the intent file, which makes one call's writes to a
// volume's medium whole for every program of the suite.
//
// The file: a header ('HINT', 4 bytes kept 0, the mount's generation, the
// number of writes), each write (offset in the backing, length, its bytes
// padded to 8), and a trailer ('DONE', 4 bytes kept 0, the generation, the
// length of all before it). The trailer is written only once all before it
// is, so an intent without one was cut while being written, before any of
// its writes went in place. All numbers big-endian, 64-bit.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/toolbox/BigEndian.h"

namespace {

constexpr uint32_t kHeaderMagic = 0x48494E54;   // 'HINT'
constexpr uint32_t kTrailerMagic = 0x444F4E45;  // 'DONE'
constexpr size_t kHeaderSize = 24;
constexpr size_t kTrailerSize = 24;
constexpr size_t kRecordHead = 16;
// A call writes tree nodes, bitmap bytes and headers: far less than this.
constexpr uint64_t kLargestIntent = uint64_t(1) << 30;

uint64_t Padded(uint64_t length) { return (length + 7) & ~uint64_t(7); }

int PwriteAll(int fd, const uint8_t* bytes, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, bytes + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += size_t(n);
  }
  return 0;
}

int PreadAll(int fd, uint8_t* bytes, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, bytes + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += size_t(n);
  }
  return 0;
}

MountedVolumeLock::CommitStepHook sCommitStepHook = nullptr;

}  // namespace

void MountedVolumeLock::SetCommitStepHook(CommitStepHook hook) { sCommitStepHook = hook; }

std::string MountedVolumeLock::IntentPathFor(const std::string& from) {
  std::string path = PathFor(from);
  return path.substr(0, path.size() - 5) + ".intent";
}

int MountedVolumeLock::Commit(const std::vector<MediumWrite>& writes,
                              const std::function<int(const MediumWrite&)>& write) {
  if (writes.empty()) return 0;
  std::vector<uint8_t> intent(kHeaderSize);
  PutBE32(intent.data(), kHeaderMagic);
  PutBE64(intent.data() + 8, fGeneration);
  PutBE64(intent.data() + 16, writes.size());
  for (const MediumWrite& w : writes) {
    const size_t at = intent.size();
    intent.resize(at + kRecordHead + Padded(w.bytes.size()), 0);
    PutBE64(intent.data() + at, w.offset);
    PutBE64(intent.data() + at + 8, w.bytes.size());
    std::copy(w.bytes.begin(), w.bytes.end(), intent.begin() + long(at + kRecordHead));
  }
  uint8_t trailer[kTrailerSize] = {};
  PutBE32(trailer, kTrailerMagic);
  PutBE64(trailer + 8, fGeneration);
  PutBE64(trailer + 16, intent.size());
  // The writer's alone: it holds the bytes of the volume's files, and only
  // a program that may write the volume finishes it.
  if (fIntentFd < 0) fIntentFd = ::open(IntentPathFor(fFrom).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  const int fd = fIntentFd;
  bool kept = fd >= 0 && ::ftruncate(fd, 0) == 0 && PwriteAll(fd, intent.data(), intent.size(), 0) == 0 &&
              PwriteAll(fd, trailer, sizeof trailer, intent.size()) == 0;
  int first = 0;
  for (size_t i = 0; i < writes.size(); ++i) {
    if (kept && sCommitStepHook != nullptr) sCommitStepHook(i, writes.size());
    const int e = write(writes[i]);
    if (first == 0) first = e;
  }
  if (kept) (void)::ftruncate(fd, 0);
  return first;
}

int MountedVolumeLock::FinishIntent(const std::string& from) {
  const std::string path = IntentPathFor(from);
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  struct stat st;
  std::vector<uint8_t> intent;
  int e = ::fstat(fd, &st) != 0 ? errno : 0;
  if (e != 0) {
    ::close(fd);
    return e;
  }
  const uint64_t size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
  // Nothing of a cut, foreign or damaged intent is written anywhere.
  std::vector<MediumWrite> writes;
  if (size >= kHeaderSize + kTrailerSize && size <= kLargestIntent) {
    intent.resize(size);
    const int got = PreadAll(fd, intent.data(), intent.size(), 0);
    const uint8_t* trailer = intent.data() + size - kTrailerSize;
    const uint64_t body = size - kTrailerSize;
    bool sound = got == 0 && GetBE32(trailer) == kTrailerMagic && GetBE64(trailer + 8) == fGeneration &&
                 fGeneration != 0 && GetBE64(trailer + 16) == body && GetBE32(intent.data()) == kHeaderMagic &&
                 GetBE64(intent.data() + 8) == fGeneration;
    uint64_t count = sound ? GetBE64(intent.data() + 16) : 0;
    for (uint64_t at = kHeaderSize; sound && count > 0; --count) {
      if (body - at < kRecordHead) {
        sound = false;
        break;
      }
      MediumWrite w;
      w.offset = GetBE64(intent.data() + at);
      const uint64_t length = GetBE64(intent.data() + at + 8);
      if (length > body - at - kRecordHead || Padded(length) > body - at - kRecordHead) {
        sound = false;
        break;
      }
      w.bytes.assign(intent.begin() + long(at + kRecordHead), intent.begin() + long(at + kRecordHead + length));
      writes.push_back(std::move(w));
      at += kRecordHead + Padded(length);
    }
    if (!sound) writes.clear();
  }
  if (!writes.empty()) {
    // Only inside the volume's node, on its disk's backing.
    DiskNode node;
    int backing = -1;
    e = DiskNamespace::Resolve(from, &node);
    if (e == 0 && node.disk.kind != DiskRecord::Kind::kPlugIn) e = DiskNamespace::OpenBacking(node.disk, O_RDWR, &backing);
    for (const MediumWrite& w : writes) {
      if (e != 0 || backing < 0) break;
      if (w.offset < node.offset || w.offset - node.offset > node.length ||
          w.bytes.size() > node.length - (w.offset - node.offset)) {
        e = EINVAL;
        break;
      }
      e = PwriteAll(backing, w.bytes.data(), w.bytes.size(), w.offset);
    }
    if (backing >= 0) ::close(backing);
  }
  // An intent not yet in place stays for a program that may write it.
  if (e == 0) (void)::ftruncate(fd, 0);
  ::close(fd);
  return e;
}
