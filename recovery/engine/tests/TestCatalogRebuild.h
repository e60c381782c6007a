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

  // The format's passes are not used by the tree tests.
  OSErr GetRootName(HFSUniStr255*, TextEncoding*) override { return paramErr; }
  OSErr AddFolder(const ScanCatalogEntry&, const HFSUniStr255&) override { return paramErr; }
  OSErr AddFile(const ScanCatalogEntry&, const HFSUniStr255&, UInt32) override { return paramErr; }
  OSErr ReplaceDuplicateFolder(const ScanCatalogEntry&, const HFSUniStr255&) override { return paramErr; }
  bool FolderIsEmpty(UInt32) override { return true; }
  OSErr MakeFoundItemsFolder() override { return paramErr; }
  OSErr MakeFoundItemName(HFSUniStr255*, TextEncoding*) override { return paramErr; }
  OSErr FixFolderValences() override { return paramErr; }
  OSErr WriteVolume(bool) override { return paramErr; }
  OSErr RenameRootForPreview() override { return paramErr; }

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
