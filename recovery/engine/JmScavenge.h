// The volume scan: it chooses which bytes of a damaged volume to read,
// recognises B-tree leaf nodes wherever they lie in them, files their
// catalog and extents records into two memory B-trees with a name list and
// a used-block map, and repairs the parent links between the items found.
// The catalog rebuild takes those results from here.
//
// Everything the scan reports goes through ReportPhase: the progress
// object, the main window's stop request and, at most every 180 ticks, one
// event step of the program. Failures are thrown: JmScavengeError for the
// scan's own codes, ToolboxException for every other (long) code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "recovery/engine/JmCatalogListing.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/RecoveryHost.h"
#include "recovery/engine/ScanRecords.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/VolumeTreeCheck.h"

class JmCatalogRebuild;
class ZCompactStringList;
class ZIO;
class ZMacFsVolume;
class ZMemoryBTree;

// The scan's own failures.
enum : SInt16 {
  ScanErrorNoMemory = 8000,       // an extent list of a header cannot be built
  ScanErrorNoVolumeInfo = 8001,   // the volume reports no allocation blocks
  ScanErrorCancelled = 8002,      // the stop request was found set
  ScanErrorCannotUnmount = 8003,  // the mounted volume cannot be unmounted
  ScanErrorDeclined = 8004,       // Cancel in prompt 2012 or 2013
  ScanErrorNothingFound = 8005,   // no HFS or HFS Plus volume, or no catalog record, on the partition
  ScanErrorCaseSensitive = 8006,  // the partition holds a case-sensitive HFS Plus (HFSX) volume
  ScanErrorVolumeCut = 8007,      // the volume's header spans more than its partition holds
  ScanErrorPreviewMount = 8008,   // the rebuilt preview was built but could not be attached and mounted
};

class JmScavengeError {
 public:
  explicit JmScavengeError(SInt16 code) : fCode(code) {}
  SInt16 GetCode() const { return fCode; }

 private:
  SInt16 fCode;
};

// Prompts of the range choice.
enum : SInt16 {
  kPromptWholeVolumeRequested = 2012,
  kPromptWholeVolumeNeeded = 2013,
};

// The scan driver's dialogs and texts.
enum : SInt16 {
  kDialogUnmountFailed = 133,       // UnmountVolume could not unmount
  kDialogRebuildOnDisk = 2005,      // OK writes the rebuild onto the disk
  kDialogScanCannotUnmount = 2008,  // the scan could not unmount the volume
  kDialogScanError = 2011,          // pane 2 the text, pane 3 the code
  kScanErrorStringsID = 202,        // item 1 memory, item 2 no volume information, item 3 nothing found,
                                    // item 4 no room for the rebuilt catalog, item 5 a case-sensitive volume,
                                    // item 6 a volume larger than its partition, item 7 a preview that
                                    // would not mount
  kScanErrorMemoryIndex = 1,
  kScanErrorNoVolumeInfoIndex = 2,
  kScanErrorNothingFoundIndex = 3,
  kScanErrorNoRoomIndex = 4,
  kScanErrorCaseSensitiveIndex = 5,
  kScanErrorVolumeCutIndex = 6,
  kScanErrorPreviewMountIndex = 7,
  kScanCursorID = 22800,
};

// Where the scan's geometry comes from when no volume is given (tests,
// fuzzing): what ZVolume::GetGeometry would answer.
struct ScanGeometry {
  bool hfsPlus = true;
  UInt32 blockSize = 4096;       // allocation block size
  UInt64 allocationStart = 0;    // HFS: sector of allocation block 0
  UInt32 totalBlocks = 0;
  UInt64 ioLength = 0;           // bytes of the volume's store
  UInt64 embeddedOffset = 0;     // byte offset of a wrapped HFS Plus volume
};

// A byte range the block loop leaves alone: the data of a snapshot volume
// file, in bytes of the volume's store.
struct ScanSkipRange {
  UInt64 start;
  UInt64 length;
};

// Old parent (a file) and the placeholder folder that took its children.
struct ScanRedirect {
  UInt32 oldParentID;
  UInt32 newParentID;
};

class JmScavenge {
 public:
  // Phases of ReportPhase.
  enum Phase : UInt16 {
    kPhaseBegin = 0,
    kPhaseChoosing = 1,
    kPhaseIdle = 2,
    kPhaseScanStart = 3,
    kPhaseScanning = 4,
    kPhaseScanEnd = 5,
    kPhaseRebuild = 6,
    kPhaseRebuilding = 7,
    kPhaseStopped = 8,
  };

  // The tick gap between two event steps.
  static constexpr UInt32 kEventStepTicks = 180;
  // The scan's reports: at most one in this many ticks (Stop is seen within
  // them), the clock read once in this many records.
  static constexpr UInt32 kReportTicks = 12;
  static constexpr UInt32 kReportRecords = 256;
  // The window reads the stream in pieces of this size at multiples of it,
  // and keeps the few bytes of a node that runs past a piece. A piece this
  // small is still in the processor's cache when the steps look at it; a
  // 1 MiB one is not, and made the loop slower than a plain read. Half as
  // much reads 4 GiB about 7 % slower: twice the reads.
  static constexpr UInt32 kWindowSize = 0x80000;
  // A read that fails is tried once more as the window of this size at the
  // step, so that a bad sector ends the loop about where it always did.
  static constexpr UInt32 kFallbackWindowSize = 0x20000;
  // The largest request: a node of the largest size.
  static constexpr UInt32 kWindowSlack = 0x8000;
  static constexpr UInt32 kProbeNodeSize = kBTreeMaxNodeSize;

  static constexpr UInt32 kCursorFrameTicks = 12;

  JmScavenge(RecoveryScanProgress* progress, RecoveryScanWindow* mainWindow);
  // Unlocks the mount point when it is locked, mounts the volume again when
  // the scan unmounted it and it is not mounted, then frees the scan state
  // (the kept preview rebuild too).
  virtual ~JmScavenge();
  JmScavenge(const JmScavenge&) = delete;
  JmScavenge& operator=(const JmScavenge&) = delete;

  // Frees the scan state and clears every field: both node sizes 512 and
  // known, last parent checked 0xFFFFDEAD, all flags off, the main
  // window's stop request cleared.
  void Reset();

  void ReportPhase(UInt16 phase);

  // --- The driver -----------------------------------------------------------
  // Unmounts the entry's volume, collects its records, builds the preview
  // and has the controller compare it with the remounted volume, or offer
  // the rebuild options. Every failure is shown to the user here (or, for
  // a cancel or a declined prompt, not at all) and ends the scan in the
  // main window; the result is always 0.
  SInt32 Scan(RecoveryDiskEntry* disk, bool wholeVolume);
  // Frees and resets the scan state and scans the same entry's whole
  // volume. The caller closes its summary dialog first.
  void RescanWholeVolume();
  // After dialog 2005 is answered OK, writes the rebuild onto the disk
  // (the volume unmounted and the preview discarded by then). Nothing
  // when no preview was built: what failed there is not written.
  void RebuildOnDisk();
  // Preview mode throws when the used-block map cannot be copied (Scan's
  // handlers end the scan); every other failure is shown here. False when
  // the rebuild failed.
  bool RunRebuild(bool preview);
  // Unlocks the mount point when it is locked, then unmounts the volume;
  // dialog 133 on failure. The unmount's result.
  OSErr UnmountVolume();
  // Lock: the mount point becomes root's, mode 0555, with a deferred helper
  // request registered that puts owner, group and mode back; unlock runs
  // that request. Any failure leaves the lock off.
  void LockMountPoint(bool lock);
  // Dialog 2011: the text of the code (STR# 202) and the code itself.
  void ShowScanError(SInt32 code);

  bool IsMountPointLocked() const { return fMountPointLocked; }
  bool UnmountedByScan() const { return fUnmountedByScan; }
  JmCatalogRebuild* GetPreviewRebuild() const { return fPreviewRebuild; }
  // The files the last rebuild (preview or disk) brought back shorter than
  // their records said.
  const std::vector<JmIncompleteFile>& GetIncompleteFiles() const { return fIncompleteFiles; }
  // The preview rebuild's result: 0 once it was built, else its failure
  // (1 before it ran).
  OSErr GetPreviewError() const { return fPreviewError; }
  // Whether a scan of every block could build what this scan could not: not
  // after a whole-volume scan, nor when memory or the volume's free space
  // ran short.
  bool WholeVolumeScanMayHelp() const;
  // What the scanned volume itself still shows, read once its records are
  // collected: its catalog's listing and the checker's verdicts.
  const JmCatalogListing& GetVolumeListing() const { return fVolumeListing; }
  const std::vector<TreeVerdict>& GetVolumeVerdicts() const { return fVolumeVerdicts; }
  // Tests: the next copy of the used-block map for a preview fails as if
  // memory were short.
  static void FailNextMapCopy() { sFailNextMapCopy = true; }

  // The record-collecting steps of a scan on a volume that is not mounted:
  // lists and trees, the node sizes of the volume's open trees, the range
  // choice, the block loop and the parent pass. Throws what those throw.
  void CollectRecords(ZMacFsVolume* volume, bool wholeVolume);
  // The collecting steps on the volume already set, lists and trees made.
  void CollectSteps(bool wholeVolume);
  // The same, answering 0 or the failure's code instead of throwing.
  SInt32 CollectRecordsResult(ZMacFsVolume* volume, bool wholeVolume);

  // Scan state without a volume: lists, trees and used-block map for the
  // geometry, node sizes (0: unknown, probe). For tests and fuzzing, which
  // then call SetStream and ScanRanges, or the parsers directly.
  void PrepareWithoutVolume(const ScanGeometry& geometry, UInt32 catalogNodeSize, UInt32 extentsNodeSize);
  // The stream the block loop reads: ranges of a store (retained).
  void SetStream(ZIO* proxy, const std::vector<IORange>& ranges);

  // --- Range choice ---------------------------------------------------------
  SInt32 ChooseRanges(bool wholeVolume);
  // end: length is an end position of the range instead.
  void AddScanRange(UInt64 start, UInt64 length, bool end);
  OSErr ReadMasterDirectoryBlock(UInt8* buffer, bool alternate);
  OSErr ReadHfsPlusHeader(UInt8* buffer, bool alternate);
  // 1 the primary, 2 the alternate.
  bool CheckVolumeHeader(SInt16 which);
  bool HeadersAgree();

  // --- Block loop -----------------------------------------------------------
  OSErr ScanRanges();
  OSErr FileHfsLeafRecords(const UInt8* node, bool catalogSized);
  OSErr FileHfsPlusCatalogRecords(const UInt8* node);
  OSErr FileHfsPlusExtentRecords(const UInt8* node);
  // A block of the stream that holds a snapshot volume file's header: its
  // extents join the skip list. `bytes` holds `available` bytes of the
  // stream from that position (the header needs 1024).
  void NoteSnapshotHeader(const UInt8* bytes, UInt32 available);
  // Whether the stream bytes [position, position + size] touch a skip
  // range (closed intervals, compared in bytes of the store).
  bool IsSkipped(UInt64 position, UInt32 size) const;

  // --- Filing ---------------------------------------------------------------
  // The parent check of folder and file records.
  void CheckParent(UInt32 parentID);
  // Entries built by the parsers; names in UTF-16 units (cleaned here).
  void FileFolder(ScanCatalogEntry& entry, const UniChar* name, UInt32 nameLength);
  // extents: the record's own descriptors of each fork, eight (HFS Plus)
  // or three (HFS).
  void FileFile(ScanCatalogEntry& entry, const UniChar* name, UInt32 nameLength,
                const HFSPlusExtentDescriptor* dataExtents, const HFSPlusExtentDescriptor* rsrcExtents,
                UInt32 extentCount);
  void FileFolderThread(ScanCatalogEntry& entry, const UniChar* name, UInt32 nameLength);
  // Descriptors of an extents leaf record (on-disk form, 8 or 3 of them).
  void FileExtentRecord(UInt32 fileID, UInt8 fork, UInt32 startBlock, const UInt8* descriptors,
                        bool hfsPlusExtents);
  // NUL and ':' become '_', except in the private metadata folder's name.
  static void CleanName(UniChar* name, UInt32 length);

  // --- Parent links ---------------------------------------------------------
  OSErr FixParentLinks();

  // --- Results --------------------------------------------------------------
  ZMemoryBTree* GetCatalogTree() const { return fCatalogTree; }
  ZMemoryBTree* GetExtentsTree() const { return fExtentsTree; }
  ZCompactStringList* GetNameList() const { return fNameList; }
  // The name at a name-list offset (empty when there is none).
  std::u16string GetName(UInt32 nameOffset) const;
  const UInt8* GetUsedBlockMap() const { return fUsedBlocks.empty() ? nullptr : fUsedBlocks.data(); }
  UInt32 GetUsedBlockMapBytes() const { return UInt32(fUsedBlocks.size()); }
  UInt64 GetFileCount() const { return fFileCount; }
  UInt64 GetByteTotal() const { return fByteTotal; }
  UInt32 GetHighestID() const { return fHighestID; }
  bool CatalogRecordsSeen() const { return fCatalogRecordsSeen; }
  bool IsWholeVolume() const { return fWholeVolume; }
  bool NodeSizesKnown() const { return fNodeSizesKnown; }
  UInt32 GetCatalogNodeSize() const { return fCatalogNodeSize; }
  UInt32 GetExtentsNodeSize() const { return fExtentsNodeSize; }
  UInt64 GetEmbeddedOffset() const { return fEmbeddedOffset; }
  // The stream's ranges in bytes of the volume's store.
  std::vector<IORange> GetStreamRanges() const;
  const std::vector<ScanSkipRange>& GetSkipList() const { return fSkipList; }
  const std::vector<ScanRedirect>& GetRedirects() const { return fRedirects; }
  bool IsCancelled() const { return fCancel; }

  // The window's Stop button: cancel, or finish early keeping what was found.
  void Stop(bool cancel);

 private:
  void FreeState();
  void CreateListsAndTrees();
  void TakeGeometry();
  // Rounds out the used-block map for the geometry.
  void AllocateUsedBlockMap();
  bool FitsVolume(UInt64 firstBlock, UInt64 count) const;
  void MarkUsed(UInt32 firstBlock, UInt32 count);
  UInt32 AppendName(const UniChar* name, UInt32 length);
  bool NameEquals(UInt32 offset, const UniChar* name, UInt32 length) const;
  void RaiseHighestID(UInt32 id);
  void InsertPlaceholder(UInt32 id, bool reportErrors);
  void InsertExtent(const ScanExtentEntry& entry);
  void FileForkExtents(UInt32 fileID, UInt8 fork, const HFSPlusExtentDescriptor* extents, UInt32 count);

  // Range choice pieces.
  void ComputeEmbeddedOffset();
  // The volume's header spans more bytes than its store holds.
  bool VolumeOutgrowsStore();
  bool CheckHfsPlusHeader(const UInt8* header, Handle catalogList, Handle extentsList);
  bool CheckHfsHeader(const UInt8* header, Handle catalogList, Handle extentsList);
  bool BuildHeaderExtentLists(SInt16 which, Handle* catalogList, Handle* extentsList, UInt8* header);
  UInt32 ReadTreeNodeSize(UInt64 volumeOffset);
  static bool IsNodeSize(UInt32 size);

  // Block loop pieces.
  // Progress step and maximum for the stream's sectors.
  void SetProgressScale();
  void ReportScanStep();
  // The scanning report, when its interval has passed since the last.
  void ReportScanningWhenDue();
  // At each turn of the block loop: inline.
  void CheckCancel() {
    if (fCancel) throw JmScavengeError(ScanErrorCancelled);
  }
  // Stream bytes [position, position + count) in place in the window;
  // bytes past the stream's end read as 0. Null on a read error. A refill
  // moves the bytes: pointers from earlier calls are then stale.
  const UInt8* WindowBytes(UInt64 position, UInt32 count, OSErr* outError) {
    *outError = noErr;
    if (WindowHolds(position, count)) return fWindow.get() + (position - fWindowStart);
    return RefillWindow(position, count, outError);
  }
  const UInt8* RefillWindow(UInt64 position, UInt32 count, OSErr* outError);
  // Whether WindowBytes would answer without a read.
  bool WindowHolds(UInt64 position, UInt32 count) const {
    return fWindowLoaded && position >= fWindowStart && position - fWindowStart <= fWindowServed &&
           count <= fWindowServed - (position - fWindowStart);
  }
  // One read into the window at `at`, after the `keep` bytes already at its
  // front; the window then starts at `start`.
  OSErr FillWindow(UInt64 start, UInt32 keep, UInt64 at, UInt32 count);
  bool IsLeaf(const UInt8* node, bool* outCatalogSized) const;
  void Dispatch(const UInt8* node, bool catalogSized);
  void JudgeStep(UInt64 position, const UInt8* node, UInt32 readSize, bool probing);
  void CheckSnapshotHeader(UInt64 position, const UInt8* bytes, UInt32 available);
  void FileHfsPlusCatalogRecord(const UInt8* record, UInt32 room, UInt8 marker);
  void FileHfsCatalogRecord(const UInt8* record, UInt32 room, UInt8 marker);

  void Remount();
  void EndScanInWindow(bool showFollowUpAlert);

  // Links.
  RecoveryDiskEntry* fDisk;
  RecoveryScanProgress* fProgress;
  RecoveryScanWindow* fMainWindow;
  ZMacFsVolume* fVolume;

  // Trees, descriptors, name list, used-block map, counters (filing).
  JmScavengeCatalogRecord* fCatalogDescriptor;
  JmScavengeExtentRecord* fExtentsDescriptor;
  ZMemoryBTree* fCatalogTree;
  ZMemoryBTree* fExtentsTree;
  ZCompactStringList* fNameList;
  std::vector<UInt8> fUsedBlocks;
  UInt32 fHighestID;
  UInt32 fLastParentChecked;
  bool fCatalogRecordsSeen;
  UInt64 fFileCount;
  UInt64 fByteTotal;

  // Geometry of the scanned volume.
  ScanGeometry fGeometry;

  // Range choice.
  ZMultiRangeIO* fStream;
  std::vector<IORange> fRangeList;
  bool fEmbeddedOffsetKnown;
  UInt64 fEmbeddedOffset;
  UInt32 fCatalogNodeSize;  // 0: none known
  UInt32 fExtentsNodeSize;
  bool fNodeSizesKnown;
  bool fWholeVolume;
  std::vector<ScanSkipRange> fSkipList;

  // Block loop.
  std::unique_ptr<UInt8[]> fWindow;  // not cleared: reads fill it
  UInt32 fWindowBytes;
  UInt64 fWindowStart;
  UInt32 fWindowValid;   // bytes of the window that hold stream data
  UInt32 fWindowServed;  // bytes it answers for: past the stream's end, zeros too
  UInt32 fWindowRead;    // the size of one read into it
  bool fWindowLoaded;
  UInt64 fStreamLength;
  UInt64 fProgressStep;

  // Parent links.
  std::vector<ScanRedirect> fRedirects;

  // Reporting.
  UInt32 fLastIdleTick;
  UInt32 fLastReportTick;
  UInt32 fStepsSinceClock;
  bool fReportedOnce;
  UInt32 fProgressMax;
  UInt32 fProgressValue;
  bool fCancel;
  bool fFinishEarly;

  // Driver state.
  bool fUnmountedByScan;
  bool fMountPointLocked;
  UInt32 fLockOwner;
  UInt32 fLockGroup;
  UInt16 fLockMode;
  SInt32 fUnlockToken;
  // The preview's copy of the used-block map and its rebuild, kept for the
  // preview's life.
  std::vector<UInt8> fMapCopy;
  JmCatalogRebuild* fPreviewRebuild;
  OSErr fPreviewError;
  std::vector<JmIncompleteFile> fIncompleteFiles;
  JmCatalogListing fVolumeListing;
  std::vector<TreeVerdict> fVolumeVerdicts;
  static bool sFailNextMapCopy;
};
