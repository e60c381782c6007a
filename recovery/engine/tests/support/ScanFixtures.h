// Volumes for the scan's tests and what independent readers say about them.
//
// Each fixture is an image file holding one HFS or HFS Plus volume (on its
// own, inside an Apple partition map or inside an HFS wrapper) together with
// its reference listing: every catalog item with its ID, parent, kind, name,
// fork sizes, extents and content hash, taken before any damage from
// sleuthkit (`fls -r -p`, `istat`, `icat`) for HFS Plus or from hfsutils
// (`hls -R -a -i -l`, `hcopy`) for HFS, whose extents come from our volume
// models on the undamaged image. The damage functions then break a copy in
// the ways a scan must survive and say which catalog records they destroyed.
//
// Making a fixture mounts images through the File Manager: the caller holds
// a private platform root (testsupport::ScopedPlatformRoot) for the time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ZIO;
class ZMacFsVolume;

namespace scanfix {

// ---- reference listings ------------------------------------------------------

struct ListedExtent {
  UInt32 firstBlock = 0;
  UInt32 blockCount = 0;
  bool operator==(const ListedExtent& o) const { return firstBlock == o.firstBlock && blockCount == o.blockCount; }
};

// 64-bit FNV-1a of a fork's bytes.
UInt64 ContentHash(const std::string& bytes);

struct ListedFork {
  UInt64 logicalSize = 0;
  // The fork's allocation blocks in fork order, adjacent runs merged (how
  // istat prints them).
  std::vector<ListedExtent> extents;
  UInt64 contentHash = ContentHash("");  // of the logicalSize bytes the reader gave
};

// Kinds as the scan files them.
enum : UInt16 { kListedFolder = 1, kListedFile = 2 };

struct ListedItem {
  UInt32 id = 0;
  UInt32 parentID = 0;
  UInt16 kind = kListedFolder;
  // As the catalog holds it: UTF-16 units for HFS Plus, the Mac OS Roman
  // bytes widened one by one for HFS.
  std::u16string name;
  ListedFork data, rsrc;  // files only
};

// Merges adjacent runs: the form of ListedFork::extents.
std::vector<ListedExtent> MergeRuns(const std::vector<ListedExtent>& extents);
// The name after the scan's cleaning: NUL and ':' become '_', except in the
// HFS Plus private data folder's name.
std::u16string CleanedName(const std::u16string& name);
std::string Printable(const std::u16string& name);

// ---- the volumes -------------------------------------------------------------

enum class VolumeSource {
  kNewfsHFSPlus,       // newfs_hfs, filled through the File Manager
  kNewfsHFS,           // newfs_hfs -h, filled through the File Manager
  kHformat,            // hformat, hmkdir, hcopy -r
  kSampleDiskHFSPlus,  // the sample disk's HFS Plus partition
  kSampleDiskHFS,      // the sample disk's HFS partition
  kWrapper,            // newfs_hfs -w, filled through the File Manager
  kMacOSX,             // a copy of the shared mac-hfsplus.raw
  kXorriso,            // xorriso -hfsplus -apm-block-size 2048: 4096- and 2048-byte nodes
  kSmallNodesHFSPlus,  // our formatter, catalog nodes of 4096 bytes and extents nodes of 512, filled through
                       // the File Manager (a catalog of two levels)
  kLargeNodesHFSPlus,  // the same with nodes of 32768 bytes in both trees
};
const char* SourceName(VolumeSource source);
// Whether the programs a source needs are here (a test skips otherwise).
bool CanMake(VolumeSource source, std::string* missing);

// Where a special file lies: its extents in allocation blocks of the volume.
struct TreeFileLayout {
  std::vector<ListedExtent> extents;  // header extents, then overflow extents
  UInt64 logicalSize = 0;
  UInt32 nodeSize = 0;
  UInt32 totalNodes = 0;
};

struct FixtureVolume {
  std::string label;
  VolumeSource source = VolumeSource::kNewfsHFSPlus;
  std::string image;  // the image file
  bool hfsPlus = true;
  // The partition the scan is given: the whole image (mapBlockSize 0) or
  // one entry (1-based mapIndex) of an Apple partition map whose blocks are
  // mapBlockSize bytes.
  UInt32 mapBlockSize = 0;
  int mapIndex = 0;
  UInt64 partitionOffset = 0;
  UInt64 partitionBytes = 0;
  // An HFS Plus volume inside an HFS wrapper starts this far into the
  // partition; 0 otherwise.
  UInt64 embeddedOffset = 0;
  // The volume the items live on (the embedded one with a wrapper).
  UInt32 blockSize = 0;
  UInt32 totalBlocks = 0;
  UInt64 allocationStart = 0;  // bytes from the volume's start to block 0 (HFS: drAlBlSt x 512)
  UInt64 volumeBytes = 0;      // of the volume the items live on
  TreeFileLayout catalog, extents;
  std::vector<ListedItem> items;  // the reference listing, root folder first
  // Items deleted while the volume was made whose records the maker leaves
  // in free catalog nodes (hfsutils does not clear the nodes it frees): a
  // scan may bring them back. ID, parent, kind, name and data size.
  std::vector<ListedItem> deletedItems;

  // Byte offsets in the image.
  UInt64 VolumeOffset() const { return partitionOffset + embeddedOffset; }
  UInt64 BlockOffset(UInt32 block) const { return VolumeOffset() + allocationStart + UInt64(block) * blockSize; }
  // Of byte `at` of a special file; ~0 when it lies beyond its extents.
  UInt64 TreeFileOffset(const TreeFileLayout& file, UInt64 at) const;
  const ListedItem* Find(UInt32 id) const;
};

// Makes the fixture's image in `folder` and its reference listing. False
// with *problem saying why.
bool MakeFixtureVolume(VolumeSource source, const std::string& folder, FixtureVolume* out, std::string* problem);

// Geometry and special files of an image's volume, without a listing.
bool DescribeVolume(const std::string& image, UInt64 partitionOffset, UInt64 partitionBytes, FixtureVolume* out,
                    std::string* problem);

// A copy of the image (sparse where the original is) for one test row.
bool CopyFixture(const FixtureVolume& from, const std::string& image, FixtureVolume* to, std::string* problem);

// A copy of a volume that lies alone in its image (mapBlockSize 0), put in
// the Apple_HFS partition of a new image with a map of 512-byte blocks, as
// a disk holds it.
bool PutInPartitionMap(const FixtureVolume& from, const std::string& image, FixtureVolume* to,
                       std::string* problem);

// The bytes of a fork read from the image through extents (at most
// logicalSize bytes).
std::string ReadThroughExtents(const FixtureVolume& volume, const std::vector<ListedExtent>& extents,
                               UInt64 logicalSize);

// The fixture's volume as the scan is given it: an HFS or HFS Plus volume
// model (a wrapper opens as its HFS Plus volume) over a read-only store of
// the partition's bytes, unmounted.
class OpenedVolume {
 public:
  explicit OpenedVolume(const FixtureVolume& volume);
  ~OpenedVolume();
  OpenedVolume(const OpenedVolume&) = delete;
  OpenedVolume& operator=(const OpenedVolume&) = delete;
  bool ok() const { return fVolume != nullptr; }
  ZMacFsVolume* get() const { return fVolume; }
  OSErr error() const { return fError; }

 private:
  ZIO* fStore = nullptr;
  ZMacFsVolume* fVolume = nullptr;
  OSErr fError = 0;
};

// ---- damage ------------------------------------------------------------------

enum class Damage {
  kNone,
  kCatalogHeaderZeroed,             // node 0 of the catalog file
  kIndexNodesZeroed,                // every index node of the catalog file
  kExtentsHeaderZeroed,             // node 0 of the extents file
  kPrimaryCatalogSizeInconsistent,  // the primary header's catalog size and blocks one block more than its extents
  kAlternateDisagrees,              // the alternate's catalog starts one block later: still consistent, but different
  kLeafNodesZeroed,                 // every third catalog leaf, from the second one on
  kBothCatalogFieldsCorrupted,      // both headers' catalog file size and extents point nowhere
  kFolderReservedID,                // the first folder with children: its folder record says ID 9
  kCatalogTenthZeroed,              // every tenth node of the catalog file after the header
  kCatalogHalfZeroed,               // every other node of the catalog file after the header
  kCatalogRandomBytes,              // random bytes over a quarter of every fifth catalog node (fixed seed)
  kFileFieldsRandom,                // random bytes over the fields of every second file record (sizes, dates,
                                    // BSD and Finder information), its key and extents kept; HFS Plus: of every
                                    // eighth file the ID too
  kExtentsFileZeroed,               // every node of the extents file, the header too
  kLeafChainLoops,                  // the middle catalog leaf links forward to the first leaf
  kPrimaryHeaderZeroed,             // the primary volume header (HFS: master directory block); the alternate stays
};
const char* DamageName(Damage damage);

// A catalog record a damage function destroyed.
struct LostRecord {
  UInt16 type = 0;  // 1 folder, 2 file, 3 folder thread, 4 file thread
  UInt32 id = 0;    // the item's ID (a thread's key ID)
};

struct DamageReport {
  std::vector<UInt32> zeroedNodes;  // of the catalog file (or the extents file's header)
  std::vector<LostRecord> lost;
};

// The ID kFolderReservedID gives the folder (its thread, children and
// listing keep the real one; the report names its folder record lost).
constexpr UInt32 kDamagedFolderReservedID = 9;

// Applies the damage to the fixture's image. False with *problem when the
// volume has nothing to damage that way (no index node, one leaf).
bool ApplyDamage(const FixtureVolume& volume, Damage damage, DamageReport* report, std::string* problem);

// Zeroes every catalog node the header's map marks free (a tree whose map
// goes on in map nodes is refused): no stale copy of a deleted record stays
// in the catalog file.
bool ZeroFreeCatalogNodes(const FixtureVolume& volume, std::string* problem);

// What a complete scan files after the damage: the listed items whose
// records survive, and for lost records what the filing rules leave (a
// folder with only its thread left is the thread, kind 3; a lost folder
// that surviving records name as parent is a placeholder, kind 7597, with
// parent 0 and no name).
struct ExpectedEntry {
  UInt32 id = 0;
  UInt32 parentID = 0;
  UInt16 kind = 0;
  std::u16string name;  // cleaned
  const ListedItem* listed = nullptr;  // files: their listing
};
std::map<UInt32, ExpectedEntry> ExpectedAfterDamage(const FixtureVolume& volume, const DamageReport& report);

// ---- helpers shared with other tests -----------------------------------------

// The HFS Plus volume's items as sleuthkit lists them: `fls -r -p`,
// `istat` and `icat` on the image, the volume `sectorOffset` sectors in.
bool ListWithSleuthkit(const std::string& image, UInt64 sectorOffset, std::vector<ListedItem>* items,
                       std::string* problem);
// The HFS volume's items as hfsutils lists them (`hls -R -a -i -l`, forks
// by `hcopy -m`), on a copy of the partition's bytes (hfsutils writes what
// it mounts); extents from our volume model on the same bytes.
bool ListWithHfsutils(const std::string& image, UInt64 partitionOffset, UInt64 partitionBytes,
                      std::vector<ListedItem>* items, std::string* problem);

}  // namespace scanfix
