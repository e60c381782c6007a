// A second program writing to a mounted volume, for the tests of programs
// sharing one: makes a folder and writes files into it through the File
// Manager, renaming and deleting some, and says "wrote N" after each file.
// With die-in-commit it kills itself in its first call that writes more
// than one range, once its intent is whole and half of it is in place.
//
//   hfs_volume_writer MOUNTPOINT NAME COUNT SIZE [die-in-commit]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/disks/MountedVolumeLock.h"
#include "platform/files/Files.h"

namespace {

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool Check(OSErr err, const char* what) {
  if (err == noErr) return true;
  std::fprintf(stderr, "hfs_volume_writer: %s: %d\n", what, int(err));
  return false;
}

void DieHalfWay(size_t index, size_t count) {
  if (index > 0 && index == count / 2) std::raise(SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[5]) == "die-in-commit")
    MountedVolumeLock::SetCommitStepHook(&DieHalfWay);
  else if (argc != 5)
    return 2;
  std::string mountPoint = argv[1], name = argv[2];
  int count = std::atoi(argv[3]);
  size_t size = size_t(std::atol(argv[4]));
  FSRef root{};
  if (!Check(FSPathMakeRef(reinterpret_cast<const UInt8*>(mountPoint.c_str()), &root, nullptr), "volume")) return 1;
  std::u16string folderName = U(name);
  FSRef folder{};
  if (!Check(FSCreateDirectoryUnicode(&root, folderName.size(), reinterpret_cast<const UniChar*>(folderName.data()),
                                      kFSCatInfoNone, nullptr, &folder, nullptr, nullptr),
             "folder"))
    return 1;
  std::string bytes(size, '\0');
  for (int i = 0; i < count; ++i) {
    std::u16string fileName = U(name + "-" + std::to_string(i));
    FSRef file{};
    if (!Check(FSCreateFileUnicode(&folder, fileName.size(), reinterpret_cast<const UniChar*>(fileName.data()),
                                   kFSCatInfoNone, nullptr, &file, nullptr),
               "create"))
      return 1;
    for (size_t k = 0; k < size; ++k) bytes[k] = char(i * 31 + k);
    FSIORefNum refNum = 0;
    if (!Check(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &refNum), "open")) return 1;
    // In pieces, so that the file grows in several runs among the others'.
    ByteCount done = 0;
    for (size_t at = 0; at < size; at += 8192) {
      size_t n = size - at < 8192 ? size - at : 8192;
      if (!Check(FSWriteFork(refNum, fsFromStart, SInt64(at), n, bytes.data() + at, &done), "write")) return 1;
    }
    FSCloseFork(refNum);
    if (i % 7 == 3) {
      std::u16string renamed = fileName + u"r";
      if (!Check(FSRenameUnicode(&file, renamed.size(), reinterpret_cast<const UniChar*>(renamed.data()), 0, nullptr),
                 "rename"))
        return 1;
    }
    if (i % 11 == 5 && !Check(FSDeleteObject(&file), "delete")) return 1;
    std::printf("wrote %d\n", i);
    std::fflush(stdout);
  }
  return 0;
}
