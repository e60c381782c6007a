// The catalog rebuild: turns a volume scan into a new catalog tree and a new
// extents tree and writes them, with new volume headers and the allocation
// bitmap, onto the disk or, for a preview, into the virtual rebuild store.
// The format-specific work (records, tree parameters, headers) lives in the
// HFS and HFS Plus subclasses; here are the passes both share, the new
// trees' temporary home (memory, or B-tree files in the Temporary Items
// folder of another volume when memory is short) and the writer that lays a
// tree down as a compact image.
//
// Every rebuild works on its own copy of the scan's catalog tree, name list
// and used-block map: the passes change them (the root entry, renumbered
// reserved IDs, dropped duplicates, the special files' blocks), and a disk
// rebuild after a preview of the same scan must see what the preview saw.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/files/FilesTypes.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "recovery/engine/ScanRecords.h"

class JMVirtualRebuild;
class ZBTree;
class ZBTreeRecord;
class ZCompactStringList;
class ZIO;
class ZMacFsVolume;
class ZMemoryBTree;

// What a scan hands the rebuild. Nothing is retained or changed: the
// rebuild copies what it changes.
struct JmScanResults {
  ZMemoryBTree* catalogTree = nullptr;  // ScanCatalogEntry records by ID
  ZMemoryBTree* extentsTree = nullptr;  // ScanExtentEntry records
  const UInt8* usedBlockMap = nullptr;  // one bit per allocation block, MSB first
  UInt32 usedBlockMapBytes = 0;
  ZCompactStringList* nameList = nullptr;  // 16-bit length, 16-bit units, big-endian
};

// The rebuild's texts: STR# 201 items 8 to 10, STR# 203 item 1.
enum : SInt16 {
  kRebuildStringsID = 201,
  kFoundItemsNameIndex = 8,     // the folder in the root that takes lost items
  kPlaceholderBaseIndex = 9,    // base of the names of folders known only as parents
  kUnnamedRootIndex = 10,       // root name of a volume that has none
  kPreviewStringsID = 203,
  kPreviewVolumeNameIndex = 1,  // the preview volume's name
};

// The catalog is full: no ID is left for an item the rebuild must number
// (the file system's "directory full").
constexpr OSErr kRebuildOutOfIDsErr = -33;

// Node sizes and key descriptors of the two new trees. Each descriptor
// carries one reference that belongs to whoever asked for the parameters.
struct JmTreeParameters {
  UInt32 catalogNodeSize = 0;
  ZBTreeRecord* catalogDescriptor = nullptr;
  UInt32 extentsNodeSize = 0;
  ZBTreeRecord* extentsDescriptor = nullptr;
};

// What a tree image's header says about its keys.
struct TreeImageParameters {
  UInt32 nodeSize = 0;
  UInt16 maxKeyLength = 0;
  bool bigKeys = false;
  bool variableIndexKeys = false;
};

// A file the rebuild brought back shorter than its record said: part of
// a fork's extents was lost, or blocks it claimed went to a newer file.
struct JmIncompleteFile {
  UInt32 fileID = 0;  // in the new catalog
  UInt32 parentID = 0;
  HFSUniStr255 name{};
  UInt64 expected[2] = {};  // data and resource fork bytes the scan's record gave
  UInt64 kept[2] = {};      // bytes the new record holds
};

// A run of allocation blocks of a fork, at `fileStart` blocks into it.
struct JmForkRun {
  UInt32 fileStart = 0;
  UInt32 first = 0;
  UInt32 count = 0;
};

class JmCatalogRebuild {
 public:
  // A JmHfsPlusCatalogRebuild or a JmHfsCatalogRebuild for the volume (not
  // retained), or null when the volume is neither or memory is short.
  static JmCatalogRebuild* Create(ZMacFsVolume* volume, const JmScanResults& scan);

  // Destroys the new trees that still exist (a temporary file goes with
  // its tree) and the lists, then has the controller discard the preview.
  virtual ~JmCatalogRebuild();
  JmCatalogRebuild(const JmCatalogRebuild&) = delete;
  JmCatalogRebuild& operator=(const JmCatalogRebuild&) = delete;

  // --- The format's operations, in slot order -----------------------------
  // 0: estimated bytes of both new trees.
  virtual UInt64 EstimateTreeBytes() = 0;
  // 1: node sizes and new key descriptors for the catalog and extents trees.
  virtual OSErr GetTreeParameters(JmTreeParameters* parameters) = 0;
  // 2: a name for a root folder that has none, and its text encoding.
  virtual OSErr GetRootName(HFSUniStr255* name, TextEncoding* encoding) = 0;
  // 3: the folder record and its thread. When the key is taken the ID goes
  // onto the duplicate list (NoteDuplicateFolder) or 23005 is answered.
  virtual OSErr AddFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) = 0;
  // 4: the file record, its extents and (per format) its thread, numbered
  // newID when that is not 0. A taken key skips the file without an error.
  virtual OSErr AddFile(const ScanCatalogEntry& entry, const HFSUniStr255& name, UInt32 newID) = 0;
  // 5: settles one entry of the duplicate list.
  virtual OSErr ReplaceDuplicateFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) = 0;
  // 6: true unless the new catalog holds a record whose key's parent is the ID.
  virtual bool FolderIsEmpty(UInt32 folderID) = 0;
  // 7: finds or makes the found-items folder in the root; sets
  // fFoundItemsFolderID. A new folder takes its ID from NewCatalogID and
  // counts in fFolderCount like every other (placeholders are counted by
  // AddFolder alone).
  virtual OSErr MakeFoundItemsFolder() = 0;
  // 8: the first name "base name + number" not taken in the found-items
  // folder, and its text encoding.
  virtual OSErr MakeFoundItemName(HFSUniStr255* name, TextEncoding* encoding) = 0;
  // 9: every folder's valence set to its child count.
  virtual OSErr FixFolderValences() = 0;
  // 10: sizes and allocates the special files (FindFreeRun), writes both
  // headers and the bitmap; sets the three file sizes. In disk mode every
  // size is settled before the first write.
  virtual OSErr WriteVolume(bool preview) = 0;
  // 11: the preview name on the new catalog's root (preview only), whole
  // up to the volume name's limit; the root's record and thread agree.
  virtual OSErr RenameRootForPreview() = 0;

  // --- The run ----------------------------------------------------------------
  // Builds and writes the new trees: onto the disk (the volume must not be
  // mounted: fBsyErr and nothing written when it is), or into the
  // controller's virtual rebuild store, which is then made into the
  // preview image and mounted.
  OSErr Run(bool preview);
  // The new trees from the scan's entries, packed, valences fixed.
  OSErr BuildTrees(bool preview);
  OSErr CreateRoot();
  OSErr AddScannedEntries();
  OSErr PruneMissingFolders();
  OSErr RenumberReservedEntries();
  OSErr ResolveDuplicateFolders();
  OSErr CreatePlaceholderFolders();
  // Folders whose parent chains loop without reaching the root: of each
  // loop, the folder the walk up from a folder met again. AddScannedEntries
  // leaves them out and BreakParentLoops adds them under the found-items
  // folder, so that the loop and everything in it stay reachable.
  OSErr FindParentLoops();
  OSErr BreakParentLoops();
  // The preview's root name, WriteVolume, then WriteTrees.
  OSErr WriteVolumeAndTrees(bool preview);
  OSErr WriteTrees(bool preview);
  // Mounts the volume again: read-only after a preview (its errors are
  // ignored then), as usual after a disk rebuild.
  OSErr ReattachVolume(bool preview);

  // Once per record or node of every pass: turns the busy cursor and, more
  // than 45 ticks after the last one, runs one event-loop step.
  void Idle();

  // The first run of `wanted` free blocks, else the longest free run (the
  // earliest of equal ones), set in the bitmap; dskFulErr when no block is
  // free. On the disk a block counts as free only when the old volume's map
  // (SetOldMap) has it free too.
  OSErr FindFreeRun(UInt32 wanted, UInt32* outFirst, UInt32* outCount);

  // --- Header dates ------------------------------------------------------------
  // The seconds-since-1904 value of 1985-01-01 00:00.
  static constexpr UInt32 kEarliestHeaderDate = 0x985CFB00;
  // A creation date from 1985 up to now.
  static bool IsValidCreateDate(UInt32 date, UInt32 now) { return date >= kEarliestHeaderDate && date <= now; }
  // The shared rule: a valid primary goes to the alternate, else a valid
  // alternate to the primary, else both become now.
  static void ReconcileHeaderDates(UInt32* primary, UInt32* alternate, bool primaryValid, bool alternateValid,
                                   UInt32 now);
  // The rule for creation dates.
  static void ReconcileCreateDates(UInt32* primary, UInt32* alternate, UInt32 now);

  // --- Temporary trees ---------------------------------------------------
  // Makes the two empty new trees: in memory when they fit, else as
  // "JM Temp Catalog" and "JM Temp Extents" in the Temporary Items folder
  // of the writable volumes ChooseTempVolumes names, deleted with their
  // trees. Any failure of the file route falls back to memory silently;
  // only a failure of the memory trees is reported.
  OSErr CreateTempTrees();
  // estimate + estimate / 4 + 2 MB below the free temporary memory.
  bool FitsInMemory();
  // The mounted HFS or HFS Plus volumes (file-system ID 0), neither
  // hardware- nor software-locked, other than the volume being rebuilt and
  // every volume on its disk: the one with the most free bytes for the
  // catalog, the runner-up for the extents when it has within 1 MB of that.
  // Both 0 when the best has less than 4 MB free.
  void ChooseTempVolumes(FSVolumeRefNum* catalogVolume, FSVolumeRefNum* extentsVolume);

  // --- Tree images ---------------------------------------------------------
  // Bytes of the compact image of a tree: its used nodes and the map nodes
  // they need.
  UInt64 TreeImageBytes(ZBTree* tree);
  // Lays down an empty image of `size` bytes and copies the tree's nodes
  // into it. 23001 when the image would hold more than 65,535 nodes and
  // dskFulErr when the tree does not fit the size, both before anything is
  // written; a damaged tree is refused the same way.
  OSErr WriteTreeImage(ZBTree* tree, ZIO* target, UInt64 size);
  // An empty tree of size / node size nodes: the header node, zeroed nodes
  // and a map node at every map-node position (H, H + M, ...). The
  // positions come back in *positions.
  // Nodes below firstZeroed (but map nodes) are left for a copy to fill.
  OSErr WriteEmptyTreeImage(ZIO* target, const TreeImageParameters& parameters, UInt64 size,
                            std::vector<UInt32>* positions, UInt32 firstZeroed = 1);
  // Copies the tree's nodes into an empty image, breadth-first from the
  // root and numbered from 1 around the map-node positions, then fills in
  // the header record and the node map.
  OSErr CopyTreeNodes(ZBTree* tree, ZIO* target, const std::vector<UInt32>& positions);

  // A memory tree that starts with initialNodes nodes (at least 32) and,
  // when it runs out of nodes, grows by half its size; it is packed (up to
  // 3 times in a row) only when it can grow no more.
  static OSErr CreateMemoryTree(ZMemoryBTree** outTree, ZBTreeRecord* descriptor, UInt32 initialNodes,
                                UInt32 nodeSize);
  // A memory tree made so, packed, with its used nodes renumbered from 1
  // and the free nodes above them given back; any other tree is left as
  // it is. The tree stays sound whatever fails.
  static void TrimMemoryTree(ZBTree* tree);
  // Such a tree holding the source's nodes, node for node (its records in
  // the same positions).
  static OSErr CopyMemoryTree(ZMemoryBTree** outTree, ZMemoryBTree* source);

  // The map-node positions of an image of `totalNodes` nodes.
  static std::vector<UInt32> MapNodePositions(UInt32 nodeSize, UInt32 totalNodes);

  // Every file written shorter than its record said, in the order added.
  const std::vector<JmIncompleteFile>& GetIncompleteFiles() const { return fIncompleteFiles; }

  // --- State, for the tests and the subclasses --------------------------------
  ZMacFsVolume* GetVolume() const { return fVolume; }
  ZBTree* GetNewCatalogTree() const { return fNewCatalogTree; }
  ZBTree* GetNewExtentsTree() const { return fNewExtentsTree; }
  // The scan catalog tree as the passes see it (null before BuildTrees):
  // the scan's own until a pass changes it, then the rebuild's copy.
  ZMemoryBTree* GetScanCatalogTree() const { return fScanCatalogTree; }
  ZCompactStringList* GetNameList() const { return fNameList; }
  const std::vector<UInt8>& GetBitmap() const { return fBitmap; }
  UInt32 GetNextID() const { return fNextID; }
  UInt32 GetFoundItemsFolderID() const { return fFoundItemsFolderID; }
  UInt32 GetFileCount() const { return fFileCount; }
  UInt32 GetFolderCount() const { return fFolderCount; }
  UInt64 GetCatalogFileSize() const { return fCatalogFileSize; }
  UInt64 GetExtentsFileSize() const { return fExtentsFileSize; }
  UInt64 GetAllocationFileSize() const { return fAllocationFileSize; }

 protected:
  // The volume is not retained; the scan's results are copied when the
  // build starts. Block size, first block sector and block count come from
  // the volume's geometry.
  JmCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan);
  // Without scan results (the temporary-tree and image-writer tests).
  explicit JmCatalogRebuild(ZMacFsVolume* volume);

  // --- Writing onto the disk --------------------------------------------------
  // A rebuild onto the disk writes nothing until every block is settled,
  // then in an order a kill cannot turn into a third volume: the new
  // special files (HFS Plus: the allocation file too) into blocks free in
  // the old and the new map, flushed; then the primary header (HFS: with
  // the volume bitmap that follows it, in one write), flushed, which is
  // the one commit point; then the alternate. Until the primary header is
  // written the old volume is what a reader finds, untouched; after it,
  // the new one, whose alternate header at most is stale.
  //
  // The blocks the old volume uses (the formats set them): what the scan
  // found in use and the special files and allocation map of the old
  // headers.
  const UInt8* ScanMap() const { return fScan.usedBlockMap; }
  UInt32 ScanMapBytes() const { return fScan.usedBlockMapBytes; }
  void MarkOldBlocks(UInt64 first, UInt64 count);
  // Every block a map (one bit per block, most significant first; the
  // scan's or the disk's) marks used; none when the map is null.
  void MarkOldBitmap(const UInt8* map, UInt64 bytes);
  bool IsOldBlock(UInt32 block) const {
    return block / 8 < fOldMap.size() && (fOldMap[block / 8] & (0x80 >> (block % 8))) != 0;
  }
  // Writes a new tree's image into its file's runs (`volumeBase`: the byte
  // of block 0 in the volume's store); the caller flushes.
  OSErr WriteTreeToRuns(ZBTree** tree, UInt64 volumeBase, const std::vector<JmForkRun>& runs, UInt64 size);
  // The format's writes after WriteVolume planned a disk rebuild (trees,
  // map, headers); WriteVolumeAndTrees calls it instead of WriteTrees.
  virtual OSErr CommitVolume() { return paramErr; }
  bool fCommitPending = false;
  std::vector<UInt8> fOldMap;  // disk rebuilds: blocks of the old volume

  // --- Shared pieces for the subclasses ---------------------------------------
  // ++next ID; kRebuildOutOfIDsErr, nothing changed, when none is left
  // below the header's next catalog ID (next ID + 1).
  OSErr NewCatalogID(UInt32* outID);
  // Raises the next ID to `id` when that is larger.
  void NoteID(UInt32 id) {
    if (id > fNextID) fNextID = id;
  }
  // Onto the duplicate or the missing list (made on first use).
  OSErr NoteDuplicateFolder(UInt32 folderID);
  OSErr NoteMissingFolder(UInt32 folderID);
  // The name at a name-list offset, units in host order (empty when none).
  void GetScanName(UInt32 offset, HFSUniStr255* name) const;
  // Allocation bitmap: bits at or beyond the block count are never set.
  bool IsBlockUsed(UInt32 block) const;
  // Sets the blocks that lie inside the volume; false when any did not.
  bool MarkBlocksUsed(UInt64 first, UInt64 count);
  UInt32 CountUsedBlocks() const;
  // Blocks that stay where they are (reserved areas, the special files
  // that are kept, the bad-block file) set in the bitmap before any file
  // claims blocks. The default sets nothing.
  virtual OSErr ReserveKeptBlocks() { return noErr; }
  // The bad-block file's extents the scan found, as overflow records of the
  // new extents tree (its blocks are already set).
  virtual OSErr CarryBadBlockExtents() { return noErr; }
  // The scan's extents of the bad-block file, in fork order.
  OSErr ScannedBadBlockRuns(std::vector<JmForkRun>* runs) const;

  // The runs of a scanned file's fork the rebuild keeps (empty when none):
  // from file block 0 while they follow each other, lie inside the volume
  // and no newer file or kept area holds their blocks.
  const std::vector<JmForkRun>& KeptForkRuns(UInt32 entryID, UInt8 fork);
  // A scanned fork's length in the new record, from its record and the
  // blocks it keeps: the record's logical size where its kept blocks hold
  // it; else, where that size fits the record's own blocks (which fit the
  // volume), the kept blocks, the fork being cut short of that size; else
  // (a size no such fork can have) the kept blocks, cut short only of the
  // record's blocks, when they fit the volume and are more.
  struct ForkSize {
    UInt64 logical = 0;   // bytes the new record holds
    UInt64 expected = 0;  // bytes the fork should hold; above `logical` when it was cut short
  };
  ForkSize SizeFork(const ScanCatalogEntry& entry, UInt8 fork, UInt64 keptBlocks) const;
  // Once the file's record is in the new catalog: its kept runs set in the
  // bitmap, and the file listed as incomplete when a fork was cut short.
  void NoteFileAdded(const ScanCatalogEntry& entry, UInt32 fileID, const HFSUniStr255& name);
  // The entry with every field that cannot be right set as the formatter
  // sets a new item's: flags, dates, BSD information (a file that is no
  // hard link has one link) and text encoding.
  ScanCatalogEntry SoundFields(const ScanCatalogEntry& entry) const;
  // A file hard link or a folder hard link's alias.
  static bool IsHardLink(const ScanCatalogEntry& entry);
  // The ID of the HFS Plus private folder of file inodes in the scan, 0
  // when there is none.
  OSErr FindFileLinksFolder();

  // The controller's store of the preview (null when there is none).
  JMVirtualRebuild* GetVirtualRebuild() const;
  // The current time in seconds since 1904.
  static UInt32 Now();

  // Fields, in the order of the rebuild object's own layout (no on-disk
  // structure: the format words below take the subclass's meaning).
  ZMacFsVolume* fVolume;
  UInt32 fBlockCount;       // allocation blocks of the volume
  UInt32 fBlockSize;        // bytes of an allocation block
  UInt32 fFirstBlockSector;  // HFS: 512-byte sector of allocation block 0; HFS Plus 0
  ZMemoryBTree* fScanCatalogTree;  // the scan's, or the rebuild's own copy (owned)
  bool fScanTreeOwned;
  ZMemoryBTree* fScanExtentsTree;  // the scan's, read only
  ZCompactStringList* fNameList;   // the rebuild's own copy, owned
  std::vector<UInt8> fBitmap;      // ceil(block count / 8) bytes, set = in use
  ZBTree* fNewCatalogTree;
  ZBTree* fNewExtentsTree;
  UInt32 fNextID;            // highest ID handed out or seen; 16 at the start
  UInt32 fFoundItemsFolderID;
  std::unique_ptr<std::vector<UInt32>> fMissingList;    // parents to become placeholders
  std::unique_ptr<std::vector<UInt32>> fDuplicateList;  // folders whose key was taken
  std::unique_ptr<std::vector<UInt32>> fRenumberList;   // entries with a reserved ID or parent
  UInt32 fFileCount;
  UInt32 fFolderCount;  // folders added through AddFolder, the root included
  UInt32 fLastIdleTick;
  UInt32 fIdleCalls = 0;  // the clock is read on every 32nd
  UInt64 fCatalogFileSize;
  UInt64 fExtentsFileSize;
  UInt64 fAllocationFileSize;  // HFS Plus only
  UInt32 fFormatWord1;  // HFS: files in the root folder; HFS Plus: catalog node size
  UInt32 fFormatWord2;  // HFS: folders in the root folder; HFS Plus: extents node size
  bool fPreview;        // the run in progress builds a preview

 private:
  struct CopyPlan;
  OSErr PlanTreeCopy(ZBTree* tree, UInt32 totalNodes, const std::vector<UInt32>& positions, CopyPlan* plan);
  OSErr WriteTreeCopy(ZBTree* tree, ZIO* target, const std::vector<UInt32>& positions, const CopyPlan& plan);
  // "JM Temp Catalog" or "JM Temp Extents" as a B-tree file of the volume.
  OSErr MakeTempTreeFile(FSVolumeRefNum vRefNum, ConstStr255Param name, ZBTreeRecord* descriptor,
                         UInt32 nodeSize, ZBTree** outTree);
  void DestroyNewTrees();
  // The rebuild's copies of the name list and bitmap; the scan catalog tree
  // is copied by the first pass that changes it (OwnScanCatalogTree), so
  // that every rebuild of one scan starts from what the scan found.
  OSErr CopyScanInput();
  OSErr OwnScanCatalogTree();
  bool IsLoopBreaker(UInt32 id) const;
  static OSErr AppendToList(std::unique_ptr<std::vector<UInt32>>& list, UInt32 id);
  // Packs a new tree, growing it once when packing wants a node.
  void PackTree(ZBTree* tree);
  // Writes one new tree image: onto the volume's special file, or through a
  // memory store into the preview store's runs of that file.
  OSErr WriteOneTree(ZBTree** tree, UInt32 fileID, UInt64 size, bool preview);

  // Newest file first, each file takes the blocks of its forks that no
  // newer file and no kept area holds (KeptForkRuns).
  OSErr ClaimFileBlocks();
  // One file's runs against the blocks taken so far, which it then takes.
  OSErr ClaimFile(UInt32 id, std::vector<UInt8>* taken);

  JmScanResults fScan;  // the scan's own, as handed in
  std::unordered_map<UInt32, std::array<std::vector<JmForkRun>, 2>> fKeptRuns;  // by scan entry ID
  std::vector<JmIncompleteFile> fIncompleteFiles;
  bool fClaimsMade = false;  // ClaimFileBlocks ran for this build
  UInt32 fRunStartTime = 0;  // dates past this (and a day) cannot be right
  UInt32 fHighestScanID = 0;  // link counts and inode IDs lie at or below it
  UInt32 fFileLinksFolderID = 0;  // its files are inodes: their last BSD word is a link count
  std::unique_ptr<std::vector<UInt32>> fLoopList;  // sorted
};
