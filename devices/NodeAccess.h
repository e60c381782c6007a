// Opening and reading device nodes and the private file system's files the
// way every device object of this folder does: with the privileged helper
// (request 17) standing in when this user may not open a node, and with
// reads that respect a raw node's rule of whole device blocks.
#pragma once

#include <cstddef>
#include <string>

#include "platform/toolbox/ToolboxTypes.h"

// Opens a path with host open flags; on EACCES asks the helper to open it.
// 0 and the descriptor, or the status of the last attempt (a Darwin errno,
// or a negative local failure of the helper client).
SInt32 OpenNodeOrAskHelper(const std::string& path, int flags, int* fd);
// As root directly; otherwise only through the helper.
SInt32 OpenNodeAsRootOrHelper(const std::string& path, int flags, int* fd);
// Closes a descriptor that is not -1 and sets it to -1.
void CloseNode(int* fd);

// `count` bytes at `offset`, whatever the node's transfer rule: a raw node
// (a character device) is read in its whole blocks and the bytes asked
// for are copied out. The bytes read (fewer at the end), or -1 with errno.
ssize_t ReadNodeBytes(int fd, UInt64 offset, void* buffer, size_t count);

// "/dev/" or "/dev/r" followed by a BSD name.
std::string BlockNodePath(const char* bsdName);
std::string RawNodePath(const char* bsdName);
