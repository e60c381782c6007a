// The client of the private file system: loads and mounts it on first need
// (as root directly, otherwise through helper request 1), holds its in-use
// file open while the program runs, and unloads at quit.
#pragma once

#include <stddef.h>

#include "platform/toolbox/ToolboxTypes.h"

// The folder as the suite names it.
constexpr const char* kPrivateFsFolder = "/.com_calverin_vekfs_private";

OSErr PrivateFsEnsureLoaded();
Boolean PrivateFsIsMounted();
OSErr PrivateFsUnload();
OSErr PrivateFsUnloadAtHelperExit();
// A marker that a root mount of the node follows: an empty file in a
// root-owned private folder, made without following links or truncating.
// 0 or an errno value.
int TouchMountMarker(const char* bsdName);
// The extension's control call: there is no extension to answer it, so
// -1 with errno ENOENT (Darwin numbering).
int PrivateFsControl(const int* values, unsigned count, void* outBuffer, size_t* outLength, const void* inBuffer,
                     size_t inLength);
// The extension's five ioctls: -1 with errno ENOTTY.
int PrivateFsIoctlSetRange(int fd, void* in24);
int PrivateFsIoctlGetRange(int fd, void* out24);
int PrivateFsIoctlSetExtents(int fd, void* in80);
int PrivateFsIoctlGetExtents(int fd, void* out80);
int PrivateFsIoctlGetStatus(int fd, void* out12);

// The path of a file in a volume's folder of the private file system, from
// the volume's mount point: the leaf is the mount point's last component,
// "#root#" for "/". paramErr when the path would not fit 256 bytes.
OSErr PrivateVolumePathOfMountPoint(const char* mountPoint, const char* fileName, char path[256]);

// Platform extras.

// The in-use descriptor, -1 when closed.
int PrivateFsInUseDescriptor();
// How long a root load waits for another process's load (default 20 s).
void PrivateFsSetLoadWait(unsigned milliseconds);
// The folder where mount markers are kept (a system path).
constexpr const char* kMountMarkerFolder = "/var/run/vek-platform/mount-markers";
