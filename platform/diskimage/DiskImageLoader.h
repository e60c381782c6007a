// The disk-image framework's loader: finds the plug-in bundles in the
// framework's Contents/PlugIns folder (private frameworks folder under the
// platform root), makes an instance of each one registered for the
// disk-image plug-in type, lets each probe the image (1000 wins), opens the
// image with the winner and reads its sectors through SectorCount64 and
// Read64. Processes that load plug-ins export the platform's calls to them
// (halvik_plugin_host in CMake).
//
// A preview description file is checked here before any plug-in sees it:
// see PreviewDescriptionProblem.
#pragma once

#include <memory>
#include <string>

#include "platform/diskimage/DiskImagePlugIn.h"

// Why a preview description file must not be opened, or "" when it may:
// unreadable, a header that fails the format's checks, a block size that is
// not a power of two from 512 to 64 KiB, or a device path that is not a raw
// node of the disk namespace (never a plain file) or is a plug-in disk's.
std::string PreviewDescriptionProblem(const std::string& hostPath);

// Host folders of the installed framework and of its plug-ins.
std::string DiskImageFrameworkFolder();
std::string DiskImagePlugInsFolder();

class DiskImagePlugInDisk {
 public:
  // Opens an image file (a host path). 0 or an error number (Darwin errno,
  // or the plug-in's result) with a message: ENOENT for no framework,
  // EFTYPE when no plug-in takes the image. `diskImageClass`, when given,
  // goes to the probes as "diskimage-class".
  static int Open(const std::string& hostPath, std::unique_ptr<DiskImagePlugInDisk>* disk, std::string* message,
                  const char* diskImageClass = nullptr);
  ~DiskImagePlugInDisk();
  DiskImagePlugInDisk(const DiskImagePlugInDisk&) = delete;
  DiskImagePlugInDisk& operator=(const DiskImagePlugInDisk&) = delete;

  UInt64 SectorCount64() const;
  // 512-byte sectors into the buffer; 0 or the plug-in's error.
  int Read64(UInt64 firstSector, UInt64 count, void* buffer, UInt64* sectorsRead);
  // The winning plug-in's key name ("" when it has none).
  std::string KeyName() const;

 private:
  DiskImagePlugInDisk() = default;
  void* fInstance = nullptr;
  DiskImagePlugInInterface* fTable = nullptr;
  DIBackingStoreRef fStore = nullptr;
};
