// Helpers of the scan tests: volumes opened over image files as the scan
// sees them (no mount), and the scan trees read back as plain values.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "recovery/engine/JmScavenge.h"

class ZIO;
class ZMacFsVolume;

namespace scantest {

// An HFS or HFS Plus volume (a wrapper opens as its HFS Plus volume) over
// an image file; read-only unless asked. Released when it goes.
class ImageVolume {
 public:
  explicit ImageVolume(const std::string& path, bool writable = false);
  ~ImageVolume();
  ImageVolume(const ImageVolume&) = delete;
  ImageVolume& operator=(const ImageVolume&) = delete;
  bool ok() const { return fVolume != nullptr; }
  ZMacFsVolume* get() const { return fVolume; }
  ZMacFsVolume* operator->() const { return fVolume; }
  ZIO* store() const { return fStore; }
  OSErr error() const { return fError; }

 private:
  ZIO* fStore = nullptr;
  ZMacFsVolume* fVolume = nullptr;
  OSErr fError = 0;
};

// An item of the scan catalog tree.
struct ScannedItem {
  UInt32 id = 0;
  UInt32 parent = 0;
  UInt16 kind = 0;
  std::u16string name;
  UInt64 dataSize = 0;
  UInt64 rsrcSize = 0;
  bool marked = false;  // extents on used blocks
  UInt8 position = 0;
};

// Every item by ID.
std::map<UInt32, ScannedItem> ScannedItems(const JmScavenge& scan);
// The runs (first block, count) of each (file ID, fork), in file order.
typedef std::vector<std::pair<UInt32, UInt32>> ScannedRuns;
std::map<std::pair<UInt32, UInt8>, ScannedRuns> ScannedExtents(const JmScavenge& scan);
// The item found under a path of names from the root ("a/b/c"); null when none.
const ScannedItem* FindByPath(const std::map<UInt32, ScannedItem>& items, const std::string& path);

std::u16string U16(const std::string& ascii);

}  // namespace scantest
