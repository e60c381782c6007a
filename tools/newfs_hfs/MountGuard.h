// Formatting under a mounted volume loses that volume's data (and whatever
// its file system writes next lands on the new volume), so newfs_hfs looks
// for such a mount first.
#pragma once

#include <string>

// The mount that `device` lies under, as a message naming it; "" when there
// is none. It counts, in the suite's mount table and in the kernel's:
//  - a mount of the node itself, of its whole disk, or (for a whole disk)
//    of any of its partitions;
//  - a mount of a disk attached from the same image file or block device,
//    under another number too;
//  - for a block device, a kernel mount of it or of one of its partitions;
//  - for an image file, a kernel mount of a loop device backed by it.
std::string MountedVolumeOver(const std::string& device);
