// The folders of the suite's Apple-event sockets. Each user's live in the
// user's runtime folder under the platform root, run/user/<uid> (made for
// the user at log-in, the user's own with mode 0700), in a folder halvik-ae
// holding one socket per listening program, named after its process number.
//
// A user without a runtime folder (no log-in session: su, runuser, cron)
// that the user cannot make either listens in tmp/halvik-ae-<uid> instead,
// made by the user in the sticky temporary folder, where nobody else can
// remove or rename it; senders look there when the user has no socket of
// the program in the runtime folder.
//
// The folders must be real folders (not links) of that user with mode
// 0700: no other user can make them, enter them or put a socket there. A
// receiver checks them before it listens and a sender before it connects,
// and each says what is wrong when it cannot; the peer check on each
// connection is the second line.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

// The parent of every user's runtime folder (a system path).
constexpr const char* kUserRuntimeParentPath = "/run/user";
// The socket folder's name inside a runtime folder.
constexpr const char* kAESocketFolderName = "halvik-ae";
// The temporary folder (a system path) that holds the stand-in folders.
constexpr const char* kAETemporaryParentPath = "/tmp";

// Full paths under the platform root.
std::string UserRuntimeFolderPath(uid_t uid);
std::string AESocketFolderPath(uid_t uid);
// The stand-in socket folder of a user without a runtime folder.
std::string AETemporarySocketFolderPath(uid_t uid);

// Opens this user's (effective user's) socket folder for listening, making
// it when missing, and the runtime folder too where only this user or root
// could have made the folders above it; without a runtime folder that can
// be made, the stand-in folder. The descriptor is a real folder of the user
// with mode 0700 (its path in *path), or -1 with what is wrong in *problem.
int AEOpenOwnSocketFolder(std::string* problem, std::string* path);

// Opens a user's socket folder for connecting, after the same checks: the
// runtime folder's, or with `temporary` the stand-in. -1 with errno set
// (Darwin's numbers: kENOENT when the user has none, kEACCES when it is not
// open to this user or not as it must be) and what is wrong in *problem.
int AEOpenSocketFolderOf(uid_t uid, std::string* problem, bool temporary = false);

// Removes the sockets in this user's folder whose programs no longer run
// (left by a crash), but never `keep`'s.
void AERemoveStaleSockets(int folder, const std::string& keep);

// The address of `name` in the folder: its full path when that fits a socket
// address, else reached through the folder's descriptor. False when even
// that does not fit.
bool AESocketAddress(int folder, const std::string& folderPath, const std::string& name, sockaddr_un* address,
                     socklen_t* length);
