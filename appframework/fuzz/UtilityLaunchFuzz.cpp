// Bytes into the launcher's resource readers: a 'Util' descriptor and a
// 'Uinf' menu list of any length. The sanitizers catch any read past the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "appframework/ZUtilityLaunch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any over-read leaves the allocation.
  std::vector<uint8_t> bytes(data, data + size);
  UtilityDescriptor d;
  if (ParseUtilityDescriptor(bytes.data(), bytes.size(), &d)) {
    if (size_t(16) + d.name[0] + d.menuName[0] > bytes.size()) __builtin_trap();
  }
  std::vector<SInt8> list = ParseUtilityMenuList(bytes.data(), bytes.size());
  if (list.size() + 2 > bytes.size() && !list.empty()) __builtin_trap();
  return 0;
}
