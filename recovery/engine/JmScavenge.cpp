/*
 * Owns the state of a volume scan and drives its collecting steps. CollectRecords clears the
 * state, makes the name list and the two memory trees, then has CollectSteps take the geometry,
 * choose the ranges, scan them and repair parent links. PrepareWithoutVolume builds the same state
 * from a given geometry, after which SetStream supplies the bytes to read. ReportPhase runs
 * alongside these steps and latches a stop request into fCancel, which the CheckCancel calls
 * between steps turn into an exception.
 */
#include "recovery/engine/JmScavenge.h"

#include <algorithm>
#include <new>

#include "foundation/ZBusyCursorHost.h"
#include "foundation/ZCompactStringList.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Settings of both scan trees: initial nodes, node size, cache size class,
// growth increment, pack limit.
constexpr UInt32 kTreeInitialNodes = 32;
constexpr UInt32 kTreeNodeSize = 2048;

// Name list: growth step, 16-bit length and UTF-16 units, flags.
constexpr UInt32 kNameListGrowth = 1024;
constexpr UInt32 kNameListFlags = 262;

}  // namespace

JmScavenge::JmScavenge(RecoveryScanProgress* progress, RecoveryScanWindow* mainWindow)
    : fDisk(nullptr),
      fProgress(progress),
      fMainWindow(mainWindow),
      fVolume(nullptr),
      fCatalogDescriptor(nullptr),
      fExtentsDescriptor(nullptr),
      fCatalogTree(nullptr),
      fExtentsTree(nullptr),
      fNameList(nullptr),
      fStream(nullptr),
      fPreviewRebuild(nullptr),
      fPreviewError(1) {
  // Reset deletes and releases whatever the pointers hold, so the initialisers above must null
  // them first.
  Reset();
}

// Safe to repeat, because each pointer is nulled once its object is let go. It also cleans up
// after a setup that threw halfway.
void JmScavenge::FreeState() {
  // The trees were created over the descriptors, so they go before the descriptors are released.
  delete fCatalogTree;
  fCatalogTree = nullptr;
  delete fExtentsTree;
  fExtentsTree = nullptr;
  if (fCatalogDescriptor) fCatalogDescriptor->Release();
  fCatalogDescriptor = nullptr;
  if (fExtentsDescriptor) fExtentsDescriptor->Release();
  fExtentsDescriptor = nullptr;
  delete fNameList;
  fNameList = nullptr;
  if (fStream) fStream->Release();
  fStream = nullptr;
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity, which is
  // large for a big volume's map.
  std::vector<UInt8>().swap(fUsedBlocks);
  fWindow.reset();
  fWindowBytes = 0;
  fRangeList.clear();
  fSkipList.clear();
  fRedirects.clear();
  std::vector<UInt8>().swap(fMapCopy);
  // The preview's rebuild goes with the scan state; it has the controller
  // discard the preview as it goes.
  delete fPreviewRebuild;
  fPreviewRebuild = nullptr;
  fPreviewError = 1;
}

// Only forgets the unmount and lock flags; it neither unlocks nor remounts, so that has to happen
// before the call. fDisk, fProgress and fMainWindow keep their values.
void JmScavenge::Reset() {
  FreeState();
  fVolume = nullptr;
  fHighestID = 0;
  fLastParentChecked = 0xFFFFDEAD;
  fCatalogRecordsSeen = false;
  fFileCount = 0;
  fByteTotal = 0;
  fGeometry = ScanGeometry();
  fEmbeddedOffsetKnown = false;
  fEmbeddedOffset = 0;
  fCatalogNodeSize = 512;
  fExtentsNodeSize = 512;
  fNodeSizesKnown = true;
  fWholeVolume = false;
  fWindowStart = 0;
  fWindowValid = 0;
  fWindowServed = 0;
  fWindowRead = 0;
  fWindowLoaded = false;
  fStreamLength = 0;
  fProgressStep = 1;
  fLastIdleTick = 0;
  fLastReportTick = 0;
  fStepsSinceClock = 0;
  fReportedOnce = false;
  fProgressMax = 0;
  fProgressValue = 0;
  fCancel = false;
  fFinishEarly = false;
  fUnmountedByScan = false;
  fMountPointLocked = false;
  fLockOwner = 0;
  fLockGroup = 0;
  fLockMode = 0;
  fUnlockToken = 0;
  // A request left over from an earlier scan would make the first ReportPhase cancel this one.
  if (fMainWindow) fMainWindow->SetStopRequested(false);
}

// Never throws for a cancel itself: it sets fCancel and shows the stopped state, and the caller's
// next CheckCancel ends the scan. Without a progress object the stop request and the event step
// are still handled.
void JmScavenge::ReportPhase(UInt16 phase) {
  const UInt32 now = TickCount();
  ZBusyCursorHost& cursor = ZBusyCursorHost::Get();
  if (cursor.IsSpinning()) cursor.Spin();
  if (fMainWindow && fMainWindow->IsStopRequested()) fCancel = true;
  // fCancel stays set until Reset, so after a cancel whatever phase a caller passes is shown as
  // stopped.
  if (fCancel) phase = kPhaseStopped;

  if (RecoveryScanProgress* p = fProgress) {
    switch (phase) {
      case kPhaseBegin:
        p->BeginScanDisplay();
        p->BeginProgressDisplay();
        p->SetActive(true);
        cursor.Resume();
        break;
      case kPhaseChoosing:
      case kPhaseRebuilding:
        p->SetActive(true);
        break;
      case kPhaseIdle:
        p->SetActive(true);
        cursor.Pause();
        break;
      case kPhaseScanStart:
        p->SetActive(false);
        // SetProgressScale must have run by now, since it computes this maximum from the stream's
        // length.
        p->SetMax(fProgressMax);
        p->SetValue(0);
        cursor.Resume();
        break;
      case kPhaseScanning:
        p->SetValue(fProgressValue);
        p->ShowFoundCount(fFileCount);
        break;
      case kPhaseScanEnd:
        p->EndProgressDisplay();
        p->Finish();
        if (cursor.IsSpinning()) cursor.Pause();
        p->ClearStatus();
        break;
      case kPhaseRebuild:
        p->BeginProgressDisplay();
        cursor.Resume();
        p->SetActive(true);
        break;
      case kPhaseStopped:
        p->EndProgressDisplay();
        p->EndScanDisplay();
        if (cursor.IsSpinning()) cursor.Pause();
        p->SetActive(false);
        break;
      default:
        break;
    }
  }

  // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFF0 to 10 it gives 26.
  // The time was read on entry, so what the event step itself takes counts towards the next gap.
  if (now - fLastIdleTick > kEventStepTicks) {
    GetRecoveryProgram().EventStep();
    fLastIdleTick = now;
  }
}

// Finishing early still shows the stopped phase if a stop request is pending, because ReportPhase
// checks that first.
void JmScavenge::Stop(bool cancel) {
  if (cancel) {
    ReportPhase(kPhaseStopped);
    fCancel = true;
  } else {
    fFinishEarly = true;
    ReportPhase(kPhaseScanEnd);
  }
}

// Expects the pointers to be null, as Reset leaves them. What was made before a throw stays in the
// members for FreeState to free.
void JmScavenge::CreateListsAndTrees() {
  OSErr err = ZCompactStringList::Create(kNameListGrowth, kCompactUnicodeStrings, kNameListFlags, &fNameList);
  if (err) ThrowOSErr(err);
  fSkipList.clear();
  try {
    fCatalogDescriptor = new JmScavengeCatalogRecord();
    fExtentsDescriptor = new JmScavengeExtentRecord();
  } catch (const std::bad_alloc&) {
    ThrowOSErr(memFullErr);
  }
  // Trees that grow by half their size when full, as the rebuild's do:
  // packing at every fill of a fixed step costs the square of the files.
  if ((err = JmCatalogRebuild::CreateMemoryTree(&fCatalogTree, fCatalogDescriptor, kTreeInitialNodes, kTreeNodeSize)))
    ThrowOSErr(err);
  if ((err = JmCatalogRebuild::CreateMemoryTree(&fExtentsTree, fExtentsDescriptor, kTreeInitialNodes, kTreeNodeSize)))
    ThrowOSErr(err);
}

// When the volume gives no geometry, block size and block count are 0. The embedded offset keeps
// its default of 0 here.
void JmScavenge::TakeGeometry() {
  ScanGeometry g;
  g.hfsPlus = fVolume->IsHFSPlus();
  UInt64 firstSector = 0;
  UInt32 blockSize = 0, totalBlocks = 0;
  if (fVolume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr) != noErr) {
    blockSize = 0;
    totalBlocks = 0;
  }
  g.blockSize = blockSize;
  g.totalBlocks = totalBlocks;
  // An HFS Plus volume's first sector is where it starts in the store (a
  // wrapper's embedded volume); its blocks count from there, not from an
  // allocation start.
  g.allocationStart = g.hfsPlus ? 0 : firstSector;
  ZIO* io = fVolume->GetIO();
  g.ioLength = io ? io->GetLength() : 0;
  fGeometry = g;
}

// The volume is borrowed: FreeState does not release it, so it must outlive the scan. It is set
// after Reset, which would null it.
void JmScavenge::CollectRecords(ZMacFsVolume* volume, bool wholeVolume) {
  Reset();
  fVolume = volume;
  if (fVolume == nullptr || fVolume->GetIO() == nullptr) ThrowOSErr(paramErr);
  CreateListsAndTrees();
  CollectSteps(wholeVolume);
}

void JmScavenge::CollectSteps(bool wholeVolume) {
  TakeGeometry();

  // The node sizes of the volume's trees, when they open.
  ZIOBTree* tree = nullptr;
  // A tree that does not open leaves its node size at the 512 set by Reset.
  bool bothOpened = true;
  if (fVolume->GetCatalogTree(&tree, nullptr) == noErr && tree)
    fCatalogNodeSize = tree->GetNodeSize();
  else
    bothOpened = false;
  tree = nullptr;
  if (fVolume->GetExtentsTree(&tree, nullptr) == noErr && tree)
    fExtentsNodeSize = tree->GetNodeSize();
  else
    bothOpened = false;
  fVolume->CloseTrees();

  ReportPhase(kPhaseChoosing);
  ChooseRanges(wholeVolume);
  // A whole-volume request keeps the node sizes of the volume's trees; a
  // tree that did not open (its header node lost) gave none, and the
  // default it leaves would match no HFS Plus leaf: probe instead.
  if (wholeVolume && fGeometry.hfsPlus && !bothOpened) fNodeSizesKnown = false;
  ReportPhase(kPhaseIdle);
  ReportPhase(kPhaseScanStart);

  // ReportPhase only noted a cancel; this is where it takes effect, before the long read begins.
  CheckCancel();
  if (OSErr err = ScanRanges()) ThrowOSErr(err);
  CheckCancel();
  // The result is held back so that a cancel during the pass is thrown in preference to its error,
  // and the window's indicator is updated in either case.
  OSErr parents = FixParentLinks();
  CheckCancel();
  if (fMainWindow) fMainWindow->UpdateScanIndicator();
  if (parents) ThrowOSErr(parents);
  ReportPhase(kPhaseScanEnd);
  ReportPhase(kPhaseIdle);
}

// Exceptions other than these three types pass through. After a failure the partly collected state
// stays until the next Reset.
SInt32 JmScavenge::CollectRecordsResult(ZMacFsVolume* volume, bool wholeVolume) {
  try {
    CollectRecords(volume, wholeVolume);
  } catch (const JmScavengeError& e) {
    return e.GetCode();
  } catch (const ToolboxException& e) {
    return e.GetErrorCode();
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return 0;
}

void JmScavenge::PrepareWithoutVolume(const ScanGeometry& geometry, UInt32 catalogNodeSize,
                                      UInt32 extentsNodeSize) {
  Reset();
  CreateListsAndTrees();
  fGeometry = geometry;
  fEmbeddedOffset = geometry.embeddedOffset;
  fEmbeddedOffsetKnown = true;
  // One unknown size makes both unknown: 4096 and 0 leave both fields at 512 and the sizes marked
  // for probing.
  if (catalogNodeSize == 0 || extentsNodeSize == 0) {
    fNodeSizesKnown = false;
  } else {
    fCatalogNodeSize = catalogNodeSize;
    fExtentsNodeSize = extentsNodeSize;
  }
  AllocateUsedBlockMap();
}

void JmScavenge::SetStream(ZIO* proxy, const std::vector<IORange>& ranges) {
  if (fStream) fStream->Release();
  // Nulled before the create call, so that a failure cannot leave a released pointer for FreeState
  // to release again.
  fStream = nullptr;
  if (OSErr err = ZMultiRangeIO::Create(&fStream, proxy, UInt32(ranges.size()), ranges.data())) ThrowOSErr(err);
  // The window still holds bytes of the old stream, and WindowHolds would otherwise answer from
  // them.
  fWindowLoaded = false;
  SetProgressScale();
}

// Splits the stream into about a hundred steps. 4 GiB is 8388608 sectors, giving a step of 83886
// and a maximum of 100; 250 sectors give a step of 2 and a maximum of 125. The lower limit of 1
// also keeps the division valid for an empty or absent stream.
void JmScavenge::SetProgressScale() {
  const UInt64 sectors = fStream ? fStream->GetLength() / 512 : 0;
  // Short streams step the progress by one sector.
  fProgressStep = std::max<UInt64>(sectors / 100, 1);
  fProgressMax = UInt32(sectors / fProgressStep);
  fProgressValue = 0;
}

std::vector<IORange> JmScavenge::GetStreamRanges() const {
  if (fStream == nullptr) return {};
  return std::vector<IORange>(fStream->GetRanges(), fStream->GetRanges() + fStream->GetRangeCount());
}

void JmScavenge::AllocateUsedBlockMap() {
  try {
    // One bit per block, rounded up to whole bytes and all clear: 1001 blocks take 126 bytes. The
    // sum is widened first because adding 7 to a count near the 32-bit limit would wrap to a tiny
    // map.
    fUsedBlocks.assign((UInt64(fGeometry.totalBlocks) + 7) / 8, 0);
  } catch (const std::bad_alloc&) {
    ThrowOSErr(memFullErr);
  }
}
