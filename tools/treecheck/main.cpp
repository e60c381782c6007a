// treecheck: opens an HFS or HFS Plus volume read-only and prints the
// B-tree checker's verdict on its catalog and extents trees, and on its
// attributes tree when it has one. Exit status 0 only when every tree
// passes, 1 when one fails, 2 when the volume cannot be opened.
//
//   treecheck IMAGE [N]      a partitioned disk image, or a volume image
//                            (entry 1 of the map it presents); N: the map
//                            entry, without it every HFS entry
//   treecheck /dev/diskNsM   a volume of an attached disk
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskNamespace.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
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

// One tree's verdict printed; true when it passed. The tree is read from
// its own file of the volume, through the volume's extents.
bool CheckTree(const std::string& label, const char* name, OSErr opened, ZIO* file, ZBTreeRecord* keys) {
  ZIORef held(file, false);
  TSharedRef<ZBTreeRecord> descriptor(keys, false);
  OSErr verdict = opened;
  ZIOBTree* tree = nullptr;
  if (verdict == noErr) verdict = ZIOBTree::Create(&tree, file, keys, 0, 0);
  if (verdict != noErr) {
    std::printf("%s: %s tree: cannot be opened (%d)\n", label.c_str(), name, verdict);
    return false;
  }
  verdict = tree->Verify(nullptr);
  delete tree;
  std::printf("%s: %s tree: %s (%d)\n", label.c_str(), name, verdict == noErr ? "passes" : "fails", verdict);
  return verdict == noErr;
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
  const bool plus = model->IsHFSPlus();
  ZIO* tree = nullptr;
  OSErr err = model->OpenCatalogFile(&tree, false);
  bool pass = CheckTree(window.label, "catalog", err, err == noErr ? tree : nullptr,
                        plus ? static_cast<ZBTreeRecord*>(ZLargeCatalogRecord::GetShared())
                             : static_cast<ZBTreeRecord*>(ZCatalogRecord::GetShared()));
  tree = nullptr;
  err = model->OpenExtentsFile(&tree, false, true);
  pass &= CheckTree(window.label, "extents", err, err == noErr ? tree : nullptr,
                    plus ? static_cast<ZBTreeRecord*>(ZLargeExtentsRecord::GetShared())
                         : static_cast<ZBTreeRecord*>(ZExtentsRecord::GetShared()));
  auto* hfsPlus = dynamic_cast<ZHFSPlusVolume*>(model);
  if (hfsPlus != nullptr && hfsPlus->GetSpecialFork(ZHFSPlusVolume::kAttributesFork).logicalSize != 0) {
    tree = nullptr;
    err = hfsPlus->OpenAttributesFile(&tree, false);
    pass &= CheckTree(window.label, "attributes", err, err == noErr ? tree : nullptr,
                      ZAttributesRecord::GetShared(ZAttributesRecord::kLaterLayout));
  }
  return pass ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr, "usage: treecheck IMAGE [MAP-ENTRY] | treecheck /dev/diskNsM\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return Usage();
  const std::string path = argv[1];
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
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(("treecheck: " + path).c_str());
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
