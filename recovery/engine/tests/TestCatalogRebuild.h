// The catalog rebuild's base class in tests: a subclass with a settable
// estimate and the tree parameters of either format, counting its calls.
#pragma once

#include "recovery/engine/JmCatalogRebuild.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"

class TestCatalogRebuild : public JmCatalogRebuild {
 public:
  explicit TestCatalogRebuild(ZMacFsVolume* volume = nullptr, bool hfsPlus = false)
      : JmCatalogRebuild(volume), plus(hfsPlus) {}

  UInt64 EstimateTreeBytes() override { return estimate; }
  OSErr GetTreeParameters(JmTreeParameters* p) override {
    ++parameterCalls;
    if (plus) {
      *p = {4096, ZLargeCatalogRecord::GetShared(), 4096, ZLargeExtentsRecord::GetShared()};
    } else {
      *p = {512, ZCatalogRecord::GetShared(), 512, ZExtentsRecord::GetShared()};
    }
    return noErr;
  }

  // The trees, taken over by the test.
  ZBTree* TakeCatalogTree() {
    ZBTree* t = fNewCatalogTree;
    fNewCatalogTree = nullptr;
    return t;
  }

  bool plus;
  UInt64 estimate = 0;
  int parameterCalls = 0;
};
