// The rebuild for a volume's format.
#include <new>

#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMHFSVolume.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/JmHfsCatalogRebuild.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "volumes/hfs/ZMacFsVolume.h"

JmCatalogRebuild* JmCatalogRebuild::Create(ZMacFsVolume* volume, const JmScanResults& scan) {
  if (volume == nullptr) return nullptr;
  // The rebuild keeps the new headers in a faux volume's memory during a
  // preview: any other volume has no rebuild.
  if (volume->IsHFSPlus()) {
    if (dynamic_cast<JMHFSPlusVolume*>(volume) == nullptr) return nullptr;
    return new (std::nothrow) JmHfsPlusCatalogRebuild(volume, scan);
  }
  if (dynamic_cast<JMHFSVolume*>(volume) == nullptr) return nullptr;
  return new (std::nothrow) JmHfsCatalogRebuild(volume, scan);
}
