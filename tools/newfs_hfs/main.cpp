// newfs_hfs: writes a new, empty HFS Plus or HFS volume.
//
//   newfs_hfs [-h | -w] [-v NAME] [-s SIZE] [-b BLOCKSIZE] DEVICE
//
//   (default)  HFS Plus
//   -w         HFS Plus inside an HFS wrapper
//   -h         HFS
//   -v NAME    the volume's name, taken as one argument whatever it holds
//              (default "untitled")
//   -s SIZE    bytes of the volume (suffix k, m, g or t for binary
//              multiples); an image file is created or grown to it.
//              Default: all of DEVICE.
//   -b SIZE    allocation block size (HFS Plus: a power of two from 512 to
//              65536; HFS: a multiple of 512)
//
// DEVICE is a node of the disk namespace (/dev/diskN..., /dev/rdiskN...),
// any other device, or an image file. Nothing is written under a mounted
// volume.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "devices/DeviceNodeIO.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/ProgramFrontDoor.h"
#include "platform/toolbox/PlatformRoot.h"
#include "storage/io/ZBSDFileIO.h"
#include "tools/newfs_hfs/MountGuard.h"
#include "volumes/hfs/HFSFormatter.h"

namespace {

const ProgramFrontDoor kDoor{"newfs_hfs", "usage: newfs_hfs [-h | -w] [-v name] [-s size] [-b blocksize] device\n"};

int Usage() { return kDoor.UsageError(); }

int Fail(const std::string& message) {
  std::fprintf(stderr, "newfs_hfs: %s\n", message.c_str());
  return 1;
}

std::string SystemError(int darwinErrno) { return strerror(LinuxErrnoFromDarwin(darwinErrno)); }

// Digits with an optional binary multiple suffix; false for anything else
// or a value beyond 64 bits.
bool ParseSize(const std::string& text, UInt64* out) {
  if (text.empty()) return false;
  UInt64 value = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
    const UInt64 digit = UInt64(text[i] - '0');
    if (value > (~0ull - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (i == 0) return false;
  unsigned shift = 0;
  if (i < text.size()) {
    switch (text[i]) {
      case 'k': case 'K': shift = 10; break;
      case 'm': case 'M': shift = 20; break;
      case 'g': case 'G': shift = 30; break;
      case 't': case 'T': shift = 40; break;
      default: return false;
    }
    if (++i != text.size()) return false;
  }
  if (shift && value > (~0ull >> shift)) return false;
  *out = value << shift;
  return true;
}

const char* KindName(HFSVolumeKind kind) {
  return kind == HFSVolumeKind::kHFS ? "HFS" : "HFS Plus";
}

}  // namespace

int main(int argc, char** argv) {
  if (int answered = kDoor.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;
  if (std::string problem = PlatformRootProblem(); !problem.empty()) return Fail(problem);
  HFSFormatOptions options;
  bool haveSize = false;
  UInt64 size = 0;
  std::vector<std::string> operands;

  // An option's value is the rest of its argument or the next argument,
  // whatever it holds (a name may start with '-').
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "--") {
      for (i++; i < argc; i++) operands.push_back(argv[i]);
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    const char option = arg[1];
    if (option == 'h' || option == 'w') {
      if (arg.size() != 2) return kDoor.UsageError("unknown option " + arg);
      options.kind = option == 'h' ? HFSVolumeKind::kHFS : HFSVolumeKind::kHFSPlusWrapped;
      continue;
    }
    if (option != 'v' && option != 's' && option != 'b') return kDoor.UsageError("unknown option " + arg);
    std::string value;
    if (arg.size() > 2) {
      value = arg.substr(2);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return kDoor.UsageError("option " + arg + " needs a value");
    }
    if (option == 'v') {
      options.name = value;
    } else if (option == 's') {
      if (!ParseSize(value, &size)) return Fail("bad size \"" + value + "\"");
      haveSize = true;
    } else {
      UInt64 blockSize;
      if (!ParseSize(value, &blockSize) || blockSize == 0 || blockSize > 0xFFFFFFFFull)
        return Fail("bad block size \"" + value + "\"");
      options.blockSize = UInt32(blockSize);
    }
  }
  if (operands.size() != 1) return Usage();
  const std::string device = operands[0];
  options.ownerID = getuid();
  options.groupID = getgid();
  HFSFormatter formatter(options);
  if (formatter.CheckOptions() != noErr) return Fail(formatter.GetProblem());
  const std::string over = MountedVolumeOver(device);
  if (!over.empty()) return Fail(over);

  struct stat st;
  const bool exists = seam::stat(device.c_str(), &st) == 0;
  if (!exists && !haveSize) return Fail(device + ": " + SystemError(errno));
  int disk, partition;
  bool raw;
  const bool isNode = DiskNamespace::ParseNodePath(device, &disk, &partition, &raw);
  // O_EXCL on a Linux block device keeps the kernel from mounting it (or a
  // partition of it) while we write, and fails while anything holds it.
  const bool linuxBlock = exists && !isNode && S_ISBLK(st.st_mode);
  // Device nodes go through DeviceNode, whose transfers keep a raw node's
  // whole-block rule; image files are written as they are.
  const bool deviceNode = isNode || (exists && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)));
  int flags = O_RDWR;
  if (!exists || linuxBlock) flags |= O_EXCL;
  if (!exists) flags |= O_CREAT;

  ZIORef store;
  int fd = -1;
  if (deviceNode) {
    DeviceNode node;
    SInt32 status = node.OpenPath(device, flags);
    // A negative status is the helper's own failure after the node refused
    // us: the refusal is what the user needs to hear.
    if (status < 0) status = darwin::kEACCES;
    if (status == darwin::kEBUSY && linuxBlock)
      return Fail(device + " is in use by the system (mounted, or held by another device); unmount it first");
    if (status != 0) return Fail(device + ": " + SystemError(status));
    if (seam::fstat(node.GetDescriptor(), &st) != 0) return Fail(device + ": " + SystemError(errno));
    UInt64 nodeLength = 0;
    if (isNode) {
      // A node of the disk namespace reports no size of its own: its window
      // in the disk layer is the device's length.
      DiskNode window;
      if (int e = DiskNamespace::Resolve(device, &window)) return Fail(device + ": " + strerror(e));
      nodeLength = window.length;
    } else {
      const off_t end = seam::lseek(node.GetDescriptor(), 0, SEEK_END);
      if (end < 0) return Fail(device + ": " + SystemError(errno));
      nodeLength = UInt64(end);
    }
    store.Adopt(new DeviceNodeIO(std::move(node), nodeLength));
  } else {
    fd = seam::open(device.c_str(), flags, 0644);
    if (fd < 0) return Fail(device + ": " + SystemError(errno));
    if (seam::fstat(fd, &st) != 0) {
      const int e = errno;
      seam::close(fd);
      return Fail(device + ": " + SystemError(e));
    }
    store.Adopt(new ZBSDFileIO(fd, true));
  }

  UInt64 length = store->GetLength();
  // A format that fails leaves no image file it made, nor the length it
  // gave one.
  const UInt64 lengthBefore = length;
  const auto failed = [&](const std::string& problem) {
    if (fd >= 0 && !exists) {
      (void)seam::unlink(device.c_str());
    } else if (fd >= 0 && length > lengthBefore) {
      (void)seam::ftruncate(fd, off_t(lengthBefore));
    }
    return Fail(device + ": " + problem);
  };
  if (haveSize && size > length) {
    if (!S_ISREG(st.st_mode))
      return Fail(device + " holds " + std::to_string(length) + " bytes, fewer than " + std::to_string(size));
    if (seam::ftruncate(fd, off_t(size)) != 0) return failed(SystemError(errno));
    length = store->GetLength();
  }
  const UInt64 volumeBytes = haveSize ? size : length;

  if (formatter.Format(store, 0, volumeBytes) != noErr) return failed(formatter.GetProblem());

  const HFSFormatResult& r = formatter.GetResult();
  std::printf("newfs_hfs: %s: %s volume \"%s\", %u blocks of %u bytes, %u free", device.c_str(),
              KindName(options.kind), options.name.c_str(), unsigned(r.totalBlocks), unsigned(r.blockSize),
              unsigned(r.freeBlocks));
  if (options.kind == HFSVolumeKind::kHFSPlusWrapped)
    std::printf(", inside an HFS wrapper from byte %llu", (unsigned long long)r.embeddedOffset);
  std::printf("\n");
  return 0;
}
