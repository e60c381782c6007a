#include "platform/system/SystemActions.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/system/InfoPlist.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

// Creates the folders of a path's parent, readable by everyone.
void MakeParents(const std::string& path) {
  for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos) {
    std::string dir = path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) == 0) ::chmod(dir.c_str(), 0755);
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string BundleIdentifier(const std::string& bundlePath) {
  CFDictionaryRef info = CopyBundleInfoDictionary(bundlePath);
  std::string identifier;
  bool found = GetInfoString(info, "CFBundleIdentifier", &identifier) && !identifier.empty() &&
               identifier.find('\n') == std::string::npos;
  CFRelease(info);
  if (found) return identifier;
  std::string name = bundlePath;
  while (!name.empty() && name.back() == '/') name.pop_back();
  name = name.substr(name.find_last_of('/') + 1);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".kext") == 0) name.resize(name.size() - 5);
  return name;
}

// Runs `change` on the loaded list under an exclusive lock. The lock is a
// file of its own that only its owner may open: the list is readable by
// everyone, and a reader who could lock it could hold root's loads for ever.
int ChangeLoaded(const std::function<void(std::vector<std::string>&)>& change) {
  std::string path = PlatformPath(kLoadedExtensionsPath);
  MakeParents(path);
  const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0) return errno;
  ::fchmod(lock, 0600);
  if (::flock(lock, LOCK_EX) != 0) {
    int e = errno;
    ::close(lock);
    return e;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    int e = errno;
    ::close(lock);
    return e;
  }
  ::fchmod(fd, 0644);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  std::vector<std::string> loaded = Lines(text);
  change(loaded);
  std::string out;
  for (const std::string& id : loaded) out += id + "\n";
  int result = 0;
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, out.data(), out.size(), 0) != ssize_t(out.size())) result = errno;
  ::close(fd);
  ::close(lock);
  return result;
}
}  // namespace

int KextLoad(const std::string& bundlePath) {
  struct stat st;
  if (::stat(bundlePath.c_str(), &st) != 0) {
    int e = errno;
    LogSystemAction("kextload " + bundlePath + " failed");
    return e;
  }
  std::string id = BundleIdentifier(bundlePath);
  int result = ChangeLoaded([&](std::vector<std::string>& loaded) {
    if (std::find(loaded.begin(), loaded.end(), id) == loaded.end()) loaded.push_back(id);
  });
  LogSystemAction("kextload " + id + (result == 0 ? "" : " failed"));
  return result;
}

int KextUnload(const std::string& bundleIdentifier) {
  int result = ChangeLoaded([&](std::vector<std::string>& loaded) {
    loaded.erase(std::remove(loaded.begin(), loaded.end(), bundleIdentifier), loaded.end());
  });
  LogSystemAction("kextunload " + bundleIdentifier + (result == 0 ? "" : " failed"));
  return result;
}

std::vector<std::string> LoadedKexts() { return Lines(ReadText(PlatformPath(kLoadedExtensionsPath))); }

bool IsKextLoaded(const std::string& bundleIdentifier) {
  std::vector<std::string> loaded = LoadedKexts();
  return std::find(loaded.begin(), loaded.end(), bundleIdentifier) != loaded.end();
}

void RequestSystemRestart(const std::string& requester) { LogSystemAction("restart requested by " + requester); }

void LogSystemAction(const std::string& line) {
  std::string path = PlatformPath(kSystemActionLogPath);
  MakeParents(path);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ::fchmod(fd, 0644);
  char stamp[32];
  time_t now = ::time(nullptr);
  struct tm tmv;
  ::gmtime_r(&now, &tmv);
  ::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tmv);
  std::string text = std::string(stamp) + " [" + std::to_string(::getpid()) + "] ";
  for (char c : line) text += (c == '\n' || c == '\r') ? ' ' : c;
  text += '\n';
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  ::close(fd);
}

std::vector<std::string> ReadSystemActionLog() { return Lines(ReadText(PlatformPath(kSystemActionLogPath))); }
