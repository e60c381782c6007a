// The folders of the suite's Apple-event sockets. Each user's live in the
// user's runtime folder under the platform root, run/user/<uid> (made for
// the user at log-in, the user's own with mode 0700), in a folder halvik-ae
// holding one socket per listening program, named after its process number.
//
// Both folders must be real folders (not links) of that user with mode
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

// Full paths under the platform root.
std::string UserRuntimeFolderPath(uid_t uid);
std::string AESocketFolderPath(uid_t uid);

// Opens this user's (effective user's) socket folder for listening, making
// it when missing, and the runtime folder too where only this user or root
// could have made the folders above it. The descriptor is a real folder of
// the user with mode 0700, or -1 with what is wrong in *problem.
int AEOpenOwnSocketFolder(std::string* problem);

// Opens a user's socket folder for connecting, after the same checks. -1
// with errno set (Darwin's numbers: kENOENT when the user has none,
// kEACCES when it is not open to this user or not as it must be) and what
// is wrong in *problem.
int AEOpenSocketFolderOf(uid_t uid, std::string* problem);

// Removes the sockets in this user's folder whose programs no longer run
// (left by a crash), but never `keep`'s.
void AERemoveStaleSockets(int folder, const std::string& keep);

// The address of `name` in the folder: its full path when that fits a socket
// address, else reached through the folder's descriptor. False when even
// that does not fit.
bool AESocketAddress(int folder, const std::string& folderPath, const std::string& name, sockaddr_un* address,
                     socklen_t* length);
