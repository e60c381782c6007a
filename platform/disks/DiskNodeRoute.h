// The seam's route for the disk namespace's nodes ("/dev/diskN...",
// "/dev/rdiskN...").
#pragma once

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MappedDescriptorTable.h"
#include "platform/posix/PosixRoute.h"

// Path calls resolve the node afresh each time, while calls on a descriptor carry no path and go
// straight to fTable, which has the node's window from the record entered at Open or Adopt. A
// descriptor must therefore be entered there before it is used through this route.
class DiskNodeRoute : public seam::Route {
 public:
  bool Serves(const char* path) const override;
  int Open(const char* path, int flags, mode_t mode) override;
  int Stat(const char* path, struct stat* st) override;
  int Access(const char* path, int mode) override;
  int Adopt(const char* path, int fd, int flags) override;

  int Close(int fd) override { return fTable.Close(fd); }
  ssize_t Read(int fd, void* buf, size_t count) override { return fTable.Read(fd, buf, count); }
  ssize_t Write(int fd, const void* buf, size_t count) override { return fTable.Write(fd, buf, count); }
  ssize_t Pread(int fd, void* buf, size_t count, off_t offset) override {
    return fTable.Pread(fd, buf, count, offset);
  }
  ssize_t Pwrite(int fd, const void* buf, size_t count, off_t offset) override {
    return fTable.Pwrite(fd, buf, count, offset);
  }
  off_t Lseek(int fd, off_t offset, int whence) override { return fTable.Lseek(fd, offset, whence); }
  int Fstat(int fd, struct stat* st) override { return fTable.Fstat(fd, st); }
  int Fsync(int fd) override { return fTable.Fsync(fd); }
  int Writeback(int fd, off_t offset, off_t length, bool wait) override {
    return fTable.Writeback(fd, offset, length, wait);
  }
  // A plain dup would yield a number that fTable has no record of, so duplicates are made through
  // the table too.
  int Dup(int fd) override { return fTable.Dup(fd); }

  // The descriptor record of a resolved node.
  static MappedDescriptor DescriptorFor(const DiskNode& node, int accessMode);
  // Gives a plug-in disk's descriptor record this process's instance of
  // the disk; 0 or errno.
  static int AttachPlugIn(const DiskRecord& disk, MappedDescriptor* d);

 private:
  // Gets an entry only after every step of Open or Adopt that can fail, so a failed call leaves
  // nothing to remove.
  MappedDescriptorTable fTable;
};
