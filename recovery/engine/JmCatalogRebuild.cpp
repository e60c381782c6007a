#include "recovery/engine/JmCatalogRebuild.h"

#include "foundation/ZBusyCursor.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/RecoveryHost.h"
#include "storage/btree/ZBTree.h"

namespace {

// Event-loop steps of a long pass come at most this often.
constexpr UInt32 kIdleStepTicks = 45;

}  // namespace

JmCatalogRebuild::JmCatalogRebuild(ZMacFsVolume* volume)
    : fVolume(volume), fNewCatalogTree(nullptr), fNewExtentsTree(nullptr), fLastIdleTick(0) {}

JmCatalogRebuild::~JmCatalogRebuild() { DestroyNewTrees(); }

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
