/*
 * Builds, reads and compares file trees through File Manager calls, so that one test body can run
 * on a host folder and on a mounted HFS or HFS Plus image. Make turns a kind's name into a
 * TestVolume whose folder is the starting point; MakeFolder, MakeFile and SetFolderInfo fill it,
 * and List, ReadFork and ExpectSameTree read it back. Failed calls while building become gtest
 * failures rather than return values, so a caller carries on with whatever reference it got.
 * Contents must be written before dates and locks are set, both within MakeFile and for a folder
 * as a whole.
 */
#include "devices/tests/TestVolumes.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace testvolumes {

namespace {

// No encoding hint for a name lookup.
constexpr TextEncoding kNameEncodingHint = 0xFFFF;

// Fields outside `which` stay zero because the structure is cleared first. A failed call is
// recorded as a test failure, and the structure is returned all the same.
FSCatalogInfo InfoOf(const FSRef& ref, FSCatalogInfoBitmap which) {
  FSCatalogInfo info{};
  EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, which, &info, nullptr, nullptr, nullptr));
  return info;
}

class HostVolumeFolder : public TestVolume {
 public:
  testsupport::TempDir dir{"halvik-vol"};
};

// A folder of a mounted HFS Plus or HFS image, under a private platform root.
class HFSVolumeFolder : public TestVolume {
 public:
  // keepsPermissions belongs to the base class, so it is assigned in the body and not in the
  // initializer list.
  explicit HFSVolumeFolder(bool hfsPlus) : fPlus(hfsPlus) { keepsPermissions = hfsPlus; }
  bool Make(std::string* why) {
    // The tool checked is the one the independent readers need for this format. Checking before
    // anything is formatted lets the caller skip the test instead of failing halfway.
    if (fPlus ? !hfstest::HaveSleuthkit() : !hfstest::HaveHfsutils()) {
      *why = fPlus ? "sleuthkit missing" : "hfsutils missing";
      return false;
    }
    fImage = fDir / "volume.img";
    // 32u << 20 is 33,554,432 bytes, a 32 MiB image.
    if (!hfstest::MakeImage(fImage, fPlus ? HFSVolumeKind::kHFSPlus : HFSVolumeKind::kHFS, 32u << 20, "Test Volume")) {
      *why = "cannot format " + fImage;
      return false;
    }
    fMounted = std::make_unique<hfstest::MountedImage>(fImage);
    if (!fMounted->ok()) {
      *why = "cannot mount " + fImage;
      return false;
    }
    // fMounted is only asked for its reference number and root once ok() has passed. The test
    // folder is made below the root, so volume-wide items at the root stay out of the compared
    // trees.
    vRefNum = fMounted->vRefNum;
    folder = hfstest::MakeFolder(fMounted->root, u"Test Folder");
    folderID = InfoOf(folder, kFSCatInfoNodeID).nodeID;
    return folderID != 0;
  }
  void ExpectReadersSeeSameTrees(const FSRef& a, const FSRef& b) override {
    std::map<std::string, hfstest::SeenItem> readA = hfstest::ReadersView(fImage, fPlus, PathOf(a));
    std::map<std::string, hfstest::SeenItem> readB = hfstest::ReadersView(fImage, fPlus, PathOf(b));
    // Two empty views would compare as equal, so a path the readers cannot find would pass
    // unnoticed without this check.
    EXPECT_FALSE(readA.empty()) << "the readers see nothing at " << PathOf(a);
    hfstest::ExpectSameView(readA, readB, "the two trees as the independent readers see them");
    hfstest::ExpectSameView(readA, hfstest::FileManagerView(a, fPlus), "the readers against the File Manager");
  }

 private:
  // The path of an item below the volume's root ('/' between names).
  std::string PathOf(const FSRef& ref) {
    UInt8 path[4096];
    if (FSRefMakePath(&ref, path, sizeof path) != noErr) return "<no path>";
    std::string p(reinterpret_cast<char*>(path));
    // Cuts the mount point and the slash after it: with a mount point of "/Volumes/X" (10
    // characters), "/Volumes/X/Test Folder" is cut at 11 and gives "Test Folder". The root itself
    // is no longer than the mount point and gives an empty string.
    return p.size() > fMounted->mountPoint.size() ? p.substr(fMounted->mountPoint.size() + 1) : std::string();
  }

  bool fPlus;
  // The order of these members matters: they are destroyed from the last to the first, so the
  // mount goes before the directory holding its image, and the platform root goes last.
  testsupport::ScopedPlatformRoot fRoot;
  testsupport::TempDir fDir{"halvik-hfs-vol"};
  std::string fImage;
  std::unique_ptr<hfstest::MountedImage> fMounted;
};


// Returns void because ASSERT_EQ needs that; a failed open leaves this function only, and the
// caller continues. Empty bytes leave the fork as creation made it.
void WriteFork(const FSRef& ref, bool resourceFork, const std::string& bytes) {
  if (bytes.empty()) return;
  // A name of length zero selects the data fork.
  HFSUniStr255 forkName{};
  if (resourceFork) FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  ASSERT_EQ(noErr, FSOpenFork(&ref, forkName.length, forkName.unicode, fsRdWrPerm, &refNum));
  ByteCount done = 0;
  // EXPECT and not ASSERT, so that the fork is still closed after a failed write.
  EXPECT_EQ(noErr, FSWriteFork(refNum, fsFromStart, 0, bytes.size(), bytes.data(), &done));
  EXPECT_EQ(noErr, FSCloseFork(refNum));
}

// What List fetches for each item. List adds the node ID separately, as it identifies an item and
// is not a property two trees should share.
constexpr FSCatalogInfoBitmap kCompared = kFSCatInfoNodeFlags | kFSCatInfoAllDates | kFSCatInfoPermissions |
                                          kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoDataSizes |
                                          kFSCatInfoRsrcSizes;

}  // namespace

// Each name must be one Make accepts; it compares them exactly, including case.
std::vector<std::string> Kinds() { return {"Host", "HFSPlus", "HFS"}; }

std::unique_ptr<TestVolume> Make(const std::string& kind, std::string* why) {
  if (kind == "Host") {
    auto v = std::make_unique<HostVolumeFolder>();
    v->hostPath = v->dir.path();
    Boolean isFolder = false;
    if (FSPathMakeRef(reinterpret_cast<const UInt8*>(v->hostPath.c_str()), &v->folder, &isFolder) != noErr) {
      *why = "no File Manager reference for " + v->hostPath;
      return nullptr;
    }
    // Both numbers come from the File Manager's answer for the folder, so they agree with the
    // reference the tests use.
    FSCatalogInfo info = InfoOf(v->folder, kFSCatInfoVolume | kFSCatInfoNodeID);
    v->vRefNum = info.volume;
    v->folderID = info.nodeID;
    return v;
  }
  if (kind == "HFSPlus" || kind == "HFS") {
    auto v = std::make_unique<HFSVolumeFolder>(kind == "HFSPlus");
    if (!v->Make(why)) return nullptr;
    return v;
  }
  *why = "unknown kind of volume";
  return nullptr;
}

FSRef MakeFolder(const FSRef& parent, const std::u16string& name) {
  FSRef ref{};
  EXPECT_EQ(noErr, FSCreateDirectoryUnicode(&parent, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                            kFSCatInfoNone, nullptr, &ref, nullptr, nullptr))
      << Narrow(name);
  return ref;
}

// The order is fixed: forks first, catalog information last. Writing a fork afterwards would move
// the modification date, and a locked file would refuse the write.
FSRef MakeFile(const FSRef& parent, const FileSpec& spec) {
  FSRef ref{};
  EXPECT_EQ(noErr, FSCreateFileUnicode(&parent, spec.name.size(), reinterpret_cast<const UniChar*>(spec.name.data()),
                                       kFSCatInfoNone, nullptr, &ref, nullptr))
      << Narrow(spec.name);
  WriteFork(ref, false, spec.data);
  WriteFork(ref, true, spec.rsrc);
  FSCatalogInfo info{};
  FInfo finder{};
  finder.fdType = spec.type;
  finder.fdCreator = spec.creator;
  finder.fdFlags = spec.finderFlags;
  finder.fdLocation = spec.location;
  PackFInfo(finder, info.finderInfo);
  FSCatalogInfoBitmap which = kFSCatInfoFinderInfo;
  // A date's bit is set only for a nonzero value; otherwise the zero in the cleared structure
  // would be written as the date. With created 0 and modified 1000, only the modification date is
  // set.
  if (spec.created) {
    info.createDate = UnixToUTCDateTime(spec.created);
    which |= kFSCatInfoCreateDate;
  }
  if (spec.modified) {
    info.contentModDate = UnixToUTCDateTime(spec.modified);
    which |= kFSCatInfoContentMod;
  }
  if (spec.backedUp) {
    info.backupDate = UnixToUTCDateTime(spec.backedUp);
    which |= kFSCatInfoBackupDate;
  }
  if (spec.locked) {
    info.nodeFlags = kFSNodeLockedMask;
    which |= kFSCatInfoNodeFlags;
  }
  EXPECT_EQ(noErr, FSSetCatalogInfo(&ref, which, &info)) << Narrow(spec.name);
  return ref;
}

void SetFolderInfo(const FSRef& folder, UInt16 finderFlags, SInt64 created, SInt64 modified) {
  // Reads the present Finder information first, so that replacing frFlags leaves the folder's
  // other Finder fields as they were.
  FSCatalogInfo info = InfoOf(folder, kFSCatInfoFinderInfo);
  DInfo d;
  UnpackDInfo(info.finderInfo, &d);
  d.frFlags = finderFlags;
  PackDInfo(d, info.finderInfo);
  FSCatalogInfoBitmap which = kFSCatInfoFinderInfo;
  if (created) {
    info.createDate = UnixToUTCDateTime(created);
    which |= kFSCatInfoCreateDate;
  }
  if (modified) {
    info.contentModDate = UnixToUTCDateTime(modified);
    which |= kFSCatInfoContentMod;
  }
  EXPECT_EQ(noErr, FSSetCatalogInfo(&folder, which, &info));
}

// Lists one level only. Sorting by UTF-16 code units makes the result independent of the volume's
// own order, which differs between file systems.
std::vector<Item> List(const FSRef& folder) {
  std::vector<Item> items;
  FSIterator it = nullptr;
  EXPECT_EQ(noErr, FSOpenIterator(&folder, kFSIterateFlat, &it));
  if (!it) return items;
  while (true) {
    ItemCount n = 0;
    Item item;
    HFSUniStr255 name{};
    OSErr err = FSGetCatalogInfoBulk(it, 1, &n, nullptr, kCompared | kFSCatInfoNodeID, &item.info, &item.ref,
                                     nullptr, &name);
    // The count is looked at before the error, so an item delivered together with the end-of-list
    // result is not lost.
    if (n == 1) {
      item.name.assign(reinterpret_cast<const char16_t*>(name.unicode), name.length);
      items.push_back(item);
    }
    if (err) {
      // Any error ends the loop, but only errFSNoMoreItems is the normal end.
      EXPECT_EQ(errFSNoMoreItems, err);
      break;
    }
  }
  FSCloseIterator(it);
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  return items;
}

// A fork that cannot be opened reads as "<no fork>", not as a test failure, so it still differs
// from an empty fork in a comparison.
std::string ReadFork(const FSRef& item, bool resourceFork) {
  HFSUniStr255 forkName{};
  if (resourceFork) FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  if (FSOpenFork(&item, forkName.length, forkName.unicode, fsRdPerm, &refNum) != noErr) return "<no fork>";
  SInt64 size = 0;
  FSGetForkSize(refNum, &size);
  std::string bytes(static_cast<size_t>(size), '\0');
  ByteCount done = 0;
  if (size > 0) FSReadFork(refNum, fsFromStart, 0, bytes.size(), bytes.data(), &done);
  FSCloseFork(refNum);
  // Cuts the buffer to what was really read, so a short read shows as shorter contents and not as
  // trailing zeros.
  bytes.resize(done);
  return bytes;
}

FSRef Child(const FSRef& folder, const std::u16string& name) {
  FSRef ref{};
  EXPECT_EQ(noErr, FSMakeFSRefUnicode(&folder, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                      kNameEncodingHint, &ref))
      << Narrow(name);
  return ref;
}

// Any error counts as absent, and none is recorded as a failure; Child is the form for items that
// must be there.
bool Exists(const FSRef& folder, const std::u16string& name) {
  FSRef ref{};
  return FSMakeFSRefUnicode(&folder, name.size(), reinterpret_cast<const UniChar*>(name.data()), kNameEncodingHint,
                            &ref) == noErr;
}

UInt32 NodeIDOf(const FSRef& ref) { return InfoOf(ref, kFSCatInfoNodeID).nodeID; }

std::string Narrow(const std::u16string& name) {
  std::string s;
  // Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two. The result is
  // meant for messages.
  for (char16_t c : name) s.push_back(c < 0x80 ? char(c) : '?');
  return s;
}

void ExpectSameTree(const FSRef& a, const FSRef& b, const std::string& where) {
  std::vector<Item> left = List(a), right = List(b);
  std::vector<std::string> leftNames, rightNames;
  for (const Item& i : left) leftNames.push_back(Narrow(i.name));
  for (const Item& i : right) rightNames.push_back(Narrow(i.name));
  // Items are paired by index below, so differing lists must stop here. The return leaves this
  // folder only; a calling level goes on with its next item.
  ASSERT_EQ(leftNames, rightNames) << "names in " << where << "/";
  for (size_t k = 0; k < left.size(); k++) {
    const Item& x = left[k];
    const Item& y = right[k];
    std::string path = where + "/" + Narrow(x.name);
    SCOPED_TRACE(path);
    bool folder = x.info.nodeFlags & kFSNodeIsDirectoryMask;
    // Only the folder and lock bits are compared; other node flags may differ between equal trees.
    EXPECT_EQ(x.info.nodeFlags & (kFSNodeIsDirectoryMask | kFSNodeLockedMask),
              y.info.nodeFlags & (kFSNodeIsDirectoryMask | kFSNodeLockedMask));
    EXPECT_EQ(0, std::memcmp(x.info.finderInfo, y.info.finderInfo, 16)) << "Finder information";
    EXPECT_EQ(0, std::memcmp(x.info.extFinderInfo, y.info.extFinderInfo, 16)) << "extended Finder information";
    EXPECT_EQ(UTCDateTimeToUnix(x.info.createDate), UTCDateTimeToUnix(y.info.createDate)) << "creation date";
    EXPECT_EQ(UTCDateTimeToUnix(x.info.contentModDate), UTCDateTimeToUnix(y.info.contentModDate))
        << "modification date";
    EXPECT_EQ(UTCDateTimeToUnix(x.info.backupDate), UTCDateTimeToUnix(y.info.backupDate)) << "backup date";
    // 07777 keeps the twelve permission bits, including set-ID and sticky, and drops the file type
    // above them.
    EXPECT_EQ(x.info.permissions[2] & 07777, y.info.permissions[2] & 07777) << "mode";
    if (folder) {
      ExpectSameTree(x.ref, y.ref, path);
    } else {
      EXPECT_EQ(ReadFork(x.ref, false), ReadFork(y.ref, false)) << "data fork";
      EXPECT_EQ(ReadFork(x.ref, true), ReadFork(y.ref, true)) << "resource fork";
    }
  }
}

}  // namespace testvolumes
