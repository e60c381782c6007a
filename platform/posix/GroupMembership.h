// Group membership, the one answer for every check of the suite: file
// access by a mode's group bits, and the administrator test (membership
// of the policy's admin group). Neither has a limit on the number of
// groups: a user in many groups is no less a member of the last one.
#pragma once

#include <sys/types.h>

// This process: its effective group or one of its supplementary groups.
bool CallerIsInGroup(gid_t group);
// A user by the group database: the user's primary group or any group
// that lists the user. False for an unknown user.
bool UserIsInGroup(uid_t uid, gid_t group);
