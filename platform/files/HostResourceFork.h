// The resource fork of a host file: the resource entry of the file's
// AppleDouble companion, found by the file's current path at each call so
// that it follows the file through renames and moves.
#pragma once

#include <functional>
#include <string>

#include "platform/files/ForkAccess.h"

class HostResourceFork : public ForkAccess {
 public:
  // `currentPath` answers the file's path now, or an error when it is gone.
  explicit HostResourceFork(std::function<OSErr(std::string*)> currentPath) : fCurrentPath(std::move(currentPath)) {}
  OSErr Read(UInt64 offset, size_t count, void* buffer, size_t* actual) override;
  OSErr Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) override;
  OSErr GetSize(UInt64* size) override;
  OSErr SetSize(UInt64 size) override;
  OSErr GetPhysicalSize(UInt64* size) override;
  OSErr Flush() override { return noErr; }

 private:
  std::function<OSErr(std::string*)> fCurrentPath;
};
