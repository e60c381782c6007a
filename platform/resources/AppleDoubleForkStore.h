// A host file's resource fork, kept in its AppleDouble companion "._name".
// A file without a companion, or whose companion has no resource fork entry,
// has an empty resource fork.
#pragma once

#include <memory>
#include <string>

#include "platform/resources/ResourceForkStore.h"

class AppleDoubleForkStore : public ResourceForkStore {
 public:
  // The file itself must exist (fnfErr). Write permission needs the file
  // and its companion (or, without one, the folder) to be writable;
  // fsCurPerm falls back to read-only, other write permissions give permErr.
  static OSErr Open(const std::string& path, SInt8 permission, std::unique_ptr<ResourceForkStore>* store);

  OSErr ReadAll(std::vector<uint8_t>* bytes) override;
  OSErr WriteAll(const std::vector<uint8_t>& bytes) override;
  bool IsWritable() const override { return fWritable; }
  std::string Identity() const override { return fIdentity; }

 private:
  AppleDoubleForkStore(std::string path, bool writable, std::string identity);
  std::string fPath;
  bool fWritable;
  std::string fIdentity;
};
