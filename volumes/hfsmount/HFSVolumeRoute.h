// The POSIX seam's route for paths under the mount point of an HFS or HFS
// Plus volume the suite mounted, and for the descriptors opened there: the
// files are the volume's, served by its File Manager back-end. A
// descriptor is a real reserved descriptor number (of /dev/null) with its
// file, fork and position in a side table; "<file>/..namedfork/rsrc" names
// a file's resource fork. Directory streams are the route's own.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/posix/PosixRoute.h"
#include "volumes/hfsmount/HFSFileVolume.h"
#include "volumes/hfsmount/HFSForkAccess.h"

class HFSVolumeRoute : public seam::Route {
 public:
  bool Serves(const char* path) const override;

  int Open(const char* path, int flags, mode_t mode) override;
  int Stat(const char* path, struct stat* st) override;
  int Access(const char* path, int mode) override;
  int Chown(const char* path, uid_t owner, gid_t group) override;
  int Chmod(const char* path, mode_t mode) override;
  int Unlink(const char* path) override;
  int Mkdir(const char* path, mode_t mode) override;
  int Rmdir(const char* path) override;
  int Rename(const char* from, const char* to) override;
  DIR* Opendir(const char* path) override;
  struct dirent* Readdir(DIR* dir) override;
  int Closedir(DIR* dir) override;

  int Close(int fd) override;
  ssize_t Read(int fd, void* buf, size_t count) override;
  ssize_t Write(int fd, const void* buf, size_t count) override;
  ssize_t Pread(int fd, void* buf, size_t count, off_t offset) override;
  ssize_t Pwrite(int fd, const void* buf, size_t count, off_t offset) override;
  off_t Lseek(int fd, off_t offset, int whence) override;
  int Fstat(int fd, struct stat* st) override;
  int Fsync(int fd) override;
  int Ftruncate(int fd, off_t length) override;
  int Fchown(int fd, uid_t owner, gid_t group) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fcntl(int fd, int cmd, long arg) override;
  int Preallocate(int fd, darwin::Fstore* store) override;
  int Dup(int fd) override;

 private:
  // An item of a mounted volume named by a path.
  struct Item {
    std::shared_ptr<HFSFileVolume> volume;
    HFSCatalogNodeID nodeID = 0;
    bool folder = false;
    size_t fork = kHFSDataForkIndex;
  };
  struct OpenFile {
    Item item;
    int flags = 0;  // access mode and status flags
    std::shared_ptr<HFSForkAccess> access;  // null for a folder
    std::shared_ptr<UInt64> position = std::make_shared<UInt64>(0);
  };

  // 0 or a Linux errno: ENOENT when the item is missing (its folder's ID
  // then in *parentID and its name in *leaf when asked).
  int Resolve(const char* path, Item* item, HFSCatalogNodeID* parentID = nullptr, std::u16string* leaf = nullptr);
  bool Find(int fd, OpenFile* file);
  int FillStat(const Item& item, struct stat* st);
  int SetOwnership(const Item& item, const uid_t* owner, const gid_t* group, const mode_t* mode);
  bool IsOpen(const Item& item);
  ssize_t Transfer(int fd, void* buf, size_t count, const off_t* at, bool write);

  std::mutex fMutex;
  std::map<int, OpenFile> fFiles;
};
