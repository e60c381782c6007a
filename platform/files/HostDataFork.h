// The data fork of a host file: the file itself, through an open descriptor,
// so it follows the file through renames and moves.
#pragma once

#include "platform/files/ForkAccess.h"

class HostDataFork : public ForkAccess {
 public:
  explicit HostDataFork(int fd) : fFd(fd) {}
  ~HostDataFork() override;
  HostDataFork(const HostDataFork&) = delete;
  HostDataFork& operator=(const HostDataFork&) = delete;
  OSErr Read(UInt64 offset, size_t count, void* buffer, size_t* actual) override;
  OSErr Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) override;
  OSErr GetSize(UInt64* size) override;
  OSErr SetSize(UInt64 size) override;
  OSErr GetPhysicalSize(UInt64* size) override;
  OSErr Flush() override;

 private:
  int fFd;
};
