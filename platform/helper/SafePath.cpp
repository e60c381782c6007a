#include "platform/helper/SafePath.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

int OpenWithoutLinks(const std::string& path, int flags, int* fd) {
  *fd = -1;
  if (path.empty() || path[0] != '/') return EINVAL;
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") {
      if (!(part.empty() && slash == path.size() && !parts.empty())) return EINVAL;
    } else {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  int dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  if (parts.empty()) {
    ::close(dir);
    return EINVAL;
  }
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = ::openat(dir, parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    int e = errno;
    ::close(dir);
    if (next < 0) return e;
    struct stat st;
    if (::fstat(next, &st) != 0) {
      e = errno;
      ::close(next);
      return e;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
      ::close(next);
      return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    }
    dir = next;
  }
  bool mustBeFolder = path.back() == '/';
  int f = ::openat(dir, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC | (mustBeFolder ? O_DIRECTORY : 0));
  int e = errno;
  ::close(dir);
  if (f < 0) return e;
  struct stat st;
  if (::fstat(f, &st) == 0 && S_ISLNK(st.st_mode)) {  // O_PATH opens the link itself
    ::close(f);
    return ELOOP;
  }
  *fd = f;
  return 0;
}
