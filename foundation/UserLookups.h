// Users and groups by name and by id, from the system's user database: the
// real /etc/passwd and /etc/group. The group named "admin" is the platform's
// administrators' group (AdminPolicy.h), whoever its members are.
//
// Ids may be sentinels: -1 and -3 the real user or group id, -4 the
// effective one, -2 handed on as it is. Names are written zero-terminated
// into the caller's buffer of the given size, cut at a character boundary
// when they do not fit. Results: 0, fnfErr when the database or the entry
// is missing, paramErr for a missing argument.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"

OSErr LookupUserID(const char* userName, SInt32* uid);
OSErr LookupGroupID(const char* groupName, SInt32* gid);
// The administrators' group id, looked up once per group name; 0 when it
// cannot be found.
SInt32 GetAdminGroupID();
// The login name and the full name (the field after the group id); either
// output may be null.
OSErr GetUserNames(SInt32 uid, char* userName, size_t userNameSize, char* fullName, size_t fullNameSize);
OSErr GetGroupName(SInt32 gid, char* groupName, size_t groupNameSize);
// Whether the group's member list names the user (the user's primary group
// is not consulted). For the administrators' group the platform's one
// administrator test answers.
Boolean IsUserInGroup(SInt32 uid, SInt32 gid);

// Tests: read these files in place of the system's (null: the system's).
void SetUserDatabaseFiles(const char* passwdPath, const char* groupPath);
