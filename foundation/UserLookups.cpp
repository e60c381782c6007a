/*
 * Answers questions about users and groups by scanning the colon-separated passwd and group files.
 * Each lookup goes through FindEntry, which reads the file afresh, splits it into lines and
 * fields, and hands the well-formed entries to a test supplied by the caller until one is
 * accepted. Only the administrators' group id and the two override paths are kept between calls,
 * so edits to the files otherwise show at the next lookup.
 */
#include "foundation/UserLookups.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/PosixSeam.h"
#include "platform/system/AdminPolicy.h"

namespace {

constexpr const char* kPasswdPath = "/etc/passwd";
constexpr const char* kGroupPath = "/etc/group";
constexpr size_t kMaxDatabaseSize = 64u << 20;
constexpr const char* kAdminGroupAlias = "admin";

std::string gPasswdOverride;
std::string gGroupOverride;

struct Entry {
  std::string name;
  UInt32 id = 0;
  std::string fifth;    // passwd: the full name
  std::string members;  // group: the member list
};

// The whole file: lines are read whole, however long, so that a long line
// is never taken for several.
bool ReadDatabase(const char* path, std::string* text) {
  int fd = seam::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[16384];
  ssize_t n;
  while ((n = seam::read(fd, buffer, sizeof buffer)) > 0) {
    text->append(buffer, size_t(n));
    // Leaves with n above 0, so an oversized file fails like a read error and is not searched in
    // part.
    if (text->size() > kMaxDatabaseSize) break;
  }
  seam::close(fd);
  return n == 0;
}

// Empty fields are kept, so positions hold: "a::3" gives "a", "" and "3". The views point into the
// line and last only as long as its text.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t colon = line.find(':', start);
    if (colon == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, colon - start));
    start = colon + 1;
  }
}

// A decimal id: digits only, at least one, within 32 bits.
bool ParseID(std::string_view field, UInt32* id) {
  // Ten digits are enough for 4294967295 and keep the sum well inside 64 bits; 4294967296 passes
  // here and is refused by the range test.
  if (field.empty() || field.size() > 10) return false;
  UInt64 value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + UInt64(c - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  *id = UInt32(value);
  return true;
}

// Calls `match` for each well-formed entry until it answers true.
template <class Match>
bool FindEntry(bool groups, Match match, Entry* found) {
  const std::string& override = groups ? gGroupOverride : gPasswdOverride;
  std::string text;
  if (!ReadDatabase(override.empty() ? (groups ? kGroupPath : kPasswdPath) : override.c_str(), &text)) return false;
  std::string_view all(text);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> fields = Fields(line);
    Entry entry;
    // Lines without a name or a numeric id are passed over, so one bad line does not end the
    // search.
    if (fields.size() < 3 || fields[0].empty() || !ParseID(fields[2], &entry.id)) continue;
    entry.name = std::string(fields[0]);
    // The fields are stored by position for both files, so a passwd entry has its primary group id
    // in members.
    if (fields.size() > 3) entry.members = std::string(fields[3]);
    if (fields.size() > 4) entry.fifth = std::string(fields[4]);
    if (match(entry)) {
      *found = std::move(entry);
      return true;
    }
  }
  return false;
}

// A value that is no sentinel is only reinterpreted as unsigned: -2 becomes 4294967294, the form
// in which ParseID yields such an id.
UInt32 ResolveUser(SInt32 uid) {
  switch (uid) {
    case -1:
    case -3:
      return UInt32(::getuid());
    case -4:
      return UInt32(::geteuid());
    default:
      return UInt32(uid);
  }
}

UInt32 ResolveGroup(SInt32 gid) {
  switch (gid) {
    case -1:
    case -3:
      return UInt32(::getgid());
    case -4:
      return UInt32(::getegid());
    default:
      return UInt32(gid);
  }
}

// Copies into size bytes with a terminator, never ending inside a UTF-8
// sequence.
void CopyOut(const std::string& text, char* out, size_t size) {
  // Callers make sure size is at least 1, as room for the zero is taken from it. The bytes 61 C3
  // A9 with a size of 3 start with n = 2, find A9 dropped and back up to 1, leaving "a".
  size_t n = text.size() < size ? text.size() : size - 1;
  if (n < text.size()) {
    while (n > 0 && (UInt8(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

OSErr LookupID(bool groups, const char* name, SInt32* id) {
  if (name == nullptr || id == nullptr) return paramErr;
  std::string wanted = name;
  if (groups && wanted == kAdminGroupAlias) wanted = AdminGroupName();
  Entry entry;
  if (!FindEntry(groups, [&](const Entry& e) { return e.name == wanted; }, &entry)) return fnfErr;
  *id = SInt32(entry.id);
  return noErr;
}

}  // namespace

OSErr LookupUserID(const char* userName, SInt32* uid) { return LookupID(false, userName, uid); }

OSErr LookupGroupID(const char* groupName, SInt32* gid) { return LookupID(true, groupName, gid); }

SInt32 GetAdminGroupID() {
  // Kept per group name: the policy may name another group later.
  static std::string* cachedName = new std::string;
  static SInt32 cachedID = 0;
  std::string name = AdminGroupName();
  if (name != *cachedName) {
    SInt32 gid = 0;
    // A failed lookup is kept as 0 as well and is not repeated until the name changes.
    cachedID = LookupGroupID(kAdminGroupAlias, &gid) == noErr ? gid : 0;
    *cachedName = name;
  }
  return cachedID;
}

OSErr GetUserNames(SInt32 uid, char* userName, size_t userNameSize, char* fullName, size_t fullNameSize) {
  if ((userName && userNameSize == 0) || (fullName && fullNameSize == 0)) return paramErr;
  const UInt32 wanted = ResolveUser(uid);
  Entry entry;
  if (!FindEntry(false, [&](const Entry& e) { return e.id == wanted; }, &entry)) return fnfErr;
  if (userName) CopyOut(entry.name, userName, userNameSize);
  if (fullName) CopyOut(entry.fifth, fullName, fullNameSize);
  return noErr;
}

OSErr GetGroupName(SInt32 gid, char* groupName, size_t groupNameSize) {
  if (groupName == nullptr || groupNameSize == 0) return paramErr;
  const UInt32 wanted = ResolveGroup(gid);
  Entry entry;
  if (!FindEntry(true, [&](const Entry& e) { return e.id == wanted; }, &entry)) return fnfErr;
  CopyOut(entry.name, groupName, groupNameSize);
  return noErr;
}

Boolean IsUserInGroup(SInt32 uid, SInt32 gid) {
  const UInt32 user = ResolveUser(uid);
  Entry group;
  if (!FindEntry(true, [&](const Entry& e) { return e.id == UInt32(gid); }, &group)) return false;
  // The administrator test needs only the user id, so it is asked even for a user without a passwd
  // entry.
  if (group.name == AdminGroupName()) return IsAdminUser(uid_t(user));
  Entry account;
  if (!FindEntry(false, [&](const Entry& e) { return e.id == user; }, &account)) return false;
  std::string_view members(group.members);
  size_t start = 0;
  while (start <= members.size()) {
    size_t comma = members.find(',', start);
    if (comma == std::string_view::npos) comma = members.size();
    // Whole members are compared, so "dev" does not match "devel". With "a,b" start goes 0, 2, 4,
    // and the loop ends past size 3.
    if (members.substr(start, comma - start) == account.name) return true;
    start = comma + 1;
  }
  return false;
}

// Takes effect at the next lookup, but does not drop the id cached by GetAdminGroupID.
void SetUserDatabaseFiles(const char* passwdPath, const char* groupPath) {
  gPasswdOverride = passwdPath ? passwdPath : "";
  gGroupOverride = groupPath ? groupPath : "";
}
