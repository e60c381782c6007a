// treecheck: opens an HFS or HFS Plus volume read-only and prints the
// B-tree checker's verdict on its catalog and extents trees, and on its
// attributes tree when it has one. Exit status 0 only when every tree
// passes, 1 when one fails, 2 when the volume cannot be opened, 64 on a
// command line it does not take.
//
//   treecheck IMAGE [N]      a partitioned disk image, or a volume image
//                            (entry 1 of the map it presents); N: the map
//                            entry, without it every HFS entry
//   treecheck /dev/diskNsM   a volume of an attached disk
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/system/ProgramFrontDoor.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/VolumeTreeCheck.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

struct Window {
  std::string label;
  UInt64 start = 0;
  UInt64 length = 0;
};

// A name from the disk as text only: bytes a terminal would act on become '?'.
std::string Printable(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  return out;
}

// 0 every tree passed, 1 one failed, 2 no volume.
int CheckVolume(int fd, const Window& window) {
  ZIORef file(new ZBSDFileIO(fd, false), false);
  const IORange range{window.start, window.length};
  ZMultiRangeIO* store = nullptr;
  if (ZMultiRangeIO::Create(&store, file.Get(), 1, &range) != noErr) {
    std::printf("%s: cannot be read\n", window.label.c_str());
    return 2;
  }
  ZIORef storeRef(store, false);
  ZVolumeRef volume(ZMacFsVolume::CreateForIO(store, true));
  auto* model = dynamic_cast<ZMacFsVolume*>(volume.Get());
  if (model == nullptr) {
    std::printf("%s: no HFS or HFS Plus volume\n", window.label.c_str());
    return 2;
  }
  const std::vector<TreeVerdict> verdicts = CheckVolumeTrees(*model);
  for (const TreeVerdict& v : verdicts) std::printf("%s: %s tree: %s\n", window.label.c_str(), v.tree, v.Text().c_str());
  return AllTreesPass(verdicts) ? 0 : 1;
}

const ProgramFrontDoor kDoor{"treecheck", "usage: treecheck IMAGE [MAP-ENTRY] | treecheck /dev/diskNsM\n"};

int Usage() { return kDoor.UsageError(); }

}  // namespace

int main(int argc, char** argv) {
  if (int answered = kDoor.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;
  if (argc < 2 || argc > 3) return Usage();
  const std::string path = argv[1];
  if (LooksLikeOption(path)) return kDoor.UsageError("unknown option " + path);
  int fd = -1;
  std::vector<Window> windows;
  int disk = 0, partition = 0;
  bool raw = false;
  if (DiskNamespace::ParseNodePath(path, &disk, &partition, &raw)) {
    if (argc != 2) return Usage();
    DiskNode node;
    const std::string name = DiskNamespace::BSDName(disk, partition);
    if (int err = DiskNamespace::ResolveName(name, false, &node)) {
      std::fprintf(stderr, "treecheck: %s: no such disk node (errno %d)\n", path.c_str(), err);
      return 2;
    }
    if (int err = DiskNamespace::OpenBacking(node.disk, O_RDONLY, &fd)) {
      std::fprintf(stderr, "treecheck: %s: cannot open its disk (errno %d)\n", path.c_str(), err);
      return 2;
    }
    windows.push_back({name, node.offset, node.length});
  } else {
    // Without waiting: a FIFO's open would wait for a writer for ever.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(("treecheck: " + path).c_str());
      return 2;
    }
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "treecheck: %s: it is a folder, not a volume or disk image\n", path.c_str());
      ::close(fd);
      return 2;
    }
    if (known && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
      std::fprintf(stderr, "treecheck: %s: it is a device or other special file, not a volume or disk image\n",
                   path.c_str());
      ::close(fd);
      return 2;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const ByteReader read = [fd](uint64_t offset, void* buf, size_t count) -> int64_t {
      return ::pread(fd, buf, count, off_t(offset));
    };
    const PartitionMapInfo map = ReadApplePartitionMap(read, UInt64(size));
    int wanted = 0;
    if (argc == 3) {
      char* end = nullptr;
      wanted = int(std::strtol(argv[2], &end, 10));
      if (end == argv[2] || *end != '\0' || wanted < 1 || map.partitions.empty()) return Usage();
    }
    // Neither a map nor a volume the rule recognises (a damaged header):
    // the image as one volume still, for the checker to say why not.
    if (!map.present && !map.wholeVolume) windows.push_back({Printable(path), 0, UInt64(size)});
    for (const MapPartition& p : map.partitions) {
      const bool hfs = p.type == "Apple_HFS" || p.type == "Apple_HFSX";
      if (wanted != 0 ? p.index == wanted : hfs)
        windows.push_back({"entry " + std::to_string(p.index) + " (" + Printable(p.name) + ")", p.start, p.length});
    }
    if (windows.empty()) {
      std::fprintf(stderr, "treecheck: %s: no such volume in the map\n", path.c_str());
      ::close(fd);
      return 2;
    }
  }
  int status = 0;
  for (const Window& w : windows) status = std::max(status, CheckVolume(fd, w));
  ::close(fd);
  return status;
}
