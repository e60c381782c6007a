// Shared pieces of the device tests: a private platform root with the
// registry's fixture and disk state reset around each test, attaching
// images, finding their devices, and reading mmls's view of a map.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZBasicDevice.h"

namespace devicetest {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches an image file as a disk; its disk number.
  int Attach(const std::string& path, uint32_t blockSize = 512, bool readOnly = false);
  // The opened disk-image device of disk N (the caller releases it), or null.
  ZBasicDevice* ImageDevice(int diskNumber);

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  long ioBaseline = 0;
};

// A row of `mmls -t mac`: the map entry (slot + 1), start, length, type.
struct MmlsRow {
  int entry;
  uint64_t start, length;
  std::string type;
};
// The entries mmls lists (meta and unallocated rows left out) for a map in
// blocks of `blockSize` bytes; its units in `unit`.
std::vector<MmlsRow> Mmls(const std::string& image, uint32_t blockSize, uint32_t* unit);

// `parted mklabel mac` image of `megabytes` with the given mkpart arguments
// (name, file system, start, end per partition). False when parted is missing.
bool MakePartedImage(const std::string& path, int megabytes, const std::vector<std::vector<std::string>>& parts);

// The bytes of a length-prefixed string.
std::string Text(const unsigned char* s);

}  // namespace devicetest
