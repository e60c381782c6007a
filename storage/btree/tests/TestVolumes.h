// Just enough of HFS and HFS Plus volumes for tests to reach their special
// files: the Apple partition map's HFS partition, the HFS Plus volume
// header's fork data and the HFS master directory block's extent records,
// views of an image over a list of allocation-block runs, and the output of
// the independent readers (sleuthkit's fls and istat, hfsutils' hls).
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/io/ZIO.h"
#include "storage/io/ZMultiRangeIO.h"

namespace btreetest {

typedef std::vector<std::pair<UInt32, UInt32>> Runs;  // (start block, block count)

// Bytes at a position of a store; empty when they cannot all be read.
inline std::vector<UInt8> ReadBytes(ZIO* io, UInt64 position, UInt32 count) {
  std::vector<UInt8> bytes(count);
  UInt32 got = 0;
  if (io->ReadAt(bytes.data(), position, count, &got) != noErr || got != count) bytes.clear();
  return bytes;
}

// The byte offset of the first partition of the type in an Apple partition
// map, or 0 when there is none.
inline UInt64 ApplePartitionOffset(ZIO* image, const std::string& type) {
  const std::vector<UInt8> block0 = ReadBytes(image, 0, 512);
  if (block0.size() != 512 || !IsDriverDescriptor(block0.data())) return 0;
  const UInt32 blockSize = DriverDescriptorBlockSize(block0.data());
  for (UInt32 entry = 1; entry < 64; entry++) {
    const std::vector<UInt8> e = ReadBytes(image, UInt64(entry) * blockSize, kMapEntrySize);
    if (e.size() != kMapEntrySize || !IsMapEntry(e.data())) break;
    if (MapEntryTypeIs(e.data(), type.c_str())) return UInt64(MapEntryPhysicalStart(e.data())) * blockSize;
    if (entry >= MapEntryCount(e.data())) break;
  }
  return 0;
}

// The runs of an on-disk extent record (count pairs of width 2 or 4).
inline Runs RecordRuns(const UInt8* record, int count, int width) {
  Runs runs;
  for (int i = 0; i < count; i++) {
    const UInt8* p = record + 2 * width * i;
    const UInt32 start = width == 2 ? GetBE16(p + kHFSExtentStartBlock) : GetBE32(p + kHFSPlusExtentStartBlock);
    const UInt32 blocks = width == 2 ? GetBE16(p + kHFSExtentBlockCount) : GetBE32(p + kHFSPlusExtentBlockCount);
    if (blocks != 0) runs.push_back({start, blocks});
  }
  return runs;
}

struct PlusVolume {
  UInt32 blockSize = 0;
  // Fork data of the special files (80 bytes each).
  std::vector<UInt8> extentsFork, catalogFork, attributesFork;
};

inline bool ReadPlusVolumeHeader(ZIO* image, UInt64 volumeOffset, PlusVolume* out) {
  const std::vector<UInt8> h = ReadBytes(image, volumeOffset + kHFSHeaderOffset, kHFSHeaderSize);
  if (h.size() != kHFSHeaderSize) return false;
  const UInt16 signature = HFSHeaderSignature(h.data());
  if (signature != kHFSPlusSigWord && signature != kHFSXSigWord) return false;
  out->blockSize = GetBE32(h.data() + kVHBlockSize);
  auto fork = [&](UInt32 at) { return std::vector<UInt8>(h.begin() + at, h.begin() + at + kHFSPlusForkDataSize); };
  out->extentsFork = fork(kVHExtentsFile);
  out->catalogFork = fork(kVHCatalogFile);
  out->attributesFork = fork(kVHAttributesFile);
  return out->blockSize != 0;
}

struct HfsVolume {
  UInt32 blockSize = 0;       // allocation block size
  UInt64 firstBlock = 0;      // byte offset of allocation block 0
  std::vector<UInt8> extentsRecord, catalogRecord;  // 12 bytes each
};

inline bool ReadMasterDirectoryBlock(ZIO* image, UInt64 volumeOffset, HfsVolume* out) {
  const std::vector<UInt8> m = ReadBytes(image, volumeOffset + kHFSHeaderOffset, kHFSHeaderSize);
  if (m.size() != kHFSHeaderSize || HFSHeaderSignature(m.data()) != kHFSSigWord) return false;
  out->blockSize = GetBE32(m.data() + kMDBAlBlkSiz);
  out->firstBlock = volumeOffset + UInt64(GetBE16(m.data() + kMDBAlBlSt)) * kHFSSectorSize;
  out->extentsRecord.assign(m.begin() + kMDBXTExtRec, m.begin() + kMDBXTExtRec + kHFSExtentRecordSize);
  out->catalogRecord.assign(m.begin() + kMDBCTExtRec, m.begin() + kMDBCTExtRec + kHFSExtentRecordSize);
  return out->blockSize != 0;
}

// A view of the image made of allocation-block runs; the caller holds it.
inline ZMultiRangeIO* RunsView(ZIO* image, UInt64 firstBlock, UInt32 blockSize, const Runs& runs) {
  std::vector<IORange> ranges;
  for (const auto& r : runs) ranges.push_back({firstBlock + UInt64(r.first) * blockSize, UInt64(r.second) * blockSize});
  ZMultiRangeIO* view = nullptr;
  EXPECT_EQ(ZMultiRangeIO::Create(&view, image, UInt32(ranges.size()), ranges.data()), noErr);
  return view;
}

// The bytes of a fork: its runs, cut to the logical size.
inline std::string ForkBytes(ZIO* image, UInt64 firstBlock, UInt32 blockSize, const Runs& runs, UInt64 size) {
  std::string bytes;
  for (const auto& r : runs) {
    const std::vector<UInt8> b =
        ReadBytes(image, firstBlock + UInt64(r.first) * blockSize, UInt32(UInt64(r.second) * blockSize));
    bytes.append(b.begin(), b.end());
  }
  if (bytes.size() > size) bytes.resize(size_t(size));
  return bytes;
}

// Neighbouring runs merged, as a reader may list them.
inline Runs Coalesced(const Runs& runs) {
  Runs out;
  for (const auto& r : runs) {
    if (!out.empty() && UInt64(out.back().first) + out.back().second == r.first)
      out.back().second += r.second;
    else
      out.push_back(r);
  }
  return out;
}

// UTF-8 of a name as the readers print it: control characters as '^'.
inline std::string PrintedName(const UniChar* units, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; i++) {
    UInt32 c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c < 0x20) {
      out += '^';
    } else if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// --- sleuthkit ---------------------------------------------------------------

struct ListedFile {
  char type = 0;  // 'r' file, 'd' folder, 'l' link
  UInt32 id = 0;
  std::string path;  // from the root, '/' between names
};

// "r/r 19:\ta_directory/a_file" lines of fls -r -p.
inline std::vector<ListedFile> ParseFls(const std::string& text) {
  std::vector<ListedFile> files;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(":\t");
    if (line.size() < 5 || line[1] != '/' || colon == std::string::npos) continue;
    ListedFile f;
    f.type = line[2];
    f.id = UInt32(std::stoul(line.substr(4, colon - 4)));
    f.path = line.substr(colon + 2);
    files.push_back(f);
  }
  return files;
}

struct ReaderAttribute {
  std::string type;  // DATA, RSRC, ExATTR, DFLT
  std::string id;    // "4352-0": the attribute's address for icat
  std::string name;
  UInt64 size = 0;
  Runs runs;
};

// The "Attributes:" part of istat -r: each attribute line and its runs.
inline std::vector<ReaderAttribute> ParseIstatAttributes(const std::string& text) {
  std::vector<ReaderAttribute> attributes;
  std::istringstream in(text);
  std::string line;
  bool inAttributes = false;
  while (std::getline(in, line)) {
    if (line.rfind("Attributes:", 0) == 0) {
      inAttributes = true;
      continue;
    }
    if (!inAttributes) continue;
    if (line.rfind("Type: ", 0) == 0) {
      ReaderAttribute a;
      std::istringstream words(line.substr(6));
      std::string id;
      words >> a.type >> id;
      a.id = id.substr(1, id.size() - 2);
      const size_t name = line.find("Name: ");
      const size_t nameEnd = line.find("   ", name);
      if (name != std::string::npos) a.name = line.substr(name + 6, nameEnd - name - 6);
      const size_t size = line.find("size: ");
      if (size != std::string::npos) a.size = std::stoull(line.substr(size + 6));
      attributes.push_back(a);
    } else if (line.find("Starting address: ") != std::string::npos && !attributes.empty()) {
      const size_t start = line.find("Starting address: ") + 18;
      const size_t length = line.find("length: ") + 8;
      attributes.back().runs.push_back(
          {UInt32(std::stoul(line.substr(start))), UInt32(std::stoul(line.substr(length)))});
    }
  }
  return attributes;
}

// --- hfsutils ----------------------------------------------------------------

// hls -a -R -1: the root's names, then for each folder a ":path:" line and
// its names, sections apart by blank lines. Answers (folder path, name).
inline std::vector<std::pair<std::string, std::string>> ParseHls(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> names;
  std::istringstream in(text);
  std::string line, folder = ":";
  bool sectionStart = true;
  while (std::getline(in, line)) {
    if (line.empty()) {
      sectionStart = true;
      continue;
    }
    if (sectionStart && line.size() > 1 && line.front() == ':' && line.back() == ':') {
      folder = line;
      sectionStart = false;
      continue;
    }
    sectionStart = false;
    names.push_back({folder, line});
  }
  return names;
}

}  // namespace btreetest
