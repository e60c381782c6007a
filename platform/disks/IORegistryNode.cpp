#include "platform/disks/IORegistryNode.h"

std::vector<std::string> IOClassChain(const std::string& className) {
  static const std::map<std::string, std::vector<std::string>> kSupers = {
      {"IOMedia", {"IOStorage"}},
      {"IOBlockStorageDriver", {"IOStorage"}},
      {"IOCDBlockStorageDriver", {"IOBlockStorageDriver", "IOStorage"}},
      {"IODVDBlockStorageDriver", {"IOCDBlockStorageDriver", "IOBlockStorageDriver", "IOStorage"}},
      {"IOApplePartitionScheme", {"IOPartitionScheme", "IOStorage"}},
      {"IOSCSIParallelInterfaceController", {"IOSCSIParallelController"}},
      {"IOUSBMassStorageUFISubclass", {"IOUSBMassStorageClass"}},
  };
  std::vector<std::string> chain{className};
  auto it = kSupers.find(className);
  if (it != kSupers.end()) chain.insert(chain.end(), it->second.begin(), it->second.end());
  chain.push_back("IOService");
  chain.push_back("IORegistryEntry");
  return chain;
}
