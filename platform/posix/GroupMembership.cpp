#include "platform/posix/GroupMembership.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

bool CallerIsInGroup(gid_t group) {
  if (::getegid() == group) return true;
  // The list can grow between the two calls; ask again then.
  for (;;) {
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(size_t(count) + 1);
    const int n = ::getgroups(int(groups.size()), groups.data());
    if (n < 0) {
      if (errno == EINVAL) continue;
      return false;
    }
    return std::find(groups.begin(), groups.begin() + n, group) != groups.begin() + n;
  }
}

bool UserIsInGroup(uid_t uid, gid_t group) {
  std::vector<char> buf(16384);
  struct passwd pw, *found = nullptr;
  int e;
  while ((e = ::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 24))
    buf.resize(buf.size() * 4);
  if (e != 0 || found == nullptr) return false;
  if (pw.pw_gid == group) return true;
  // getgrouplist answers -1 and the count it needs when the list is short.
  int count = 64;
  std::vector<gid_t> groups;
  for (int attempt = 0; attempt < 16; ++attempt) {
    groups.resize(size_t(count));
    int n = count;
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) >= 0) {
      groups.resize(size_t(n));
      return std::find(groups.begin(), groups.end(), group) != groups.end();
    }
    count = n > count ? n : count * 2;
  }
  return false;
}
