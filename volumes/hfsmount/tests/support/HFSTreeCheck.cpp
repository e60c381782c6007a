#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

#include <fcntl.h>

#include <memory>
#include <sstream>

#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace hfstest {

namespace {

// A tree whose sink writes down every problem and lets the check go on.
class ReportingTree : public ZIOBTree {
 public:
  static std::unique_ptr<ReportingTree> Open(ZIO* file, ZBTreeRecord* descriptor, OSErr* err) {
    std::unique_ptr<ReportingTree> tree(new ReportingTree(file, descriptor));
    *err = tree->ZIOBTree::Open();
    if (*err) tree.reset();
    return tree;
  }
  OSErr ReportProblem(OSErr code, UInt16 node, UInt16 index, SInt16 kind) override {
    out << code << " node " << node << " index " << index << " kind " << kind << "; ";
    return ++count > 1000 ? code : OSErr(noErr);
  }
  std::ostringstream out;
  int count = 0;

 private:
  ReportingTree(ZIO* file, ZBTreeRecord* descriptor) : ZIOBTree(file, descriptor, 0, 0) {}
};

std::string Check(const char* what, ZIO* file, ZBTreeRecord* descriptor) {
  OSErr err = noErr;
  std::unique_ptr<ReportingTree> tree = ReportingTree::Open(file, descriptor, &err);
  descriptor->Release();
  if (!tree) return std::string(what) + ": cannot open (" + std::to_string(err) + "); ";
  OSErr result = tree->Verify(nullptr);
  std::string problems = tree->out.str();
  if (result == noErr && problems.empty()) return std::string();
  return std::string(what) + " " + std::to_string(result) + ": " + problems;
}

}  // namespace

std::string CheckVolumeTrees(const std::string& image) {
  int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open the image";
  ZIORef store(new ZBSDFileIO(fd, true), false);
  ZVolumeRef volume(ZMacFsVolume::CreateForIO(store, true));
  auto* model = dynamic_cast<ZMacFsVolume*>(volume.Get());
  if (!model) return "no HFS or HFS Plus volume";
  bool plus = model->IsHFSPlus();
  ZIO* file = nullptr;
  std::string report;
  if (OSErr err = model->OpenCatalogFile(&file, false)) return "no catalog file: " + std::to_string(err);
  ZIORef catalog(file, false);
  report += Check("catalog", catalog, plus ? static_cast<ZBTreeRecord*>(ZLargeCatalogRecord::GetShared())
                                           : static_cast<ZBTreeRecord*>(ZCatalogRecord::GetShared()));
  if (OSErr err = model->OpenExtentsFile(&file, false, true)) return report + "no extents file: " + std::to_string(err);
  ZIORef extents(file, false);
  report += Check("extents", extents, plus ? static_cast<ZBTreeRecord*>(ZLargeExtentsRecord::GetShared())
                                           : static_cast<ZBTreeRecord*>(ZExtentsRecord::GetShared()));
  return report;
}

}  // namespace hfstest
