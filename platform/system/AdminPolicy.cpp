/*
 * Answers who is an administrator and who holds a named right by parsing a small text file and
 * looking up the system's group database. Each query goes through LoadPolicy, which reads the file
 * afresh, so nothing is cached and an edit takes effect at the next call. UserHoldsRight turns the
 * holder found by PolicyRightHolder into a test on the uid.
 */
#include "platform/system/AdminPolicy.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <vector>

#include "platform/posix/GroupMembership.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

struct Policy {
  std::string adminGroup = "sudo";
  std::map<std::string, RightHolder> rights;
};

bool Trusted(const struct stat& st) {
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  if (st.st_uid == 0) return true;
  return getuid() == geteuid() && getgid() == getegid() && st.st_uid == geteuid();
}

std::string ReadTrustedPolicyText() {
  std::string path = PlatformPath(kSystemPolicyPath);
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string text;
  struct stat st;
  // The checks use the open descriptor, so the file judged is the file read even if the path is
  // replaced meanwhile. A refused file yields empty text, which leaves the defaults of Policy in
  // force.
  if (::fstat(fd, &st) == 0 && Trusted(st) && st.st_size < (1 << 20)) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  }
  ::close(fd);
  return text;
}

Policy LoadPolicy() {
  Policy policy;
  std::istringstream lines(ReadTrustedPolicyText());
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "admin-group") {
      std::string name;
      if (words >> name) policy.adminGroup = name;
    } else if (key == "right") {
      std::string right, who;
      if (!(words >> right >> who)) continue;
      RightHolder holder = RightHolder::kNobody;
      if (who == "everyone")
        holder = RightHolder::kEveryone;
      else if (who == "admin")
        holder = RightHolder::kAdmin;
      else if (who == "root")
        holder = RightHolder::kRoot;
      // A later line for the same right replaces an earlier one. An unknown holder word stores
      // kNobody, which also overrides the built-in default for "system.privilege.admin".
      policy.rights[right] = holder;
    }
  }
  return policy;
}

}  // namespace

std::string AdminGroupName() { return LoadPolicy().adminGroup; }

gid_t AdminGroupID() {
  const std::string groupName = AdminGroupName();
  std::vector<char> buf(16384);
  struct group grp, *gresult = nullptr;
  int e;
  // ERANGE means the buffer is too small: it grows from 16 KiB to 64 KiB and so on, and ERANGE at
  // 16 MiB ends as "no group".
  while ((e = getgrnam_r(groupName.c_str(), &grp, buf.data(), buf.size(), &gresult)) == ERANGE &&
         buf.size() < (1u << 24))
    buf.resize(buf.size() * 4);  // a group with many members
  if (e != 0 || gresult == nullptr) return gid_t(-1);
  return grp.gr_gid;
}

bool IsAdminUser(uid_t uid) {
  if (uid == 0) return true;
  const gid_t group = AdminGroupID();
  // The -1 test comes first so that a missing group is never looked up as a real ID.
  return group != gid_t(-1) && UserIsInGroup(uid, group);
}

RightHolder PolicyRightHolder(const std::string& right) {
  Policy policy = LoadPolicy();
  auto it = policy.rights.find(right);
  if (it != policy.rights.end()) return it->second;
  return right == "system.privilege.admin" ? RightHolder::kAdmin : RightHolder::kNobody;
}

bool UserHoldsRight(uid_t uid, const std::string& right) {
  switch (PolicyRightHolder(right)) {
    case RightHolder::kEveryone:
      return true;
    case RightHolder::kAdmin:
      return IsAdminUser(uid);
    case RightHolder::kRoot:
      return uid == 0;
    case RightHolder::kNobody:
      break;
  }
  return false;
}
