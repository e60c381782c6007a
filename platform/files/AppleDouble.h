// The AppleDouble companion of a host file: "._name" beside "name", holding
// the file's Finder information and resource fork in the published
// AppleDouble layout (header, entry table, entries).
//
// The resource fork entry is always kept last, so that it can be read and
// written in place and grown by extending the companion. Entries we do not
// use are kept as they are when the companion is rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace appledouble {

constexpr uint32_t kMagic = 0x00051607;
constexpr uint32_t kVersion = 0x00020000;
constexpr uint32_t kEntryDataFork = 1;
constexpr uint32_t kEntryResourceFork = 2;
constexpr uint32_t kEntryRealName = 3;
constexpr uint32_t kEntryFileDates = 8;
constexpr uint32_t kEntryFinderInfo = 9;
constexpr size_t kFinderInfoSize = 32;

// "dir/._name" for "dir/name" (a name without a folder gives "._name").
std::string CompanionPath(const std::string& path);
// Whether a name is itself a companion ("._..."); such names are hidden.
bool IsCompanionName(const std::string& name);

struct Entry {
  uint32_t id = 0;
  uint64_t offset = 0;
  uint64_t length = 0;
};

// The parsed entry table of one companion.
struct Info {
  bool present = false;       // the companion exists and is well formed
  uint8_t finderInfo[kFinderInfoSize] = {};  // zeros when there is none
  bool hasResourceFork = false;
  uint64_t resourceOffset = 0;
  uint64_t resourceLength = 0;
  std::vector<Entry> entries;
};

// Reads the companion of `path`. Returns 0 (info.present false when there is
// no companion), or a Linux errno; a malformed companion gives EINVAL.
int Read(const std::string& path, Info* info);

// Writes the 32 bytes of Finder information, creating the companion if needed.
int WriteFinderInfo(const std::string& path, const uint8_t finderInfo[kFinderInfoSize]);

// Resource fork access in place. Reads past the end give fewer bytes.
int ReadResourceFork(const std::string& path, uint64_t offset, void* buf, size_t count, size_t* actual);
int WriteResourceFork(const std::string& path, uint64_t offset, const void* buf, size_t count);
int SetResourceForkLength(const std::string& path, uint64_t length);
// The whole resource fork (empty when there is none).
int ReadWholeResourceFork(const std::string& path, std::vector<uint8_t>* bytes);
// Replaces the whole resource fork.
int WriteWholeResourceFork(const std::string& path, const std::vector<uint8_t>& bytes);

// Any other entry (not the Finder information or the resource fork), such
// as the file dates (entry 8: creation, modification, backup and access
// dates, signed seconds from 2000-01-01 00:00 GMT). ReadEntry gives an
// empty vector and found false when the entry or the companion is missing.
int ReadEntry(const std::string& path, uint32_t id, std::vector<uint8_t>* bytes, bool* found);
// Replaces or adds the entry, creating the companion if needed.
int WriteEntry(const std::string& path, uint32_t id, const std::vector<uint8_t>& bytes);
constexpr size_t kFileDatesSize = 16;
constexpr int32_t kUnknownFileDate = INT32_MIN;

// Moves or removes the companion together with its file. Missing companions are fine.
int RenameCompanion(const std::string& from, const std::string& to);
int RemoveCompanion(const std::string& path);

}  // namespace appledouble
