/*
 * Serves catalog and fork operations on a mounted HFS or HFS Plus volume that other processes may
 * use at the same time. A Session brackets each call: Begin takes the lock, opens or reloads what
 * changed elsewhere, and End writes the bitmap, trees and header, then commits and unlocks.
 * Operations in between look items up through GetEntry, change catalog records, and take or
 * release blocks in the in-memory allocator. HFSVolumeFormat hides the differences between the two
 * formats. Special files grow through GrowSpecialFile when their trees need nodes.
 */
#include "volumes/hfsmount/HFSVolumeEngine.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZBTreeLeafWalk.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/HFSHeaderCheck.h"
#include "volumes/hfsmount/HFSMediumStore.h"
#include "volumes/hfsmount/HFSMountedTree.h"
#include "volumes/hfsmount/HFSTreeMountCheck.h"

namespace {

constexpr UInt32 kChunk = 1u << 20;  // bytes moved per store call

// Rounds up: 4097 bytes in blocks of 4096 give 2, and 0 gives 0. The divisor must not be zero and
// the quotient must fit in 32 bits.
UInt32 DivideUp(UInt64 value, UInt32 by) { return UInt32((value + by - 1) / by); }

// Summed in 64 bits, since damaged runs could add up past 32.
UInt64 SumOf(const std::vector<HFSExtent>& runs) {
  UInt64 n = 0;
  for (const HFSExtent& r : runs) n += r.count;
  return n;
}

UInt8 ForkType(size_t fork) { return fork == kHFSDataForkIndex ? kDataForkType : kResourceForkType; }

// A store over one range of another (a partition of a disk, a volume inside
// its wrapper); the new store is owned by the caller.
OSErr Window(ZIO* base, UInt64 start, UInt64 length, ZIO** out) {
  IORange range{start, length};
  ZMultiRangeIO* window = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&window, base, 1, &range)) return err;
  *out = window;
  return noErr;
}

// A tree's header counts the nodes its file gives it: none (not even the
// header itself) or more than the file holds is damage, and growing such a
// tree would write over its header node or past its file.
bool TreeFitsItsFile(const ZIOBTree& tree, ZIO& file) {
  const BTreeHeaderRecord& header = tree.GetHeader();
  // Multiplied in 64 bits: a damaged node count times the node size could wrap to a small number
  // and pass.
  return header.totalNodes != 0 && UInt64(header.totalNodes) * header.nodeSize <= file.GetLength();
}

}  // namespace

HFSVolumeEngine::HFSVolumeEngine(const Mount& mount) : fMount(mount) { fLock.Open(mount.from); }

// Does not finish a session; it only drops what is open.
HFSVolumeEngine::~HFSVolumeEngine() { Close(); }

// --- Sessions ----------------------------------------------------------------------

HFSVolumeEngine::Session::Session(HFSVolumeEngine& engine, bool writing)
    : fEngine(engine), fHold(engine.fMutex) {
  // Exceptions from the toolbox code are turned into an error code, because the session must exist
  // for its destructor to balance Begin. The mutex is held from before Begin until the session
  // object is gone, so threads of this process take turns.
  try {
    fError = fEngine.Begin(writing);
  } catch (const ToolboxException& e) {
    fError = ExceptionToOSErr(e.GetErrorCode());  // the destructor ends the session
  }
}

// The result is lost here, so a caller that needs to know whether its changes reached the medium
// calls Finish itself.
HFSVolumeEngine::Session::~Session() { Finish(); }

OSErr HFSVolumeEngine::Session::Finish() {
  // A second call does nothing, which lets the destructor follow an explicit Finish without ending
  // an outer session's level.
  if (fFinished) return noErr;
  fFinished = true;
  try {
    return fEngine.End();
  } catch (const ToolboxException& e) {
    return ExceptionToOSErr(e.GetErrorCode());
  }
}

OSErr HFSVolumeEngine::Begin(bool writing) {
  // The depth rises even when Begin then fails, so each Begin needs its End. An inner session
  // finds the lock held and the volume loaded, and only checks its right to write; it may still be
  // the first writer inside a reading one and then sets the mark.
  if (fDepth++ > 0) {
    if (fGone) return nsvErr;
    if (!fOpen) return ioErr;
    if (writing && fReadOnly) return wPrErr;
    if (writing && !fMarkedWriting) fMarkedWriting = fLock.BeginWriting() == 0;
    return noErr;
  }
  fDirty = false;
  fMarkedWriting = false;
  if (fGone) return nsvErr;
  if (!fLock.IsOpen() && fLock.Open(fMount.from) != 0) {
    fGone = true;
    return nsvErr;
  }
  if (fLock.Lock() != 0) return ioErr;
  UInt64 generation = 0, changes = 0;
  bool interrupted = false;
  fLock.ReadState(&generation, &changes, &interrupted);
  // The generation ties this engine to one mount of the device. Zero or another number means that
  // mount is over: everything is closed and later calls get nsvErr at once.
  if (generation != fMount.generation || generation == 0) {
    fGone = true;
    Close();
    return nsvErr;
  }
  if (interrupted) {
    // A writer died in the middle of a call: what it was writing in place
    // is finished from its intent; what it wrote is on the medium, counted
    // or not.
    (void)fLock.FinishIntent(fMount.from);
    // Counted as a change so that every process reloads, this one included. With a counter of 7,
    // it becomes 8 and fSeenChanges is set to 7, so the comparison below sees a difference even if
    // this engine had been up to date.
    changes++;
    fLock.WriteChanges(changes);
    if (fOpen) fSeenChanges = changes - 1;
  }
  // A first call opens the volume; later ones reload only when the counter moved, so a run of
  // calls from one process keeps its trees and bitmap.
  if (!fOpen) {
    if (OSErr err = Open()) return err;
    fSeenChanges = changes;
  } else if (changes != fSeenChanges) {
    // Another program changed the volume: nothing kept may be trusted.
    if (OSErr err = Reload()) return err;
    fSeenChanges = changes;
  }
  // From here metadata writes are held in the medium store until End commits them together; fork
  // data goes around this through Direct.
  fMedium->Hold();
  // A volume not cleanly unmounted may still hold the counts of a writer
  // that died in an earlier mount. Until a call of this mount has changed
  // it (which clears the bit), the mount counts as interrupted too.
  const bool uncleanMount = changes == 0 && (fFormat->Attributes() & kVolumeUnmountedMask) == 0;
  // The recount changes the header, so it is left out on a read-only volume. Once End has written
  // it, the change counter is no longer 0 and the unclean test does not fire again.
  if ((interrupted || uncleanMount) && !fReadOnly)
    if (OSErr err = RecountAfterInterruption()) return err;
  if (writing && fReadOnly) return wPrErr;
  // Marked before anything is written, so that a writer that dies now
  // leaves a trace the others and the unmount see.
  if (writing) fMarkedWriting = fLock.BeginWriting() == 0;
  return noErr;
}

// Only the outermost End does work. The order matters: structures are written, the held writes are
// committed, the change counter is published, and the lock is released last, so another process
// sees the new counter only together with the new contents.
OSErr HFSVolumeEngine::End() {
  if (fDepth == 0) return noErr;
  if (--fDepth > 0) return noErr;
  OSErr err = noErr;
  // A call that only asked may have changed the volume too (the recount):
  // marked all the same, so that its death while committing leaves a trace.
  if (fDirty && !fMarkedWriting) fMarkedWriting = fLock.BeginWriting() == 0;
  if (fDirty && fOpen) {
    err = WriteThrough();
    // The threadless index holds keys of the catalog as it was; a changed catalog needs a fresh
    // one.
    fThreadless.clear();
    fThreadlessBuilt = false;
    // This process's own change is counted as seen: after 7 the counter is written as 8, and the
    // next Begin reads 8 and keeps its structures, while other processes still at 7 reload.
    fSeenChanges++;
  }
  if (fMedium != nullptr)
    if (fMedium->CommitHeld(fLock) != 0 && err == noErr) err = ioErr;
  if (fDirty || fMarkedWriting) fLock.WriteChanges(fSeenChanges);
  fDirty = false;
  fMarkedWriting = false;
  fLock.Unlock();
  return err;
}

// A writer that died in the middle of a call wrote its tree nodes and the
// blocks it took, but perhaps not the header: its counts are taken afresh
// from the bitmap and the catalog.
OSErr HFSVolumeEngine::RecountAfterInterruption() {
  if (OSErr err = EnsureBitmap()) return err;
  // Starts one below the first ID open to users, so that an empty catalog makes the next ID at
  // least that first one.
  UInt32 files = 0, folders = 0, rootFiles = 0, rootFolders = 0, highest = kHFSFirstUserCatalogNodeID - 1;
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  ZBTreeLeafWalk walk(fCatalogTree);
  OSErr err = walk.First(&position, &record, &length);
  for (; err == noErr; err = walk.Next(&position, &record, &length)) {
    HFSVolumeFormat::RecordKind kind = fFormat->KindOf(record, length);
    if (kind != HFSVolumeFormat::RecordKind::kFolder && kind != HFSVolumeFormat::RecordKind::kFile) continue;
    HFSCatalogEntry e;
    // A record that cannot be decoded is passed over; the recount goes on with the others instead
    // of failing the call.
    if (fFormat->DecodeEntry(record, length, &e) != noErr) continue;
    // The root folder is not part of the folder total, and its ID says nothing about the highest
    // user ID.
    if (e.nodeID == kHFSRootFolderID) continue;
    (e.folder ? folders : files)++;
    if (e.parentID == kHFSRootFolderID) (e.folder ? rootFolders : rootFiles)++;
    highest = std::max(highest, e.nodeID);
  }
  // Both codes mean that the walk came to the end of the leaves. Any other error leaves the
  // header's counts alone, since half a count would be worse than the old one.
  if (err != kBTreeErrNotFound && err != eofErr) return err;
  HFSVolumeFormat& f = *fFormat;
  f.SetFreeBlocks(fAllocator.CountFree());
  // Only raised, never lowered: a stored value above the highest ID found may stand for items
  // since deleted, whose IDs are not to be used again.
  if (f.NextCatalogID() <= highest) f.SetNextCatalogID(highest + 1);
  f.SetItemCounts(files, folders, rootFiles, rootFolders);
  Changed();
  return noErr;
}

// Asks only whether the mount is still the one this engine was made for. It takes the mutex but
// not the volume lock, and opens nothing on the medium.
bool HFSVolumeEngine::IsGone() {
  std::lock_guard<std::recursive_mutex> hold(fMutex);
  if (fGone) return true;
  if (!fLock.IsOpen() && fLock.Open(fMount.from) != 0) return fGone = true;
  UInt64 generation = 0, changes = 0;
  fLock.ReadState(&generation, &changes);
  if (generation != fMount.generation || generation == 0) fGone = true;
  return fGone;
}

// --- Opening ------------------------------------------------------------------------

OSErr HFSVolumeEngine::Open() {
  OSErr err = OpenVolume();
  // Supplies a general reason only when OpenVolume left no better one.
  if (err != noErr && fOpenProblem.empty()) fOpenProblem = "it cannot be opened (error " + std::to_string(err) + ")";
  return err;
}

// Works from the outside in: device node, backing descriptor, partition window, volume model, and
// last the window over the volume proper, which starts inside the wrapper when there is one.
// readOnly can only become true on the way, never false again. fOpenProblem is filled ahead of
// some steps, so that an early return already carries its reason.
OSErr HFSVolumeEngine::OpenVolume() {
  fOpenProblem.clear();
  fHeaderProblem.clear();
  DiskNode node;
  if (int e = DiskNamespace::Resolve(fMount.from, &node)) {
    fOpenProblem = std::string("its device cannot be found (") + std::strerror(e) + ")";
    return nsvErr;
  }
  bool readOnly = fMount.readOnly || node.disk.readOnly;
  int fd = -1;
  if (node.disk.kind == DiskRecord::Kind::kPlugIn) {
    // A plug-in disk's bytes come through this process's plug-in instance,
    // which the whole disk's node reads through.
    fd = seam::open(("/dev/" + DiskNamespace::BSDName(node.disk.number, 0)).c_str(), O_RDONLY);
    if (fd < 0) {
      fOpenProblem = "its medium cannot be opened";
      return nsvErr;
    }
    readOnly = true;
  } else if (DiskNamespace::OpenBacking(node.disk, readOnly ? O_RDONLY : O_RDWR, &fd) != 0) {
    // A medium that refuses writing is tried again for reading, unless reading was all that was
    // asked for the first time.
    if (readOnly || DiskNamespace::OpenBacking(node.disk, O_RDONLY, &fd) != 0) {
      fOpenProblem = "its medium cannot be opened";
      return nsvErr;
    }
    readOnly = true;  // this program may only read the medium
  }
  auto* medium = new HFSMediumStore(fd, true);
  ZIORef base(medium, false);
  ZIORef partition;
  {
    ZIO* window = nullptr;
    if (OSErr err = Window(base, node.offset, node.length, &window)) return err;
    partition.Adopt(window);
  }

  // The volume models tell the format and where an HFS Plus volume inside
  // an HFS wrapper begins.
  UInt64 start = 0, length = node.length;
  UInt16 signature = 0;
  {
    ZVolumeRef model(ZMacFsVolume::CreateForIO(partition, true));
    if (!model) {
      // A volume the format refuses is no damaged one: its own reason
      // (a case-sensitive volume's) is said.
      std::unique_ptr<HFSVolumeFormat> plus = HFSVolumeFormat::ForSignature(kHFSPlusSigWord);
      if (plus->ReadHeader(partition) == wrgVolTypErr) {
        fOpenProblem = plus->ReadProblem();
        return wrgVolTypErr;
      }
      fOpenProblem = "its volume header or B-trees are damaged: no HFS or HFS Plus volume opens on it";
      return noMacDskErr;
    }
    fOpenProblem = "its HFS wrapper does not match the volume inside it";
    if (auto* plus = dynamic_cast<ZHFSPlusVolume*>(model.Get())) {
      signature = kHFSPlusSigWord;
      start = plus->GetVolumeStart() * 512;
      if (start != 0) {
        // The embedded volume's place is worked out a second time from the wrapper's own block,
        // and the two must agree. Its length also comes from there, because the partition's length
        // includes the wrapper.
        UInt8 mdb[kHFSHeaderSize];
        UInt32 moved = 0;
        if (partition->ReadAt(mdb, kHFSHeaderOffset, sizeof mdb, &moved) != noErr || moved != sizeof mdb)
          return ioErr;
        HFSMasterDirectoryBlock wrapper;
        DecodeMasterDirectoryBlock(mdb, &wrapper);
        if (!IsHFSWrapper(wrapper) || EmbeddedVolumeStartSector(wrapper) * 512 != start) return badMDBErr;
        length = EmbeddedVolumeSectorCount(wrapper) * 512;
        // Start is checked first, so the subtraction cannot wrap and the volume's window cannot
        // pass the partition's end.
        if (start > node.length || length > node.length - start) return badMDBErr;
      }
      bool journaled = false, clean = true;
      // With a journal not yet replayed, the metadata in place may be older than the journal's;
      // writing over it would mix two states.
      if (plus->GetJournalState(&journaled, &clean) == noErr && !clean) readOnly = true;
    } else if (dynamic_cast<ZHFSVolume*>(model.Get())) {
      signature = kHFSSigWord;
    } else {
      fOpenProblem = "it holds no HFS or HFS Plus volume";
      return noMacDskErr;
    }
  }
  fOpenProblem.clear();
  ZIO* volume = nullptr;
  if (OSErr err = Window(base, node.offset + start, length, &volume)) return err;
  fVolume = volume;
  fMedium = medium;
  fFormat = HFSVolumeFormat::ForSignature(signature);
  if (OSErr err = fFormat->ReadHeader(fVolume)) {
    fOpenProblem = fFormat->ReadProblem();
    Close();
    return err;
  }
  // The volume's own lock bits forbid writing as firmly as the mount option does.
  if (fFormat->Attributes() & (kVolumeSoftwareLockMask | kVolumeHardwareLockMask)) readOnly = true;
  // A header that fails its checks is never written back: the volume is
  // served for reading only.
  fHeaderProblem = HFSHeaderProblem(*fFormat, fVolume->GetLength());
  if (!fHeaderProblem.empty()) readOnly = true;
  // Must be set before LoadStructures, where OpenSpecialFile consults it to decide whether a tree
  // file may grow.
  fReadOnly = readOnly;
  if (OSErr err = LoadStructures()) {
    Close();
    return err;
  }
  // Set only when all structures are loaded; each failure before this closes again, so fOpen
  // implies a format, a volume and both main trees.
  fOpen = true;
  return noErr;
}

// Opens the volume on an engine of its own, without a session, and judges it for writing. The
// outcomes differ: an error means it cannot be opened at all, while noErr with a problem means it
// can be read but should not be written. The trees are looked at only when the header has nothing
// to report.
OSErr HFSVolumeEngine::Check(const std::string& from, bool* writable, std::string* problem) {
  Mount mount;
  mount.from = from;
  mount.readOnly = true;  // nothing is written by a check
  HFSVolumeEngine engine(mount);
  OSErr err;
  try {
    err = engine.Open();
  } catch (const ToolboxException& e) {
    err = ExceptionToOSErr(e.GetErrorCode());
    engine.fOpenProblem = "it cannot be opened (error " + std::to_string(err) + ")";
  }
  *problem = err != noErr ? engine.fOpenProblem : engine.fHeaderProblem;
  // Trees a write would damage further; the header's problem says more.
  if (err == noErr && problem->empty()) {
    *problem = HFSTreeProblem(*engine.fCatalogTree, "catalog");
    if (problem->empty()) *problem = HFSTreeProblem(*engine.fExtentsTree, "extents overflow");
  }
  *writable = err == noErr && problem->empty();
  return err;
}

// Structures go first, since they read through the volume. fMedium is not released here but only
// forgotten; it is a plain pointer kept for holding and committing writes.
void HFSVolumeEngine::Close() {
  DropStructures();
  fFormat.reset();
  if (fVolume) fVolume->Release();
  fVolume = nullptr;
  fMedium = nullptr;
  fOpen = false;
}

// Builds the file's full run list before the file object exists. The header names only the first
// runs; when they cover fewer blocks than the fork has, the extents tree supplies the others. On
// success the caller owns one reference in `*outFile`; on failure it stays null.
OSErr HFSVolumeEngine::OpenSpecialFile(UInt32 fileID, bool growable, HFSSpecialFile** outFile) {
  *outFile = nullptr;
  HFSForkInfo fork;
  if (!fFormat->GetSpecialFork(fileID, &fork)) return fnfErr;
  std::vector<HFSExtent> runs = fork.extents;
  if (SumOf(runs) < fork.totalBlocks) {
    // The rest lies in the extents tree (never the extents file's own).
    if (fileID == kHFSExtentsFileID || fExtentsTree == nullptr) return badMDBErr;
    if (OSErr err = fFormat->CollectOverflow(fExtentsTree, fileID, kDataForkType, &runs)) return err;
  }
  // Without a grower SetLength refuses growth, so a read-only volume's trees cannot take blocks.
  auto* file = new HFSSpecialFile(fVolume, fileID, fFormat->BlockSize(), fFormat->FirstBlockOffset(),
                                  growable && !fReadOnly ? this : nullptr);
  if (OSErr err = file->SetRuns(runs)) {
    file->Release();
    // Runs outside the volume are damage on the medium here, not a caller's bad argument.
    return err == paramErr ? OSErr(badMDBErr) : err;
  }
  *outFile = file;
  return noErr;
}

// The extents tree is opened first because the catalog's own file may have runs recorded in it.
// The root folder is looked up last, which proves that the catalog answers a search and gives the
// volume's name. The first failure sets fOpenProblem and ends the load.
OSErr HFSVolumeEngine::LoadStructures() {
  DropStructures();
  auto failed = [this](OSErr err, const char* what) {
    fOpenProblem = std::string(what) + " is damaged (error " + std::to_string(err) + ")";
    return err;
  };
  if (OSErr err = OpenSpecialFile(kHFSExtentsFileID, true, &fExtentsFile)) return failed(err, "the extents overflow file");
  if (OSErr err = fFormat->OpenExtentsTree(&fExtentsTree, fExtentsFile))
    return failed(err, "the extents overflow B-tree");
  if (!TreeFitsItsFile(*fExtentsTree, *fExtentsFile)) return failed(kBTreeErrBadTotalNodes, "the extents overflow B-tree");
  if (OSErr err = OpenSpecialFile(kHFSCatalogFileID, true, &fCatalogFile)) return failed(err, "the catalog file");
  if (OSErr err = fFormat->OpenCatalogTree(&fCatalogTree, fCatalogFile)) return failed(err, "the catalog B-tree");
  if (!TreeFitsItsFile(*fCatalogTree, *fCatalogFile)) return failed(kBTreeErrBadTotalNodes, "the catalog B-tree");
  if (fFormat->IsPlus()) {
    if (OSErr err = OpenSpecialFile(kHFSAllocationFileID, false, &fAllocationFile))
      return failed(err, "the allocation file");
    // Only deletions reach the attributes tree: it never needs to grow here.
    HFSForkInfo attributes;
    // Unlike the others, a failure here does not fail the load: fAttributesTree stays null, and
    // the volume is served without it.
    if (fFormat->GetSpecialFork(kHFSAttributesFileID, &attributes) &&
        OpenSpecialFile(kHFSAttributesFileID, false, &fAttributesFile) == noErr &&
        HFSMountedTree::OpenAttributes(&fAttributesTree, fAttributesFile, 0) != noErr)
      fAttributesTree = nullptr;
  }
  // The cached bitmap and the threadless index described the former state; both are built again
  // when first needed.
  fAllocator.Unload();
  fThreadless.clear();
  fThreadlessBuilt = false;
  HFSCatalogEntry root;
  if (OSErr err = GetEntry(kHFSRootFolderID, &root)) return failed(err, "the catalog's root folder");
  fVolumeName = root.name;
  return noErr;
}

// Trees are deleted before the files they read through are released. The pointers are cleared too,
// so it can run on a half-loaded or already empty engine, as LoadStructures and Close do.
void HFSVolumeEngine::DropStructures() {
  delete fCatalogTree;
  fCatalogTree = nullptr;
  delete fExtentsTree;
  fExtentsTree = nullptr;
  delete fAttributesTree;
  fAttributesTree = nullptr;
  for (HFSSpecialFile** file : {&fCatalogFile, &fExtentsFile, &fAllocationFile, &fAttributesFile}) {
    if (*file) (*file)->Release();
    *file = nullptr;
  }
}

// The read-only flag may be set here but is not lifted again when a later reload finds a good
// header.
OSErr HFSVolumeEngine::Reload() {
  if (OSErr err = fFormat->ReadHeader(fVolume)) return err;
  // Changed elsewhere into a header that fails its checks: nothing more is
  // written from this program.
  fHeaderProblem = HFSHeaderProblem(*fFormat, fVolume->GetLength());
  if (!fHeaderProblem.empty()) fReadOnly = true;
  return LoadStructures();
}

// Loads the bitmap on first need, so calls that only read never pay for it. Callers must have it
// before touching fAllocator. A bitmap file shorter than the block count demands is refused with
// eofErr.
OSErr HFSVolumeEngine::EnsureBitmap() {
  if (fAllocator.IsLoaded()) return noErr;
  const UInt32 total = fFormat->TotalBlocks();
  std::vector<UInt8> bytes((UInt64(total) + 7) / 8);
  UInt32 moved = 0;
  OSErr err = fFormat->IsPlus() ? fAllocationFile->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved)
                                : fVolume->ReadAt(bytes.data(), fFormat->BitmapOffset(), UInt32(bytes.size()), &moved);
  if (err == noErr && moved != bytes.size()) err = eofErr;
  if (err) return err;
  fAllocator.Load(std::move(bytes), total);
  return noErr;
}

// Publish hands over the byte stretches to write, with offsets relative to the bitmap's start; HFS
// adds the place of its bitmap in the volume. `frees` picks the pass: false before anything refers
// to newly taken blocks, true after nothing refers to the freed ones.
OSErr HFSVolumeEngine::WriteBitmap(bool frees) {
  return fAllocator.Publish(frees, [this](UInt32 offset, const UInt8* bytes, UInt32 count) -> OSErr {
    UInt32 moved = 0;
    OSErr err = fFormat->IsPlus() ? fAllocationFile->WriteAt(bytes, offset, count, &moved)
                                  : fVolume->WriteAt(bytes, fFormat->BitmapOffset() + offset, count, &moved);
    return err != noErr ? err : moved != count ? OSErr(ioErr) : OSErr(noErr);
  });
}

OSErr HFSVolumeEngine::WriteHeader() {
  // Never a header that fails its checks, over the primary and least of
  // all over the alternate.
  if (!HFSHeaderProblem(*fFormat, fVolume->GetLength()).empty()) return badMDBErr;
  // Written to: no longer cleanly unmounted until the unmount says so.
  fFormat->SetAttributes(fFormat->Attributes() & ~kVolumeUnmountedMask);
  fFormat->NoteChange();
  // The alternate header is rewritten only when a special file's size or place changed; ordinary
  // count changes touch the primary alone.
  OSErr err = fFormat->WriteHeader(fVolume, fSpecialChanged);
  fSpecialChanged = false;
  return err;
}

// The order keeps a volume whose writer dies part way sound as far as it
// can: blocks in use are marked before the trees that refer to them reach
// the medium, and blocks freed are marked free only after.
OSErr HFSVolumeEngine::WriteThrough() {
  OSErr first = noErr;
  // A failing step does not stop the ones after it; the first error is the one returned.
  auto note = [&first](OSErr err) {
    if (first == noErr) first = err;
  };
  note(WriteBitmap(false));
  if (fExtentsTree) note(fExtentsTree->Flush());
  if (fCatalogTree) note(fCatalogTree->Flush());
  if (fAttributesTree) note(fAttributesTree->Flush());
  note(WriteHeader());
  note(WriteBitmap(true));
  return first;
}

OSErr HFSVolumeEngine::SyncMedium() { return fVolume ? fVolume->Flush() : OSErr(noErr); }

void HFSVolumeEngine::FillVolumeInfo(FSVolumeInfo* info) { fFormat->FillVolumeInfo(info); }

// --- Special files ------------------------------------------------------------------

OSErr HFSVolumeEngine::GrowSpecialFile(HFSSpecialFile* file, UInt64 length) {
  // Order here: take blocks, publish them as used, record overflow runs, zero the new space,
  // update the header's fork data, then let the file see its longer list. The tree calling this
  // may use the new nodes as soon as it returns.
  if (OSErr err = EnsureBitmap()) return err;
  const UInt32 blockSize = fFormat->BlockSize();
  std::vector<HFSExtent> runs = file->GetRuns();
  const UInt32 have = UInt32(SumOf(runs));
  // A tree file grows by whole nodes, each inside one run: readers take a
  // node that lies across two extents for damage.
  const ZIOBTree* tree = file == fCatalogFile ? fCatalogTree : file == fExtentsFile ? fExtentsTree
                         : file == fAttributesFile ? fAttributesTree : nullptr;
  const UInt32 nodeSize = tree ? tree->GetNodeSize() : 0;
  const UInt32 perNode = nodeSize > blockSize ? nodeSize / blockSize : 1;
  // Rounded up twice, to blocks and then to whole nodes. With 8192-byte nodes and 4096-byte blocks
  // a node takes 2 blocks: a length of 20480 bytes is 5 blocks, which becomes 6.
  UInt64 wanted = (length + blockSize - 1) / blockSize;
  wanted = (wanted + perNode - 1) / perNode * perNode;
  if (wanted <= have) return noErr;
  if (wanted > fFormat->TotalBlocks()) return dskFulErr;
  const UInt32 more = UInt32(wanted - have);
  // Starts looking right behind the file's last run, so that the new blocks can often be joined to
  // it.
  UInt32 near = runs.empty() ? fFormat->NextAllocation() : runs.back().start + runs.back().count;
  std::vector<HFSExtent> added;
  if (OSErr err = AllocateNodes(have, more, perNode, near, &added)) return err;
  if (OSErr err = WriteBitmap(false)) return err;
  AppendRuns(&runs, added);
  const UInt32 fileID = file->GetFileID();
  auto undo = [&]() {
    for (const HFSExtent& r : added) fAllocator.MarkFree(r.start, r.count);
  };
  if (runs.size() > fFormat->ExtentsPerRecord()) {
    // The extents file cannot describe itself in its own tree.
    if (fileID == kHFSExtentsFileID) {
      undo();
      return dskFulErr;
    }
    if (OSErr err = fFormat->ReplaceOverflow(fExtentsTree, fileID, kDataForkType, runs)) {
      undo();
      return err;
    }
  }
  // New nodes start zeroed, as a formatter leaves them.
  {
    std::vector<UInt8> zeros(std::min<UInt64>(UInt64(more) * blockSize, kChunk), 0);
    for (const HFSExtent& r : added) {
      for (UInt64 at = 0; at < UInt64(r.count) * blockSize;) {
        UInt32 n = UInt32(std::min<UInt64>(zeros.size(), UInt64(r.count) * blockSize - at));
        UInt32 moved = 0;
        if (OSErr err = fVolume->WriteAt(zeros.data(), fFormat->BlockOffset(r.start) + at, n, &moved)) return err;
        at += n;
      }
    }
  }
  HFSForkInfo fork;
  fFormat->GetSpecialFork(fileID, &fork);
  fork.totalBlocks = UInt32(wanted);
  fork.logicalSize = wanted * blockSize;
  // The header holds only the first record's worth of runs; the overflow records written above
  // carry the others.
  fork.extents.assign(runs.begin(), runs.begin() + std::min<size_t>(runs.size(), fFormat->ExtentsPerRecord()));
  fFormat->SetSpecialFork(fileID, fork);
  // Read afresh and not kept from the start: ReplaceOverflow may itself have grown the extents
  // file, through this same method, and lowered the count.
  fFormat->SetFreeBlocks(fFormat->FreeBlocks() - more);
  fFormat->SetNextAllocation(runs.back().start + runs.back().count);
  fSpecialChanged = true;
  Changed();
  if (OSErr err = file->SetRuns(runs)) return err;
  // The header says how long the file is before its tree's header says how
  // many nodes it has.
  return WriteHeader();
}

OSErr HFSVolumeEngine::AllocateNodes(UInt32 have, UInt32 count, UInt32 perNode, UInt32 near,
                                     std::vector<HFSExtent>* added) {
  // Nodes no larger than a block cannot be split between runs, so scattered blocks will do.
  if (perNode <= 1) return TakeBlocks(count, near, false, nullptr, added);
  // One run when the volume has one, else node by node, each node's blocks
  // in one run, taken right after the node before when those are free.
  if (TakeBlocks(count, near, true, &near, added) == noErr) return noErr;
  std::vector<HFSExtent> taken;
  UInt32 end = near;
  // With 4 blocks to a node and 5 in the file, the first step takes 3 to complete the second node,
  // and later steps take 4. A file ending on a node boundary starts with a full step.
  UInt32 step = perNode - have % perNode;  // the rest of a node the file ends inside of
  for (UInt32 left = count; left > 0;) {
    step = std::min(step, left);
    if (OSErr err = TakeBlocks(step, end, true, &end, &taken)) {
      // Growth is all or nothing: blocks taken for earlier nodes go back to the allocator, and
      // `added` is left as it was.
      for (const HFSExtent& r : taken) fAllocator.MarkFree(r.start, r.count);
      return err;
    }
    end = taken.back().start + taken.back().count;
    left -= step;
    step = perNode;
  }
  added->insert(added->end(), taken.begin(), taken.end());
  return noErr;
}

// The last allocation block of an HFS volume is never handed out. The
// published format does not reserve it, but the reference checker takes an
// extent that reaches it for damage; files of other writers may hold it.
OSErr HFSVolumeEngine::TakeBlocks(UInt32 count, UInt32 near, bool contiguous, const UInt32* exact,
                                  std::vector<HFSExtent>* runs) {
  const UInt32 total = fAllocator.TotalBlocks();
  // The last block is marked used only for the length of the allocation, and only if it was free;
  // one that belongs to a file must not be freed by the restoring line.
  const bool hold = !fFormat->IsPlus() && total > 0 && !fAllocator.IsUsed(total - 1);
  if (hold) fAllocator.MarkUsed(total - 1, 1);
  OSErr err = fAllocator.Allocate(count, near, contiguous, exact, runs);
  if (hold) fAllocator.MarkFree(total - 1, 1);
  return err;
}

// --- Catalog records -------------------------------------------------------------------

OSErr HFSVolumeEngine::FindRecord(const std::vector<UInt8>& key, TreePosition* position, HFSCatalogEntry* entry) {
  // A null entry asks only whether the key exists, whatever the record's kind, which is how thread
  // keys are probed. With an entry, a thread record counts as not found, since it is neither file
  // nor folder.
  UInt8* record = nullptr;
  UInt32 length = 0;
  OSErr err = fCatalogTree->Search(key.data(), position, &record, &length);
  if (err == kBTreeErrNotFound) return fnfErr;
  if (err) return err;
  if (!entry) return noErr;
  HFSVolumeFormat::RecordKind kind = fFormat->KindOf(record, length);
  if (kind != HFSVolumeFormat::RecordKind::kFolder && kind != HFSVolumeFormat::RecordKind::kFile) return fnfErr;
  return fFormat->DecodeEntry(record, length, entry);
}

// Two steps: the thread record, keyed by the ID and an empty name, gives parent and name, and
// these lead to the item's own record. An HFS file without a thread goes to FindThreadless
// instead.
OSErr HFSVolumeEngine::GetEntry(UInt32 nodeID, HFSCatalogEntry* entry) {
  if (nodeID < kHFSRootFolderID) return fnfErr;
  std::vector<UInt8> key;
  if (OSErr err = fFormat->MakeKey(nodeID, u"", &key)) return err;
  UInt8* record = nullptr;
  UInt32 length = 0;
  OSErr err = fCatalogTree->Search(key.data(), nullptr, &record, &length);
  if (err == kBTreeErrNotFound) return FindThreadless(nodeID, entry);
  if (err) return err;
  UInt32 parentID = 0;
  std::u16string name;
  if (OSErr e = fFormat->DecodeThread(record, length, &parentID, &name)) return e;
  // A thread whose item is missing, or whose name leads to another ID, is damage and not a missing
  // item, so fnfErr is not passed on.
  if (OSErr e = Lookup(parentID, name, entry)) return e == fnfErr ? OSErr(badMDBErr) : e;
  return entry->nodeID == nodeID ? OSErr(noErr) : OSErr(badMDBErr);
}

// Finds HFS files that have no thread by walking the whole catalog once and keeping ID and key for
// each. Later lookups use the index until End drops it after a change. The record itself is read
// afresh from its key, so its sizes and dates are current.
OSErr HFSVolumeEngine::FindThreadless(UInt32 nodeID, HFSCatalogEntry* entry) {
  if (fFormat->IsPlus()) return fnfErr;  // every HFS Plus item has a thread
  if (!fThreadlessBuilt) {
    fThreadless.clear();
    TreePosition position = 0;
    UInt8* record = nullptr;
    UInt32 length = 0;
    ZBTreeLeafWalk walk(fCatalogTree);
    OSErr err = walk.First(&position, &record, &length);
    while (err == noErr) {
      if (fFormat->KindOf(record, length) == HFSVolumeFormat::RecordKind::kFile) {
        HFSCatalogEntry e;
        if (fFormat->DecodeEntry(record, length, &e) == noErr && !fFormat->FileHasThread(e))
          fThreadless[e.nodeID] = e.key;
      }
      err = walk.Next(&position, &record, &length);
    }
    // A chain that breaks off keeps the files met before the break; the
    // others are reported with the damage, never looked for again.
    fThreadlessDamage = err == kBTreeErrNotFound || err == eofErr ? OSErr(noErr) : err;
    fThreadlessBuilt = true;
  }
  auto it = fThreadless.find(nodeID);
  // When the walk broke off, a missing ID might lie past the break, so the damage is reported
  // instead of claiming that the file does not exist.
  if (it == fThreadless.end()) return fThreadlessDamage != noErr ? fThreadlessDamage : OSErr(fnfErr);
  TreePosition position;
  return FindRecord(it->second, &position, entry);
}

OSErr HFSVolumeEngine::Lookup(UInt32 parentID, std::u16string_view name, HFSCatalogEntry* entry) {
  std::vector<UInt8> key;
  // A name the format cannot store cannot be in the catalog either, so it is not found and not an
  // error of its own.
  if (fFormat->MakeKey(parentID, name, &key) != noErr) return fnfErr;
  TreePosition position;
  return FindRecord(key, &position, entry);
}

// Children lie side by side in the leaves behind their folder's thread key, so the listing
// searches that key and walks forward until a record has another parent. One undecodable child
// fails the listing instead of leaving it silently incomplete.
OSErr HFSVolumeEngine::ListFolder(UInt32 folderID, std::vector<HFSCatalogEntry>* items) {
  items->clear();
  std::vector<UInt8> key;
  if (OSErr err = fFormat->MakeKey(folderID, u"", &key)) return err;
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  OSErr err = fCatalogTree->Search(key.data(), &position, &record, &length);
  ZBTreeLeafWalk walk(fCatalogTree);
  if (err == kBTreeErrNotFound) {
    // On the record before the first child, or before everything.
    err = position == 0 ? walk.First(&position, &record, &length) : walk.Next(&position, &record, &length);
  } else if (err == noErr) {
    err = walk.Next(&position, &record, &length);
  }
  while (err == noErr) {
    if (CatalogKeyParentID(record, length) != folderID) break;
    HFSVolumeFormat::RecordKind kind = fFormat->KindOf(record, length);
    if (kind == HFSVolumeFormat::RecordKind::kFolder || kind == HFSVolumeFormat::RecordKind::kFile) {
      HFSCatalogEntry e;
      if (OSErr d = fFormat->DecodeEntry(record, length, &e)) return d;
      items->push_back(std::move(e));
    }
    err = walk.Next(&position, &record, &length);
  }
  return err == noErr || err == kBTreeErrNotFound || err == eofErr ? OSErr(noErr) : err;
}

// The tree's duplicate key becomes the file system's duplicate name, which CreateItem and the
// rename and move paths pass to their callers.
OSErr HFSVolumeEngine::InsertRecord(const std::vector<UInt8>& record) {
  OSErr err = fCatalogTree->Insert(record.data(), UInt32(record.size()), nullptr);
  if (err == kBTreeErrDuplicateKey) return dupFNErr;
  if (err == noErr) Changed();
  return err;
}

OSErr HFSVolumeEngine::DeleteRecord(const std::vector<UInt8>& key) {
  TreePosition position = 0;
  OSErr err = fCatalogTree->Search(key.data(), &position, nullptr, nullptr);
  if (err == kBTreeErrNotFound) return fnfErr;
  if (err) return err;
  err = fCatalogTree->Delete(position);
  if (err == noErr) Changed();
  return err;
}

// Looks the record up by the entry's key, or builds the key from parent and name when the entry
// has none. fnfErr means that the record is no longer there; nothing is created.
OSErr HFSVolumeEngine::UpdateEntry(const HFSCatalogEntry& entry) {
  std::vector<UInt8> record;
  if (OSErr err = fFormat->EncodeEntry(entry, &record)) return err;
  std::vector<UInt8> key = entry.key;
  if (key.empty())
    if (OSErr err = fFormat->MakeKey(entry.parentID, entry.name, &key)) return err;
  TreePosition position = 0;
  UInt8* old = nullptr;
  UInt32 oldLength = 0;
  OSErr err = fCatalogTree->Search(key.data(), &position, &old, &oldLength);
  if (err == kBTreeErrNotFound) return fnfErr;
  if (err) return err;
  Changed();
  // A record of equal length is overwritten in place. Another length means deleting and inserting,
  // which may move records, so positions obtained earlier must not be used afterwards.
  if (oldLength == record.size()) return fCatalogTree->ReplaceRecord(position, record.data(), UInt32(record.size()));
  if (OSErr e = fCatalogTree->Delete(position)) return e;
  return InsertRecord(record);
}

OSErr HFSVolumeEngine::WriteThread(UInt32 nodeID, bool folder, UInt32 parentID, std::u16string_view name,
                                   bool replace) {
  std::vector<UInt8> record;
  if (OSErr err = fFormat->EncodeThread(nodeID, folder, parentID, name, &record)) return err;
  // An old thread is deleted and not overwritten, because the new name may give it another length.
  // Its absence is accepted.
  if (replace) {
    std::vector<UInt8> key;
    if (OSErr err = fFormat->MakeKey(nodeID, u"", &key)) return err;
    OSErr err = DeleteRecord(key);
    if (err != noErr && err != fnfErr) return err;
  }
  return InsertRecord(record);
}

OSErr HFSVolumeEngine::AddFileThread(UInt32 nodeID, bool* existed) {
  *existed = false;
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  if (e.folder) return notAFileErr;
  if (fFormat->FileHasThread(e)) {
    *existed = true;
    return noErr;
  }
  // Checked only now, so that asking about a file that has its thread already succeeds on a
  // read-only volume.
  if (fReadOnly) return wPrErr;
  if (OSErr err = WriteThread(nodeID, false, e.parentID, e.name, false)) return err;
  // Flagged after the thread was inserted: had the insertion failed, the file record would not
  // claim a thread it lacks.
  e.flags |= kCatalogThreadExistsMask;
  if (OSErr err = UpdateEntry(e)) return err;
  fThreadless.erase(nodeID);
  return noErr;
}

// Keeps the parent in step with its children: item count, folder count where the folder keeps one,
// and dates. Counts stop at zero. A delta of 0, as a rename uses, changes the dates alone.
OSErr HFSVolumeEngine::AdjustParent(UInt32 parentID, bool folder, int delta) {
  HFSCatalogEntry parent;
  if (OSErr err = GetEntry(parentID, &parent)) return err;
  parent.valence = delta < 0 && parent.valence < UInt32(-delta) ? 0 : UInt32(SInt64(parent.valence) + delta);
  if (folder && (parent.flags & kCatalogHasFolderCountMask))
    parent.folderCount =
        delta < 0 && parent.folderCount < UInt32(-delta) ? 0 : UInt32(SInt64(parent.folderCount) + delta);
  parent.modifyDate = fFormat->Now();
  if (fFormat->IsPlus()) parent.attributeModDate = parent.modifyDate;
  return UpdateEntry(parent);
}

OSErr HFSVolumeEngine::DeleteAttributes(UInt32 nodeID) {
  if (fAttributesTree == nullptr) return noErr;
  if (OSErr err = EnsureBitmap()) return err;
  // Every record of the item goes: inline data, fork data and its extents
  // records, whose runs the bitmap gets back.
  for (int n = 0; n < 100000; ++n) {
    TreePosition position = 0;
    UInt8* record = nullptr;
    UInt32 length = 0;
    OSErr err = FindFirstAttributeOfFile(fAttributesTree, nodeID, &position, &record, &length);
    if (err == kBTreeErrNotFound) return noErr;
    if (err) return err;
    std::vector<HFSExtent> runs;
    // The key's length field does not count its own two bytes, so the data begins 2 bytes plus
    // that length into the record. A record too short to have the field is given an offset at its
    // end, which skips the parsing below.
    const UInt32 dataAt = length >= 2 ? 2 + UInt32(GetBE16(record + kHFSPlusAttrKeyLength)) : length;
    if (dataAt + kHFSPlusAttrExtentsRecord <= length) {
      const UInt32 type = GetBE32(record + dataAt + kHFSPlusAttrRecordType);
      // Fork data records carry their extents inside the fork structure, extents records right
      // after their header; inline data has none.
      const UInt32 extentsAt = type == kHFSPlusAttrForkData ? dataAt + kHFSPlusAttrForkDataFork + kForkExtents
                                                            : dataAt + kHFSPlusAttrExtentsRecord;
      if ((type == kHFSPlusAttrForkData || type == kHFSPlusAttrExtents) &&
          extentsAt + kHFSPlusExtentRecordSize <= length) {
        HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount];
        DecodeHFSPlusExtentRecord(record + extentsAt, extents);
        // Runs that leave the volume are ignored, since marking them free would touch bits that do
        // not exist.
        for (const HFSPlusExtentDescriptor& e : extents)
          if (e.blockCount && UInt64(e.startBlock) + e.blockCount <= fFormat->TotalBlocks())
            runs.push_back({e.startBlock, e.blockCount});
      }
    }
    if ((err = fAttributesTree->Delete(position))) return err;
    ReleaseRuns(runs);
    Changed();
  }
  return badMDBErr;
}

// --- Catalog operations ----------------------------------------------------------------

OSErr HFSVolumeEngine::CreateItem(
    UInt32 parentID, std::u16string_view name, bool folder,
    const std::function<void(const HFSCatalogEntry& parent, HFSCatalogEntry* entry)>& init,
    HFSCatalogEntry* created) {
  // The item's record goes in before its thread, and the counts follow only when both are there.
  // Nothing is written until parent, name and ID have been checked.
  HFSCatalogEntry parent;
  OSErr err = GetEntry(parentID, &parent);
  // A missing parent, or a file given as parent, is reported as a missing directory, not as a
  // missing item.
  if (err == fnfErr || (err == noErr && !parent.folder)) return dirNFErr;
  if (err) return err;
  std::vector<UInt8> key;
  if (OSErr e = fFormat->MakeKey(parentID, name, &key)) return e;
  TreePosition position;
  err = FindRecord(key, &position, nullptr);
  if (err == noErr) return dupFNErr;
  if (err != fnfErr) return err;
  // An ID whose thread is there belongs to someone already (a writer that
  // died before its header reached the medium): the next free one.
  UInt32 id = std::max<UInt32>(fFormat->NextCatalogID(), kHFSFirstUserCatalogNodeID);
  for (int tries = 0;; ++tries, ++id) {
    // The search for a free ID is bounded, so a catalog full of stale threads cannot hold the
    // volume lock for long; the last 32-bit value is never given out.
    if (id == 0xFFFFFFFFu || tries > 1000) return dskFulErr;  // no IDs left
    std::vector<UInt8> threadKey;
    if (OSErr e = fFormat->MakeKey(id, u"", &threadKey)) return e;
    TreePosition at;
    OSErr found = FindRecord(threadKey, &at, nullptr);
    if (found == fnfErr) break;
    if (found != noErr) return found;
  }

  HFSCatalogEntry e;
  e.folder = folder;
  e.nodeID = id;
  e.parentID = parentID;
  e.name = std::u16string(name);
  fFormat->InitEntry(&e);
  // The caller's hook runs after the format's defaults and before encoding, so it can override
  // them, and it sees the parent for anything to be inherited.
  if (init) init(parent, &e);
  std::vector<UInt8> record;
  if (OSErr x = fFormat->EncodeEntry(e, &record)) return x;
  if (OSErr x = InsertRecord(record)) return x;
  if (OSErr x = WriteThread(id, folder, parentID, e.name, false)) {
    // Takes the item's record out again, so that no item is left which its ID cannot find.
    DeleteRecord(key);
    return x;
  }
  fFormat->SetNextCatalogID(id + 1);
  fFormat->CountItem(folder, parentID, +1);
  if (OSErr x = AdjustParent(parentID, folder, +1)) return x;
  Changed();
  if (created) {
    TreePosition at;
    // Read back from the tree, so the caller gets the entry as stored, key included, and not the
    // one built above.
    return FindRecord(key, &at, created);
  }
  return noErr;
}

// A file's overflow records and blocks go first, then its attributes, its record and its thread,
// and last the counts. The released blocks become free in memory at once, but on the medium only
// in the last step of WriteThrough, after the trees have stopped naming them.
OSErr HFSVolumeEngine::DeleteItem(UInt32 nodeID) {
  if (nodeID == kHFSRootFolderID) return afpAccessDenied;
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  if (e.folder) {
    std::vector<HFSCatalogEntry> items;
    if (OSErr err = ListFolder(nodeID, &items)) return err;
    // Only empty folders are deleted; there is no recursion.
    if (!items.empty()) return fBsyErr;
  } else {
    if (OSErr err = EnsureBitmap()) return err;
    for (size_t f = 0; f < 2; ++f) {
      std::vector<HFSExtent> runs;
      if (OSErr err = ForkRuns(e, f, &runs)) return err;
      // An empty list deletes the fork's overflow records. Forks that fit in their catalog record
      // have none, so the extents tree is left alone.
      if (runs.size() > fFormat->ExtentsPerRecord())
        if (OSErr err = fFormat->ReplaceOverflow(fExtentsTree, nodeID, ForkType(f), {})) return err;
      ReleaseRuns(runs);
    }
  }
  if (e.flags & kCatalogHasAttributesMask)
    if (OSErr err = DeleteAttributes(nodeID)) return err;
  if (OSErr err = DeleteRecord(e.key)) return err;
  if (e.folder || fFormat->FileHasThread(e)) {
    std::vector<UInt8> threadKey;
    if (OSErr err = fFormat->MakeKey(nodeID, u"", &threadKey)) return err;
    OSErr err = DeleteRecord(threadKey);
    if (err != noErr && err != fnfErr) return err;
  }
  fFormat->CountItem(e.folder, e.parentID, -1);
  Changed();
  return AdjustParent(e.parentID, e.folder, -1);
}

OSErr HFSVolumeEngine::RenameItem(UInt32 nodeID, std::u16string_view name) {
  // The root folder's name is the volume's: HFS keeps it in the master
  // directory block too, in at most 27 bytes.
  Str31 volumeName = {0};
  if (nodeID == kHFSRootFolderID && !fFormat->IsPlus()) {
    std::vector<UInt8> key;
    if (OSErr err = fFormat->MakeKey(kHFSRootParentID, name, &key)) return err;
    HFSCatalogKey decoded;
    // The limit applies to the Mac OS Roman bytes, so the name is measured in the key built from
    // it and not in the UTF-16 input. Checked before anything changes, as the header's field could
    // not hold it later.
    if (!DecodeHFSCatalogKey(key.data(), key.size(), &decoded) || decoded.nodeName[0] > kHFSMaxVolumeNameLength)
      return bdNamErr;
    std::memcpy(volumeName, decoded.nodeName, size_t(decoded.nodeName[0]) + 1);
  }
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  std::vector<UInt8> newKey;
  if (OSErr err = fFormat->MakeKey(e.parentID, name, &newKey)) return err;
  HFSCatalogEntry other;
  TreePosition position;
  OSErr err = FindRecord(newKey, &position, &other);
  // A name that differs only in case finds the item itself.
  if (err == noErr && other.nodeID != nodeID) return dupFNErr;
  if (err != noErr && err != fnfErr) return err;
  std::u16string oldName = e.name;
  std::vector<UInt8> oldKey = e.key;
  if (newKey == oldKey && std::u16string_view(oldName) == name) return noErr;
  // Deleted before the new one is inserted, because a change of case alone gives a key that
  // compares equal and the insertion would be refused as a duplicate.
  if ((err = DeleteRecord(oldKey))) return err;
  e.name = std::u16string(name);
  // The old key no longer fits the new name; left in place it would be used as this entry's key.
  e.key.clear();
  if (fFormat->IsPlus()) e.attributeModDate = fFormat->Now();
  std::vector<UInt8> record;
  if ((err = fFormat->EncodeEntry(e, &record)) || (err = InsertRecord(record))) {
    // Put the old record back.
    HFSCatalogEntry old = e;
    old.name = oldName;
    old.key = oldKey;
    std::vector<UInt8> back;
    if (fFormat->EncodeEntry(old, &back) == noErr) InsertRecord(back);
    return err;
  }
  // The thread repeats the name, and GetEntry follows it, so it must change with the record.
  if (e.folder || fFormat->FileHasThread(e))
    if ((err = WriteThread(nodeID, e.folder, e.parentID, e.name, true))) return err;
  Changed();
  // The root has no folder above it whose dates could change, so it ends here after the volume's
  // name was updated in both places.
  if (nodeID == kHFSRootFolderID) {
    if (volumeName[0]) fFormat->SetVolumeName(volumeName);
    fVolumeName = e.name;
    return noErr;
  }
  // No child came or went; only the parent's dates move.
  return AdjustParent(e.parentID, e.folder, 0);
}

// Changes the parent in the item's key. The new record is inserted before the old one is deleted:
// the keys differ in their parent, so both can exist for a moment, and a failed insertion leaves
// the item where it was.
OSErr HFSVolumeEngine::MoveItem(UInt32 nodeID, UInt32 newParentID) {
  if (nodeID == kHFSRootFolderID) return badMovErr;
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  HFSCatalogEntry destination;
  OSErr err = GetEntry(newParentID, &destination);
  if (err == fnfErr || (err == noErr && !destination.folder)) return dirNFErr;
  if (err) return err;
  if (e.parentID == newParentID) return noErr;
  if (e.folder) {
    // Never into itself or anything inside it.
    for (UInt32 id = newParentID; id != kHFSRootFolderID && id >= kHFSRootFolderID;) {
      if (id == nodeID) return badMovErr;
      HFSCatalogEntry up;
      if ((err = GetEntry(id, &up))) return err;
      id = up.parentID;
    }
  }
  std::vector<UInt8> newKey;
  if ((err = fFormat->MakeKey(newParentID, e.name, &newKey))) return err;
  TreePosition position;
  err = FindRecord(newKey, &position, nullptr);
  if (err == noErr) return dupFNErr;
  if (err != fnfErr) return err;
  const UInt32 oldParent = e.parentID;
  std::vector<UInt8> oldKey = e.key;
  e.parentID = newParentID;
  e.key.clear();
  if (fFormat->IsPlus()) e.attributeModDate = fFormat->Now();
  std::vector<UInt8> record;
  if ((err = fFormat->EncodeEntry(e, &record))) return err;
  if ((err = InsertRecord(record))) return err;
  if ((err = DeleteRecord(oldKey))) {
    // The item must not stay in two folders, so the copy just inserted is removed again.
    DeleteRecord(newKey);
    return err;
  }
  // Points the thread to the new parent; without it, a lookup by ID would still go to the old
  // folder.
  if (e.folder || fFormat->FileHasThread(e))
    if ((err = WriteThread(nodeID, e.folder, newParentID, e.name, true))) return err;
  // The header's totals stay; HFS's root counts follow.
  fFormat->CountItem(e.folder, oldParent, -1);
  fFormat->CountItem(e.folder, newParentID, +1);
  Changed();
  if ((err = AdjustParent(oldParent, e.folder, -1))) return err;
  return AdjustParent(newParentID, e.folder, +1);
}

// --- Forks ------------------------------------------------------------------------------------

OSErr HFSVolumeEngine::ForkRuns(const HFSCatalogEntry& e, size_t fork, std::vector<HFSExtent>* runs) {
  // Gives the fork's complete run list, checked against the catalog record, and every caller that
  // reads, writes, resizes or frees a fork starts from it. A full inline list makes the extents
  // tree worth asking even if the blocks already add up.
  const HFSForkInfo& f = e.forks[fork];
  *runs = f.extents;
  if (SumOf(*runs) < f.totalBlocks || runs->size() == fFormat->ExtentsPerRecord())
    if (OSErr err = fFormat->CollectOverflow(fExtentsTree, e.nodeID, ForkType(fork), runs)) return err;
  // Runs past the fork's blocks belong to nobody the catalog knows of.
  UInt64 sum = 0;
  // Cuts the list once the blocks are covered: for 10 blocks and runs of 6, 4 and 3, the third is
  // dropped. A run that begins before the limit is kept whole, even if it passes it.
  for (size_t i = 0; i < runs->size(); ++i) {
    if (sum >= f.totalBlocks) {
      runs->resize(i);
      break;
    }
    sum += (*runs)[i].count;
  }
  // Too few blocks, or a logical size larger than the blocks can hold, is damage; reading on would
  // end outside the fork.
  if (SumOf(*runs) < f.totalBlocks || UInt64(f.totalBlocks) * fFormat->BlockSize() < f.logicalSize) return badMDBErr;
  for (const HFSExtent& r : *runs)
    if (UInt64(r.start) + r.count > fFormat->TotalBlocks()) return badMDBErr;
  return noErr;
}

// Joins a run to the one before when they touch, and never makes one longer than the format's
// limit. With a limit of 65535, a last run of 65530 blocks followed by 10 adjoining ones grows by
// 5, and the other 5 start a new run. Fewer runs mean fewer overflow records.
void HFSVolumeEngine::AppendRuns(std::vector<HFSExtent>* runs, const std::vector<HFSExtent>& more) const {
  const UInt32 most = fFormat->MaxExtentBlocks();
  for (HFSExtent r : more) {
    while (r.count > 0) {
      if (!runs->empty() && runs->back().start + runs->back().count == r.start && runs->back().count < most) {
        UInt32 n = std::min(r.count, most - runs->back().count);
        runs->back().count += n;
        r.start += n;
        r.count -= n;
        continue;
      }
      UInt32 n = std::min(r.count, most);
      runs->push_back({r.start, n});
      r.start += n;
      r.count -= n;
    }
  }
}

void HFSVolumeEngine::ReleaseRuns(const std::vector<HFSExtent>& runs) {
  UInt64 freed = 0;
  for (const HFSExtent& r : runs) {
    fAllocator.MarkFree(r.start, r.count);
    freed += r.count;
  }
  if (freed) {
    // Capped at the volume's size, so a header count that was already too high cannot grow past
    // the number of blocks, which ReadHeader would refuse.
    fFormat->SetFreeBlocks(UInt32(std::min<UInt64>(UInt64(fFormat->FreeBlocks()) + freed, fFormat->TotalBlocks())));
    Changed();
  }
}

// Stores a new run list in the entry and the extents tree. The entry changes in memory only, so
// the caller must follow with UpdateEntry, or the catalog record keeps the old runs.
OSErr HFSVolumeEngine::SetRuns(HFSCatalogEntry* e, size_t fork, const std::vector<HFSExtent>& runs,
                               UInt32 totalBlocks) {
  HFSForkInfo& f = e->forks[fork];
  // A full inline list may have had overflow records. They must be replaced even when the new list
  // is short, or old records would be left naming blocks the fork no longer has.
  const bool hadOverflow = f.extents.size() == fFormat->ExtentsPerRecord();
  if (runs.size() > fFormat->ExtentsPerRecord() || hadOverflow)
    if (OSErr err = fFormat->ReplaceOverflow(fExtentsTree, e->nodeID, ForkType(fork), runs)) return err;
  f.extents.assign(runs.begin(), runs.begin() + std::min<size_t>(runs.size(), fFormat->ExtentsPerRecord()));
  f.totalBlocks = totalBlocks;
  Changed();
  return noErr;
}

// Adds blocks to a fork's end without changing its logical size. `runs` is replaced only on
// success, and the header's free count falls only then. The caller writes the entry with
// UpdateEntry afterwards.
OSErr HFSVolumeEngine::Extend(HFSCatalogEntry* e, size_t fork, std::vector<HFSExtent>* runs, UInt32 blocks,
                              bool contiguous, const UInt32* exact) {
  if (blocks == 0) return noErr;
  if (OSErr err = EnsureBitmap()) return err;
  UInt32 near = runs->empty() ? fFormat->NextAllocation() : runs->back().start + runs->back().count;
  std::vector<HFSExtent> added;
  if (OSErr err = TakeBlocks(blocks, near, contiguous, exact, &added)) return err;
  // The blocks are published as used before any record names them; a writer dying in between loses
  // free space but does not leave two owners for a block.
  if (OSErr err = WriteBitmap(false)) {
    for (const HFSExtent& r : added) fAllocator.MarkFree(r.start, r.count);
    return err;
  }
  std::vector<HFSExtent> longer = *runs;
  AppendRuns(&longer, added);
  if (OSErr err = SetRuns(e, fork, longer, e->forks[fork].totalBlocks + blocks)) {
    for (const HFSExtent& r : added) fAllocator.MarkFree(r.start, r.count);
    return err;
  }
  *runs = longer;
  fFormat->SetFreeBlocks(fFormat->FreeBlocks() - blocks);
  fFormat->SetNextAllocation(added.back().start + added.back().count);
  return noErr;
}

// Finds the run an offset falls in and moves the bytes in pieces bounded by the run's end and
// kChunk. With 4096-byte blocks and runs of 2 and 3 blocks, offset 10000 skips the first run's
// 8192 bytes and starts 1808 bytes into the second. Runs that end before `count` is used up give
// eofErr, so the caller makes sure of the blocks first.
OSErr HFSVolumeEngine::Transfer(const std::vector<HFSExtent>& runs, UInt64 offset, size_t count, void* buffer,
                                bool write) {
  // A fork's bytes go out at once: nothing refers to blocks the call took
  // until its held writes do.
  HFSMediumStore::Direct direct(write ? fMedium : nullptr);
  const UInt64 blockSize = fFormat->BlockSize();
  UInt8* bytes = static_cast<UInt8*>(buffer);
  UInt64 runStart = 0;  // the fork offset where the run begins
  for (const HFSExtent& r : runs) {
    if (count == 0) break;
    const UInt64 runBytes = UInt64(r.count) * blockSize;
    if (offset < runStart + runBytes) {
      UInt64 within = offset - runStart;
      while (count > 0 && within < runBytes) {
        UInt32 n = UInt32(std::min<UInt64>({count, runBytes - within, kChunk}));
        UInt64 at = fFormat->BlockOffset(r.start) + within;
        UInt32 moved = 0;
        OSErr err = write ? fVolume->WriteAt(bytes, at, n, &moved) : fVolume->ReadAt(bytes, at, n, &moved);
        if (err) return err;
        if (moved != n) return write ? ioErr : eofErr;
        bytes += n;
        count -= n;
        offset += n;
        within += n;
      }
    }
    runStart += runBytes;
  }
  return count == 0 ? OSErr(noErr) : OSErr(eofErr);
}

// Writes zeros over the fork's bytes from `from` up to, not including, `to`. One buffer of at most
// kChunk bytes is used again for each piece; an empty or reversed range does nothing.
OSErr HFSVolumeEngine::Zero(const std::vector<HFSExtent>& runs, UInt64 from, UInt64 to) {
  std::vector<UInt8> zeros(std::min<UInt64>(to > from ? to - from : 0, kChunk), 0);
  while (from < to) {
    size_t n = size_t(std::min<UInt64>(to - from, zeros.size()));
    if (OSErr err = Transfer(runs, from, n, zeros.data(), true)) return err;
    from += n;
  }
  return noErr;
}

OSErr HFSVolumeEngine::ReadFork(UInt32 nodeID, size_t fork, UInt64 offset, size_t count, void* buffer,
                                size_t* actual) {
  *actual = 0;
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  if (e.folder) return notAFileErr;
  const UInt64 size = e.forks[fork].logicalSize;
  // Reading at or past the end succeeds with no bytes; a read that crosses the end is cut to what
  // the fork has.
  if (offset >= size || count == 0) return noErr;
  size_t n = size_t(std::min<UInt64>(count, size - offset));
  std::vector<HFSExtent> runs;
  if (OSErr err = ForkRuns(e, fork, &runs)) return err;
  if (OSErr err = Transfer(runs, offset, n, buffer, false)) return err;
  *actual = n;
  return noErr;
}

// Extends the fork as needed, zeros a gap, then writes the bytes. The logical size and date move
// only after the data went out, so a failed write exposes no unwritten bytes; blocks taken on the
// way stay with the fork.
OSErr HFSVolumeEngine::WriteFork(UInt32 nodeID, size_t fork, UInt64 offset, size_t count, const void* buffer,
                                 size_t* actual) {
  *actual = 0;
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  if (e.folder) return notAFileErr;
  if (count == 0) return noErr;
  const UInt64 end = offset + count;
  // The first test catches an offset so large that adding the count wraps around.
  if (end < offset || end > fFormat->MaxForkSize()) return dskFulErr;
  std::vector<HFSExtent> runs;
  if (OSErr err = ForkRuns(e, fork, &runs)) return err;
  HFSForkInfo& f = e.forks[fork];
  const UInt32 needed = DivideUp(end, fFormat->BlockSize());
  // Blocks allocated ahead are used first, so only the shortage is requested.
  if (needed > f.totalBlocks)
    if (OSErr err = Extend(&e, fork, &runs, needed - f.totalBlocks, false, nullptr)) return err;
  // A gap past the old end reads as zeros, never as what the blocks held.
  OSErr err = offset > f.logicalSize ? Zero(runs, f.logicalSize, offset) : OSErr(noErr);
  // The cast is needed because Transfer serves both directions; when writing it only reads from
  // the buffer.
  if (err == noErr) err = Transfer(runs, offset, count, const_cast<void*>(buffer), true);
  if (err == noErr) {
    *actual = count;
    if (end > f.logicalSize) f.logicalSize = end;
    e.modifyDate = fFormat->Now();
  }
  // The record follows the blocks the fork holds now, whatever happened.
  Changed();
  OSErr updated = UpdateEntry(e);
  return err != noErr ? err : updated;
}

// Growing zeros the added bytes and takes blocks only if the fork lacks them. Shrinking gives back
// the blocks past the new end, and when the end stays within the same last block, only the length
// changes.
OSErr HFSVolumeEngine::SetForkSize(UInt32 nodeID, size_t fork, UInt64 size) {
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  if (e.folder) return notAFileErr;
  if (size > fFormat->MaxForkSize()) return dskFulErr;
  HFSForkInfo& f = e.forks[fork];
  if (size == f.logicalSize) return noErr;
  std::vector<HFSExtent> runs;
  if (OSErr err = ForkRuns(e, fork, &runs)) return err;
  const UInt32 needed = DivideUp(size, fFormat->BlockSize());
  if (size > f.logicalSize) {
    if (needed > f.totalBlocks)
      if (OSErr err = Extend(&e, fork, &runs, needed - f.totalBlocks, false, nullptr)) return err;
    if (OSErr err = Zero(runs, f.logicalSize, size)) {
      Changed();
      UpdateEntry(e);  // the new blocks stay the fork's
      return err;
    }
  } else if (needed < f.totalBlocks) {
    if (OSErr err = EnsureBitmap()) return err;
    // Keep the first `needed` blocks, release the rest.
    std::vector<HFSExtent> kept, released;
    UInt32 left = needed;
    // For runs of 6 and 4 blocks with 7 needed, the first is kept whole, the second keeps 1 block,
    // and its last 3 are released. Once `left` is 0, each further run is released entirely.
    for (const HFSExtent& r : runs) {
      UInt32 keep = std::min(left, r.count);
      if (keep) kept.push_back({r.start, keep});
      if (keep < r.count) released.push_back({r.start + keep, r.count - keep});
      left -= keep;
    }
    // The shorter list is stored before the blocks are released; if storing fails, the fork still
    // owns them all.
    if (OSErr err = SetRuns(&e, fork, kept, needed)) return err;
    ReleaseRuns(released);
  }
  f.logicalSize = size;
  e.modifyDate = fFormat->Now();
  Changed();
  return UpdateEntry(e);
}

// Reserves blocks past the fork's end and leaves its logical size alone. `*added` tells the bytes
// really gained. When less than the full amount is allowed, dskFulErr can come back together with
// a nonzero `*added`: the space was taken, but it is not all that was asked.
OSErr HFSVolumeEngine::AllocateFork(UInt32 nodeID, size_t fork, UInt64 bytes, bool contiguous, bool allOrNothing,
                                    const UInt64* volumeOffset, UInt64* added) {
  *added = 0;
  HFSCatalogEntry e;
  if (OSErr err = GetEntry(nodeID, &e)) return err;
  if (e.folder) return notAFileErr;
  if (bytes == 0) return noErr;
  const UInt32 blockSize = fFormat->BlockSize();
  // Rounded up to whole blocks, so `*added` may exceed the bytes requested.
  const UInt64 blocks64 = (bytes + blockSize - 1) / blockSize;
  if (UInt64(e.forks[fork].totalBlocks) + blocks64 > fFormat->TotalBlocks() ||
      (UInt64(e.forks[fork].totalBlocks) + blocks64) * blockSize > fFormat->MaxForkSize())
    return dskFulErr;
  UInt32 blocks = UInt32(blocks64);
  std::vector<HFSExtent> runs;
  if (OSErr err = ForkRuns(e, fork, &runs)) return err;
  if (OSErr err = EnsureBitmap()) return err;
  UInt32 exact = 0;
  bool haveExact = false;
  if (volumeOffset && *volumeOffset >= fFormat->FirstBlockOffset()) {
    // The first whole block at or after the position.
    UInt64 b = (*volumeOffset - fFormat->FirstBlockOffset() + blockSize - 1) / blockSize;
    if (b < fFormat->TotalBlocks()) {
      exact = UInt32(b);
      haveExact = true;
    }
  }
  OSErr err = Extend(&e, fork, &runs, blocks, contiguous, haveExact ? &exact : nullptr);
  if (err == dskFulErr && !allOrNothing && !contiguous) {
    // What the volume still has.
    UInt32 free = fAllocator.CountFree();
    // TakeBlocks withholds this block on HFS, so counting it would make the second attempt ask for
    // one more than it can get.
    if (!fFormat->IsPlus() && free > 0 && !fAllocator.IsUsed(fAllocator.TotalBlocks() - 1)) free--;
    // When the free blocks would have been enough, the first attempt failed for another reason
    // than their number, so a smaller request is not made and nothing is added.
    if (free > 0 && free < blocks) {
      blocks = free;
      err = Extend(&e, fork, &runs, blocks, false, haveExact ? &exact : nullptr);
      if (err == noErr)
        err = dskFulErr;
      else
        blocks = 0;
    } else {
      blocks = 0;
    }
  } else if (err) {
    blocks = 0;
  }
  // Only a full disk may go on to the update below, since it can come with blocks gained; other
  // errors took none.
  if (err != noErr && err != dskFulErr) return err;
  if (blocks > 0) {
    *added = UInt64(blocks) * blockSize;
    Changed();
    if (OSErr u = UpdateEntry(e)) return u;
  }
  return err;
}
