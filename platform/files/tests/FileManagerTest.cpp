#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/Folders.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// ---- An AppleDouble reader of our own, from the published layout ----------
// Header: magic 0x00051607, version 0x00020000, 16 filler bytes, entry count
// (16 bits); then entries of id, offset, length (32 bits each), big-endian.
struct Companion {
  bool ok = false;
  std::vector<uint8_t> finderInfo;
  std::vector<uint8_t> resourceFork;
};

uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

Companion ReadCompanion(const std::string& companionPath) {
  Companion c;
  struct stat st;
  if (::stat(companionPath.c_str(), &st) != 0) return c;
  std::vector<uint8_t> b = testsupport::ReadFile(companionPath);
  if (b.size() < 26 || BE32(b, 0) != 0x00051607 || BE32(b, 4) != 0x00020000) return c;
  size_t count = (size_t(b[24]) << 8) | b[25];
  if (b.size() < 26 + count * 12) return c;
  for (size_t i = 0; i < count; ++i) {
    uint32_t id = BE32(b, 26 + i * 12), off = BE32(b, 30 + i * 12), len = BE32(b, 34 + i * 12);
    if (uint64_t(off) + len > b.size()) return c;
    std::vector<uint8_t> bytes(b.begin() + off, b.begin() + off + len);
    if (id == 9) c.finderInfo = bytes;
    if (id == 2) c.resourceFork = bytes;
  }
  c.ok = true;
  return c;
}

std::vector<UniChar> U(const std::u16string& s) { return std::vector<UniChar>(s.begin(), s.end()); }

FSRef RefForPath(const std::string& path) {
  FSRef ref;
  Boolean isDir = false;
  EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &isDir)) << path;
  return ref;
}

std::string PathOf(const FSRef& ref) {
  UInt8 buf[4096];
  if (FSRefMakePath(&ref, buf, sizeof buf) != noErr) return std::string();
  return reinterpret_cast<const char*>(buf);
}

FSRef CreateFile(const FSRef& parent, const std::u16string& name) {
  FSRef ref;
  std::vector<UniChar> u = U(name);
  EXPECT_EQ(noErr, FSCreateFileUnicode(&parent, u.size(), u.data(), kFSCatInfoNone, nullptr, &ref, nullptr));
  return ref;
}

FSRef CreateFolder(const FSRef& parent, const std::u16string& name) {
  FSRef ref;
  std::vector<UniChar> u = U(name);
  EXPECT_EQ(noErr,
            FSCreateDirectoryUnicode(&parent, u.size(), u.data(), kFSCatInfoNone, nullptr, &ref, nullptr, nullptr));
  return ref;
}

FSIORefNum OpenResourceFork(const FSRef& ref, SInt8 permission) {
  HFSUniStr255 name;
  FSGetResourceForkName(&name);
  FSIORefNum refNum = 0;
  EXPECT_EQ(noErr, FSOpenFork(&ref, name.length, name.unicode, permission, &refNum));
  return refNum;
}

class FileManager : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  std::string base = root.path();
  FSRef baseRef = RefForPath(base);
};

TEST_F(FileManager, FinderInfoAndResourceForkLiveInTheCompanionAndFollowRenamesAndMoves) {
  FSRef file = CreateFile(baseRef, u"Report");
  FSRef folder = CreateFolder(baseRef, u"Archive");

  FSCatalogInfo info{};
  FInfo finder{FourCC("TEXT"), FourCC("ttxt"), kHasBeenInited, {12, 34}, 0};
  PackFInfo(finder, info.finderInfo);
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoFinderInfo, &info));

  FSIORefNum rf = OpenResourceFork(file, fsRdWrPerm);
  const char rsrc[] = "resource bytes";
  ByteCount done = 0;
  ASSERT_EQ(noErr, FSWriteFork(rf, fsFromStart, 0, sizeof rsrc, rsrc, &done));
  ASSERT_EQ(noErr, FSCloseFork(rf));

  // Rename through the File Manager, then move into the folder.
  std::vector<UniChar> newName = U(u"Report (final)");
  ASSERT_EQ(noErr, FSRenameUnicode(&file, newName.size(), newName.data(), 0, nullptr));
  ASSERT_EQ(noErr, FSMoveObject(&file, &folder, nullptr));
  EXPECT_EQ(base + "/Archive/Report (final)", PathOf(file));

  Companion c = ReadCompanion(base + "/Archive/._Report (final)");
  ASSERT_TRUE(c.ok);
  ASSERT_EQ(32u, c.finderInfo.size());
  EXPECT_EQ(0, std::memcmp(c.finderInfo.data(), "TEXTttxt\x01\x00\x00\x0c\x00\x22", 14));
  EXPECT_EQ(std::vector<uint8_t>(rsrc, rsrc + sizeof rsrc), c.resourceFork);
  struct stat st;
  EXPECT_NE(0, ::stat((base + "/._Report").c_str(), &st));

  FInfo back{};
  FSSpec spec;
  ASSERT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
  ASSERT_EQ(noErr, FSpGetFInfo(&spec, &back));
  EXPECT_EQ(FourCC("TEXT"), back.fdType);
  EXPECT_EQ(FourCC("ttxt"), back.fdCreator);
  EXPECT_EQ(34, back.fdLocation.h);

  // Its forks: the data fork, then the resource fork.
  CatPositionRec position{};
  HFSUniStr255 forkName;
  SInt64 forkSize = -1;
  ASSERT_EQ(noErr, FSIterateForks(&file, &position, &forkName, &forkSize, nullptr));
  EXPECT_EQ(0, forkName.length);
  EXPECT_EQ(0, forkSize);
  ASSERT_EQ(noErr, FSIterateForks(&file, &position, &forkName, &forkSize, nullptr));
  EXPECT_EQ(SInt64(sizeof rsrc), forkSize);
  EXPECT_EQ(errFSNoMoreItems, FSIterateForks(&file, &position, &forkName, &forkSize, nullptr));

  // Companions are never items of their own.
  FSIterator it;
  ASSERT_EQ(noErr, FSOpenIterator(&folder, kFSIterateFlat, &it));
  ItemCount n = 0;
  HFSUniStr255 names[4];
  EXPECT_EQ(errFSNoMoreItems, FSGetCatalogInfoBulk(it, 4, &n, nullptr, kFSCatInfoNone, nullptr, nullptr, nullptr, names));
  FSCloseIterator(it);
  ASSERT_EQ(1u, n);
  EXPECT_EQ(u"Report (final)", std::u16string(names[0].unicode, names[0].unicode + names[0].length));
}

TEST_F(FileManager, HostFileWithoutCompanionHasTypeAndCreatorZero) {
  testsupport::WriteFile(base + "/plain", std::string("x"));
  FSRef ref = RefForPath(base + "/plain");
  FSCatalogInfo info;
  std::memset(&info, 0xAA, sizeof info);
  ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info,
                                    nullptr, nullptr, nullptr));
  FInfo f;
  UnpackFInfo(info.finderInfo, &f);
  EXPECT_EQ(0u, f.fdType);
  EXPECT_EQ(0u, f.fdCreator);
  EXPECT_EQ(1u, info.dataLogicalSize);
  EXPECT_EQ(0u, info.rsrcLogicalSize);
  struct stat st;
  EXPECT_NE(0, ::stat((base + "/._plain").c_str(), &st)) << "reading must not create a companion";
}

TEST_F(FileManager, IteratesAThousandFilesEachExactlyOnce) {
  const int kCount = 1000;
  for (int i = 0; i < kCount; ++i) testsupport::WriteFile(base + "/f" + std::to_string(i), std::string());
  testsupport::WriteFile(base + "/._f1", std::vector<uint8_t>(40, 0));  // a companion is not an item
  FSIterator it;
  ASSERT_EQ(noErr, FSOpenIterator(&baseRef, kFSIterateFlat, &it));
  std::multiset<std::u16string> seen;
  std::set<HFSCatalogNodeID> ids;
  OSErr err = noErr;
  while (err == noErr) {
    const ItemCount kBatch = 37;
    FSCatalogInfo infos[kBatch];
    HFSUniStr255 names[kBatch];
    FSRef refs[kBatch];
    ItemCount n = 0;
    err = FSGetCatalogInfoBulk(it, kBatch, &n, nullptr, kFSCatInfoNodeID, infos, refs, nullptr, names);
    for (ItemCount i = 0; i < n; ++i) {
      seen.insert(std::u16string(names[i].unicode, names[i].unicode + names[i].length));
      ids.insert(infos[i].nodeID);
    }
  }
  EXPECT_EQ(errFSNoMoreItems, err);
  FSCloseIterator(it);
  ASSERT_EQ(size_t(kCount), seen.size());
  EXPECT_EQ(size_t(kCount), std::set<std::u16string>(seen.begin(), seen.end()).size());
  EXPECT_EQ(size_t(kCount), ids.size());
}

TEST_F(FileManager, NamesSwapColonAndSlashWithLinux) {
  FSRef ref = CreateFile(baseRef, u"a/b");
  EXPECT_EQ(base + "/a:b", PathOf(ref));
  HFSUniStr255 name;
  FSRef other = RefForPath(base + "/a:b");
  ASSERT_EQ(noErr, FSGetCatalogInfo(&other, kFSCatInfoNone, nullptr, &name, nullptr, nullptr));
  EXPECT_EQ(u"a/b", std::u16string(name.unicode, name.unicode + name.length));
  EXPECT_EQ(noErr, FSCompareFSRefs(&ref, &other));
  std::vector<UniChar> bad = U(u"a:b");
  FSRef none;
  EXPECT_NE(noErr, FSCreateFileUnicode(&baseRef, bad.size(), bad.data(), 0, nullptr, &none, nullptr));
}

TEST_F(FileManager, FSSpecsOfMissingItemsAndLongNames) {
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&baseRef, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr));
  FSSpec spec;
  EXPECT_EQ(fnfErr, FSMakeFSSpec(info.volume, SInt32(info.nodeID), (const unsigned char*)"\x07missing", &spec));
  EXPECT_EQ(SInt32(info.nodeID), spec.parID);
  EXPECT_EQ(0, std::memcmp(spec.name, "\x07missing", 8));
  ASSERT_EQ(noErr, FSpCreate(&spec, FourCC("ttxt"), FourCC("TEXT"), 0));
  EXPECT_EQ(dupFNErr, FSpCreate(&spec, FourCC("ttxt"), FourCC("TEXT"), 0));
  EXPECT_EQ(dirNFErr, FSMakeFSSpec(info.volume, SInt32(info.nodeID), (const unsigned char*)"\x0a:nope:file", &spec));
  EXPECT_EQ(nsvErr, FSMakeFSSpec(info.volume, SInt32(info.nodeID), (const unsigned char*)"\x09nope:file", &spec));

  // A name an FSSpec cannot hold gets a short form that leads back to it.
  std::u16string longName = u"A name much longer than thirty-one characters.txt";
  FSRef longRef = CreateFile(baseRef, longName);
  FSSpec shortSpec;
  ASSERT_EQ(noErr, FSGetCatalogInfo(&longRef, kFSCatInfoNone, nullptr, nullptr, &shortSpec, nullptr));
  EXPECT_LE(shortSpec.name[0], 31);
  std::string shortName(reinterpret_cast<char*>(shortSpec.name + 1), shortSpec.name[0]);
  EXPECT_NE(std::string::npos, shortName.find('#'));
  EXPECT_EQ(".txt", shortName.substr(shortName.size() - 4));
  FSRef again;
  ASSERT_EQ(noErr, FSpMakeFSRef(&shortSpec, &again));
  EXPECT_EQ(noErr, FSCompareFSRefs(&longRef, &again));

  // Partial paths.
  FSRef sub = CreateFolder(baseRef, u"sub");
  CreateFile(sub, u"inner");
  FSSpec viaPath;
  ASSERT_EQ(noErr, FSMakeFSSpec(info.volume, SInt32(info.nodeID), (const unsigned char*)"\x0a:sub:inner", &viaPath));
  EXPECT_EQ(0, std::memcmp(viaPath.name, "\x05inner", 6));
  FSSpec up;
  FSCatalogInfo subInfo{};
  FSGetCatalogInfo(&sub, kFSCatInfoNodeID, &subInfo, nullptr, nullptr, nullptr);
  EXPECT_EQ(fnfErr, FSMakeFSSpec(info.volume, SInt32(subInfo.nodeID), (const unsigned char*)"\x08::sub:in", &up));
  EXPECT_EQ(SInt32(subInfo.nodeID), up.parID);
}

// An FSSpec's name is read as the 63 bytes its field holds at most, whatever
// its length byte says: never the bytes that follow the FSSpec.
TEST_F(FileManager, AnFSSpecNameIsReadWithinItsField) {
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&baseRef, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr));
  const std::string name(63, 'n');
  FSRef file = CreateFile(baseRef, std::u16string(name.begin(), name.end()));
  struct {
    FSSpec spec;
    unsigned char after[192];
  } held;
  std::memset(held.after, 'x', sizeof held.after);
  held.spec.vRefNum = info.volume;
  held.spec.parID = SInt32(info.nodeID);
  held.spec.name[0] = 255;
  std::memcpy(held.spec.name + 1, name.data(), name.size());
  FSRef found;
  ASSERT_EQ(noErr, FSpMakeFSRef(&held.spec, &found));
  EXPECT_EQ(noErr, FSCompareFSRefs(&file, &found));
}

TEST_F(FileManager, NodeIDsAndRefsSurviveRenamingTheFolderAbove) {
  FSRef folder = CreateFolder(baseRef, u"Projects");
  FSRef file = CreateFile(folder, u"plan");
  std::vector<UniChar> n = U(u"Old Projects");
  ASSERT_EQ(noErr, FSRenameUnicode(&folder, n.size(), n.data(), 0, nullptr));
  EXPECT_EQ(base + "/Old Projects/plan", PathOf(file));
  // Renamed behind the File Manager's back: found again under the new name with the same ID.
  FSCatalogInfo before{}, after{};
  FSGetCatalogInfo(&file, kFSCatInfoNodeID, &before, nullptr, nullptr, nullptr);
  ASSERT_EQ(0, ::rename((base + "/Old Projects/plan").c_str(), (base + "/Old Projects/plan2").c_str()));
  FSRef found = RefForPath(base + "/Old Projects/plan2");
  FSGetCatalogInfo(&found, kFSCatInfoNodeID, &after, nullptr, nullptr, nullptr);
  EXPECT_EQ(before.nodeID, after.nodeID);
}

TEST_F(FileManager, ForkPositionsEndOfFileAndPermissions) {
  FSRef file = CreateFile(baseRef, u"data");
  FSIORefNum w = 0;
  ASSERT_EQ(noErr, FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &w));
  ByteCount done = 0;
  ASSERT_EQ(noErr, FSWriteFork(w, fsFromStart, 0, 10, "0123456789", &done));
  EXPECT_EQ(10u, done);
  SInt64 pos = 0;
  FSGetForkPosition(w, &pos);
  EXPECT_EQ(10, pos);

  // A second exclusive writer is refused; a reader is fine.
  FSIORefNum w2 = 0, r = 0;
  EXPECT_EQ(opWrErr, FSOpenFork(&file, 0, nullptr, fsWrPerm, &w2));
  ASSERT_EQ(noErr, FSOpenFork(&file, 0, nullptr, fsRdPerm, &r));
  EXPECT_EQ(wrPermErr, FSWriteFork(r, fsAtMark, 0, 1, "x", &done));

  char buf[16] = {};
  EXPECT_EQ(eofErr, FSReadFork(r, fsFromStart, 6, 8, buf, &done));
  EXPECT_EQ(4u, done);
  EXPECT_EQ(0, std::memcmp(buf, "6789", 4));
  EXPECT_EQ(eofErr, FSSetForkPosition(r, fsFromStart, 50));
  FSGetForkPosition(r, &pos);
  EXPECT_EQ(10, pos);
  EXPECT_EQ(posErr, FSSetForkPosition(r, fsFromMark, -11));
  SInt32 mark = 0;
  ASSERT_EQ(noErr, SetFPos(r, fsFromLEOF, -3));
  ASSERT_EQ(noErr, GetFPos(r, &mark));
  EXPECT_EQ(7, mark);

  FCBPBRec fcb{};
  fcb.ioRefNum = w;
  ASSERT_EQ(noErr, PBGetFCBInfoSync(&fcb));
  EXPECT_EQ(0x0100, fcb.ioFCBFlags & 0x0300);
  EXPECT_EQ(10, fcb.ioFCBEOF);
  fcb.ioRefNum = r;
  ASSERT_EQ(noErr, PBGetFCBInfoSync(&fcb));
  EXPECT_EQ(0, fcb.ioFCBFlags & 0x0300);
  FSIORefNum rsrc = OpenResourceFork(file, fsRdPerm);
  fcb.ioRefNum = rsrc;
  ASSERT_EQ(noErr, PBGetFCBInfoSync(&fcb));
  EXPECT_EQ(0x0200, fcb.ioFCBFlags & 0x0300);

  EXPECT_EQ(fBsyErr, FSDeleteObject(&file));
  FSCloseFork(rsrc);
  FSCloseFork(r);
  FSCloseFork(w);
  EXPECT_EQ(rfNumErr, FSCloseFork(w));

  // A read with a cache hint in the position mode (0x20) from the mark.
  EXPECT_EQ(paramErr, FSpOpenDF(nullptr, fsRdPerm, &r));
  FSSpec spec;
  FSGetCatalogInfo(&file, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
  ASSERT_EQ(noErr, FSpOpenDF(&spec, fsRdPerm, &r));
  SetFPos(r, fsFromStart, 2);
  ParamBlockRec pb{};
  pb.ioParam.ioRefNum = r;
  pb.ioParam.ioBuffer = buf;
  pb.ioParam.ioReqCount = 3;
  pb.ioParam.ioPosMode = fsAtMark | noCacheMask;
  ASSERT_EQ(noErr, PBReadSync(&pb));
  EXPECT_EQ(3, pb.ioParam.ioActCount);
  EXPECT_EQ(0, std::memcmp(buf, "234", 3));
  FSClose(r);
}

TEST_F(FileManager, LockedFilesRefuseWritesAndDeletion) {
  FSRef file = CreateFile(baseRef, u"locked");
  FSCatalogInfo info{};
  info.nodeFlags = kFSNodeLockedMask;
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoNodeFlags, &info));
  ASSERT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr));
  EXPECT_TRUE(info.nodeFlags & kFSNodeLockedMask);
  FSIORefNum r = 0;
  EXPECT_EQ(permErr, FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &r));
  EXPECT_EQ(fLckdErr, FSDeleteObject(&file));
  info.nodeFlags = 0;
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoNodeFlags, &info));
  EXPECT_EQ(noErr, FSDeleteObject(&file));
}

TEST_F(FileManager, DatesRoundTrip) {
  FSRef file = CreateFile(baseRef, u"dated");
  FSCatalogInfo info{};
  info.createDate = UnixToUTCDateTime(1000000000);
  info.backupDate = UnixToUTCDateTime(1100000000);
  info.contentModDate = UnixToUTCDateTime(1200000000);
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoCreateDate | kFSCatInfoBackupDate | kFSCatInfoContentMod, &info));
  FSCatalogInfo back{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoAllDates, &back, nullptr, nullptr, nullptr));
  EXPECT_EQ(1000000000, UTCDateTimeToUnix(back.createDate));
  EXPECT_EQ(1100000000, UTCDateTimeToUnix(back.backupDate));
  EXPECT_EQ(1200000000, UTCDateTimeToUnix(back.contentModDate));
  struct stat st;
  ::stat((base + "/dated").c_str(), &st);
  EXPECT_EQ(1200000000, st.st_mtime);
}

TEST_F(FileManager, FoldersDeletion) {
  FSRef folder = CreateFolder(baseRef, u"box");
  FSRef inside = CreateFile(folder, u"thing");
  EXPECT_EQ(fBsyErr, FSDeleteObject(&folder));
  ASSERT_EQ(noErr, FSDeleteObject(&inside));
  // A companion left behind without its file does not keep the folder.
  testsupport::WriteFile(base + "/box/._gone", std::vector<uint8_t>(26, 0));
  EXPECT_EQ(noErr, FSDeleteObject(&folder));
  FSIORefNum r = 0;
  FSRef sub = CreateFolder(baseRef, u"dir");
  EXPECT_EQ(notAFileErr, FSOpenFork(&sub, 0, nullptr, fsRdPerm, &r));
  FSRef file = CreateFile(sub, u"f");
  FSIterator it;
  EXPECT_EQ(errFSNotAFolder, FSOpenIterator(&file, kFSIterateFlat, &it));
}

TEST_F(FileManager, VolumesAndFolders) {
  FSVolumeRefNum first = 0;
  FSRef root;
  HFSUniStr255 name;
  ASSERT_EQ(noErr, FSGetVolumeInfo(kFSInvalidVolumeRefNum, 1, &first, kFSVolInfoNone, nullptr, &name, &root));
  EXPECT_EQ("/", PathOf(root));
  EXPECT_GT(name.length, 0);
  FSVolumeInfo vinfo{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(first, 0, nullptr, kFSVolInfoGettableInfo, &vinfo, nullptr, nullptr));
  EXPECT_EQ(kHostFileSystemID, vinfo.filesystemID);
  EXPECT_GT(vinfo.totalBytes, 0u);
  FSVolumeRefNum past = 0;
  size_t count = 1;
  while (FSGetVolumeInfo(0, count + 1, &past, 0, nullptr, nullptr, nullptr) == noErr) ++count;
  EXPECT_EQ(nsvErr, FSGetVolumeInfo(0, count + 1, &past, 0, nullptr, nullptr, nullptr));

  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = first;
  Str255 vname;
  pb.volumeParam.ioNamePtr = vname;
  ASSERT_EQ(noErr, PBHGetVInfoSync(&pb));
  EXPECT_EQ(first, pb.volumeParam.ioVRefNum);
  EXPECT_NE(0, pb.volumeParam.ioVFSID);
  EXPECT_GT(UInt64(pb.volumeParam.ioVNmAlBlks) * pb.volumeParam.ioVAlBlkSiz, 0u);

  GetVolParmsInfoBuffer parms;
  std::memset(&parms, 0x55, sizeof parms);
  HParamBlockRec vp{};
  vp.ioParam.ioVRefNum = first;
  vp.ioParam.ioBuffer = reinterpret_cast<Ptr>(&parms);
  vp.ioParam.ioReqCount = 32;
  ASSERT_EQ(noErr, PBHGetVolParmsSync(&vp));
  EXPECT_EQ(32, vp.ioParam.ioActCount);
  EXPECT_EQ(0, parms.vMServerAdr);

  // The user's folders lie under the platform root.
  FSVolumeRefNum v = 0;
  SInt32 dirID = 0;
  EXPECT_EQ(fnfErr, FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &v, &dirID));
  ASSERT_EQ(noErr, FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &v, &dirID));
  FSSpec prefs;
  ASSERT_EQ(noErr, FSMakeFSSpec(v, dirID, nullptr, &prefs));
  FSRef prefsRef;
  ASSERT_EQ(noErr, FSpMakeFSRef(&prefs, &prefsRef));
  std::string path = PathOf(prefsRef);
  EXPECT_EQ(0u, path.find(base + "/"));
  EXPECT_EQ("/Library/Preferences", path.substr(path.size() - 20));
  FSRef temp;
  ASSERT_EQ(noErr, FSFindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &temp));
  EXPECT_EQ(0u, PathOf(temp).find(base + "/tmp/"));
}

TEST_F(FileManager, CatalogParameterBlocks) {
  FSRef folder = CreateFolder(baseRef, u"pb");
  FSRef a = CreateFile(folder, u"a");
  CreateFile(folder, u"b");
  FSCatalogInfo fi{};
  FSGetCatalogInfo(&folder, kFSCatInfoNodeID | kFSCatInfoVolume, &fi, nullptr, nullptr, nullptr);
  FInfo finder{FourCC("APPL"), FourCC("Hqvb"), 0, {0, 0}, 0};
  FSCatalogInfo set{};
  PackFInfo(finder, set.finderInfo);
  FSSetCatalogInfo(&a, kFSCatInfoFinderInfo, &set);

  Str255 name;
  CInfoPBRec pb{};
  pb.hFileInfo.ioVRefNum = fi.volume;
  pb.hFileInfo.ioDirID = SInt32(fi.nodeID);
  pb.hFileInfo.ioFDirIndex = 1;
  pb.hFileInfo.ioNamePtr = name;
  ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
  EXPECT_EQ(0, std::memcmp(name, "\x01" "a", 2));
  EXPECT_EQ(FourCC("APPL"), pb.hFileInfo.ioFlFndrInfo.fdType);
  EXPECT_EQ(SInt32(fi.nodeID), pb.hFileInfo.ioFlParID);
  pb.hFileInfo.ioFDirIndex = 3;
  pb.hFileInfo.ioDirID = SInt32(fi.nodeID);
  EXPECT_EQ(fnfErr, PBGetCatInfoSync(&pb));

  // An open fork shows as the file's access path; none once it is closed.
  FSIORefNum open = 0;
  ASSERT_EQ(noErr, FSOpenFork(&a, 0, nullptr, fsRdPerm, &open));
  pb.hFileInfo.ioFDirIndex = 1;
  pb.hFileInfo.ioDirID = SInt32(fi.nodeID);
  ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
  EXPECT_EQ(open, pb.hFileInfo.ioFRefNum);
  ASSERT_EQ(noErr, FSCloseFork(open));
  pb.hFileInfo.ioDirID = SInt32(fi.nodeID);
  ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
  EXPECT_EQ(0, pb.hFileInfo.ioFRefNum);

  // Set the invisible flag through the older calls.
  pb.hFileInfo.ioFDirIndex = 0;
  std::memcpy(name, "\x01" "b", 2);
  pb.hFileInfo.ioDirID = SInt32(fi.nodeID);
  ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
  pb.hFileInfo.ioFlFndrInfo.fdFlags |= kIsInvisible;
  pb.hFileInfo.ioDirID = pb.hFileInfo.ioFlParID;
  ASSERT_EQ(noErr, PBSetCatInfoSync(&pb));
  Companion c = ReadCompanion(base + "/pb/._b");
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(0x40, c.finderInfo[8]);

  // The folder itself (index -1).
  pb.dirInfo.ioFDirIndex = -1;
  pb.dirInfo.ioDrDirID = SInt32(fi.nodeID);
  ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
  EXPECT_TRUE(pb.dirInfo.ioFlAttrib & 0x10);
  EXPECT_EQ(2, pb.dirInfo.ioDrNmFls);
  // Writing back what was read changes nothing, and makes no companion.
  Str255 folderName;
  std::memcpy(folderName, name, size_t(name[0]) + 1);
  pb.dirInfo.ioNamePtr = folderName;
  pb.dirInfo.ioDrDirID = pb.dirInfo.ioDrParID;
  ASSERT_EQ(noErr, PBSetCatInfoSync(&pb));
  struct stat st;
  EXPECT_NE(0, ::stat((base + "/._pb").c_str(), &st));
}

}  // namespace

namespace {

// HRename: by name in a folder, refusing a taken name, a missing item and
// names the calls cannot hold.
TEST_F(FileManager, HRenameRenamesByNameInAFolder) {
  FSRef folder = CreateFolder(baseRef, u"renames");
  CreateFile(folder, u"old");
  CreateFile(folder, u"taken");
  FSCatalogInfo fi{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&folder, kFSCatInfoNodeID | kFSCatInfoVolume, &fi, nullptr, nullptr, nullptr));
  const SInt32 dirID = SInt32(fi.nodeID);
  struct Case {
    const char* from;
    const char* to;
    OSErr result;
  } cases[] = {
      {"\x03old", "\x05taken", dupFNErr},
      {"\x07missing", "\x03new", fnfErr},
      {"\x03old", "\x03a:b", bdNamErr},
      {"\x03old", "", bdNamErr},
      {"\x03old", "\x01 ", noErr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, HRename(fi.volume, dirID, reinterpret_cast<ConstStr255Param>(c.from),
                                reinterpret_cast<ConstStr255Param>(c.to)))
        << c.from + 1 << " -> " << c.to;
  }
  struct stat st;
  EXPECT_EQ(0, ::stat((base + "/renames/ ").c_str(), &st));
  EXPECT_NE(0, ::stat((base + "/renames/old").c_str(), &st));
  EXPECT_EQ(0, ::stat((base + "/renames/taken").c_str(), &st));
}

}  // namespace
