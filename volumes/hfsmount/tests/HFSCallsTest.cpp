// The File Manager's calls on volumes the suite mounted, on both formats:
// catalog information with Finder flags, locks, dates and (HFS Plus)
// permissions, the parameter-block calls, forks and their control blocks,
// space reserved ahead (at a volume position when it is free), renaming
// the volume, and volumes that leave when unmounted or ejected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "formats/HFSFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/posix/PosixRoute.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "volumes/hfs/ZFSFile.h"
#include "volumes/hfsmount/HFSVolumeRegistry.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

// Fixture for tests that run once per volume format. The base supplies a mounted volume, its image
// path and `plus`, which picks the expected results where HFS and HFS Plus differ. Tests act
// through the File Manager or the seam, then look underneath: Runs reads the block layout from the
// engine while the volume is mounted, and CheckVolumeTrees reads the image once the volume is
// unmounted.
class HFSCalls : public FreshVolumeTest {
 protected:
  HFSCalls() : FreshVolumeTest("Calls") {}
  // The runs of a file's data fork, as the catalog holds them.
  std::vector<HFSExtent> Runs(const FSRef& file) {
    // The node ID from the File Manager is the bridge to the engine: the registry finds the volume
    // by its mount point, the engine looks up the entry for that ID, and the entry leads to the
    // fork's runs. It works only while the volume is mounted. The checks are EXPECT because
    // gtest's ASSERT macros need a function that returns void.
    FSCatalogInfo info{};
    EXPECT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr));
    std::shared_ptr<HFSFileVolume> v;
    std::string relative;
    EXPECT_TRUE(HFSVolumeRegistry::Instance().FindByPath(volume->mountPoint, &v, &relative));
    HFSVolumeEngine& engine = *v->GetEngine();
    // The session stays in scope until the return, so the entry and its runs are read within the
    // same one.
    HFSVolumeEngine::Session session(engine, false);
    HFSCatalogEntry e;
    std::vector<HFSExtent> runs;
    EXPECT_EQ(noErr, engine.GetEntry(info.nodeID, &e));
    EXPECT_EQ(noErr, engine.ForkRuns(e, kHFSDataForkIndex, &runs));
    return runs;
  }
  FSVolumeInfo VolumeInfo() {
    // Each call asks the volume again, so a test can take the free block count before and after a
    // step and compare the two.
    FSVolumeInfo info{};
    EXPECT_EQ(noErr, FSGetVolumeInfo(volume->vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
    return info;
  }
};

TEST_P(HFSCalls, CatalogInformationIsKeptAndLocksHold) {
  FSRef file = MakeFile(volume->root, u"Note", "text");
  FSCatalogInfo info{};
  FInfo finder{};
  finder.fdType = 'TEXT';
  finder.fdCreator = 'ttxt';
  finder.fdFlags = kIsInvisible;
  PackFInfo(finder, info.finderInfo);
  // Three different dates, so a value stored in or read from the wrong field shows up as a
  // mismatch.
  info.createDate = UnixToUTCDateTime(1000000000);
  info.contentModDate = UnixToUTCDateTime(1100000000);
  info.backupDate = UnixToUTCDateTime(1200000000);
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoFinderInfo | kFSCatInfoCreateDate | kFSCatInfoContentMod |
                                               kFSCatInfoBackupDate,
                                    &info));
  // A second, zeroed record receives the answer; reading back into `info` could pass on the values
  // that were just set.
  FSCatalogInfo got{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoGettableInfo, &got, nullptr, nullptr, nullptr));
  FInfo back{};
  UnpackFInfo(got.finderInfo, &back);
  EXPECT_EQ(back.fdType, OSType('TEXT'));
  EXPECT_EQ(back.fdCreator, OSType('ttxt'));
  EXPECT_EQ(back.fdFlags, kIsInvisible);
  EXPECT_EQ(UTCDateTimeToUnix(got.createDate), 1000000000);
  EXPECT_EQ(UTCDateTimeToUnix(got.contentModDate), 1100000000);
  EXPECT_EQ(UTCDateTimeToUnix(got.backupDate), 1200000000);

  // Locked: no writing, renaming or deleting until unlocked.
  info.nodeFlags = kFSNodeLockedMask;
  // The mask names only the node flags, so the dates and Finder information still in `info` are
  // not part of this call.
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoNodeFlags, &info));
  FSIORefNum refNum = 0;
  // The lock shows as two different errors: opening for writing gives permErr, while deleting and
  // renaming give fLckdErr. Reading goes on working.
  EXPECT_EQ(permErr, FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &refNum));
  EXPECT_EQ(fLckdErr, FSDeleteObject(&file));
  EXPECT_EQ(fLckdErr, FSRenameUnicode(&file, 4, reinterpret_cast<const UniChar*>(u"Else"), 0, nullptr));
  EXPECT_EQ(ReadFork(file, false), "text");
  info.nodeFlags = 0;
  ASSERT_EQ(noErr, FSSetCatalogInfo(&file, kFSCatInfoNodeFlags, &info));
  // The same call that failed above succeeds once the flag is cleared, which ties the earlier
  // refusal to the lock.
  EXPECT_EQ(noErr, FSDeleteObject(&file));
}

TEST_P(HFSCalls, PermissionsOfHFSPlusItems) {
  FSRef folder = MakeFolder(volume->root, u"Box");
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&folder, kFSCatInfoPermissions, &info, nullptr, nullptr, nullptr));
  // permissions[0] is the owner, [1] the group and [2] the mode. The mask 0170000 keeps the mode's
  // file type bits, and 0040000 is the type of a directory.
  EXPECT_EQ(info.permissions[0], UInt32(geteuid()));
  EXPECT_EQ(info.permissions[2] & 0170000, 0040000u);
  info.permissions[1] = 20;
  // Replaces just the nine rwx bits and keeps the rest of the mode, so the folder type is passed
  // back as it was read. 0733 is rwx for the owner and -wx for group and everyone.
  info.permissions[2] = (info.permissions[2] & ~0777u) | 0733;
  // The result is kept rather than asserted here, because it is required to be noErr only when
  // `plus` holds; the HFS case returns before looking at it.
  OSErr set = FSSetCatalogInfo(&folder, kFSCatInfoPermissions, &info);
  HParamBlockRec pb{};
  pb.accessParam.ioVRefNum = volume->vRefNum;
  Str255 name = {3, 'B', 'o', 'x'};
  pb.accessParam.ioNamePtr = name;
  pb.accessParam.ioDirID = fsRtDirID;
  OSErr access = PBHGetDirAccessSync(&pb);
  if (!plus) {
    // HFS keeps no owners: the access call has nothing to say.
    EXPECT_EQ(access, paramErr);
    return;
  }
  ASSERT_EQ(set, noErr);
  ASSERT_EQ(access, noErr);
  // The group set through the FSRef call comes back through the parameter-block call, so both must
  // read the same stored permissions.
  EXPECT_EQ(pb.accessParam.ioACGroupID, 20);
  // Owner all rights, group and everyone may only make changes: a drop box.
  EXPECT_EQ(UInt32(pb.accessParam.ioACAccess) & 0x00FFFFFF, 0x00040407u);
  // Read again from the volume, since `info` still holds what the test put there. The mask 07777
  // leaves the file type out of the comparison.
  ASSERT_EQ(noErr, FSGetCatalogInfo(&folder, kFSCatInfoPermissions, &info, nullptr, nullptr, nullptr));
  EXPECT_EQ(info.permissions[2] & 07777, 0733u);
}

TEST_P(HFSCalls, ParameterBlockCallsByIndexAndForTheFolderItself) {
  FSRef folder = MakeFolder(volume->root, u"Folder");
  MakeFile(folder, u"a", "1");
  MakeFile(folder, u"b", "22", "rsrc");
  FSCatalogInfo finfo{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&folder, kFSCatInfoNodeID, &finfo, nullptr, nullptr, nullptr));

  CInfoPBRec pb{};
  Str255 name = {0};
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = volume->vRefNum;
  pb.hFileInfo.ioDirID = SInt32(finfo.nodeID);
  // A positive index picks an item inside the folder ioDirID names, counting from 1. Index 2 is
  // "b", whose lengths differ on purpose: 2 bytes of data (\"22\") and 4 of resources (\"rsrc\"),
  // so swapped forks would be noticed.
  pb.hFileInfo.ioFDirIndex = 2;
  ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "b");
  EXPECT_EQ(pb.hFileInfo.ioFlLgLen, 2);
  EXPECT_EQ(pb.hFileInfo.ioFlRLgLen, 4);
  // PBGetCatInfo returns the found item's own ID in ioDirID, so the folder's ID must be put back
  // before each further call. Index 3 is one past the last of the two items and ends the listing
  // with fnfErr.
  pb.hFileInfo.ioDirID = SInt32(finfo.nodeID);
  pb.hFileInfo.ioFDirIndex = 3;
  EXPECT_EQ(fnfErr, PBGetCatInfoSync(&pb));
  pb.hFileInfo.ioDirID = SInt32(finfo.nodeID);
  // A negative index asks about the folder in ioDirID itself and makes the name an output only.
  // The \"b\" left in the buffer from the earlier call therefore does not matter; it is replaced
  // by \"Folder\".
  pb.hFileInfo.ioFDirIndex = -1;
  ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Folder");
  EXPECT_EQ(pb.dirInfo.ioDrNmFls, 2);
  EXPECT_EQ(pb.dirInfo.ioDrParID, SInt32(fsRtDirID));

  HParamBlockRec vp{};
  GetVolParmsInfoBuffer parms{};
  vp.ioParam.ioVRefNum = volume->vRefNum;
  vp.ioParam.ioBuffer = reinterpret_cast<Ptr>(&parms);
  // The caller states the size of its buffer, which bounds how much of the attribute record may be
  // written into it.
  vp.ioParam.ioReqCount = sizeof parms;
  ASSERT_EQ(noErr, PBHGetVolParmsSync(&vp));
  EXPECT_NE(parms.vMAttrib & (1 << kVolParmsHasFileIDsBit), 0);
  EXPECT_EQ(noErr, FlushVol(nullptr, volume->vRefNum));
}

TEST_P(HFSCalls, ForksAndTheirControlBlocks) {
  FSRef file = MakeFile(volume->root, u"Forked", std::string(5000, 'd'), std::string(300, 'r'));
  FSRef empty = MakeFile(volume->root, u"Plain", "x");
  CatPositionRec it{};
  HFSUniStr255 forkName{};
  SInt64 size = 0;
  UInt64 physical = 0;
  // The iterator carries the position from call to call and must start zeroed. The data fork comes
  // first, with an empty name, then the resource fork, then errFSNoMoreItems.
  ASSERT_EQ(noErr, FSIterateForks(&file, &it, &forkName, &size, &physical));
  EXPECT_EQ(forkName.length, 0);
  EXPECT_EQ(size, 5000);
  ASSERT_EQ(noErr, FSIterateForks(&file, &it, &forkName, &size, &physical));
  EXPECT_EQ(forkName.length, 13);  // "RESOURCE_FORK"
  EXPECT_EQ(size, 300);
  EXPECT_EQ(errFSNoMoreItems, FSIterateForks(&file, &it, &forkName, &size, &physical));
  CatPositionRec it2{};
  // A file made without resources lists its data fork alone. It gets an iterator of its own, as
  // `it` has already run to its end on the other file.
  ASSERT_EQ(noErr, FSIterateForks(&empty, &it2, &forkName, &size, &physical));
  EXPECT_EQ(errFSNoMoreItems, FSIterateForks(&empty, &it2, &forkName, &size, &physical));

  FSIORefNum refNum = 0;
  ASSERT_EQ(noErr, FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &refNum));
  FCBPBRec fcb{};
  Str255 name = {0};
  fcb.ioNamePtr = name;
  fcb.ioRefNum = refNum;
  ASSERT_EQ(noErr, PBGetFCBInfoSync(&fcb));
  EXPECT_EQ(fcb.ioFCBEOF, 5000);
  // The physical length covers whole allocation blocks, so it may exceed the 5000 bytes of the
  // logical end but never fall below them.
  EXPECT_GE(fcb.ioFCBPLen, 5000);
  EXPECT_EQ(fcb.ioFCBVRefNum, volume->vRefNum);
  EXPECT_EQ(fcb.ioFCBParID, fsRtDirID);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Forked");
  FSForkInfo forkInfo{};
  ASSERT_EQ(noErr, FSGetForkCBInfo(refNum, 0, nullptr, nullptr, &forkInfo, nullptr, nullptr));
  EXPECT_EQ(forkInfo.logicalEOF, 5000u);
  // Open forks keep their file: it cannot be deleted, and its flags say so.
  EXPECT_EQ(fBsyErr, FSDeleteObject(&file));
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr));
  EXPECT_NE(info.nodeFlags & kFSNodeDataOpenMask, 0);
  // Truncation gives the blocks back.
  UInt32 freeBefore = VolumeInfo().freeBlocks;
  // The count must rise while the fork is still open, not at its close. With 4096-byte blocks, for
  // example, 5000 bytes take two blocks and 10 bytes take one, so one block comes back.
  ASSERT_EQ(noErr, FSSetForkSize(refNum, fsFromStart, 10));
  EXPECT_GT(VolumeInfo().freeBlocks, freeBefore);
  EXPECT_EQ(noErr, FSCloseFork(refNum));
  EXPECT_EQ(ReadFork(file, false), std::string(10, 'd'));
}

TEST_P(HFSCalls, SpaceReservedAheadAndAtAVolumePosition) {
  FSRef file = MakeFile(volume->root, u"Reserved");
  // Taken after the file is made, so that any block the new catalog record might need is not
  // counted against the reservation.
  const FSVolumeInfo before = VolumeInfo();
  const UInt32 blockSize = before.blockSize;
  FSIORefNum refNum = 0;
  ASSERT_EQ(noErr, FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &refNum));
  UInt64 granted = 0;
  // Reserving adds blocks to the fork without moving its logical end: 10 blocks are granted and
  // leave the free count, yet the size stays 0. The contiguous mask is why Runs must then show a
  // single run.
  ASSERT_EQ(noErr, FSAllocateFork(refNum, kFSAllocContiguousMask, fsFromStart, 0, 10 * blockSize, &granted));
  EXPECT_EQ(granted, 10u * blockSize);
  SInt64 logical = -1;
  FSGetForkSize(refNum, &logical);
  EXPECT_EQ(logical, 0);
  EXPECT_EQ(VolumeInfo().freeBlocks, before.freeBlocks - 10);
  std::vector<HFSExtent> runs = Runs(file);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].count, 10u);
  // Asking for more than the volume has gives what fits.
  UInt64 huge = UInt64(before.totalBlocks) * blockSize;
  // With the all-or-nothing mask, a request as large as the whole volume grants 0 bytes and leaves
  // the ten blocks reserved earlier as they were.
  EXPECT_EQ(dskFulErr, FSAllocateFork(refNum, kFSAllocAllOrNothingMask, fsFromStart, 0, huge, &granted));
  EXPECT_EQ(granted, 0u);
  EXPECT_EQ(VolumeInfo().freeBlocks, before.freeBlocks - 10);
  FSCloseFork(refNum);

  // Through the seam: reserved at a chosen volume position when it is free.
  UInt8 path[1024];
  FSRef placed = MakeFile(volume->root, u"Placed");
  ASSERT_EQ(noErr, FSRefMakePath(&placed, path, sizeof path));
  int fd = seam::open(reinterpret_cast<char*>(path), O_RDWR);
  ASSERT_GE(fd, 0);
  // Three quarters of the way into the volume: with 2048 blocks, 2048 - 512 = 1536.
  const UInt32 target = before.totalBlocks - before.totalBlocks / 4;  // well inside the free space
  // The position counts bytes from the volume's start; HFS allocation
  // blocks begin a few sectors in.
  UInt64 allocationStart = 0;
  // The master directory block gives the first allocation block's position in 512-byte sectors, so
  // a value of 16 would mean 8192 bytes. Without this term the offset would name an earlier block
  // than `target` on HFS.
  if (!plus) allocationStart = UInt64(GetBE16(testsupport::ReadFile(image).data() + kHFSHeaderOffset + kMDBAlBlSt)) * 512;
  // The fields are flags, position mode, offset, length and, last, the bytes allocated, which the
  // call fills in. The offset is the byte position of block `target` on the volume, not a place in
  // the file.
  darwin::Fstore store{darwin::kF_ALLOCATECONTIG, darwin::kF_VOLPOSMODE,
                       int64_t(allocationStart + UInt64(target) * blockSize), int64_t(4 * blockSize), 0};
  ASSERT_EQ(seam::fcntl(fd, darwin::kF_PREALLOCATE, &store), 0);
  EXPECT_EQ(store.fst_bytesalloc, int64_t(4 * blockSize));
  std::vector<HFSExtent> placedRuns = Runs(placed);
  ASSERT_EQ(placedRuns.size(), 1u);
  EXPECT_EQ(placedRuns[0].start, target);
  // Blocks there in use: the reservation goes elsewhere.
  FSRef other = MakeFile(volume->root, u"Other");
  ASSERT_EQ(noErr, FSRefMakePath(&other, path, sizeof path));
  int fd2 = seam::open(reinterpret_cast<char*>(path), O_RDWR);
  ASSERT_GE(fd2, 0);
  // The same position as before, now taken by the first file's four blocks. No flag is set, so a
  // contiguous run is not demanded and the call may still succeed elsewhere.
  darwin::Fstore again{0, darwin::kF_VOLPOSMODE, store.fst_offset, int64_t(2 * blockSize), 0};
  ASSERT_EQ(seam::fcntl(fd2, darwin::kF_PREALLOCATE, &again), 0);
  std::vector<HFSExtent> otherRuns = Runs(other);
  ASSERT_FALSE(otherRuns.empty());
  // Two runs are disjoint when one starts at or after the other's end. If the placed run is blocks
  // 1536 to 1539, a two-block run may start at 1540 or later, or at 1534 or earlier; a start at
  // 1535 would overlap.
  EXPECT_TRUE(otherRuns[0].start >= placedRuns[0].start + 4 || otherRuns[0].start + 2 <= placedRuns[0].start);
  // Writing into reserved space takes no more blocks.
  UInt32 freeNow = VolumeInfo().freeBlocks;
  // Three blocks of data go into the four reserved ones. An unchanged free count and first block
  // show that the write used the reservation instead of allocating anew.
  std::string bytes(3 * blockSize, 'w');
  ASSERT_EQ(seam::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  EXPECT_EQ(VolumeInfo().freeBlocks, freeNow);
  EXPECT_EQ(Runs(placed)[0].start, placedRuns[0].start);
  seam::close(fd);
  seam::close(fd2);
  // The descriptors are closed first, then the volume is unmounted, so the tree check reads the
  // image in its final state.
  volume->Unmount();
  EXPECT_EQ(CheckVolumeTrees(image), "");
}

// The last allocation block of an HFS volume is never handed out: the
// reference checker takes an extent that reaches it for damage.
TEST_P(HFSCalls, AFullVolumeLeavesTheLastHFSBlockFree) {
  // Taken before the file exists, so the exact sum below also relies on the new file's catalog
  // record fitting into blocks the catalog already has.
  const FSVolumeInfo before = VolumeInfo();
  FSRef file = MakeFile(volume->root, u"Everything");
  FSIORefNum refNum = 0;
  ASSERT_EQ(noErr, FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &refNum));
  UInt64 granted = 0;
  // With no flags the request is met in part: the call reports dskFulErr and still grants all the
  // space that may be handed out.
  EXPECT_EQ(dskFulErr, FSAllocateFork(refNum, 0, fsFromStart, 0,
                                      UInt64(before.totalBlocks) * before.blockSize, &granted));
  FSCloseFork(refNum);
  const UInt32 left = plus ? 0 : 1;
  EXPECT_EQ(granted, UInt64(before.freeBlocks - left) * before.blockSize);
  EXPECT_EQ(VolumeInfo().freeBlocks, left);
  // The comparison allows a run to end at most at totalBlocks - left. On an HFS volume of 1000
  // blocks a run may end after block 998, leaving block 999 untouched; on HFS Plus it may reach
  // the last block.
  for (const HFSExtent& r : Runs(file)) EXPECT_LT(r.start + r.count, before.totalBlocks - left + 1);
  volume->Unmount();
  EXPECT_EQ(CheckVolumeTrees(image), "");
  if (!plus && HaveHfsutils()) {
    Hfsutils hfs(image);
    ASSERT_TRUE(hfs.ok());
    // A separate HFS implementation reads the same image and must agree that exactly one block is
    // free.
    EXPECT_EQ(hfs.FreeBytes(), before.blockSize);
  }
}

// A file store's contiguous preallocation: the space in one run, or an
// error with nothing taken; growth from the end takes what fits.
TEST_P(HFSCalls, ContiguousPreallocationTakesOneRunOrNothing) {
  FSRef blockers = MakeFolder(volume->root, u"Blockers");
  // The rest of the test needs the longest free run to be at least 32 and less than 48 blocks: the
  // 48-block request must fail for want of a run, though the same length succeeds later in pieces.
  ASSERT_TRUE(FragmentFreeSpace(*volume, blockers, 40));
  const UInt64 blockSize = VolumeInfo().blockSize;
  UInt8 path[1024];
  FSRef file = MakeFile(volume->root, u"In One Run");
  ASSERT_EQ(noErr, FSRefMakePath(&file, path, sizeof path));
  ZFSFile store(reinterpret_cast<char*>(path), ZFSFile::kDataFork, false, ZFSFile::kPreallocateContiguous);
  ASSERT_EQ(noErr, store.Open(O_RDWR));
  const UInt32 freeBefore = VolumeInfo().freeBlocks;
  // A refused length must leave no trace: the length, the free count and the file's runs are each
  // compared with their state before the call. The same store is then used again for 32 blocks, so
  // a failure does not spoil it.
  EXPECT_EQ(dskFulErr, store.SetLength(48 * blockSize)) << "no free run is that long";
  EXPECT_EQ(store.GetLength(), 0u);
  EXPECT_EQ(VolumeInfo().freeBlocks, freeBefore);
  EXPECT_TRUE(Runs(file).empty());
  ASSERT_EQ(noErr, store.SetLength(32 * blockSize));
  EXPECT_EQ(store.GetLength(), 32 * blockSize);
  std::vector<HFSExtent> runs = Runs(file);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].count, 32u);
  store.Close();

  FSRef spread = MakeFile(volume->root, u"Spread Out");
  ASSERT_EQ(noErr, FSRefMakePath(&spread, path, sizeof path));
  ZFSFile fromEnd(reinterpret_cast<char*>(path), ZFSFile::kDataFork, false, ZFSFile::kPreallocateFromEnd);
  ASSERT_EQ(noErr, fromEnd.Open(O_RDWR));
  // The same 48 blocks that were refused in one run are accepted in this mode, and more than one
  // run proves that free space was too broken up for a single one.
  ASSERT_EQ(noErr, fromEnd.SetLength(48 * blockSize));
  EXPECT_GT(Runs(spread).size(), 1u);
  fromEnd.Close();
  volume->Unmount();
  EXPECT_EQ(CheckVolumeTrees(image), "");
}

// A resource file open already (the program's, whose busy cursors share the
// frames of one 'acur') is the one copy a later FSpOpenResFile answers: its
// handles are the same, and they outlive the later open's close. On the
// suite's volume and on a host folder alike.
TEST_P(HFSCalls, AResourceFileOpenAlreadyIsTheOneCopy) {
  FSRef host{};
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(root.path().c_str()), &host, nullptr));
  // Opening a resource file makes it the current one, so the caller's current file is remembered
  // and put back at the end of each pass.
  const SInt16 saved = CurResFile();
  for (const FSRef* folder : {&volume->root, &host}) {
    FSCatalogInfo info{};
    ASSERT_EQ(noErr, FSGetCatalogInfo(folder, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr));
    FSSpec spec{};
    // FSMakeFSSpec fills in the spec even when it answers fnfErr, as long as the parent folder
    // exists, which is what lets the file be created from it. The literal is split after \x05
    // because the C of \"Cursr\" is a hex digit and would otherwise join the escape.
    ASSERT_EQ(fnfErr, FSMakeFSSpec(info.volume, SInt32(info.nodeID), reinterpret_cast<const UInt8*>("\x05" "Cursr"), &spec));
    FSpCreateResFile(&spec, 'Hvlk', 'rsrc', 0);
    ASSERT_EQ(noErr, ResError());
    const SInt16 first = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_GT(first, 0);
    Handle frames = NewHandle(4);
    std::memcpy(*frames, "\0\2\0\0", 4);
    // From here the handle belongs to the open resource file, which disposes of it when it closes;
    // the test must not dispose of it. The name is an empty Pascal string.
    AddResource(frames, 'acur', 128, reinterpret_cast<const UInt8*>("\0"));
    ASSERT_EQ(noErr, ResError());

    for (SInt8 permission : {fsRdPerm, fsRdWrPerm, fsCurPerm}) {
      // Whatever the permission asked for, the answer is the reference number already open.
      // Comparing handles, not contents, shows that no second copy of the resource was loaded.
      const SInt16 again = FSpOpenResFile(&spec, permission);
      EXPECT_EQ(again, first) << int(permission);
      EXPECT_EQ(GetResource('acur', 128), frames) << int(permission);
      CloseResFile(again);
      // Still open, its handle whole.
      UseResFile(first);
      // UseResFile reports an error for a file that is not open, so noErr here shows that the
      // close above ended only the later open. It also makes `first` the current file, the one
      // Get1Resource searches.
      ASSERT_EQ(noErr, ResError()) << int(permission);
      ASSERT_EQ(GetHandleSize(frames), 4) << int(permission);
      EXPECT_EQ(Get1Resource('acur', 128), frames) << int(permission);
    }
    // This close matches the very first open. It comes after the loop, since `frames` is compared
    // in every round.
    CloseResFile(first);
    UseResFile(saved);
  }
}

TEST_P(HFSCalls, RenamingTheVolume) {
  const std::u16string name = u"Renamed";
  // A volume is renamed by renaming its root folder; the new name is then read through the volume
  // call, and after the unmount from the image itself.
  ASSERT_EQ(noErr, FSRenameUnicode(&volume->root, name.size(), reinterpret_cast<const UniChar*>(name.data()), 0,
                                   nullptr));
  HFSUniStr255 got{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(volume->vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, &got, nullptr));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(got.unicode), got.length), name);
  volume->Unmount();
  EXPECT_EQ(CheckVolumeTrees(image), "");
  if (!plus && HaveHfsutils()) {
    Hfsutils hfs(image);
    ASSERT_TRUE(hfs.ok());
    EXPECT_NE(hfs.Run({"hvol"}).out.find("\"Renamed\""), std::string::npos);
  }
}

TEST_P(HFSCalls, UnmountedVolumesLeaveTheFileManager) {
  FSRef file = MakeFile(volume->root, u"Kept", "kept");
  FSVolumeRefNum vRefNum = volume->vRefNum;
  // The disk has to stay attached after this unmount, because the same node is mounted again
  // below.
  volume->Unmount(false);
  EXPECT_EQ(nsvErr, FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, nullptr));
  FSCatalogInfo info{};
  // An FSRef made while the volume was mounted fails with nsvErr, as the volume reference number
  // does, rather than with a file-not-found error.
  EXPECT_EQ(nsvErr, FSGetCatalogInfo(&file, kFSCatInfoNone, &info, nullptr, nullptr, nullptr));
  EXPECT_EQ(VolumeAt(volume->mountPoint), 0);
  // Mounted again, it is a new volume with the same items.
  ASSERT_EQ(0, DiskArbRequestMount_auto(volume->bsd.c_str()));
  FSVolumeRefNum again = VolumeAt(DiskArbMountPoint(volume->bsd));
  ASSERT_NE(again, 0);
  // The new mount gets another reference number, so the old number does not come to mean the new
  // mount. The file is therefore looked up afresh from the new root instead of through the old
  // FSRef.
  EXPECT_NE(again, vRefNum);
  FSRef root{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(again, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root));
  FSRef kept{};
  ASSERT_EQ(noErr, FSMakeFSRefUnicode(&root, 4, reinterpret_cast<const UniChar*>(u"Kept"), 0, &kept));
  EXPECT_EQ(ReadFork(kept, false), "kept");
  // The test made this second mount itself, so it also ends it.
  DiskArbUnmountRequest_async_auto(volume->bsd.c_str(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, HFSCalls,
                         ::testing::Values(VolumeCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 8 << 20},
                                           VolumeCase{"HFS", HFSVolumeKind::kHFS, 4 << 20},
                                           VolumeCase{"Wrapped", HFSVolumeKind::kHFSPlusWrapped, 12 << 20}),
                         VolumeCaseName);

// ---- disks and read-only volumes ------------------------------------------------

class HFSMounts : public ::testing::Test {
 protected:
  // Each test gets its own platform root and temporary folder. Members are destroyed in reverse
  // order, so the folder with the images goes before the root.
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-mounts"};
};

TEST_F(HFSMounts, EjectUnmountsEveryVolumeOfTheDiskAndDetachesIt) {
  std::string image = dir / "disk.img";
  std::vector<int> indexes;
  ASSERT_TRUE(MakePartitionedImage(image, {HFSVolumeKind::kHFSPlus, HFSVolumeKind::kHFS}, 6 << 20, &indexes));
  int disk = 0;
  ASSERT_EQ(0, DiskNamespace::AttachImage(image, false, 512, getuid(), &disk));
  std::vector<FSVolumeRefNum> volumes;
  // `indexes` holds the partition numbers the image maker reported, so the test does not assume
  // how the partition map is laid out. Volumes are collected in the same order as the formats
  // passed in: HFS Plus first, then HFS.
  for (int index : indexes) {
    std::string bsd = DiskNamespace::BSDName(disk, index);
    ASSERT_EQ(0, DiskArbRequestMount_auto(bsd.c_str()));
    FSVolumeRefNum v = VolumeAt(DiskArbMountPoint(bsd));
    ASSERT_NE(v, 0);
    volumes.push_back(v);
    FSRef root{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(v, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root));
    MakeFile(root, u"On " + U(bsd), "partition");
  }
  FSVolumeInfo info{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(volumes[1], 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
  // The signature shows that the second partition was mounted as plain HFS beside an HFS Plus
  // volume of the same disk.
  EXPECT_EQ(info.signature, kHFSSigWord);
  // Index 0 names the whole disk rather than a partition, and the flag extends the unmount to all
  // its volumes. The checks follow at once, so the work must be finished when the call returns.
  ASSERT_EQ(0, DiskArbUnmountAndEjectRequest_async_auto(DiskNamespace::BSDName(disk, 0).c_str(),
                                                        kDiskArbUnmountAllFlag));
  for (FSVolumeRefNum v : volumes)
    EXPECT_EQ(nsvErr, FSGetVolumeInfo(v, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, nullptr));
  EXPECT_TRUE(DiskNamespace::Disks().empty());
  if (HaveSleuthkit()) {
    // fls reads the image independently. Its -o option counts sectors, so 64 means 32768 bytes at
    // 512 bytes each. The files were named \"On \" plus the node's name, hence the search for the
    // common start \"On disk\".
    std::string out = testsupport::Run({"fls", "-f", "hfs", "-o", "64", image}).out;
    EXPECT_NE(out.find("On disk"), std::string::npos) << out;
  }
}

TEST_F(HFSMounts, SoftwareLockedVolumesAreReadOnly) {
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "xorriso missing";
  std::string tree = dir / "tree";
  testsupport::MakeDirs(tree + "/Folder");
  testsupport::WriteFile(tree + "/Folder/file.txt", std::string("from xorriso\n"));
  std::string image = dir / "iso.img";
  ASSERT_EQ(0,
            testsupport::RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-hfsplus", "-V", "Locked", "-o", image, tree})
                .exitCode);
  int disk = 0;
  ASSERT_EQ(0, DiskNamespace::AttachImage(image, false, 512, getuid(), &disk));
  std::string bsd;
  // The partition that holds the volume is not known beforehand, so numbers 1 to 7 are tried until
  // one mounts. A refusal just moves on to the next.
  for (int p = 1; p < 8 && bsd.empty(); ++p) {
    std::string candidate = DiskNamespace::BSDName(disk, p);
    if (DiskArbRequestMount_auto(candidate.c_str()) == 0) bsd = candidate;
  }
  ASSERT_FALSE(bsd.empty()) << "no HFS Plus partition in xorriso's image";
  FSVolumeRefNum v = VolumeAt(DiskArbMountPoint(bsd));
  ASSERT_NE(v, 0);
  FSVolumeInfo info{};
  FSRef root{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(v, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, &root));
  EXPECT_NE(info.flags & kFSVolFlagSoftwareLockedMask, 0);
  FSRef folder{}, file{};
  ASSERT_EQ(noErr, FSMakeFSRefUnicode(&root, 6, reinterpret_cast<const UniChar*>(u"Folder"), 0, &folder));
  ASSERT_EQ(noErr, FSMakeFSRefUnicode(&folder, 8, reinterpret_cast<const UniChar*>(u"file.txt"), 0, &file));
  EXPECT_EQ(ReadFork(file, false), "from xorriso\n");
  FSRef made{};
  // Both ways to change the volume, creating an item and opening a fork for writing, answer
  // wPrErr, while the read just above succeeded.
  EXPECT_EQ(wPrErr, FSCreateFileUnicode(&root, 1, reinterpret_cast<const UniChar*>(u"x"), 0, nullptr, &made,
                                        nullptr));
  FSIORefNum refNum = 0;
  EXPECT_EQ(wPrErr, FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &refNum));
  DiskNamespace::Detach(disk);
}

TEST_F(HFSMounts, AJournalWithTransactionsMountsReadOnly) {
  std::string image = dir / "journaled.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Journaled"));
  // A journal info block in block 1000 locating a journal header in block
  // 1001 whose start and end differ: transactions a replay would apply.
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  // Both helpers write big-endian values, the byte order of HFS structures, into `bytes`. The
  // buffer is kept and edited again after the first mount.
  auto put32 = [&](size_t at, UInt32 v) { PutBE32(bytes.data() + at, v); };
  auto put64 = [&](size_t at, UInt64 v) { PutBE64(bytes.data() + at, v); };
  // The journaled bit is added to the attributes already there. Blocks 1000 and 1001 exist, since
  // 8 MiB in 4096-byte blocks makes 2048 of them.
  put32(kHFSHeaderOffset + kVHAttributes, GetBE32(bytes.data() + kHFSHeaderOffset + kVHAttributes) | kVolumeJournaledMask);
  put32(kHFSHeaderOffset + kVHJournalInfoBlock, 1000);
  put32(1000 * 4096 + kJournalInfoFlags, kJournalInFSMask);
  // The journal's place is given in bytes, not blocks: 1001 * 4096 = 4100096.
  put64(1000 * 4096 + kJournalInfoOffset, 1001 * 4096);
  put64(1000 * 4096 + kJournalInfoSize, 4096);
  put32(1001 * 4096 + kJournalHeaderMagicOffset, kJournalHeaderMagic);
  put32(1001 * 4096 + kJournalHeaderEndianOffset, kJournalHeaderEndian);
  put64(1001 * 4096 + kJournalHeaderStart, 512);
  put64(1001 * 4096 + kJournalHeaderEnd, 1024);
  testsupport::WriteFile(image, bytes);
  {
    // The braces end this mount before the image file is rewritten below; the mounted volume and
    // the rewrite must not overlap.
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    FSRef made{};
    EXPECT_EQ(wPrErr, FSCreateFileUnicode(&volume.root, 1, reinterpret_cast<const UniChar*>(u"x"), 0, nullptr,
                                          &made, nullptr));
    FSVolumeInfo info{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoFlags, &info, nullptr, nullptr));
    // A pending journal shows as a hardware lock, unlike the software lock expected of the xorriso
    // volume in the test before.
    EXPECT_NE(info.flags & kFSVolFlagHardwareLockedMask, 0);
  }
  // Emptied, the journal holds nothing to replay: the volume is writable.
  put64(1001 * 4096 + kJournalHeaderEnd, 512);
  // Writes the whole buffer back, so the second mount starts from the image as prepared here, with
  // start and end both 512.
  testsupport::WriteFile(image, bytes);
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  MakeFile(volume.root, u"Written", "w");
  EXPECT_EQ(ReadFork(MakeFolder(volume.root, u"F"), false), "<no fork>");  // folders have no forks
}

TEST_F(HFSMounts, AJournaledVolumesJournalFilesAreInvisible) {
  std::string image = dir / "journaled.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Journaled"));
  const std::vector<std::u16string> names = {u".journal", u".journal_info_block", u"Visible"};
  auto flags = [](const FSRef& ref) {
    FSCatalogInfo info{};
    EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr));
    // The Finder flags are the 16-bit big-endian word at byte 8 of the Finder information, after
    // the four-byte type and the four-byte creator.
    return GetBE16(info.finderInfo + 8);
  };
  // Finds existing items by name, because the second mount is read-only and MakeFile could not be
  // used there.
  auto lookup = [](const FSRef& parent, const std::u16string& name) {
    FSRef ref{};
    EXPECT_EQ(noErr, FSMakeFSRefUnicode(&parent, name.size(), reinterpret_cast<const UniChar*>(name.data()), 0,
                                        &ref));
    return ref;
  };
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    // While the volume is not journaled, the two names mean nothing special and the files are
    // visible. This also fixes the stored state that the second half starts from.
    for (const std::u16string& name : names) EXPECT_EQ(flags(MakeFile(volume.root, name, "j")) & kIsInvisible, 0);
    MakeFile(MakeFolder(volume.root, u"Folder"), u".journal", "not the volume's");
  }
  // Journaled (its journal unreadable, so mounted read-only): the journal's
  // two files at the root are hidden, nothing else.
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  // Only the attribute bit changes; the files' records are not touched. The invisible flag seen
  // after the next mount is thus worked out when the information is read, not stored in the
  // catalog.
  PutBE32(bytes.data() + 1024 + kVHAttributes, GetBE32(bytes.data() + 1024 + kVHAttributes) | kVolumeJournaledMask);
  testsupport::WriteFile(image, bytes);
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  EXPECT_NE(flags(lookup(volume.root, u".journal")) & kIsInvisible, 0);
  EXPECT_NE(flags(lookup(volume.root, u".journal_info_block")) & kIsInvisible, 0);
  EXPECT_EQ(flags(lookup(volume.root, u"Visible")) & kIsInvisible, 0);
  // The same name one folder down stays visible, so the rule must look at the parent folder as
  // well as the name.
  EXPECT_EQ(flags(lookup(lookup(volume.root, u"Folder"), u".journal")) & kIsInvisible, 0);
}

}  // namespace
