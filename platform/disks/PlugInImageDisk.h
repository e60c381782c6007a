// The disk namespace's side of plug-in image disks (see DiskNamespace).
#pragma once

#include <string>

#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskTable.h"

// Why a preview description (an open descriptor) must not be opened, or ""
// when it may: not a regular file of a whole header, a header that fails
// the format's checks, a block size that is not a power of two from 512 to
// 64 KiB, a device path that is not a raw node of the disk namespace (never
// a plain file), or one of a plug-in disk (plug-ins would open plug-ins
// without end).
std::string PreviewDescriptionProblemOf(int fd);

// Opens the bytes of a plug-in disk for reading (writes are EROFS): the
// description must still be the file that was attached, unchanged since.
// Each process opens the disk through its own plug-in instance once and
// keeps the bytes for later opens of the same disk. 0 or errno.
int OpenPlugInBacking(const DiskRecord& disk, int accessMode, int* fd);
// The partition map of a plug-in disk: through the bytes this process
// keeps, else through a plug-in instance opened for it alone.
int ReadPlugInMap(const DiskRecord& disk, PartitionMapInfo* map);
// Lets go of the kept bytes of plug-in disks no longer attached (descriptors
// still open keep theirs).
void ForgetDetachedPlugInDisks();
// Whether a descriptor is a plug-in disk's bytes of that disk's size.
bool IsPlugInBacking(const DiskRecord& disk, int fd);
