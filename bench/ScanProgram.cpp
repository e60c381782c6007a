// The scan of ScanBench as a program of its own, for its whole-program row:
// the block loop over a whole HFS Plus image with the node sizes known, and
// nothing else. The volume's geometry comes from the command line, so the
// program opens no volume and runs without a recovery host.
//
//   bench_ScanProgram IMAGE BLOCKSIZE BLOCKS CATALOGNODE EXTENTSNODE
//
// Prints the number of files the scan found. With --load-only it ends at
// once: what is left is the program's load and its static set-up.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "recovery/engine/JmScavenge.h"
#include "storage/io/ZBSDFileIO.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--load-only") return 0;
  if (argc != 6) {
    std::fprintf(stderr, "usage: bench_ScanProgram IMAGE BLOCKSIZE BLOCKS CATALOGNODE EXTENTSNODE\n");
    return 1;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  ZIORef store(new ZBSDFileIO(fd, true), false);
  ScanGeometry g;
  g.blockSize = UInt32(std::strtoul(argv[2], nullptr, 10));
  g.totalBlocks = UInt32(std::strtoul(argv[3], nullptr, 10));
  g.ioLength = store->GetLength();
  JmScavenge scan(nullptr, nullptr);
  scan.PrepareWithoutVolume(g, UInt32(std::strtoul(argv[4], nullptr, 10)), UInt32(std::strtoul(argv[5], nullptr, 10)));
  scan.SetStream(store, {{0, g.ioLength}});
  if (scan.ScanRanges() != noErr) {
    std::fprintf(stderr, "the scan failed\n");
    return 1;
  }
  std::printf("%llu files\n", (unsigned long long)scan.GetFileCount());
  return 0;
}
