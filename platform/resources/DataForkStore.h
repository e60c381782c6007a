// A resource file kept in the data fork of a host file: how the suite's own
// resource files (the output of rez) and other flat resource files are
// stored. The descriptor stays open while the file is open, so a write-back
// reaches the file that was opened even when its name changes.
#pragma once

#include <memory>
#include <string>

#include "platform/resources/ResourceForkStore.h"

class DataForkStore : public ResourceForkStore {
 public:
  // Opens `path` with a File Manager permission: fsRdPerm read-only,
  // fsCurPerm read-write when allowed and else read-only, the others
  // read-write (permErr when that is not allowed).
  static OSErr Open(const std::string& path, SInt8 permission, std::unique_ptr<ResourceForkStore>* store);
  ~DataForkStore() override;

  OSErr ReadAll(std::vector<uint8_t>* bytes) override;
  OSErr WriteAll(const std::vector<uint8_t>& bytes) override;
  bool IsWritable() const override { return fWritable; }
  std::string Identity() const override { return fIdentity; }

 private:
  DataForkStore(int fd, bool writable, std::string identity);
  int fFd;
  bool fWritable;
  std::string fIdentity;
};
