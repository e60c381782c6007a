// Any bytes as the snapshot of a compare against a small live tree on the
// host (the sample disk's names, so that the seeds walk into its folders):
// the compare ends with a report or the damaged-snapshot caution, never a
// crash, and reads no item past the end of the file. The sanitizers catch
// any bad access.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "blockeditor/browser/QXSnapshotCompare.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/files/Files.h"
#include "tests/fixtures/RemovedAtExit.h"

namespace {

struct LiveTree {
  std::string dir;
  FSSpec root{};
  FSSpec snapshot{};
  FSSpec report{};
  bool ready = false;
};

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

FSSpec Named(const FSSpec& folder, const char* name) {
  UInt32 folderID = 0;
  GetFSSpecNodeID(&folder, &folderID);
  Str255 text;
  text[0] = UInt8(std::char_traits<char>::length(name));
  std::char_traits<char>::copy(reinterpret_cast<char*>(text + 1), name, text[0]);
  FSSpec spec{};
  FSMakeFSSpec(folder.vRefNum, SInt32(folderID), text, &spec);
  return spec;
}

LiveTree MakeTree() {
  LiveTree tree;
  char pattern[] = "/tmp/qx-snapshot-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) return tree;
  tree.dir = pattern;
  const std::string live = tree.dir + "/Sample HFS+";
  for (const char* folder : {"", "/Applications", "/Documents", "/Documents/Archive", "/Empty Folder"})
    mkdir((live + folder).c_str(), 0755);
  Put(live + "/Read Me", "Read me first.\n");
  Put(live + "/Applications/Sample Tool", "");
  Put(live + "/Documents/Letter", "Dear reader,\n");
  Put(live + "/Documents/Notes", "Some notes.\n");
  Put(live + "/Documents/Archive/Old Letter", "Long ago.\n");
  Put(live + "/Documents/.DS_Store", "Bud1");
  Put(tree.dir + "/snapshot", "");
  FSSpec top{};
  if (PathToFSSpec(tree.dir.c_str(), &top, nullptr) != noErr) return tree;
  if (PathToFSSpec(live.c_str(), &tree.root, nullptr) != noErr) return tree;
  if (PathToFSSpec((tree.dir + "/snapshot").c_str(), &tree.snapshot, nullptr) != noErr) return tree;
  tree.report = Named(top, "report");
  tree.ready = true;
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const LiveTree tree = MakeTree();
  static const RemovedAtExit removed{tree.dir};
  if (!tree.ready) std::abort();
  Put(tree.dir + "/snapshot", std::string(reinterpret_cast<const char*>(data), size));
  FSIORefNum snapshot = 0, report = 0;
  if (FSpOpenDF(&tree.snapshot, fsRdPerm, &snapshot) != noErr) std::abort();
  FSpDelete(&tree.report);
  if (FSpCreate(&tree.report, FourCC("ttxt"), FourCC("TEXT"), 0) != noErr ||
      FSpOpenDF(&tree.report, fsRdWrPerm, &report) != noErr)
    std::abort();
  QXSnapshotCompare compare(report, UInt16(0x1FF & ~kQXCompareContents), snapshot);
  const SInt16 note = compare.Run(&tree.root, nullptr);
  if (note != kQXCompareWritten && note != kQXCompareDamagedSnapshot) std::abort();
  return 0;
}
