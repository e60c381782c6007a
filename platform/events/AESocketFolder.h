// The folders of the suite's Apple-event sockets: one per user under the
// platform root, var/run/halvik/ae/<uid>, holding one socket per listening
// program, named after its process number.
//
// A program listens only in a folder that is a real folder (not a link) of
// its own user with mode 0700: nobody else can reach its socket through the
// file system, and the peer check on each connection is the second line.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

// The shared parent of every user's folder (a system path).
constexpr const char* kAESocketFolderPath = "/var/run/halvik/ae";

// The full path of a user's folder under the platform root.
std::string AESocketFolderPath(uid_t uid);

// Opens this user's (effective user's) folder for listening, making it (and
// its parents) when missing. The descriptor is a real folder of the user
// with mode 0700, or -1 with what is wrong in *problem.
int AEOpenOwnSocketFolder(std::string* problem);

// Opens a user's folder for connecting (no listing needed; links are not
// followed and the folder must belong to `uid`). -1 with errno set (Darwin's
// numbers; kEACCES when it is not that user's folder).
int AEOpenSocketFolderOf(uid_t uid);

// The address of `name` in the folder: its full path when that fits a socket
// address, else reached through the folder's descriptor. False when even
// that does not fit.
bool AESocketAddress(int folder, const std::string& folderPath, const std::string& name, sockaddr_un* address,
                     socklen_t* length);
