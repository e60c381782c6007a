// The system policy: who is an administrator and who holds which right.
//
// The policy lives in the file etc/halvik/policy under the platform root:
//
//   admin-group sudo
//   right com.calverin.wipe.usable everyone
//
// "admin-group" names the group whose members are administrators (default
// "sudo"); each "right" line gives a right to "everyone", "admin" or "root".
// The file is used only when it is a regular file that nobody but its owner
// may write and its owner is root (or, for a process that is not set-id, the
// process's own user: such a file can only change that user's own answers).
// Every administrator test of the suite answers through IsAdminUser.
#pragma once

#include <sys/types.h>

#include <string>

enum class RightHolder { kNobody, kRoot, kAdmin, kEveryone };

// The policy file's path (a system path under the platform root).
constexpr const char* kSystemPolicyPath = "/etc/halvik/policy";

std::string AdminGroupName();
// The admin group's ID; -1 when the system has no such group.
gid_t AdminGroupID();
// Root, or a member (primary or supplementary) of the admin group.
bool IsAdminUser(uid_t uid);
// Who holds a right: the policy's line, else "system.privilege.admin" for
// administrators and every other right for nobody.
RightHolder PolicyRightHolder(const std::string& right);
bool UserHoldsRight(uid_t uid, const std::string& right);
