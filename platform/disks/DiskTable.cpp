/*
 * Keeps disks, mounts, ejected devices and holds as a text file, one record a line: a tag, then
 * fields split by spaces. Update parses it under the exclusive lock, lets the caller change the
 * copy in memory, and renames a newly written file over the old one. Read parses under the shared
 * lock, then has the leavings of ended processes cleared up and parses again if that changed
 * anything. A process is known by its number together with its start time, as numbers are reused.
 */
#include "platform/disks/DiskTable.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/disks/DiskArbitration.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr const char* kStateDir = "/var/run/vek-platform";

// Makes each missing parent in turn: for "/a/b" first "/a", then "/a/b". Folders that already
// exist keep their mode; the search starts at 1 to skip the leading slash.
int MakeStateDir(const std::string& dir) {
  for (size_t pos = 1;; ++pos) {
    pos = dir.find('/', pos);
    std::string part = pos == std::string::npos ? dir : dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) == 0)
      ::chmod(part.c_str(), 0755);  // readable by every program whatever the umask
    else if (errno != EEXIST)
      return errno;
    if (pos == std::string::npos) return 0;
  }
}

// Holds the lock for the object's lifetime; closing the descriptor releases it. A failure is kept
// in error(), which Update must check and Read may ignore.
class LockFile {
 public:
  LockFile(const std::string& dir, int operation) {
    // Root's alone: a lock another user could open, he could hold against
    // root's calls for ever. Those who may not open it read without it.
    std::string path = dir + "/disks.lock";
    fFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fFd < 0) {
      fError = errno;
      return;
    }
    ::fchmod(fFd, 0600);  // one made readable by an earlier version
    // A signal can interrupt the wait, which is then taken up again.
    while (::flock(fFd, operation) != 0) {
      if (errno != EINTR) {
        fError = errno;
        return;
      }
    }
  }
  ~LockFile() {
    if (fFd >= 0) ::close(fFd);
  }
  int error() const { return fError; }

 private:
  int fFd = -1;
  int fError = 0;
};

std::string TablePath() { return DiskTable::StateDir() + "/disks"; }

// The caller holds the lock where it can. A missing file is an empty table, not an error.
int ReadUnlocked(DiskTableData* out) {
  *out = DiskTableData();
  int fd = ::open(TablePath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  std::string text;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  ::close(fd);

  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    std::string tag;
    // A line with an unknown tag is dropped, and so is lost at the next Update; a new kind of
    // record needs a branch here and a line in WriteUnlocked.
    f >> tag;
    if (tag == "next") {
      f >> out->nextNumber >> out->nextFsid;
    } else if (tag == "disk") {
      DiskRecord d;
      std::string kind, backing;
      int ro = 0, ej = 0;
      f >> d.number >> kind >> ro >> ej >> d.blockSize >> d.unit >> d.dev >> d.ino >> d.rdev >> d.size >>
          d.mtime >> d.owner >> backing;
      // Extraction stops at the first bad field, so one test after the last covers them all. A
      // damaged line is skipped and the rest of the table still loads.
      if (!f || d.number <= 0) continue;
      // The server's fields came later: a line without them has none.
      if (!(f >> d.serverPid >> d.serverStart) || d.serverPid < 0) {
        d.serverPid = 0;
        d.serverStart = 0;
      }
      d.kind = kind == "block"    ? DiskRecord::Kind::kBlock
               : kind == "plugin" ? DiskRecord::Kind::kPlugIn
                                  : DiskRecord::Kind::kImage;
      d.readOnly = ro != 0;
      d.ejectable = ej != 0;
      d.backing = DiskTable::Unescape(backing);
      out->disks.push_back(d);
    } else if (tag == "mount") {
      MountRecord m;
      std::string from, on, type;
      f >> m.fsid >> m.flags >> type >> from >> on;
      if (!f) continue;
      m.fstype = DiskTable::Unescape(type);
      m.from = DiskTable::Unescape(from);
      m.on = DiskTable::Unescape(on);
      out->mounts.push_back(m);
    } else if (tag == "ejected") {
      uint64_t rdev = 0;
      if (f >> rdev) out->ejected.push_back(rdev);
    } else if (tag == "hold") {
      HoldRecord h;
      std::string from;
      f >> h.pid >> h.start >> h.flags >> from;
      if (!f || h.pid <= 0) continue;
      h.from = DiskTable::Unescape(from);
      out->holds.push_back(h);
    }
  }
  return 0;
}

// The field order must match ReadUnlocked's. Text goes through Escape, since a space or newline in
// a path would shift the fields or split the record.
int WriteUnlocked(const DiskTableData& data) {
  std::ostringstream o;
  o << "next " << data.nextNumber << ' ' << data.nextFsid << '\n';
  for (const DiskRecord& d : data.disks)
    o << "disk " << d.number << ' ' << (d.kind == DiskRecord::Kind::kBlock    ? "block"
                                             : d.kind == DiskRecord::Kind::kPlugIn ? "plugin"
                                                                                   : "image") << ' '
      << (d.readOnly ? 1 : 0) << ' ' << (d.ejectable ? 1 : 0) << ' ' << d.blockSize << ' ' << d.unit << ' '
      << d.dev << ' ' << d.ino << ' ' << d.rdev << ' ' << d.size << ' ' << d.mtime << ' ' << d.owner << ' '
      << DiskTable::Escape(d.backing) << ' ' << d.serverPid << ' ' << d.serverStart << '\n';
  for (const MountRecord& m : data.mounts)
    o << "mount " << m.fsid << ' ' << m.flags << ' ' << DiskTable::Escape(m.fstype) << ' '
      << DiskTable::Escape(m.from) << ' ' << DiskTable::Escape(m.on) << '\n';
  for (uint64_t rdev : data.ejected) o << "ejected " << rdev << '\n';
  for (const HoldRecord& h : data.holds)
    o << "hold " << h.pid << ' ' << h.start << ' ' << h.flags << ' ' << DiskTable::Escape(h.from) << '\n';
  std::string text = o.str();

  // Made in the table's own folder, because rename replaces a file atomically only within one file
  // system.
  std::string tmpl = DiskTable::StateDir() + "/disks.XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int result = 0;
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = errno;
      break;
    }
    done += size_t(n);
  }
  // mkostemp creates the file with mode 0600; other users' programs must be able to read the
  // table.
  if (result == 0 && ::fchmod(fd, 0644) != 0) result = errno;
  // The data must reach the disk before the rename, or a crash could leave the table's name on an
  // incomplete file.
  if (result == 0 && ::fsync(fd) != 0) result = errno;
  ::close(fd);
  if (result == 0 && ::rename(tmpl.c_str(), TablePath().c_str()) != 0) result = errno;
  // On any failure the old table stays in place and just the new file is removed.
  if (result != 0) ::unlink(tmpl.c_str());
  return result;
}

}  // namespace

// Answers 0 as well when the stat file cannot be read or parsed, which ProcessGone takes as ended.
uint64_t HoldRecord::ProcessStart(int32_t pid) {
  if (pid <= 0) return 0;
  // Field 22 of /proc/PID/stat, after the command name in parentheses
  // (which may hold spaces and parentheses itself).
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return 0;
  const std::string stat(buf, size_t(n));
  // The last parenthesis ends the name: in "7 (a) b) S 1" the fields start at "S".
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string state, field;
  // Field 3 the state (a zombie has ended), field 22 the start time.
  if (!(fields >> state) || state == "Z" || state == "X") return 0;
  // Each round overwrites field, so after the 19 rounds from 4 to 22 it holds the start time.
  for (int i = 4; i <= 22; ++i)
    if (!(fields >> field)) return 0;
  char* end = nullptr;
  const unsigned long long start = std::strtoull(field.c_str(), &end, 10);
  return end != nullptr && *end == 0 ? uint64_t(start) : 0;
}

bool HoldRecord::ProcessGone(int32_t pid, uint64_t start) {
  const uint64_t now = ProcessStart(pid);
  // A hold recorded with start 500 is gone when its number now belongs to a process started at
  // 900.
  return now == 0 || now != start;
}

bool HoldRecord::HolderGone() const { return ProcessGone(pid, start); }

// A disk attached with no server answering has serverPid 0 and never counts as gone.
bool DiskRecord::ServerGone() const {
  return kind == Kind::kPlugIn && serverPid > 0 && HoldRecord::ProcessGone(serverPid, serverStart);
}

// The pointer leads into the disks vector and is good until disks are added or removed.
const DiskRecord* DiskTableData::FindDisk(int number) const {
  for (const DiskRecord& d : disks)
    if (d.number == number) return &d;
  return nullptr;
}

DiskRecord* DiskTableData::FindDisk(int number) {
  for (DiskRecord& d : disks)
    if (d.number == number) return &d;
  return nullptr;
}

std::string DiskTable::StateDir() { return PlatformPath(kStateDir); }

int DiskTable::Read(DiskTableData* out) {
  std::string dir = StateDir();
  struct stat st;
  // Reading does not create the state folder; without one there are no disks.
  if (::stat(dir.c_str(), &st) != 0) {
    *out = DiskTableData();
    return errno == ENOENT ? 0 : errno;
  }
  {
    // The block releases the shared lock before the clean-up below. flock counts each open of the
    // lock file as a separate holder, so an Update made from there would wait for ever on this
    // very thread.
    LockFile lock(dir, LOCK_SH);
    // Without the lock (a read-only state folder, or another user's table)
    // the rename still gives readers a whole table.
    if (int e = ReadUnlocked(out)) return e;
  }
  // A volume left unmounted by a program that ended mid-work is mounted
  // again before anyone reads what is mounted.
  bool changed = std::any_of(out->holds.begin(), out->holds.end(), [](const HoldRecord& h) { return h.HolderGone(); }) &&
                 DiskArbRemountAbandoned() > 0;
  // A preview whose program has gone serves nothing: detached, never
  // waited on.
  if (std::any_of(out->disks.begin(), out->disks.end(), [](const DiskRecord& d) { return d.ServerGone(); }) &&
      DiskArbDetachAbandonedPreviews() > 0)
    changed = true;
  // The clean-up changed the table on disk, so the copy read above is out of date.
  if (changed) {
    LockFile lock(dir, LOCK_SH);
    return ReadUnlocked(out);
  }
  return 0;
}

// The callback must not call Read or Update: each opens the lock file anew and would block on the
// lock held here. When it answers nonzero, its changes to the copy are discarded and the file is
// untouched.
int DiskTable::Update(const std::function<int(DiskTableData&)>& change) {
  std::string dir = StateDir();
  if (int e = MakeStateDir(dir)) return e;
  LockFile lock(dir, LOCK_EX);
  if (lock.error()) return lock.error();
  DiskTableData data;
  if (int e = ReadUnlocked(&data)) return e;
  if (int e = change(data)) return e;
  return WriteUnlocked(data);
}

std::string DiskTable::Escape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  // A lone "%" can stand for the empty string because a real percent sign becomes "%25". An empty
  // field would vanish between the spaces and shift those after it.
  if (text.empty()) return "%";
  std::string out;
  for (unsigned char c : text) {
    // Control bytes, space, DEL and bytes above 0x7F become two hex digits: "a b" turns into
    // "a%20b". The unsigned char keeps the shift below within kHex.
    if (c <= 0x20 || c >= 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string DiskTable::Unescape(const std::string& text) {
  if (text == "%") return std::string();
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A percent sign without two characters after it is kept as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}
