/*
 * Opens the special B-tree files of a volume read-only, builds a tree over each and records the
 * checker's answer as a verdict. CheckVolumeTrees chooses the key type by the volume's format and
 * hands the result of the open to CheckTree, so that a failed open becomes a verdict of its own
 * and does not keep the other trees from being checked. AllTreesPass reduces the list to one
 * answer.
 */
#include "volumes/hfs/VolumeTreeCheck.h"

#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

TreeVerdict CheckTree(const char* name, OSErr opened, ZIO* file, ZBTreeRecord* keys) {
  // Takes over the caller's reference without adding one, so the file is released on both return
  // paths, after the tree over it has been deleted.
  ZIORef held(file, false);
  TreeVerdict verdict;
  verdict.tree = name;
  verdict.code = opened;
  ZIOBTree* tree = nullptr;
  if (verdict.code == noErr) verdict.code = ZIOBTree::Create(&tree, file, keys, 0, 0);
  if (verdict.code != noErr) return verdict;
  verdict.opened = true;
  verdict.code = tree->Verify(nullptr);
  delete tree;
  return verdict;
}

}  // namespace

std::string TreeVerdict::Text() const {
  const char* said = !opened ? "cannot be opened" : code == noErr ? "passes" : "fails";
  return std::string(said) + " (" + std::to_string(code) + ")";
}

std::vector<TreeVerdict> CheckVolumeTrees(ZMacFsVolume& volume) {
  std::vector<TreeVerdict> verdicts;
  const bool plus = volume.IsHFSPlus();
  ZIO* file = nullptr;
  OSErr err = volume.OpenCatalogFile(&file, false);
  // After an error the pointer is replaced by null, whatever the open left in it: CheckTree takes
  // ownership only of a store that was really opened.
  verdicts.push_back(CheckTree("catalog", err, err == noErr ? file : nullptr,
                               plus ? static_cast<ZBTreeRecord*>(ZLargeCatalogRecord::GetShared())
                                    : static_cast<ZBTreeRecord*>(ZCatalogRecord::GetShared())));
  file = nullptr;
  err = volume.OpenExtentsFile(&file, false, true);
  verdicts.push_back(CheckTree("extents", err, err == noErr ? file : nullptr,
                               plus ? static_cast<ZBTreeRecord*>(ZLargeExtentsRecord::GetShared())
                                    : static_cast<ZBTreeRecord*>(ZExtentsRecord::GetShared())));
  auto* hfsPlus = dynamic_cast<ZHFSPlusVolume*>(&volume);
  // A length of zero means that the volume has no attributes tree, so no verdict is added instead
  // of a failed one.
  if (hfsPlus != nullptr && hfsPlus->GetSpecialFork(ZHFSPlusVolume::kAttributesFork).logicalSize != 0) {
    file = nullptr;
    err = hfsPlus->OpenAttributesFile(&file, false);
    verdicts.push_back(CheckTree("attributes", err, err == noErr ? file : nullptr,
                                 ZAttributesRecord::GetShared(ZAttributesRecord::kLaterLayout)));
  }
  return verdicts;
}

// An empty list passes.
bool AllTreesPass(const std::vector<TreeVerdict>& verdicts) {
  for (const TreeVerdict& v : verdicts)
    if (!v.Passes()) return false;
  return true;
}
