// Helpers of the formatter tests: image files formatted through the
// library, the special files read back out of them, and the trees of those
// files loaded and checked with the B-tree test checker.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZHandleIO.h"
#include "volumes/hfs/HFSFormatter.h"

namespace volumetest {

// A sparse image file of that length.
inline bool MakeImage(const std::string& path, UInt64 length) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, off_t(length)) == 0;
  ::close(fd);
  return ok;
}

// Formats `bytes` bytes of the image from `offset`.
inline OSErr FormatImage(const std::string& path, const HFSFormatOptions& options, UInt64 offset, UInt64 bytes,
                         HFSFormatResult* result = nullptr, std::string* problem = nullptr) {
  int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) return fnfErr;
  ZBSDFileIORef store(fd, true);
  HFSFormatter formatter(options);
  OSErr err = formatter.Format(store, offset, bytes);
  if (result) *result = formatter.GetResult();
  if (problem) *problem = formatter.GetProblem();
  return err;
}

inline std::vector<UInt8> ReadBytes(const std::string& path, UInt64 offset, size_t count) {
  std::vector<UInt8> bytes(count, 0);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  ssize_t n = ::pread(fd, bytes.data(), count, off_t(offset));
  ::close(fd);
  if (n != ssize_t(count)) return {};
  return bytes;
}

// The text after `label` up to the end of its line in a program's output;
// "<missing>" when the label does not occur.
inline std::string Field(const std::string& output, const std::string& label) {
  size_t at = output.find(label);
  if (at == std::string::npos) return "<missing>";
  at += label.size();
  return output.substr(at, output.find('\n', at) - at);
}

inline size_t CountLinesEndingWith(const std::string& text, const std::string& ending) {
  std::istringstream in(text);
  size_t n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0) n++;
  return n;
}

// A tree opened over a copy of its file's bytes.
struct LoadedTree {
  std::unique_ptr<ZIOBTree> tree;
  OSErr error = noErr;
};

typedef OSErr (*TreeOpener)(ZIOBTree** outTree, ZIO* file, UInt8 cacheSizeClass);

inline LoadedTree LoadTree(const std::vector<UInt8>& fileBytes, TreeOpener open) {
  LoadedTree loaded;
  ZHandleIORef file(0);
  UInt32 moved = 0;
  if ((loaded.error = file->WriteAt(fileBytes.data(), 0, UInt32(fileBytes.size()), &moved))) return loaded;
  ZIOBTree* tree = nullptr;
  loaded.error = open(&tree, file, 0);
  loaded.tree.reset(tree);
  return loaded;
}

// The structure checks of the test checker, and every leaf record accepted
// by the tree's key descriptor at its stored length.
inline ::testing::AssertionResult TreeIsSound(ZBTree& tree) {
  if (auto r = btreetest::CheckTreeInvariants(tree); !r) return r;
  std::vector<std::vector<UInt8>> records;
  if (auto r = btreetest::CollectLeafRecords(tree, &records); !r) return r;
  for (size_t i = 0; i < records.size(); i++) {
    UInt16 length = UInt16(records[i].size());
    if (OSErr err = tree.GetRecordDescriptor()->ValidateLeafRecord(records[i].data(), &length))
      return ::testing::AssertionFailure() << "leaf record " << i << " refused: " << err;
    if (length != records[i].size())
      return ::testing::AssertionFailure() << "leaf record " << i << " of " << records[i].size()
                                           << " bytes, its type prescribes " << length;
  }
  return ::testing::AssertionSuccess();
}

// The raw fields of a tree's header node, for what the tree classes do not keep.
struct TreeHeaderBytes {
  UInt32 clumpSize;
  UInt8 btreeType;
  UInt8 keyCompareType;
  UInt32 attributes;
  UInt16 maxKeyLength;
};

inline TreeHeaderBytes ReadTreeHeaderBytes(const std::vector<UInt8>& file) {
  const UInt8* h = file.data() + kHeaderRecordOffset;
  return {GetBE32(h + kHdrClumpSize), h[kHdrBTreeType], h[kHdrKeyCompareType], GetBE32(h + kHdrAttributes),
          GetBE16(h + kHdrMaxKeyLength)};
}

}  // namespace volumetest
