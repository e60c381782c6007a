// The seam's route for the private file system's folder: the folder and its
// in-use file are the real ones under the platform root; "<leaf>/whole" and
// the special files are windows onto the partition mounted at the mount
// point whose last component is the leaf. Everything is read-only.
#pragma once

#include <string>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MappedDescriptorTable.h"
#include "platform/posix/PosixRoute.h"

class PrivateFsRoute : public seam::Route {
 public:
  bool Serves(const char* path) const override;
  int Open(const char* path, int flags, mode_t mode) override;
  int Stat(const char* path, struct stat* st) override;
  int Lstat(const char* path, struct stat* st) override;
  int Access(const char* path, int mode) override;
  int Chown(const char* path, uid_t owner, gid_t group) override;
  int Chmod(const char* path, mode_t mode) override;
  int Rmdir(const char* path) override;
  int Mkdir(const char* path, mode_t mode) override;
  DIR* Opendir(const char* path) override;
  int Adopt(const char* path, int fd, int flags) override;

  int Close(int fd) override { return fTable.Close(fd); }
  ssize_t Read(int fd, void* buf, size_t count) override { return fTable.Read(fd, buf, count); }
  ssize_t Pread(int fd, void* buf, size_t count, off_t offset) override {
    return fTable.Pread(fd, buf, count, offset);
  }
  off_t Lseek(int fd, off_t offset, int whence) override { return fTable.Lseek(fd, offset, whence); }
  int Fstat(int fd, struct stat* st) override { return fTable.Fstat(fd, st); }
  int Fsync(int fd) override { return fTable.Fsync(fd); }
  int Dup(int fd) override { return fTable.Dup(fd); }

  // The parts of a path inside the folder: "" / "vekfsLk" / "<leaf>" /
  // "<leaf>/<name>". False for a path outside it.
  static bool Split(const std::string& path, std::string* leaf, std::string* name, bool* isInUseFile);
  // The node mounted at the leaf's mount point: ENOENT when none, or more
  // than one, or the private file system is not mounted.
  static int NodeOfLeaf(const std::string& leaf, std::string* nodePath);

 private:
  int OpenLeafFile(const std::string& leaf, const std::string& name, int flags, int adoptFd, int* fdOut);
  std::string RealPath(const std::string& path) const;

  MappedDescriptorTable fTable;
};
