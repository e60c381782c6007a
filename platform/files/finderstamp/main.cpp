// finder-info-stamp TYPE CREATOR FILE
//
// Writes a file's type and creator into its AppleDouble companion, keeping
// the rest of its Finder information. The build and install steps use it to
// mark each program of the suite as an application with its signature.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/AppleDouble.h"
#include "platform/toolbox/BigEndian.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::strlen(argv[1]) != 4 || std::strlen(argv[2]) != 4) {
    std::fprintf(stderr, "usage: finder-info-stamp TYPE CREATOR FILE\n");
    return 64;
  }
  std::string path = argv[3];
  appledouble::Info info;
  if (int err = appledouble::Read(path, &info); err != 0 && err != EINVAL) {
    std::fprintf(stderr, "finder-info-stamp: %s: %s\n", path.c_str(), std::strerror(err));
    return 1;
  }
  uint8_t finderInfo[appledouble::kFinderInfoSize];
  std::memcpy(finderInfo, info.finderInfo, sizeof finderInfo);
  auto code = [](const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
  };
  PutBE32(finderInfo, code(argv[1]));
  PutBE32(finderInfo + 4, code(argv[2]));
  if (int err = appledouble::WriteFinderInfo(path, finderInfo)) {
    std::fprintf(stderr, "finder-info-stamp: %s: %s\n", path.c_str(), std::strerror(err));
    return 1;
  }
  return 0;
}
