#include "recovery/engine/JmCatalogRebuild.h"

#include <algorithm>
#include <new>

#include "foundation/ZBusyCursor.h"
#include "foundation/ZCompactStringList.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/RecoveryHost.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

// Event-loop steps of a long pass come at most this often.
constexpr UInt32 kIdleStepTicks = 45;

}  // namespace

JmCatalogRebuild::JmCatalogRebuild(ZMacFsVolume* volume) : JmCatalogRebuild(volume, JmScanResults()) {}

JmCatalogRebuild::JmCatalogRebuild(ZMacFsVolume* volume, const JmScanResults& scan)
    : fVolume(volume),
      fBlockCount(0),
      fBlockSize(0),
      fFirstBlockSector(0),
      fScanCatalogTree(nullptr),
      fScanExtentsTree(scan.extentsTree),
      fNameList(nullptr),
      fNewCatalogTree(nullptr),
      fNewExtentsTree(nullptr),
      fNextID(16),
      fFoundItemsFolderID(0),
      fFileCount(0),
      fFolderCount(0),
      fLastIdleTick(0),
      fCatalogFileSize(0),
      fExtentsFileSize(0),
      fAllocationFileSize(0),
      fFormatWord1(0),
      fFormatWord2(0),
      fPreview(false),
      fScan(scan) {
  if (fVolume) {
    UInt32 blockSize = 0, totalBlocks = 0;
    UInt64 firstSector = 0;
    if (fVolume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr) == noErr) {
      fBlockSize = blockSize;
      fBlockCount = totalBlocks;
      // An HFS volume's blocks start within its first 2^32 sectors.
      fFirstBlockSector = firstSector <= 0xFFFFFFFFu ? UInt32(firstSector) : 0;
    }
  }
}

JmCatalogRebuild::~JmCatalogRebuild() {
  DestroyNewTrees();
  delete fScanCatalogTree;
  delete fNameList;
  // Takes down a preview this rebuild made; nothing when there is none.
  if (RecoveryController* controller = GetRecoveryHost().controller) (void)controller->DiscardPreview();
}

void JmCatalogRebuild::DestroyNewTrees() {
  delete fNewCatalogTree;
  fNewCatalogTree = nullptr;
  delete fNewExtentsTree;
  fNewExtentsTree = nullptr;
}

void JmCatalogRebuild::Idle() {
  ZBusyCursor::Spin();
  const UInt32 now = TickCount();
  if (now - fLastIdleTick > kIdleStepTicks) {
    GetRecoveryProgram().EventStep();
    fLastIdleTick = now;
  }
}

// --- Shared pieces -------------------------------------------------------------

OSErr JmCatalogRebuild::NewCatalogID(UInt32* outID) {
  // The header's next catalog ID is next ID + 1: it must not wrap either.
  if (fNextID >= 0xFFFFFFFEu) return kRebuildOutOfIDsErr;
  *outID = ++fNextID;
  return noErr;
}

namespace {

OSErr AppendID(std::unique_ptr<std::vector<UInt32>>& list, UInt32 id) {
  try {
    if (!list) list = std::make_unique<std::vector<UInt32>>();
    list->push_back(id);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

}  // namespace

OSErr JmCatalogRebuild::NoteDuplicateFolder(UInt32 folderID) { return AppendID(fDuplicateList, folderID); }

OSErr JmCatalogRebuild::NoteMissingFolder(UInt32 folderID) { return AppendID(fMissingList, folderID); }

void JmCatalogRebuild::GetScanName(UInt32 offset, HFSUniStr255* name) const {
  name->length = 0;
  if (fNameList == nullptr) return;
  UInt8 stored[2 + 2 * 255];
  if (fNameList->GetStringAtOffset(stored, offset, 255) == nullptr) return;
  const UInt16 length = std::min<UInt16>(GetBE16(stored), 255);
  for (UInt16 i = 0; i < length; i++) name->unicode[i] = GetBE16(stored + 2 + 2 * i);
  name->length = length;
}

bool JmCatalogRebuild::IsBlockUsed(UInt32 block) const {
  if (block >= fBlockCount || block / 8 >= fBitmap.size()) return false;
  return (fBitmap[block / 8] & (0x80 >> (block % 8))) != 0;
}

bool JmCatalogRebuild::MarkBlocksUsed(UInt64 first, UInt64 count) {
  const UInt64 limit = std::min<UInt64>(fBlockCount, UInt64(fBitmap.size()) * 8);
  const bool inside = first <= limit && count <= limit - first;
  if (first >= limit) return inside;
  const UInt64 end = first + std::min(count, limit - first);
  for (UInt64 block = first; block < end; block++) fBitmap[block / 8] |= UInt8(0x80 >> (block % 8));
  return inside;
}

UInt32 JmCatalogRebuild::CountUsedBlocks() const {
  UInt32 used = 0;
  for (UInt8 byte : fBitmap) used += UInt32(__builtin_popcount(byte));
  return used;
}

JMVirtualRebuild* JmCatalogRebuild::GetVirtualRebuild() const {
  RecoveryController* controller = GetRecoveryHost().controller;
  return controller ? controller->GetVirtualRebuild() : nullptr;
}

UInt32 JmCatalogRebuild::Now() { return CurrentDateTime1904(); }

// --- Header dates ------------------------------------------------------------------

void JmCatalogRebuild::ReconcileHeaderDates(UInt32* primary, UInt32* alternate, bool primaryValid,
                                            bool alternateValid, UInt32 now) {
  if (primaryValid) {
    *alternate = *primary;
  } else if (alternateValid) {
    *primary = *alternate;
  } else {
    *primary = *alternate = now;
  }
}

void JmCatalogRebuild::ReconcileCreateDates(UInt32* primary, UInt32* alternate, UInt32 now) {
  ReconcileHeaderDates(primary, alternate, IsValidCreateDate(*primary, now), IsValidCreateDate(*alternate, now), now);
}
