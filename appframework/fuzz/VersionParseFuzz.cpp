// Bytes into the version parsers: a 'vers' resource of any length, a bundle
// short version string and bundle version of any content, and a 'Txtr'
// record's font test. The sanitizers catch any read past the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appframework/ZApplication.h"
#include "appframework/ZApplicationVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any over-read leaves the allocation.
  std::vector<uint8_t> bytes(data, data + size);
  UInt32 numeric = 0;
  std::string text;
  appversion::ReadVersResource(bytes.data(), bytes.size(), &numeric, &text);
  if (text.size() > 255) __builtin_trap();

  // The short version up to the first zero byte, the bundle version after it.
  std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t split = all.find('\0');
  std::string shortVersion(all.substr(0, split));
  std::string bundleVersion(split == std::string_view::npos ? std::string_view() : all.substr(split + 1));
  appversion::ParseShortVersion(shortVersion, bundleVersion);

  for (SInt32 refCon = 3100; refCon <= 3103; ++refCon) TextTraitsUseChangedFont(bytes.data(), bytes.size(), refCon);
  return 0;
}
