/*
 * Serves preference values from a per-domain cache, with this process's unsaved changes laid over
 * what the file held. Reads go through Load, which reads a domain's file the first time the ID is
 * used. Setting a value only records a change; CFPreferencesAppSynchronize reads the file again,
 * merges the changes in, replaces the file and makes the merged dictionary the new cache. The
 * cache and the changes are shared by all threads under one lock.
 */
#include "platform/system/CFPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/files/Files.h"
#include "platform/files/Folders.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFProperty.h"

namespace {

// Keeps a CF object and releases it.
class Owned {
 public:
  Owned() = default;
  explicit Owned(CFTypeRef object) : fObject(object) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : fObject(other.fObject) { other.fObject = nullptr; }
  // Swapping hands the old object to the right-hand side, which releases it when it is destroyed;
  // assigning from a temporary thus releases the old object at the end of the statement.
  Owned& operator=(Owned&& other) noexcept {
    std::swap(fObject, other.fObject);
    return *this;
  }
  ~Owned() { CFRelease(fObject); }
  CFTypeRef get() const { return fObject; }

 private:
  CFTypeRef fObject = nullptr;
};

struct Domain {
  Owned values;          // what the file held when last read (a dictionary or null)
  bool damaged = false;  // the file exists but is not a readable dictionary
  // Null values cannot stand for "not read yet", since a missing file leaves them null too.
  bool loaded = false;
  std::map<std::string, Owned> changes;  // null: removed
};

// Guards gDomains and every Domain in it; hold it before calling Load and for as long as the
// reference it returns is used.
std::mutex gLock;
std::map<std::string, Domain> gDomains;

bool UTF8(CFStringRef string, std::string* out) {
  return string != nullptr && CFGetTypeID(string) == CFStringGetTypeID() && CFStringCopyUTF8(string, out);
}

std::string FileFor(const std::string& id) {
  // The ID becomes part of a path, so a slash would lead into another folder, and a null byte
  // would cut the path short when it is passed to open as a C string.
  if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos || id.find('\0') != std::string::npos)
    return std::string();
  FSRef folder;
  if (FSFindFolder(kUserDomain, kPreferencesFolderType, kCreateFolder, &folder) != noErr) return std::string();
  UInt8 path[4096];
  if (FSRefMakePath(&folder, path, sizeof path) != noErr) return std::string();
  return std::string(reinterpret_cast<const char*>(path)) + "/" + id + ".plist";
}

// The file's dictionary; *damaged when it exists and is anything else.
Owned ReadDomainFile(const std::string& path, bool* damaged) {
  *damaged = false;
  // With O_NOFOLLOW a link in the file's place fails to open, and so counts as damaged rather than
  // missing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // Only a file that does not exist counts as undamaged here; that is what lets a first
  // synchronise create it.
  if (fd < 0) {
    *damaged = errno != ENOENT;
    return Owned();
  }
  std::string text;
  char buffer[8192];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kPropertyListMaxBytes) text.append(buffer, size_t(n));
  ::close(fd);
  if (n < 0 || text.size() > kPropertyListMaxBytes) {
    *damaged = true;
    return Owned();
  }
  // Mutable containers are needed because CFPreferencesAppSynchronize edits this same dictionary
  // in place.
  Owned list(ReadXMLPropertyList(text.data(), text.size(), kCFPropertyListMutableContainers, nullptr));
  if (list.get() == nullptr || CFGetTypeID(list.get()) != CFDictionaryGetTypeID()) {
    *damaged = true;
    return Owned();
  }
  return list;
}

Domain& Load(const std::string& id) {
  Domain& domain = gDomains[id];
  if (!domain.loaded) {
    const std::string path = FileFor(id);
    if (!path.empty()) domain.values = ReadDomainFile(path, &domain.damaged);
    domain.loaded = true;
  }
  return domain;
}

CFStringRef Key(const std::string& key) { return CFStringCreateWithUTF8(key); }

// Writes the text beside the file and renames it over, so that a reader
// sees the old list or the new one, never half of one.
bool Replace(const std::string& path, const std::string& text) {
  // The temporary file sits in the same folder because rename can only replace a file within one
  // file system.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp creates the file readable by its owner alone.
  bool ok = ::fchmod(fd, 0644) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of no bytes counts as failure, or the loop could go round forever.
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  // The data is flushed before the rename, so the new name does not reach the disk ahead of its
  // contents. fsync and close stand first in their expressions so that they run even after an
  // earlier failure.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
  std::string id, name;
  if (!UTF8(applicationID, &id) || !UTF8(key, &name)) return nullptr;
  std::lock_guard<std::mutex> hold(gLock);
  Domain& domain = Load(id);
  // A recorded change wins over the file, and a removal hides the file's value: the answer is null
  // even if the file still has the key.
  if (auto change = domain.changes.find(name); change != domain.changes.end())
    return change->second.get() ? CFRetain(change->second.get()) : nullptr;
  if (domain.values.get() == nullptr) return nullptr;
  const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(domain.values.get()), key);
  return value ? CFRetain(value) : nullptr;
}

CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef applicationID,
                                        Boolean* keyExistsAndHasValidFormat) {
  // Cleared first, so that each early return below reports failure.
  if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = false;
  Owned value(CFPreferencesCopyAppValue(key, applicationID));
  if (value.get() == nullptr || CFGetTypeID(value.get()) != CFNumberGetTypeID()) return 0;
  auto number = static_cast<CFNumberRef>(value.get());
  int64_t integer = 0;
  // A number stored as floating point is refused even when whole: 3.0 reads as 0 with the flag
  // false.
  if (CFNumberIsFloatType(number) || !CFNumberGetValue(number, kCFNumberSInt64Type, &integer)) return 0;
  if (integer < INT64_C(-0x7FFFFFFFFFFFFFFF) - 1 || CFIndex(integer) != integer) return 0;
  if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = true;
  return CFIndex(integer);
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID) {
  std::string id, name;
  // An ID without a file is refused here, since its changes could never be written.
  if (!UTF8(applicationID, &id) || !UTF8(key, &name) || FileFor(id).empty()) return;
  std::lock_guard<std::mutex> hold(gLock);
  Domain& domain = Load(id);
  // A removal is kept as an entry holding null, not by erasing the entry, so that synchronising
  // knows to delete the key from the file.
  domain.changes[name] = Owned(value ? CFRetain(value) : nullptr);
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
  std::string id;
  if (!UTF8(applicationID, &id)) return false;
  const std::string path = FileFor(id);
  if (path.empty()) return false;
  std::lock_guard<std::mutex> hold(gLock);
  // Load is not used, because the file is read afresh below whether or not the domain was cached.
  Domain& domain = gDomains[id];
  bool damaged = false;
  Owned values = ReadDomainFile(path, &damaged);
  if (!domain.changes.empty()) {
    // A file we cannot read may still hold what its owner wants kept.
    if (damaged) return false;
    if (values.get() == nullptr)
      values = Owned(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks));
    auto dictionary = static_cast<CFMutableDictionaryRef>(const_cast<void*>(values.get()));
    for (const auto& [name, value] : domain.changes) {
      CFStringRef key = Key(name);
      if (value.get())
        CFDictionarySetValue(dictionary, key, value.get());
      else
        CFDictionaryRemoveValue(dictionary, key);
      CFRelease(key);
    }
    std::string text;
    // Returning here leaves the changes and the old cache as they were; the changes are cleared
    // only once the new file is in place.
    if (!WriteXMLPropertyList(dictionary, &text) || !Replace(path, text)) return false;
    domain.changes.clear();
  }
  domain.values = std::move(values);
  domain.damaged = damaged;
  domain.loaded = true;
  return true;
}

std::string PreferencesDomainPath(CFStringRef applicationID) {
  std::string id;
  return UTF8(applicationID, &id) ? FileFor(id) : std::string();
}

void ForgetPreferenceDomains() {
  std::lock_guard<std::mutex> hold(gLock);
  gDomains.clear();
}
