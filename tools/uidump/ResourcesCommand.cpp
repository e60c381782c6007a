// uidump resources [-r] FILE
// Lists a resource file's resources (type, ID, size, attributes, name) and
// prints each in rez syntax, decoded by its type's reader: layouts as an
// indented tree of objects and fields, icons and cursors as text art. The
// output compiles back to the same resources. -r reads the file's resource
// fork (its AppleDouble companion) instead of its data fork. A '.icns' file
// prints as one 'icns' resource.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/resources/IconResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezPrinter.h"
#include "platform/toolbox/BigEndian.h"
#include "tools/uidump/UidumpCommand.h"

namespace {

// The file's first bytes, to tell an icon family file.
bool StartsWithIconFamily(const char* path, std::vector<uint8_t>* whole) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() >= 4 && GetBE32(bytes.data()) != kIconFamilyType) break;
  }
  ::close(fd);
  if (bytes.size() < 4 || GetBE32(bytes.data()) != kIconFamilyType) return false;
  *whole = std::move(bytes);
  return true;
}

int RunResources(int argc, char** argv) {
  ResFileFork fork = kResFileDataFork;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-r") == 0)
      fork = kResFileResourceFork;
    else if (!path)
      path = argv[i];
    else
      path = nullptr, i = argc;
  }
  if (!path) {
    std::fprintf(stderr, "usage: uidump resources [-r] FILE\n");
    return 2;
  }
  std::vector<RezResource> resources;
  std::vector<uint8_t> family;
  if (fork == kResFileDataFork && StartsWithIconFamily(path, &family)) {
    RezResource r;
    r.type = kIconFamilyType;
    r.data = std::move(family);
    std::fputs(PrintResources({r}).c_str(), stdout);
    return 0;
  }
  SInt16 ref = OpenResFileAtPath(path, fork, fsRdPerm);
  if (ref == -1) {
    std::fprintf(stderr, "uidump: %s: not a resource file (error %d)\n", path, ResError());
    return 1;
  }
  UseResFile(ref);
  SetResLoad(true);
  for (SInt16 t = 1; t <= Count1Types(); ++t) {
    ResType type = 0;
    Get1IndType(&type, t);
    for (SInt16 i = 1; i <= Count1Resources(type); ++i) {
      Handle h = Get1IndResource(type, i);
      if (h == nullptr) {
        std::fprintf(stderr, "uidump: %s: resource %d of a type cannot be read (error %d)\n", path, i, ResError());
        continue;
      }
      RezResource r;
      Str255 name;
      GetResInfo(h, &r.id, &r.type, name);
      r.hasName = name[0] != 0;
      r.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
      r.attributes = UInt8(GetResAttrs(h) & ~resChanged);
      if (*h) r.data.assign(*h, *h + GetHandleSize(h));
      resources.push_back(std::move(r));
    }
  }
  CloseResFile(ref);
  std::fputs(PrintResources(resources).c_str(), stdout);
  return 0;
}

const UidumpCommand kResources("resources", "resources [-r] FILE", RunResources);

}  // namespace
