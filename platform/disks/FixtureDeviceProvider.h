// Registry entries from a text description, so that every bus can be shown
// without its hardware. One entry a line; two spaces of indentation per
// level make a line the child of the line above it at one level less:
//
//   # an ATAPI drive on bus 1
//   IOATAController "AAPL,bus-id"=<00000001>
//     ATADeviceNub IOUnit=0 "ata device type"="atapi" "device model"="ACME CD-52"
//       IOATABlockStorageDevice
//         IOCDBlockStorageDriver
//           IOMedia "BSD Name"="disk9" Size=1024 Content="CD_partition_scheme"
//
// A line starts with its class, or with "Class:Super:..." to give the
// superclasses too. Properties are key=value; a key or text value with
// spaces is quoted; values are "text", numbers (decimal or 0x...), true,
// false, or <hex bytes>. A medium with @backing="/path/image" is an image
// attached to the namespace (once; @readonly=true attaches it read-only,
// @blocksize=2048 sets its block size): its entry and partitions come
// from the image, and the line's other properties are added to it.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/disks/IORegistryNode.h"

class FixtureDeviceProvider {
 public:
  // The entries of a description; numbers of the disks it attached go to
  // `claimed`. Lines that cannot be read are skipped.
  static std::vector<IORegistryNode> Describe(const std::string& text, std::set<int>* claimed);
};
