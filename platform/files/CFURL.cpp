#include "platform/files/CFURL.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/VolumeList.h"
#include "platform/text/UTFConversion.h"

struct __CFURL : __CFType {
  CFTypeID TypeID() const override { return kCFURLTypeID; }
  std::string path;  // absolute, normalised, no trailing '/' except for the root
  bool isDirectory = false;
};

namespace {

std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(separator, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// "/a/./b//../c" to "/a/c"; a relative path is taken from the current folder.
std::string Normalize(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return "";
    full = std::string(cwd) + "/" + full;
  }
  std::vector<std::string> kept;
  for (const std::string& part : Split(full, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (const std::string& part : kept) out += "/" + part;
  return out.empty() ? "/" : out;
}

CFURLRef NewURL(const std::string& path, bool isDirectory) {
  if (path.empty()) return nullptr;
  auto* url = new (std::nothrow) __CFURL;
  if (url == nullptr) return nullptr;
  url->path = path;
  url->isDirectory = isDirectory || path == "/";
  CFNoteObjectCreated();
  return url;
}

std::string SwapSlashesAndColons(std::string s) {
  for (char& c : s) c = c == '/' ? ':' : c == ':' ? '/' : c;
  return s;
}

bool VolumeName(const VolumeList::Entry& entry, std::string* name) {
  return entry.volume && EncodeUTF16ToUTF8(entry.volume->Name(), name);
}

// The POSIX path of "Volume:a:b".
bool HFSToPOSIX(const std::string& hfs, std::string* posix) {
  if (hfs.empty() || hfs[0] == ':') return false;  // relative HFS paths are not supported
  std::vector<std::string> parts = Split(hfs, ':');
  if (!parts.empty() && parts.back().empty()) parts.pop_back();  // "Disk:folder:"
  VolumeList& volumes = VolumeList::Instance();
  VolumeList::Entry entry;
  bool found = false;
  for (size_t i = 1; volumes.ByIndex(i, &entry); ++i) {
    std::string name;
    if (VolumeName(entry, &name) && name == parts[0] && !entry.mountPath.empty()) {
      found = true;
      break;
    }
  }
  if (!found) return false;
  std::string path = entry.mountPath == "/" ? "" : entry.mountPath;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) return false;  // "::" (the parent) is not supported
    path += "/" + SwapSlashesAndColons(parts[i]);
  }
  *posix = path.empty() ? "/" : path;
  return true;
}

bool POSIXToHFS(const std::string& posix, std::string* hfs) {
  // Volumes are found by real paths: resolve what exists of the path.
  std::string real = posix, tail;
  for (;;) {
    char buf[PATH_MAX];
    if (realpath(real.c_str(), buf) != nullptr) {
      real = std::string(buf) + tail;
      break;
    }
    size_t slash = real.rfind('/');
    if (slash == std::string::npos || real == "/") return false;
    tail = real.substr(slash) + tail;
    real = slash == 0 ? "/" : real.substr(0, slash);
  }
  VolumeList::Entry entry;
  std::string relative, name;
  if (!VolumeList::Instance().ForPath(real, &entry, &relative) || !VolumeName(entry, &name)) return false;
  std::string out = name;
  for (const std::string& part : Split(relative, '/'))
    if (!part.empty()) out += ":" + SwapSlashesAndColons(part);
  if (relative.empty() || relative == "/") out += ":";  // a volume's root is "Disk:"
  *hfs = out;
  return true;
}

}  // namespace

CFTypeID CFURLGetTypeID() { return kCFURLTypeID; }

CFURLRef CFURLCreateWithPOSIXPath(const std::string& path, bool isDirectory) {
  if (path.empty()) return nullptr;
  return NewURL(Normalize(path), isDirectory);
}

std::string CFURLPOSIXPath(CFURLRef url) { return url ? url->path : std::string(); }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
  std::string text;
  if (!CFStringCopyUTF8(filePath, &text) || text.empty()) return nullptr;
  if (pathStyle == kCFURLPOSIXPathStyle) return CFURLCreateWithPOSIXPath(text, isDirectory);
  if (pathStyle != kCFURLHFSPathStyle) return nullptr;
  std::string posix;
  if (!HFSToPOSIX(text, &posix)) return nullptr;
  return NewURL(posix, isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
  if (buffer == nullptr || bufLen <= 0) return nullptr;
  std::string path(reinterpret_cast<const char*>(buffer), size_t(bufLen));
  if (path.find('\0') != std::string::npos) return nullptr;
  return CFURLCreateWithPOSIXPath(path, isDirectory);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle pathStyle) {
  if (url == nullptr) return nullptr;
  if (pathStyle == kCFURLPOSIXPathStyle) return CFStringCreateWithUTF8(url->path);
  std::string hfs;
  if (pathStyle != kCFURLHFSPathStyle || !POSIXToHFS(url->path, &hfs)) return nullptr;
  return CFStringCreateWithUTF8(hfs);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen) {
  if (url == nullptr || buffer == nullptr || maxBufLen <= 0 || CFIndex(url->path.size()) >= maxBufLen) return false;
  std::copy(url->path.begin(), url->path.end(), buffer);
  buffer[url->path.size()] = 0;
  return true;
}

Boolean CFURLHasDirectoryPath(CFURLRef url) { return url != nullptr && url->isDirectory; }

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
  if (url == nullptr) return nullptr;
  return CFStringCreateWithUTF8(url->path == "/" ? "/" : url->path.substr(url->path.rfind('/') + 1));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory) {
  std::string component;
  if (url == nullptr || !CFStringCopyUTF8(pathComponent, &component)) return nullptr;
  return CFURLCreateWithPOSIXPath(url->path + "/" + component, isDirectory);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
  if (url == nullptr) return nullptr;
  return CFURLCreateWithPOSIXPath(url->path + "/..", true);
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* fsRef) {
  if (fsRef == nullptr) return nullptr;
  std::vector<UInt8> path(PATH_MAX + 1);
  if (FSRefMakePath(fsRef, path.data(), UInt32(path.size())) != noErr) return nullptr;
  FSCatalogInfo info;
  bool isDirectory = FSGetCatalogInfo(fsRef, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) == noErr &&
                     (info.nodeFlags & kFSNodeIsDirectoryMask);
  return CFURLCreateWithPOSIXPath(reinterpret_cast<const char*>(path.data()), isDirectory);
}

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
  if (url == nullptr || fsRef == nullptr) return false;
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(url->path.c_str()), fsRef, nullptr) == noErr;
}
