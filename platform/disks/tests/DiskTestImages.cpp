#include "platform/disks/tests/DiskTestImages.h"

#include "platform/disks/ApplePartitionMap.h"
#include "tests/fixtures/TestSupport.h"

#include <fcntl.h>
#include <unistd.h>

namespace disktest {

bool MakeMacImage(const std::string& path, const std::string& formatName) {
  using testsupport::Run;
  if (!testsupport::HaveProgram("parted")) return false;
  if (Run({"truncate", "-s", "8M", path}).exitCode != 0) return false;
  if (Run({"parted", "-s", path, "mklabel", "mac", "mkpart", "Data", "hfs", "1MiB", "4MiB", "mkpart", "Other",
           "hfs", "4MiB", "7MiB"})
          .exitCode != 0)
    return false;
  if (formatName.empty()) return true;
  if (!testsupport::HaveProgram("hformat")) return false;
  testsupport::TempDir home("hfshome");
  for (const char* n : {"1", "2"})
    if (Run({"hformat", "-l", formatName, path, n}, "", {{"HOME", home.path()}}).exitCode != 0) return false;
  return true;
}

bool MakeHFSPlusImage(const std::string& path, const std::string& scratchDir, int* hfsIndex) {
  using testsupport::Run;
  if (!testsupport::HaveProgram("xorriso")) return false;
  std::string src = scratchDir + "/src";
  testsupport::MakeDirs(src + "/folder");
  testsupport::WriteFile(src + "/folder/hello.txt", "hello from the volume\n");
  if (testsupport::RunTool(
          {"xorriso", "-as", "mkisofs", "-hfsplus", "-apm-block-size", "2048", "-V", "XVOL", "-o", path, src})
          .exitCode != 0)
    return false;
  int fd = ::open(path.c_str(), O_RDONLY);
  PartitionMapInfo map = ReadApplePartitionMap(
      [fd](uint64_t off, void* buf, size_t n) { return int64_t(::pread(fd, buf, n, off_t(off))); }, 0);
  ::close(fd);
  for (const MapPartition& p : map.partitions)
    if (p.type == "Apple_HFS") {
      *hfsIndex = p.index;
      return true;
    }
  return false;
}

}  // namespace disktest
