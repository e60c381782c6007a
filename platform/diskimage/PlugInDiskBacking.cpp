// Installs the disk namespace's opener of plug-in image disks in every
// program that links the loader: a plug-in instance of this process on the
// description, whose read call answers each read of the disk for the
// sectors it asks (see PlugInImageDisk.h).
#include <errno.h>

#include <limits>
#include <memory>

#include "platform/diskimage/DiskImageLoader.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/DarwinErrno.h"

extern "C" {
int halvik_plugin_disks_anchor = 0;
}

namespace {

int LinuxError(int darwinError) {
  switch (darwinError) {
    case darwin::kENOENT: return ENOENT;
    case darwin::kEINVAL: return EINVAL;
    case darwin::kEACCES: return EACCES;
    case darwin::kEPERM: return EPERM;
    case darwin::kENOMEM: return ENOMEM;
    default: return EIO;
  }
}

class PlugInInstanceReader : public PlugInDiskReader {
 public:
  explicit PlugInInstanceReader(std::unique_ptr<DiskImagePlugInDisk> disk)
      : fDisk(std::move(disk)), fSectors(fDisk->SectorCount64()) {}
  uint64_t SectorCount() const override { return fSectors; }
  // Every sector asked, or EIO: a short answer is never taken for the disk's.
  int ReadSectors(uint64_t first, uint64_t count, void* buffer) override {
    if (first > fSectors || count > fSectors - first) return EIO;
    UInt64 got = 0;
    int e = fDisk->Read64(first, count, buffer, &got);
    return e == 0 && got == count ? 0 : EIO;
  }

 private:
  std::unique_ptr<DiskImagePlugInDisk> fDisk;
  const UInt64 fSectors;
};

int OpenThroughPlugIn(const std::string& descriptionPath, std::unique_ptr<PlugInDiskReader>* reader) {
  reader->reset();
  std::unique_ptr<DiskImagePlugInDisk> disk;
  std::string message;
  if (int e = DiskImagePlugInDisk::Open(descriptionPath, &disk, &message)) return LinuxError(e);
  if (disk->SectorCount64() > UInt64(std::numeric_limits<off_t>::max()) / 512) return EFBIG;
  *reader = std::make_unique<PlugInInstanceReader>(std::move(disk));
  return 0;
}

struct Install {
  Install() { DiskNamespace::SetPlugInOpener(&OpenThroughPlugIn); }
} gInstall;

}  // namespace
