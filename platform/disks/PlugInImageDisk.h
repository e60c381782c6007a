// The disk namespace's side of plug-in image disks (see DiskNamespace).
#pragma once

#include "platform/disks/DiskTable.h"

// Opens the bytes of a plug-in disk for reading (writes are EROFS): the
// description must still be the file that was attached, unchanged since.
// Each process opens the disk through its own plug-in instance once and
// keeps the bytes for later opens of the same disk. 0 or errno.
int OpenPlugInBacking(const DiskRecord& disk, int accessMode, int* fd);
// Whether a descriptor is a plug-in disk's bytes of that disk's size.
bool IsPlugInBacking(const DiskRecord& disk, int fd);
