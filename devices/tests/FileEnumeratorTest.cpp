// The volume file enumerators on every kind of volume: flat and breadth-first
// listings, item records, counting (also of trees wider than any fixed
// folder list), progress cancels, and the volume format queries.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devices/VolumeFormatCodes.h"
#include "devices/ZCarbonFileEnumerator.h"
#include "devices/tests/DeviceTestSupport.h"
#include "devices/tests/TestVolumes.h"

namespace {

using testvolumes::FileSpec;
using testvolumes::MakeFile;
using testvolumes::MakeFolder;
using testvolumes::OnEveryVolume;
using testvolumes::Plain;

// Creates an enumerator that the caller owns. If Create fails, the failure is recorded here and
// the returned pointer is empty.
std::unique_ptr<ZVolFileEnumerator> Open(FSVolumeRefNum vRefNum, UInt32 folderID, bool descend,
                                         ZProgress* progress = nullptr) {
  ZVolFileEnumerator* e = nullptr;
  EXPECT_EQ(noErr, ZCarbonFileEnumerator::Create(&e, vRefNum, progress, folderID, descend,
                                                 ZVolFileEnumerator::kFolderListFIFO));
  return std::unique_ptr<ZVolFileEnumerator>(e);
}

std::string NameOf(const VolFileItemRec& item) {
  return std::string(reinterpret_cast<const char*>(item.spec.name + 1), item.spec.name[0]);
}

// Collects items up to the first error and hands that error back, so a caller can tell the normal
// end, fnfErr, from a real failure. A record filled in along with the error is not in the result.
std::vector<VolFileItemRec> ListAll(ZVolFileEnumerator* e, OSErr* end) {
  std::vector<VolFileItemRec> items;
  VolFileItemRec item{};
  OSErr err;
  while ((err = e->NextItem(&item)) == noErr) items.push_back(item);
  *end = err;
  return items;
}

// a, b/ (b1, c/ (c1)), d/ (d1, d2), e
void BuildSmallTree(const FSRef& top) {
  // Six files and three folders, nine items in all, four of them at the top. The tests use these
  // totals, and the breadth-first test also needs every folder to have at least one item.
  MakeFile(top, Plain(u"a", "alpha"));
  FSRef b = MakeFolder(top, u"b");
  MakeFile(b, Plain(u"b1", ""));
  FSRef c = MakeFolder(b, u"c");
  MakeFile(c, Plain(u"c1", "deep"));
  FSRef d = MakeFolder(top, u"d");
  MakeFile(d, Plain(u"d1", ""));
  MakeFile(d, Plain(u"d2", ""));
  MakeFile(top, Plain(u"e", ""));
}

using Enumerator = OnEveryVolume;

TEST_P(Enumerator, FlatListingEndsAfterTheStartFoldersItems) {
  // Makes the names fAa to fJp: the last, i = 249, gives 249 / 26 = 9 for J and 249 % 26 = 15 for
  // p. The names differ even when case is ignored, so they can share a folder on volumes that do
  // not tell case apart.
  for (int i = 0; i < 250; i++) {
    std::u16string name = u"f";
    name += char16_t(u'A' + i / 26);
    name += char16_t(u'a' + i % 26);
    MakeFile(fVolume->folder, Plain(name));
  }
  MakeFolder(fVolume->folder, u"sub");
  MakeFile(testvolumes::Child(fVolume->folder, u"sub"), Plain(u"inside"));
  auto e = Open(fVolume->vRefNum, fVolume->folderID, false);
  ASSERT_TRUE(e);
  EXPECT_EQ(ZCarbonFileEnumerator::kKind, e->GetKind());
  OSErr end = noErr;
  std::vector<VolFileItemRec> first = ListAll(e.get(), &end);
  EXPECT_EQ(fnfErr, end);
  ASSERT_EQ(251u, first.size());  // three batches; nothing from "sub"
  std::set<std::string> names;
  for (const VolFileItemRec& item : first) {
    EXPECT_EQ(SInt32(fVolume->folderID), item.spec.parID);
    names.insert(NameOf(item));
  }
  EXPECT_EQ(251u, names.size());
  EXPECT_EQ(fnfErr, e->NextItem(nullptr));  // stays finished

  ASSERT_EQ(noErr, e->Restart());
  std::vector<VolFileItemRec> again = ListAll(e.get(), &end);
  ASSERT_EQ(first.size(), again.size());
  // Restart must bring the same items in the same order, not just the same number of them.
  for (size_t i = 0; i < first.size(); i++) EXPECT_EQ(NameOf(first[i]), NameOf(again[i]));

  // NextFile passes over the folder.
  ASSERT_EQ(noErr, e->Restart());
  VolFileItemRec item{};
  size_t files = 0;
  while (e->NextFile(&item) == noErr) {
    EXPECT_FALSE(item.isFolder);
    files++;
  }
  EXPECT_EQ(250u, files);
}

TEST_P(Enumerator, DescendingReadsFoldersInTheOrderTheyWereMet) {
  BuildSmallTree(fVolume->folder);
  auto e = Open(fVolume->vRefNum, fVolume->folderID, true);
  ASSERT_TRUE(e);
  OSErr end = noErr;
  std::vector<VolFileItemRec> items = ListAll(e.get(), &end);
  EXPECT_EQ(fnfErr, end);
  ASSERT_EQ(9u, items.size());

  // Breadth first: the parents appear in the order their folders were
  // listed, each folder's items together.
  std::vector<SInt32> folderOrder = {SInt32(fVolume->folderID)};
  std::vector<SInt32> parents;
  std::map<std::string, int> depth = {{"a", 0}, {"b", 0}, {"d", 0}, {"e", 0}, {"b1", 1},
                                      {"c", 1}, {"d1", 1}, {"d2", 1}, {"c1", 2}};
  int lastDepth = 0;
  for (const VolFileItemRec& item : items) {
    // A parent is noted only when it changes. For a listing a, b, d, e, b1, c, d1, d2, c1, both
    // vectors become start, b, d, c. If a folder's items came in two separate runs, its ID would
    // appear twice and the comparison would fail.
    if (parents.empty() || parents.back() != item.spec.parID) parents.push_back(item.spec.parID);
    if (item.isFolder) folderOrder.push_back(SInt32(item.nodeID));
    // Checked before the lookup below, since operator[] would quietly add an unknown name with
    // depth 0.
    ASSERT_TRUE(depth.count(NameOf(item))) << NameOf(item);
    EXPECT_GE(depth[NameOf(item)], lastDepth) << NameOf(item);
    lastDepth = depth[NameOf(item)];
  }
  EXPECT_EQ(folderOrder, parents);
}

TEST_P(Enumerator, ItemRecordsCarryTheCatalogInformation) {
  FileSpec spec = Plain(u"Report", "0123456789");
  spec.rsrc = "rsrc!";
  spec.type = 'TEXT';
  spec.creator = 'ttxt';
  spec.finderFlags = kHasBeenInited;
  spec.location = Point{20, 30};
  spec.created = 1100000000;
  spec.modified = 1200000000;
  spec.backedUp = 1150000000;
  MakeFile(fVolume->folder, spec);
  FSRef sub = MakeFolder(fVolume->folder, u"Folder");
  auto e = Open(fVolume->vRefNum, fVolume->folderID, false);
  ASSERT_TRUE(e);
  std::map<std::string, VolFileItemRec> byName;
  VolFileItemRec item;
  while (true) {
    // Every byte is set to a known pattern before each call, so a field that NextItem does not
    // write can be recognized afterwards.
    std::memset(&item, 0xA5, sizeof item);
    if (e->NextItem(&item) != noErr) break;
    byName[NameOf(item)] = item;
  }
  ASSERT_EQ(2u, byName.size());
  const VolFileItemRec& file = byName["Report"];
  EXPECT_FALSE(file.isFolder);
  EXPECT_EQ(fVolume->vRefNum, file.spec.vRefNum);
  EXPECT_EQ(10u, file.dataLogicalSize);
  EXPECT_EQ(5u, file.rsrcLogicalSize);
  EXPECT_EQ(OSType('TEXT'), file.fileType);
  EXPECT_EQ(OSType('ttxt'), file.creator);
  EXPECT_EQ(kHasBeenInited, file.finderFlags);
  // A Point holds the vertical coordinate first, so Point{20, 30} is v = 20 and h = 30.
  EXPECT_EQ(20, file.iconLocation.v);
  EXPECT_EQ(30, file.iconLocation.h);
  // The file's dates are given in Unix seconds while the record uses the Mac OS epoch of 1904, so
  // the expected values are converted before they are compared.
  EXPECT_EQ(UnixToUTCDateTime(1100000000).lowSeconds, file.createDate);
  EXPECT_EQ(UnixToUTCDateTime(1200000000).lowSeconds, file.contentModDate);
  EXPECT_EQ(UnixToUTCDateTime(1150000000).lowSeconds, file.backupDate);

  // File-only fields of a folder's record are left as they were.
  const VolFileItemRec& folder = byName["Folder"];
  EXPECT_TRUE(folder.isFolder);
  EXPECT_EQ(testvolumes::NodeIDOf(sub), folder.nodeID);
  VolFileItemRec untouched;
  std::memset(&untouched, 0xA5, sizeof untouched);
  EXPECT_EQ(untouched.dataLogicalSize, folder.dataLogicalSize);
  EXPECT_EQ(untouched.fileType, folder.fileType);
}

TEST_P(Enumerator, CountsAreWalkedOnceAndKept) {
  BuildSmallTree(fVolume->folder);
  auto e = Open(fVolume->vRefNum, fVolume->folderID, true);
  ASSERT_TRUE(e);
  // The starting 99 is no correct answer, so a count that was never written would show.
  UInt32 files = 99, folders = 99;
  ASSERT_EQ(noErr, e->GetFileCount(&files));
  EXPECT_EQ(6u, files);
  // Added after the first walk, so the file counts below tell a stored result, 6, from a fresh
  // one, 7. Only an explicit CountItems walks the folders again.
  MakeFile(fVolume->folder, Plain(u"later", ""));
  ASSERT_EQ(noErr, e->GetFolderCount(&folders));
  EXPECT_EQ(3u, folders);
  ASSERT_EQ(noErr, e->GetFileCount(&files));
  EXPECT_EQ(6u, files);  // the stored count
  ASSERT_EQ(noErr, e->CountItems());
  ASSERT_EQ(noErr, e->GetFileCount(&files));
  EXPECT_EQ(7u, files);

  auto flat = Open(fVolume->vRefNum, fVolume->folderID, false);
  ASSERT_EQ(noErr, flat->GetFolderCount(&folders));
  // Without descending, only b and d are counted; c lies inside b.
  EXPECT_EQ(2u, folders);
  ASSERT_EQ(noErr, flat->GetFileCount(&files));
  EXPECT_EQ(3u, files);  // a, e and later
}

// Lets a given number of checks pass and cancels from the next one on. With 2, fLeft goes to 1,
// then 0, and the third check makes it -1 and returns userCanceledErr. The field is public so that
// a test can raise it and let the same progress continue.
class CancelAfter : public devicetest::QuietProgress {
 public:
  explicit CancelAfter(int checks) : fLeft(checks) {}
  OSErr Check() override { return --fLeft < 0 ? OSErr(userCanceledErr) : OSErr(noErr); }
  int fLeft;
};

TEST_P(Enumerator, ProgressCancelStopsTheCountWithoutStoringIt) {
  BuildSmallTree(fVolume->folder);
  CancelAfter cancel(2);
  auto e = Open(fVolume->vRefNum, fVolume->folderID, true, &cancel);
  ASSERT_TRUE(e);
  EXPECT_EQ(userCanceledErr, e->CountItems());
  UInt32 files = 99;
  cancel.fLeft = 1000;
  ASSERT_EQ(noErr, e->GetFileCount(&files));  // nothing was stored: counted now
  EXPECT_EQ(6u, files);
}

TEST_P(Enumerator, StartFolderErrorsAndTheRoot) {
  // Starts as a non-null value that is never dereferenced, so the checks below prove that a
  // failing Create sets the pointer to null itself.
  ZVolFileEnumerator* e = reinterpret_cast<ZVolFileEnumerator*>(1);
  EXPECT_NE(noErr, ZCarbonFileEnumerator::Create(&e, 31999, nullptr, 2, false, ZVolFileEnumerator::kFolderListFIFO));
  EXPECT_EQ(nullptr, e);
  EXPECT_EQ(paramErr, ZCarbonFileEnumerator::Create(&e, fVolume->vRefNum, nullptr, 2, false, 0x0800));
  EXPECT_EQ(nullptr, e);

  auto enumerator = Open(fVolume->vRefNum, fVolume->folderID, false);
  ASSERT_TRUE(enumerator);
  // A failed change does not fall back to the earlier, valid start folder: the enumerator is left
  // without one, and the calls below report that.
  EXPECT_NE(noErr, enumerator->SetStartFolder(0x7FFFFFF0));  // no such folder
  EXPECT_EQ(kEnumeratorNoStartFolder, enumerator->CountItems());
  UInt32 count = 99;
  EXPECT_EQ(kEnumeratorNoStartFolder, enumerator->GetFolderCount(&count));
  // The count is cleared even when the call fails, so the 99 does not survive.
  EXPECT_EQ(0u, count);

  // 1 names the root folder.
  ASSERT_EQ(noErr, enumerator->SetStartFolder(1));
  VolFileItemRec item{};
  ASSERT_EQ(noErr, enumerator->NextItem(&item));
  // The item names the root by its real ID, fsRtDirID, and not by the 1 that was passed in.
  EXPECT_EQ(SInt32(fsRtDirID), item.spec.parID);
}

TEST_P(Enumerator, HostVolumesAreNotHFSFormats) {
  if (GetParam() != "Host") GTEST_SKIP() << "host volumes only";
  UInt16 signature = 0xFFFF;
  EXPECT_EQ(noErr, GetVolumeSignature(fVolume->vRefNum, &signature));
  EXPECT_EQ(0, signature);
  EXPECT_EQ(kVolumeFormatOther, GetVolumeFormatCode(fVolume->vRefNum));
  // For a volume that does not exist the signature query returns an error, while the format code
  // has no way to report one and answers with the same value as a host volume.
  EXPECT_EQ(nsvErr, GetVolumeSignature(31999, &signature));
  EXPECT_EQ(kVolumeFormatOther, GetVolumeFormatCode(31999));
}

// More folders waiting than the largest folder list holds: counting still
// sees them all, while a descending listing reports the full list.
TEST_P(Enumerator, WideTreesAreCountedWhole) {
  const int kFolders = int(ZVolFileEnumerator::kMaxFolderList) + 100;
  for (int i = 0; i < kFolders; i++) {
    std::u16string name = u"w";
    for (char c : std::to_string(i)) name += char16_t(c);
    MakeFolder(fVolume->folder, name);
    // Stops at the first failure, which would otherwise be repeated for thousands of folders.
    if (HasFailure()) return;
  }
  // With a limit of 8192 the loop makes 8292 folders, w0 to w8291, so the only file lies in the
  // last one made. The name is fixed and has to follow if the limit changes.
  MakeFile(testvolumes::Child(fVolume->folder, u"w8291"), Plain(u"last"));
  auto e = Open(fVolume->vRefNum, fVolume->folderID, true);
  ASSERT_TRUE(e);
  UInt32 folders = 0, files = 0;
  ASSERT_EQ(noErr, e->GetFolderCount(&folders));
  EXPECT_EQ(UInt32(kFolders), folders);
  ASSERT_EQ(noErr, e->GetFileCount(&files));
  EXPECT_EQ(1u, files);

  VolFileItemRec item{};
  OSErr err = noErr;
  int listed = 0;
  while ((err = e->NextItem(&item)) == noErr) listed++;
  EXPECT_EQ(kEnumeratorFolderListFull, err);
  EXPECT_TRUE(item.isFolder);  // the item that did not fit is still reported
  // Every item in the start folder is itself a folder, so each one listed takes a place in the
  // list. With a limit of 8192, 8190 items are returned with noErr and the next one brings the
  // error.
  EXPECT_EQ(int(ZVolFileEnumerator::kMaxFolderList) - 2, listed);
}

// Runs each test above once for every kind of volume. The kind also becomes the end of the test's
// name, so it may hold only letters, digits and underscores, and no two kinds may be equal.
INSTANTIATE_TEST_SUITE_P(Volumes, Enumerator, ::testing::ValuesIn(testvolumes::Kinds()),
                         [](const auto& info) { return info.param; });

}  // namespace
