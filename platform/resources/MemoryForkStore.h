// A resource fork held in memory: the system resource file, tests and the
// fuzzer. The bytes are shared with whoever made the store, so that a test
// can look at what an update wrote.
#pragma once

#include <memory>

#include "platform/resources/ResourceForkStore.h"

class MemoryForkStore : public ResourceForkStore {
 public:
  MemoryForkStore(std::shared_ptr<std::vector<uint8_t>> bytes, bool writable)
      : fBytes(std::move(bytes)), fWritable(writable) {}

  OSErr ReadAll(std::vector<uint8_t>* bytes) override;
  OSErr WriteAll(const std::vector<uint8_t>& bytes) override;
  bool IsWritable() const override { return fWritable; }
  std::string Identity() const override { return std::string(); }

 private:
  std::shared_ptr<std::vector<uint8_t>> fBytes;
  bool fWritable;
};
