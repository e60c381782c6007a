// One HFS or HFS Plus volume the suite mounted, served in process: its
// header, allocation bitmap, extents and catalog trees over the volume's
// special files, and the catalog and fork operations of the File Manager's
// back-end, written once for both formats over HFSVolumeFormat.
//
// Every operation runs inside a Session, one per File Manager call: it
// holds the volume's lock shared with the other programs of the suite,
// re-reads what another program changed meanwhile (their change count in
// the lock file tells), and when it ends writes through whatever the call
// changed: tree nodes, the bitmap's changed bytes and the header, all
// together (the medium holds them until then), so that a program killed in
// the middle of a call leaves the others no tree half changed. A raw read
// of the volume right after a call sees its effect.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/BTreeFormat.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/files/FilesTypes.h"
#include "volumes/hfsmount/HFSAllocator.h"
#include "volumes/hfsmount/HFSCatalogEntry.h"
#include "volumes/hfsmount/HFSSpecialFile.h"
#include "volumes/hfsmount/HFSVolumeFormat.h"

class HFSMediumStore;
class ZIO;
class ZIOBTree;

class HFSVolumeEngine : private HFSSpecialFile::Grower {
 public:
  // What the mount table says of the volume.
  struct Mount {
    std::string from;  // "/dev/disk2s3"
    std::string on;    // the mount point
    bool readOnly = false;
    UInt64 generation = 0;  // of its lock file when it was found
  };

  // The volume is opened at the first session.
  explicit HFSVolumeEngine(const Mount& mount);
  // Opens the volume of a node ("/dev/disk2s3") for reading, as a mount
  // would, without writing a byte: noErr when it can be served, *writable
  // when it may be written too (its header and its catalog and extents
  // trees pass their checks). *problem says why it cannot be served, or
  // why only for reading ("" when neither).
  static OSErr Check(const std::string& from, bool* writable, std::string* problem);
  ~HFSVolumeEngine() override;
  HFSVolumeEngine(const HFSVolumeEngine&) = delete;
  HFSVolumeEngine& operator=(const HFSVolumeEngine&) = delete;

  class Session {
   public:
    // A writing session fails with wPrErr on a read-only volume.
    Session(HFSVolumeEngine& engine, bool writing);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // nsvErr once the volume is gone (unmounted or its disk detached), the
    // error of opening or re-reading it, wPrErr for writing a read-only one.
    OSErr Error() const { return fError; }
    // The first error of writing the call's changes through, from the
    // outermost session (the destructor runs it when nobody asked).
    OSErr Finish();

   private:
    HFSVolumeEngine& fEngine;
    OSErr fError = noErr;
    bool fFinished = false;
    std::unique_lock<std::recursive_mutex> fHold;
  };

  const Mount& GetMount() const { return fMount; }
  // Unmounted, or its disk detached, since it was found.
  bool IsGone();
  bool IsReadOnly() const { return fReadOnly; }
  bool IsPlus() const { return fFormat && fFormat->IsPlus(); }
  bool IsOpen() const { return fOpen; }
  // The open forks of a file, as every program of the suite sees them (the
  // in-use query): the first held takes the file's byte of the volume's
  // open-file record, the last released lets it go.
  void HoldOpenFile(UInt32 nodeID) { (void)fOpenFiles.Hold(fMount.from, nodeID); }
  void ReleaseOpenFile(UInt32 nodeID) { fOpenFiles.Release(nodeID); }
  // Whether a program of the suite, this one included, has a fork of the
  // file open. 0 or an errno.
  int IsFileOpenAnywhere(UInt32 nodeID, bool* open) const {
    return OpenFileRecord::IsHeld(fMount.from, nodeID, open);
  }

  // --- Inside a session ---------------------------------------------------
  HFSVolumeFormat& Format() { return *fFormat; }
  // The root folder's name.
  const std::u16string& VolumeName() const { return fVolumeName; }
  OSErr GetEntry(UInt32 nodeID, HFSCatalogEntry* entry);
  // fnfErr when the folder holds no such item (also for a name the volume
  // cannot hold).
  OSErr Lookup(UInt32 parentID, std::u16string_view name, HFSCatalogEntry* entry);
  // The items of a folder in catalog order.
  OSErr ListFolder(UInt32 folderID, std::vector<HFSCatalogEntry>* items);
  // Writes back an entry read with GetEntry (same parent and name).
  OSErr UpdateEntry(const HFSCatalogEntry& entry);
  // `init` may set the new entry's fields before it is written.
  OSErr CreateItem(UInt32 parentID, std::u16string_view name, bool folder,
                   const std::function<void(const HFSCatalogEntry& parent, HFSCatalogEntry* entry)>& init,
                   HFSCatalogEntry* created);
  // fBsyErr for a folder that is not empty.
  OSErr DeleteItem(UInt32 nodeID);
  OSErr RenameItem(UInt32 nodeID, std::u16string_view name);
  OSErr MoveItem(UInt32 nodeID, UInt32 newParentID);
  // Gives a file its file thread (HFS Plus files all have one): *existed
  // says it had one. notAFileErr for a folder.
  OSErr AddFileThread(UInt32 nodeID, bool* existed);

  // Forks (kHFSDataForkIndex, kHFSResourceForkIndex) of a file.
  OSErr ReadFork(UInt32 nodeID, size_t fork, UInt64 offset, size_t count, void* buffer, size_t* actual);
  // Extends the fork as needed; a gap past the old end reads as zeros.
  OSErr WriteFork(UInt32 nodeID, size_t fork, UInt64 offset, size_t count, const void* buffer, size_t* actual);
  // Grows (with zeros) or truncates, releasing the blocks past the new end.
  OSErr SetForkSize(UInt32 nodeID, size_t fork, UInt64 size);
  // Adds at least `bytes` of blocks without changing the logical size; with
  // a volume offset the blocks from there are taken when free. *added: the
  // bytes added. dskFulErr when not all could be (some may be, unless
  // allOrNothing or contiguous).
  OSErr AllocateFork(UInt32 nodeID, size_t fork, UInt64 bytes, bool contiguous, bool allOrNothing,
                     const UInt64* volumeOffset, UInt64* added);
  // The fork's complete run list.
  OSErr ForkRuns(const HFSCatalogEntry& entry, size_t fork, std::vector<HFSExtent>* runs);
  // Brings what was written to the medium.
  OSErr SyncMedium();
  void FillVolumeInfo(FSVolumeInfo* info);
  ZIOBTree* CatalogTree() const { return fCatalogTree; }
  ZIOBTree* ExtentsTree() const { return fExtentsTree; }

 private:
  friend class Session;

  OSErr Begin(bool writing);
  OSErr End();
  OSErr Open();
  OSErr OpenVolume();
  void Close();
  // Special files and trees from the header (after an open or a re-read).
  OSErr LoadStructures();
  void DropStructures();
  OSErr Reload();
  OSErr RecountAfterInterruption();
  OSErr EnsureBitmap();
  OSErr WriteThrough();
  OSErr WriteBitmap(bool frees);
  OSErr WriteHeader();
  void Changed() { fDirty = true; }

  OSErr GrowSpecialFile(HFSSpecialFile* file, UInt64 length) override;
  // `count` blocks for a tree file of `have` blocks whose nodes are
  // `perNode` blocks long: every node inside one run.
  OSErr AllocateNodes(UInt32 have, UInt32 count, UInt32 perNode, UInt32 near, std::vector<HFSExtent>* added);
  // The allocator's Allocate, keeping what the format reserves.
  OSErr TakeBlocks(UInt32 count, UInt32 near, bool contiguous, const UInt32* exact, std::vector<HFSExtent>* runs);
  OSErr OpenSpecialFile(UInt32 fileID, bool growable, HFSSpecialFile** outFile);

  OSErr FindRecord(const std::vector<UInt8>& key, TreePosition* position, HFSCatalogEntry* entry);
  OSErr FindThreadless(UInt32 nodeID, HFSCatalogEntry* entry);
  OSErr InsertRecord(const std::vector<UInt8>& record);
  OSErr DeleteRecord(const std::vector<UInt8>& key);
  OSErr WriteThread(UInt32 nodeID, bool folder, UInt32 parentID, std::u16string_view name, bool replace);
  OSErr AdjustParent(UInt32 parentID, bool folder, int delta);
  // Deletes an item's extended attributes, whatever the tree's layout.
  OSErr DeleteAttributes(UInt32 nodeID);

  // Blocks for the fork up to `endBytes`; the entry's fork and the overflow
  // records follow. `exact`: the block to take first when it is free.
  OSErr Extend(HFSCatalogEntry* entry, size_t fork, std::vector<HFSExtent>* runs, UInt32 blocks, bool contiguous,
               const UInt32* exact);
  OSErr SetRuns(HFSCatalogEntry* entry, size_t fork, const std::vector<HFSExtent>& runs, UInt32 totalBlocks);
  OSErr Transfer(const std::vector<HFSExtent>& runs, UInt64 offset, size_t count, void* buffer, bool write);
  OSErr Zero(const std::vector<HFSExtent>& runs, UInt64 from, UInt64 to);
  void ReleaseRuns(const std::vector<HFSExtent>& runs);
  // Appends runs, merging neighbours within the format's run length.
  void AppendRuns(std::vector<HFSExtent>* runs, const std::vector<HFSExtent>& more) const;

  Mount fMount;
  std::recursive_mutex fMutex;
  int fDepth = 0;
  bool fOpen = false;
  bool fGone = false;
  bool fReadOnly = false;
  bool fDirty = false;
  bool fSpecialChanged = false;
  bool fMarkedWriting = false;
  MountedVolumeLock fLock;
  OpenFileRecord fOpenFiles;
  UInt64 fSeenChanges = 0;

  ZIO* fVolume = nullptr;  // the volume from its first byte
  HFSMediumStore* fMedium = nullptr;  // under fVolume, which keeps it
  std::unique_ptr<HFSVolumeFormat> fFormat;
  HFSAllocator fAllocator;
  HFSSpecialFile* fExtentsFile = nullptr;
  HFSSpecialFile* fCatalogFile = nullptr;
  HFSSpecialFile* fAllocationFile = nullptr;
  HFSSpecialFile* fAttributesFile = nullptr;
  ZIOBTree* fExtentsTree = nullptr;
  ZIOBTree* fCatalogTree = nullptr;
  ZIOBTree* fAttributesTree = nullptr;  // HFS Plus volumes that have one
  std::u16string fVolumeName;
  // Why the volume could not be opened, and why its header may not be
  // written, for the user.
  std::string fOpenProblem;
  std::string fHeaderProblem;
  // HFS files without a thread record, by ID (their record's key), built
  // when one is looked for and dropped at every change.
  std::unordered_map<UInt32, std::vector<UInt8>> fThreadless;
  bool fThreadlessBuilt = false;
  OSErr fThreadlessDamage = noErr;  // the leaf chain broke off before its end
};
