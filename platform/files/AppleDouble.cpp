#include "platform/files/AppleDouble.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/toolbox/BigEndian.h"

namespace appledouble {

namespace {

constexpr size_t kHeaderSize = 26;  // magic, version, 16 filler bytes, count
constexpr size_t kEntrySize = 12;

class Fd {
 public:
  explicit Fd(int fd) : fFd(fd) {}
  ~Fd() {
    if (fFd >= 0) ::close(fFd);
  }
  int get() const { return fFd; }

 private:
  int fFd;
};

int ReadFully(int fd, uint64_t offset, void* buf, size_t count, size_t* got) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, static_cast<char*>(buf) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  if (got) *got = done;
  return 0;
}

int WriteFully(int fd, uint64_t offset, const void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(buf) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += size_t(n);
  }
  return 0;
}

int Parse(int fd, Info* info) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  uint64_t fileSize = uint64_t(st.st_size);
  uint8_t head[kHeaderSize];
  size_t got = 0;
  if (int e = ReadFully(fd, 0, head, sizeof head, &got)) return e;
  if (got < kHeaderSize || GetBE32(head) != kMagic) return EINVAL;
  uint16_t count = GetBE16(head + 24);
  std::vector<uint8_t> table(size_t(count) * kEntrySize);
  if (int e = ReadFully(fd, kHeaderSize, table.data(), table.size(), &got)) return e;
  if (got < table.size()) return EINVAL;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* p = table.data() + size_t(i) * kEntrySize;
    Entry e{GetBE32(p), GetBE32(p + 4), GetBE32(p + 8)};
    if (e.offset > fileSize || e.length > fileSize - e.offset) return EINVAL;
    info->entries.push_back(e);
    if (e.id == kEntryFinderInfo) {
      size_t n = e.length < kFinderInfoSize ? size_t(e.length) : kFinderInfoSize;
      if (int err = ReadFully(fd, e.offset, info->finderInfo, n, &got)) return err;
    } else if (e.id == kEntryResourceFork) {
      info->hasResourceFork = true;
      info->resourceOffset = e.offset;
      info->resourceLength = e.length;
    }
  }
  info->present = true;
  return 0;
}

// Rewrites the companion with the given Finder info and resource fork; other
// entries are carried over. The new file replaces the old one by rename.
int Rewrite(const std::string& path, const Info& old, int oldFd, const uint8_t* finderInfo,
            const std::vector<uint8_t>* rsrc, uint32_t extraId = 0, const std::vector<uint8_t>* extra = nullptr) {
  std::vector<Entry> keep;
  std::vector<std::vector<uint8_t>> keepBytes;
  if (extra) {
    keep.push_back(Entry{extraId, 0, extra->size()});
    keepBytes.push_back(*extra);
  }
  for (const Entry& e : old.entries) {
    if (e.id == kEntryFinderInfo || e.id == kEntryResourceFork) continue;
    if (extra && e.id == extraId) continue;
    std::vector<uint8_t> bytes(size_t(e.length));
    size_t got = 0;
    if (oldFd >= 0 && e.length) {
      if (int err = ReadFully(oldFd, e.offset, bytes.data(), bytes.size(), &got)) return err;
    }
    keep.push_back(e);
    keepBytes.push_back(std::move(bytes));
  }
  std::vector<uint8_t> resource;
  if (rsrc) {
    resource = *rsrc;
  } else if (old.hasResourceFork && oldFd >= 0) {
    resource.resize(size_t(old.resourceLength));
    size_t got = 0;
    if (int err = ReadFully(oldFd, old.resourceOffset, resource.data(), resource.size(), &got)) return err;
  }
  uint16_t count = uint16_t(keep.size() + 2);
  std::vector<uint8_t> out(kHeaderSize + size_t(count) * kEntrySize, 0);
  PutBE32(out.data(), kMagic);
  PutBE32(out.data() + 4, kVersion);
  PutBE16(out.data() + 24, count);
  size_t slot = 0;
  auto addEntry = [&](uint32_t id, const uint8_t* data, size_t len) {
    uint8_t* p = out.data() + kHeaderSize + slot++ * kEntrySize;
    PutBE32(p, id);
    PutBE32(p + 4, uint32_t(out.size()));
    PutBE32(p + 8, uint32_t(len));
    out.insert(out.end(), data, data + len);
  };
  addEntry(kEntryFinderInfo, finderInfo, kFinderInfoSize);
  for (size_t i = 0; i < keep.size(); ++i) addEntry(keep[i].id, keepBytes[i].data(), keepBytes[i].size());
  addEntry(kEntryResourceFork, resource.data(), resource.size());  // always last

  std::string companion = CompanionPath(path);
  std::string temp = companion + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return errno;
  Fd holder(fd);
  if (int err = WriteFully(fd, 0, out.data(), out.size())) {
    ::unlink(name.data());
    return err;
  }
  ::fchmod(fd, 0644);
  if (::rename(name.data(), companion.c_str()) != 0) {
    int err = errno;
    ::unlink(name.data());
    return err;
  }
  return 0;
}

// Opens the companion for update, making sure it exists with the resource
// fork entry last.
int OpenForResourceWrite(const std::string& path, int* fdOut, Info* info) {
  std::string companion = CompanionPath(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::open(companion.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno != ENOENT) return errno;
    Info current;
    bool lastIsResource = false;
    if (fd >= 0) {
      int err = Parse(fd, &current);
      if (err) {
        ::close(fd);
        return err;
      }
      uint64_t end = 0;
      for (const Entry& e : current.entries) end = e.offset + e.length > end ? e.offset + e.length : end;
      lastIsResource = current.hasResourceFork && current.resourceOffset + current.resourceLength == end;
      if (lastIsResource) {
        *fdOut = fd;
        *info = current;
        return 0;
      }
    }
    uint8_t zeros[kFinderInfoSize] = {};
    int err = Rewrite(path, current, fd, current.present ? current.finderInfo : zeros, nullptr);
    if (fd >= 0) ::close(fd);
    if (err) return err;
  }
  return EIO;
}

int SetEntryLength(int fd, const Info& info, uint64_t length) {
  for (size_t i = 0; i < info.entries.size(); ++i) {
    if (info.entries[i].id != kEntryResourceFork) continue;
    uint8_t b[4];
    PutBE32(b, uint32_t(length));
    return WriteFully(fd, kHeaderSize + i * kEntrySize + 8, b, 4);
  }
  return EINVAL;
}

}  // namespace

std::string CompanionPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "._" + path;
  return path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
}

bool IsCompanionName(const std::string& name) { return name.size() > 2 && name[0] == '.' && name[1] == '_'; }

int Read(const std::string& path, Info* info) {
  *info = Info();
  int fd = ::open(CompanionPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  Fd holder(fd);
  Info parsed;
  int err = Parse(fd, &parsed);
  if (err) return err;
  *info = parsed;
  return 0;
}

int WriteFinderInfo(const std::string& path, const uint8_t finderInfo[kFinderInfoSize]) {
  std::string companion = CompanionPath(path);
  int fd = ::open(companion.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno != ENOENT) return errno;
  Info current;
  if (fd >= 0) {
    Fd holder(fd);
    if (int err = Parse(fd, &current)) return err;
    for (const Entry& e : current.entries) {
      if (e.id == kEntryFinderInfo && e.length >= kFinderInfoSize)
        return WriteFully(fd, e.offset, finderInfo, kFinderInfoSize);
    }
    return Rewrite(path, current, fd, finderInfo, nullptr);
  }
  return Rewrite(path, current, -1, finderInfo, nullptr);
}

int ReadResourceFork(const std::string& path, uint64_t offset, void* buf, size_t count, size_t* actual) {
  *actual = 0;
  int fd = ::open(CompanionPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  Fd holder(fd);
  Info info;
  if (int err = Parse(fd, &info)) return err;
  if (!info.hasResourceFork || offset >= info.resourceLength) return 0;
  uint64_t avail = info.resourceLength - offset;
  size_t n = count < avail ? count : size_t(avail);
  return ReadFully(fd, info.resourceOffset + offset, buf, n, actual);
}

int WriteResourceFork(const std::string& path, uint64_t offset, const void* buf, size_t count) {
  int fd = -1;
  Info info;
  if (int err = OpenForResourceWrite(path, &fd, &info)) return err;
  Fd holder(fd);
  uint64_t end = offset + count;
  if (end > 0xFFFFFFFFull - info.resourceOffset) return EFBIG;
  if (int err = WriteFully(fd, info.resourceOffset + offset, buf, count)) return err;
  if (end > info.resourceLength) return SetEntryLength(fd, info, end);
  return 0;
}

int SetResourceForkLength(const std::string& path, uint64_t length) {
  int fd = -1;
  Info info;
  if (int err = OpenForResourceWrite(path, &fd, &info)) return err;
  Fd holder(fd);
  if (length > 0xFFFFFFFFull - info.resourceOffset) return EFBIG;
  if (::ftruncate(fd, off_t(info.resourceOffset + length)) != 0) return errno;
  return SetEntryLength(fd, info, length);
}

int ReadWholeResourceFork(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  Info info;
  if (int err = Read(path, &info)) return err;
  if (!info.hasResourceFork) return 0;
  bytes->resize(size_t(info.resourceLength));
  size_t got = 0;
  if (int err = ReadResourceFork(path, 0, bytes->data(), bytes->size(), &got)) return err;
  bytes->resize(got);
  return 0;
}

int WriteWholeResourceFork(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string companion = CompanionPath(path);
  int fd = ::open(companion.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno != ENOENT) return errno;
  Info current;
  if (fd >= 0) {
    Fd holder(fd);
    if (int err = Parse(fd, &current)) return err;
    return Rewrite(path, current, fd, current.finderInfo, &bytes);
  }
  uint8_t zeros[kFinderInfoSize] = {};
  return Rewrite(path, current, -1, zeros, &bytes);
}

int ReadEntry(const std::string& path, uint32_t id, std::vector<uint8_t>* bytes, bool* found) {
  bytes->clear();
  *found = false;
  int fd = ::open(CompanionPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  Fd holder(fd);
  Info info;
  if (int err = Parse(fd, &info)) return err;
  for (const Entry& e : info.entries) {
    if (e.id != id) continue;
    bytes->resize(size_t(e.length));
    size_t got = 0;
    if (int err = ReadFully(fd, e.offset, bytes->data(), bytes->size(), &got)) return err;
    bytes->resize(got);
    *found = true;
    return 0;
  }
  return 0;
}

int WriteEntry(const std::string& path, uint32_t id, const std::vector<uint8_t>& bytes) {
  if (id == kEntryResourceFork) return WriteWholeResourceFork(path, bytes);
  if (id == kEntryFinderInfo) {
    if (bytes.size() != kFinderInfoSize) return EINVAL;
    return WriteFinderInfo(path, bytes.data());
  }
  std::string companion = CompanionPath(path);
  int fd = ::open(companion.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno != ENOENT) return errno;
  Info current;
  uint8_t zeros[kFinderInfoSize] = {};
  if (fd < 0) return Rewrite(path, current, -1, zeros, nullptr, id, &bytes);
  Fd holder(fd);
  if (int err = Parse(fd, &current)) return err;
  for (const Entry& e : current.entries) {
    if (e.id == id && e.length == bytes.size()) return WriteFully(fd, e.offset, bytes.data(), bytes.size());
  }
  return Rewrite(path, current, fd, current.finderInfo, nullptr, id, &bytes);
}

int RenameCompanion(const std::string& from, const std::string& to) {
  if (::rename(CompanionPath(from).c_str(), CompanionPath(to).c_str()) != 0 && errno != ENOENT) return errno;
  return 0;
}

int RemoveCompanion(const std::string& path) {
  if (::unlink(CompanionPath(path).c_str()) != 0 && errno != ENOENT) return errno;
  return 0;
}

}  // namespace appledouble
