// hdiutil: puts disk images in front of the suite.
//
//   hdiutil attach [-readonly] [-nomount] [-blocksize N] IMAGE   (or: mount)
//   hdiutil detach diskN | /dev/diskN
//   hdiutil eject [-force] diskN | /dev/diskN
//   hdiutil info
//
// attach mounts every HFS or HFS Plus volume of the image (unless -nomount)
// and lists the disk's nodes with their mount points. A file whose name
// ends in ".qelplugin" is a plug-in's description: it is attached through
// the disk-image framework, for reading only. eject, like detach, unmounts
// the disk's volumes and then detaches it. A volume that cannot
// be mounted is said on standard error and listed without a mount point;
// the disk stays attached and the exit status is 1. A disk with neither a
// partition map nor a volume is attached blank, and said so; a file that
// cannot be a disk (empty, a folder, a device) is refused with the reason.
// A command line it does not take exits 64.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/system/ProgramFrontDoor.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

const ProgramFrontDoor kDoor{"hdiutil",
                             "usage: hdiutil attach [-readonly] [-nomount] [-blocksize N] IMAGE\n"
                             "       hdiutil detach diskN\n"
                             "       hdiutil eject [-force] diskN\n"
                             "       hdiutil info\n"};

int Usage() { return kDoor.UsageError(); }

int Fail(const char* verb, const std::string& subject, const std::string& reason) {
  std::fprintf(stderr, "hdiutil: %s failed - %s: %s\n", verb, subject.c_str(), reason.c_str());
  return 1;
}

// Why a file cannot be attached as a disk image, in words; empty when it
// may be. The attach itself checks again on what it opens.
std::string ImageProblem(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a disk image";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file (a device or other special file), not a disk image";
  if (st.st_size == 0) return "it is empty";
  if (st.st_size < 1024) return "it holds " + std::to_string(st.st_size) + " bytes, too few for a disk";
  if (::access(path.c_str(), R_OK) != 0) return "it cannot be read: " + std::string(strerror(errno));
  return std::string();
}

// One line per node of a disk: node, content, mount point. The map's types
// and the mount points (named after the volumes) come from the disk: shown
// safely, so that its bytes never drive the terminal.
void PrintNodes(const DiskRecord& disk) {
  std::string whole = DiskNamespace::BSDName(disk.number, 0);
  DiskNode node;
  std::string content;
  if (DiskNamespace::ResolveName(whole, false, &node) == 0) content = node.contentHint;
  std::printf("/dev/%s\t%s\t%s\n", whole.c_str(), ShownText(content).c_str(),
              ShownText(DiskArbMountPoint(whole)).c_str());
  PartitionMapInfo map;
  if (DiskNamespace::ReadMap(disk, &map) != 0) return;
  for (const MapPartition& p : map.partitions) {
    if (p.index > DiskNamespace::kMaxPartition) break;
    std::string name = DiskNamespace::BSDName(disk.number, p.index);
    std::printf("/dev/%s\t%s\t%s\n", name.c_str(), ShownText(p.type).c_str(),
                ShownText(DiskArbMountPoint(name)).c_str());
  }
}

// Mounts the volume of a node, saying on standard error why it was not
// mounted, or mounted for reading only.
bool Mount(const std::string& bsdName) {
  DiskArbMountNote note;
  int e = DiskArbMountVolume(bsdName.c_str(), &note);
  if (e == EINVAL) return true;  // no volume there: nothing to mount
  if (e != 0) {
    std::fprintf(stderr, "hdiutil: mount failed - /dev/%s cannot be mounted: %s\n", bsdName.c_str(),
                 note.reason.empty() ? strerror(e) : ShownText(note.reason).c_str());
    return false;
  }
  if (note.readOnly && !note.reason.empty())
    std::fprintf(stderr, "hdiutil: /dev/%s mounted read-only: %s\n", bsdName.c_str(),
                 ShownText(note.reason).c_str());
  return true;
}

size_t CountHFS(const PartitionMapInfo& map) {
  return size_t(std::count_if(map.partitions.begin(), map.partitions.end(), [](const MapPartition& p) {
    return p.type == "Apple_HFS" || p.type == "Apple_HFSX";
  }));
}

// The map of a disk with the entries past its end kept.
PartitionMapInfo WholeMap(const DiskRecord& disk) {
  int fd = -1;
  if (disk.kind == DiskRecord::Kind::kPlugIn || DiskNamespace::OpenBacking(disk, O_RDONLY, &fd) != 0)
    return PartitionMapInfo();
  const PartitionMapInfo map = ReadApplePartitionMap(
      [fd](uint64_t offset, void* buf, size_t count) { return int64_t(::pread(fd, buf, count, off_t(offset))); }, 0);
  ::close(fd);
  return map;
}

int Attach(const std::vector<std::string>& args) {
  bool readOnly = false, mount = true;
  unsigned long blockSize = 512;
  std::string image;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-readonly") {
      readOnly = true;
    } else if (args[i] == "-nomount") {
      mount = false;
    } else if (args[i] == "-blocksize" && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (!WholeNumberArgument(value, 65536, &blockSize) || blockSize % 512 != 0) {
        std::fprintf(stderr, "hdiutil: bad block size \"%s\": a multiple of 512, at most 65536\n",
                     ShownText(value).c_str());
        return 1;
      }
    } else if (args[i] == "-blocksize") {
      return kDoor.UsageError("option -blocksize needs a value");
    } else if (LooksLikeOption(args[i])) {
      return kDoor.UsageError("unknown option " + args[i]);
    } else if (image.empty()) {
      image = args[i];
    } else {
      return Usage();
    }
  }
  if (image.empty()) return Usage();
  char real[PATH_MAX];
  if (::realpath(image.c_str(), real) == nullptr) return Fail("attach", image, strerror(errno));
  int number = 0;
  std::string path = real;
  const std::string plugInExtension = ".qelplugin";
  bool plugIn = path.size() > plugInExtension.size() &&
                path.compare(path.size() - plugInExtension.size(), plugInExtension.size(), plugInExtension) == 0;
  // A plug-in's description is small; it is checked where it is read.
  if (std::string problem = plugIn ? std::string() : ImageProblem(path); !problem.empty())
    return Fail("attach", image, problem);
  if (plugIn) {
    if (int e = DiskNamespace::AttachPlugInImage(path, getuid(), &number)) return Fail("attach", image, strerror(e));
  } else if (int e = DiskNamespace::AttachImage(path, readOnly, uint32_t(blockSize), getuid(), &number)) {
    // The image was readable above: a refusal now is the shared table's.
    if (e == EACCES || e == EPERM)
      return Fail("attach", "the table of attached disks in " + DiskTable::StateDir(),
                  std::string(strerror(e)) + " (this user may not write it: attach disks as root)");
    return Fail("attach", image, strerror(e));
  }
  DiskRecord disk;
  for (const DiskRecord& d : DiskNamespace::Disks())
    if (d.number == number) disk = d;
  bool allMounted = true;
  PartitionMapInfo map;
  const bool mapRead = DiskNamespace::ReadMap(disk, &map) == 0;
  if (mapRead && !map.present && !map.wholeVolume)
    std::fprintf(stderr, "hdiutil: /dev/%s: no partition map and no HFS volume; attached as a blank disk\n",
                 DiskNamespace::BSDName(number, 0).c_str());
  // A map cut short keeps only the entries that start on the disk: the
  // whole map tells whether its HFS volumes lie past the image's end.
  if (mapRead && map.present && CountHFS(map) == 0) {
    const size_t cut = CountHFS(WholeMap(disk));
    if (cut > 0) {
      std::fprintf(stderr,
                   "hdiutil: /dev/%s: its partition map lists %zu HFS volume%s, past the end of the image "
                   "(is the image cut short?)\n",
                   DiskNamespace::BSDName(number, 0).c_str(), cut, cut == 1 ? "" : "s");
      allMounted = !mount;
    } else {
      std::fprintf(stderr, "hdiutil: /dev/%s: its partition map lists no HFS volume on the disk\n",
                   DiskNamespace::BSDName(number, 0).c_str());
    }
  }
  if (mount) {
    if (mapRead) {
      for (const MapPartition& p : map.partitions)
        if (p.type == "Apple_HFS" && p.index <= DiskNamespace::kMaxPartition)
          allMounted &= Mount(DiskNamespace::BSDName(number, p.index));
    }
  }
  // The disk stays attached either way: a volume that was not mounted is
  // listed without a mount point.
  PrintNodes(disk);
  return allMounted ? 0 : 1;
}

int Detach(std::vector<std::string> args, bool eject) {
  // Unmounting is by force either way: a volume is never left mounted on a
  // disk that is gone.
  if (eject && !args.empty() && args[0] == "-force") args.erase(args.begin());
  if (args.size() != 1) return Usage();
  std::string name = args[0];
  if (name.compare(0, 5, "/dev/") == 0) name.erase(0, 5);
  int disk, partition;
  if (!DiskNamespace::ParseBSDName(name, &disk, &partition))
    return Fail("detach", ShownText(args[0]), strerror(ENOENT));
  if (int e = DiskArbUnmountAndEjectRequest_async_auto(DiskNamespace::BSDName(disk, 0).c_str(),
                                                       kDiskArbUnmountAllFlag))
    return Fail("detach", "/dev/" + DiskNamespace::BSDName(disk, 0), strerror(e));
  std::printf("\"%s\" ejected.\n", DiskNamespace::BSDName(disk, 0).c_str());
  return 0;
}

int Info() {
  for (const DiskRecord& d : DiskNamespace::Disks()) {
    std::printf("================================================\n");
    std::printf("image-path      : %s\n", ShownText(d.backing).c_str());
    std::printf("image-type      : %s\n", d.kind == DiskRecord::Kind::kBlock    ? "block device"
                                            : d.kind == DiskRecord::Kind::kPlugIn ? "plug-in disk image"
                                                                                  : "disk image");
    std::printf("read-only       : %s\n", d.readOnly ? "true" : "false");
    PrintNodes(d);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (int answered = kDoor.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;
  if (std::string problem = PlatformRootProblem(); !problem.empty()) {
    std::fprintf(stderr, "hdiutil: %s\n", problem.c_str());
    return 1;
  }
  if (argc < 2) return Usage();
  std::string verb = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (verb == "attach" || verb == "mount") return Attach(args);
  if (verb == "detach" || verb == "eject") return Detach(args, verb == "eject");
  if (verb == "info") return args.empty() ? Info() : Usage();
  return kDoor.UsageError(LooksLikeOption(verb) ? "unknown option " + verb : "unknown verb " + verb);
}
