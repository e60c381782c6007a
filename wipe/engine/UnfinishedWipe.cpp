/*
 * Keeps a small text note on disk for a whole-volume wipe, so that a wipe cut off by the death of
 * its process can be found and finished later. DescribeVolumeWipe fills the record from a live
 * volume, RecordUnfinishedWipe stores it, and ForgetUnfinishedWipe removes it. At a later start
 * FindUnfinishedWipes reads back the notes whose process has ended, and FinishUnfinishedWipe
 * repeats the wipe from the beginning with the recorded settings. The disk table and the partition
 * map may have changed in between, so LocateUnfinishedWipe compares the record with both before
 * anything is opened for writing. The file name derived from the record ties a note to one
 * partition.
 */
#include "wipe/engine/UnfinishedWipe.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "devices/DeviceNode.h"
#include "devices/DeviceNodeIO.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/PosixSeam.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/WipeVolume.h"
#include "wipe/engine/YBSecureWiper.h"

namespace {

constexpr const char* kNotePrefix = "unfinished-wipe-";
constexpr const char* kNoteHeader = "unfinished-wipe 1";
// ReadNoteFile compares the file's size with this before it makes a buffer, so an oversized file
// costs no memory.
constexpr size_t kMaxNoteBytes = 16384;

const char* KindText(DiskRecord::Kind kind) { return kind == DiskRecord::Kind::kBlock ? "block" : "image"; }

// One "key value" pair per line, the form ParseNote splits again; a key added or renamed here must
// change there too. The two free-text values go through Escape here and Unescape there, while the
// rest are numbers or fixed words.
std::string NoteText(const UnfinishedWipe& w) {
  std::ostringstream o;
  o << kNoteHeader << '\n'
    << "kind " << KindText(w.kind) << '\n'
    << "backing " << DiskTable::Escape(w.backing) << '\n'
    << "dev " << w.dev << "\nino " << w.ino << "\nrdev " << w.rdev << '\n'
    << "blocksize " << w.blockSize << '\n'
    << "partition " << w.partition << "\nstart " << w.start << "\nlength " << w.length << '\n'
    << "passes " << (w.secure ? 3 : 1) << '\n'
    << "format " << (w.hfsPlus ? "hfsplus" : "hfs") << '\n'
    << "name " << DiskTable::Escape(w.newName) << '\n'
    << "pid " << w.pid << "\nprocessstart " << w.processStart << '\n';
  return o.str();
}

// Accepts plain decimal digits only: strtoull alone would also take leading blanks and a sign.
// Twenty digits is the length of the largest 64-bit value, 18446744073709551615; a larger number
// of that length, such as 99999999999999999999, is caught by errno. On failure `*out` is left as
// it was.
bool ReadNumber(const std::string& text, UInt64* out) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0) return false;
  *out = v;
  return true;
}

// Every field present once and well formed, or nothing.
bool ParseNote(const std::string& text, UnfinishedWipe* out) {
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kNoteHeader) return false;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    // The split is at the first space, so a value may hold spaces itself: "name My Disk" gives
    // "name" and "My Disk". A repeated key makes emplace report false, which refuses the whole
    // note.
    if (space == std::string::npos || !fields.emplace(line.substr(0, space), line.substr(space + 1)).second)
      return false;
  }
  UnfinishedWipe w;
  UInt64 blockSize = 0, partition = 0, passes = 0, pid = 0;
  // Indexing the map gives an empty string for a missing key, and the checks on kind, format and
  // the numbers all refuse an empty one.
  const std::string& kind = fields["kind"];
  const std::string& format = fields["format"];
  if (kind != "image" && kind != "block") return false;
  if (format != "hfs" && format != "hfsplus") return false;
  w.kind = kind == "block" ? DiskRecord::Kind::kBlock : DiskRecord::Kind::kImage;
  w.hfsPlus = format == "hfsplus";
  if (!ReadNumber(fields["dev"], &w.dev) || !ReadNumber(fields["ino"], &w.ino) || !ReadNumber(fields["rdev"], &w.rdev) ||
      !ReadNumber(fields["blocksize"], &blockSize) || !ReadNumber(fields["partition"], &partition) ||
      !ReadNumber(fields["start"], &w.start) || !ReadNumber(fields["length"], &w.length) ||
      !ReadNumber(fields["passes"], &passes) || !ReadNumber(fields["pid"], &pid) ||
      !ReadNumber(fields["processstart"], &w.processStart))
    return false;
  // These bounds make the narrowing casts below lossless, and a block size of zero would later be
  // a divisor. The last test catches a window that wraps: start 2^64 - 512 with length 1024 sums
  // to 512, which is less than the start.
  if (blockSize == 0 || blockSize > 65536 || partition == 0 || partition > UInt64(DiskNamespace::kMaxPartition) ||
      (passes != 1 && passes != 3) || pid == 0 || pid > 0x7FFFFFFF || w.length == 0 ||
      w.start + w.length < w.start)
    return false;
  w.blockSize = UInt32(blockSize);
  w.partition = int(partition);
  w.secure = passes == 3;
  w.pid = SInt32(pid);
  w.backing = DiskTable::Unescape(fields["backing"]);
  w.newName = DiskTable::Unescape(fields["name"]);
  if (w.backing.empty()) return false;
  *out = w;
  return true;
}

// The text whole in a new file renamed over `path`, on the medium first.
int ReplaceFile(const std::string& path, const std::string& text) {
  // The temporary file lies in the same folder as the note, so the rename stays within one file
  // system and swaps the note in one step. Its dot makes FindUnfinishedWipes pass it over if it is
  // left behind.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int result = 0;
  // A write may take only part of the text, so the loop goes on from what is done; an interrupted
  // call is tried again.
  for (size_t done = 0; result == 0 && done < text.size();) {
    const ssize_t n = seam::write(fd, text.data() + done, text.size() - done);
    if (n > 0)
      done += size_t(n);
    else if (errno != EINTR)
      result = errno;
  }
  if (result == 0 && seam::fchmod(fd, 0600) != 0) result = errno;
  // The contents must be on the medium before the rename, or a power cut could leave the final
  // name on an incomplete file.
  if (result == 0 && seam::fsync(fd) != 0) result = errno;
  seam::close(fd);
  if (result == 0 && seam::rename(temp.c_str(), path.c_str()) != 0) result = errno;
  if (result != 0) {
    seam::unlink(temp.c_str());
    return result;
  }
  // The rename itself on the medium.
  const int folder = seam::open(DiskTable::StateDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)seam::fsync(folder);
    seam::close(folder);
  }
  return 0;
}

// A note file that is root's (this process's user's) alone, read whole.
bool ReadNoteFile(const std::string& path, std::string* text) {
  // A symbolic link at this path is refused. The checks that follow use the open descriptor, so
  // they concern the very file that is read.
  const int fd = seam::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The mask 077 covers the group's and others' permissions: mode 0600 passes, 0644 leaves 044 and
  // is refused.
  bool ok = seam::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
            st.st_size > 0 && size_t(st.st_size) <= kMaxNoteBytes;
  if (ok) {
    text->assign(size_t(st.st_size), '\0');
    ok = seam::pread(fd, text->data(), text->size(), 0) == ssize_t(text->size());
  }
  seam::close(fd);
  return ok;
}

// The disk in words: a device by its node, an image by its file's name.
std::string DiskWords(const UnfinishedWipe& w) {
  if (w.kind == DiskRecord::Kind::kBlock) return "the disk " + w.backing;
  return "the disk image " + w.backing.substr(w.backing.find_last_of('/') + 1);
}

}  // namespace

// An image is keyed by its file's device and inode, a block device by its own device number. An
// image with dev 2049 and ino 77 gives, for partition 2, a name ending in "i2049-77s2", so a
// second wipe of that partition replaces the first note.
std::string UnfinishedWipe::Path() const {
  std::string key = kind == DiskRecord::Kind::kBlock ? "b" + std::to_string(rdev)
                                                      : "i" + std::to_string(dev) + "-" + std::to_string(ino);
  return DiskTable::StateDir() + "/" + kNotePrefix + key + "s" + std::to_string(partition);
}

// The start time goes with the pid because the system reuses pids.
bool UnfinishedWipe::OwnerGone() const { return HoldRecord::ProcessGone(pid, processStart); }

bool DescribeVolumeWipe(ZMacFsVolume* volume, bool secure, const std::string& newName, UnfinishedWipe* out) {
  ZPartitionDriver* driver = volume->GetPartitionDriver();
  if (driver == nullptr) return false;
  driver->RefreshBSDName();
  DiskNode node;
  // The name is refreshed just before this, and an empty one means there is no node to resolve.
  if (driver->GetBSDName()[0] == 0 || DiskNamespace::ResolveName(driver->GetBSDName(), false, &node) != 0) return false;
  if (node.partition <= 0 || node.disk.kind == DiskRecord::Kind::kPlugIn || node.pastDiskEnd) return false;
  UnfinishedWipe w;
  w.kind = node.disk.kind;
  w.backing = node.disk.backing;
  w.dev = node.disk.dev;
  w.ino = node.disk.ino;
  w.rdev = node.disk.rdev;
  // Zero is replaced because ParseNote refuses a note with block size 0.
  w.blockSize = node.disk.blockSize ? node.disk.blockSize : 512;
  w.partition = node.partition;
  w.start = node.offset;
  w.length = node.length;
  w.secure = secure;
  w.hfsPlus = volume->IsHFSPlus();
  w.newName = newName;
  w.pid = SInt32(::getpid());
  w.processStart = HoldRecord::ProcessStart(w.pid);
  *out = w;
  return true;
}

int RecordUnfinishedWipe(const UnfinishedWipe& wipe) { return ReplaceFile(wipe.Path(), NoteText(wipe)); }

void ForgetUnfinishedWipe(const UnfinishedWipe& wipe) { seam::unlink(wipe.Path().c_str()); }

std::vector<UnfinishedWipe> FindUnfinishedWipes() {
  std::vector<UnfinishedWipe> found;
  const std::string folder = DiskTable::StateDir();
  DIR* dir = seam::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = seam::readdir(dir)) {
    const std::string name = entry->d_name;
    // A note's temporary file holds a dot.
    if (name.rfind(kNotePrefix, 0) != 0 || name.find('.') != std::string::npos) continue;
    std::string text;
    UnfinishedWipe w;
    if (!ReadNoteFile(folder + "/" + name, &text) || !ParseNote(text, &w)) continue;
    // Only the note's own name: another name is no note of this partition.
    if (w.Path() != folder + "/" + name || !w.OwnerGone()) continue;
    found.push_back(w);
  }
  seam::closedir(dir);
  // readdir gives entries in no fixed order; sorting makes the result the same from one call to
  // the next.
  std::sort(found.begin(), found.end(), [](const UnfinishedWipe& a, const UnfinishedWipe& b) {
    return a.backing != b.backing ? a.backing < b.backing : a.partition < b.partition;
  });
  return found;
}

bool LocateUnfinishedWipe(const UnfinishedWipe& wipe, std::string* bsdName, std::string* problem) {
  DiskTableData table;
  if (const int e = DiskTable::Read(&table)) {
    *problem = "the list of attached disks cannot be read (" + std::string(std::strerror(e)) + ")";
    return false;
  }
  const DiskRecord* disk = nullptr;
  for (const DiskRecord& d : table.disks) {
    if (d.kind != wipe.kind || d.backing != wipe.backing) continue;
    // The path alone is not enough: another file put at the same path has a different inode and
    // does not match. The fields compared are those Path uses for each kind.
    if (d.kind == DiskRecord::Kind::kBlock ? d.rdev == wipe.rdev : d.dev == wipe.dev && d.ino == wipe.ino) disk = &d;
  }
  if (disk == nullptr) {
    *problem = DiskWords(wipe) + " is not attached, or is no longer the same " +
               (wipe.kind == DiskRecord::Kind::kBlock ? "device" : "file");
    return false;
  }
  // The name is built from the disk's present number, which may differ from the one it had when
  // the wipe began.
  const std::string name = DiskNamespace::BSDName(disk->number, wipe.partition);
  DiskNode node;
  if (DiskNamespace::ResolveName(name, false, &node) != 0 || node.offset != wipe.start ||
      node.length != wipe.length || node.pastDiskEnd) {
    *problem = "the partition map has changed, and the partition no longer lies where it did";
    return false;
  }
  // Partition 0 names the whole disk; a volume mounted from that also stops the wipe, since its
  // node takes in the partition.
  const std::string whole = "/dev/" + DiskNamespace::BSDName(disk->number, 0);
  for (const MountRecord& m : table.mounts) {
    if (m.from == "/dev/" + name || m.from == whole) {
      *problem = "a volume is mounted from the partition";
      return false;
    }
  }
  *bsdName = name;
  return true;
}

OSErr FinishUnfinishedWipe(const UnfinishedWipe& wipe, WipeProgress* progress, std::string* problem) {
  problem->clear();
  std::string bsd;
  if (!LocateUnfinishedWipe(wipe, &bsd, problem)) return paramErr;
  DeviceNode node;
  if (const SInt32 e = node.Open(bsd.c_str(), O_RDWR)) {
    *problem = "the partition cannot be opened for writing (error " + std::to_string(e) + ")";
    return ioErr;
  }
  ZIORef store(new DeviceNodeIO(std::move(node), wipe.length), false);
  const UInt32 unit = wipe.blockSize;
  OSErr err = noErr;
  // Progress counts blocks over all passes: 1048576 bytes in blocks of 512 make 2048 for one pass
  // and 6144 for three.
  if (progress) err = progress->SetMaximum(wipe.length / unit * (wipe.secure ? 3 : 1));
  if (err == noErr) err = WipeWholeStore(store.Get(), progress, unit, wipe.secure);
  if (err == noErr) err = FormatNewVolume(store.Get(), wipe.hfsPlus, wipe.newName);
  // Stopped or failed: the partition still holds no volume, and the note
  // is the way back to it.
  if (err != noErr) return err;
  // The note goes only after the new volume has been written; dropped earlier, a crash during
  // formatting would leave nothing to find the partition by.
  ForgetUnfinishedWipe(wipe);
  store.Get()->Close();
  // As after any whole-volume wipe: a mount that fails leaves the new
  // volume on the partition, where the next attach finds it.
  (void)DiskArbRequestMount_auto(bsd.c_str());
  if (progress) (void)progress->Finish();
  return noErr;
}
