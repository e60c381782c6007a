// Writes a new, empty HFS Plus volume (plain or inside an HFS wrapper) or
// HFS volume over a range of a byte store: boot blocks, volume header or
// master directory block and their alternates, the allocation bitmap with
// the used blocks set, an empty extents tree, a catalog holding the root
// folder and its thread, and (HFS Plus) an empty attributes tree.
//
// The range's old contents elsewhere are left alone, except that the first
// three sectors are cleared before anything else is written and the headers
// are written last: a format that fails part way leaves no header that
// describes structures it overwrote.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class ZIO;

enum class HFSVolumeKind {
  kHFSPlus,         // plain HFS Plus
  kHFSPlusWrapped,  // HFS Plus inside an HFS wrapper
  kHFS,             // HFS (standard)
};

struct HFSFormatOptions {
  HFSVolumeKind kind = HFSVolumeKind::kHFSPlus;
  std::string name = "untitled";  // UTF-8, as given
  // Allocation block size of the HFS Plus volume, or of the HFS volume.
  // 0: 4096 for HFS Plus (larger only when a volume needs more than 2^32 - 1
  // blocks); for HFS the smallest multiple of 512 that keeps the volume
  // within 65,535 blocks.
  UInt32 blockSize = 0;
  // Node sizes of the HFS Plus catalog and extents trees: powers of two up
  // to 32768, the catalog's from 4096, the extents' from 512. 0: 4096 for
  // the extents tree, for the catalog 4096 (8192 from 1 GiB).
  UInt32 catalogNodeSize = 0;
  UInt32 extentsNodeSize = 0;
  // Creation time in Unix seconds; negative: now.
  SInt64 createTime = -1;
  // Owner, group and permission bits of the HFS Plus root folder.
  UInt32 ownerID = 0;
  UInt32 groupID = 0;
  UInt16 rootMode = 0755;
};

// What the last successful Format wrote.
struct HFSFormatResult {
  // The HFS Plus volume (kHFSPlus, kHFSPlusWrapped) or the HFS volume.
  UInt32 blockSize = 0;
  UInt32 totalBlocks = 0;
  UInt32 freeBlocks = 0;
  // With a wrapper: where the HFS Plus volume lies in the range, and the
  // wrapper's own geometry.
  UInt64 embeddedOffset = 0;
  UInt64 embeddedBytes = 0;
  UInt32 wrapperBlockSize = 0;
  UInt32 wrapperBlocks = 0;
};

class HFSFormatter {
 public:
  // HFS volumes hold at most this many bytes; a wrapper may be larger.
  static constexpr UInt64 kMaxHFSBytes = 2ull << 30;

  explicit HFSFormatter(const HFSFormatOptions& options) : fOptions(options) {}

  // Formats volumeBytes bytes of the store from byte `offset` (the length is
  // used in whole 512-byte sectors). 0, or bdNamErr for a name the format
  // cannot hold, paramErr for an unusable block size or geometry, dskFulErr
  // for a range too small or too large for the format, or the store's error;
  // GetProblem then says why in words.
  OSErr Format(ZIO* store, UInt64 offset, UInt64 volumeBytes);

  // The name and block size checks of Format, without a store: a caller can
  // refuse options before it creates or opens anything.
  OSErr CheckOptions();

  const std::string& GetProblem() const { return fProblem; }
  const HFSFormatResult& GetResult() const { return fResult; }

 private:
  struct Embedding;

  // With checkOnly, only the geometry is checked and nothing is written.
  OSErr FormatHFSPlus(ZIO* store, UInt64 offset, UInt64 volumeBytes, UInt32 blockSize, const std::u16string& name,
                      bool checkOnly = false);
  OSErr FormatHFS(ZIO* store, UInt64 offset, UInt64 volumeBytes, UInt32 blockSize, const UInt8* name,
                  Embedding* embedding);
  OSErr Fail(OSErr err, const std::string& problem);
  OSErr StoreFailed(OSErr err, const char* what);

  HFSFormatOptions fOptions;
  std::string fProblem;
  HFSFormatResult fResult;
  UInt32 fLocalTime = 0;  // 1904-based local time, for HFS dates and the HFS Plus creation date
  UInt32 fGMTTime = 0;    // 1904-based UTC, for every other HFS Plus date
};
