// Damaged volumes put in front of the suite with hdiutil: a volume the
// back-end cannot serve is not mounted, one whose header or partition is
// unfit for writing is mounted read-only, and in no case is a byte of the
// image or of the host folder under the mount point written.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/MountTable.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"
#include "volumes/hfsmount/HFSVolumeEngine.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

using namespace hfstest;

const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
constexpr UInt64 kVolumeBytes = 8 << 20;
constexpr UInt32 kFirstMapBlock = 64;  // where MakePartitionedImage puts the volume

// The names in a host folder ("." and ".." left out); none when it is missing.
std::vector<std::string> HostEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (struct dirent* e = ::readdir(dir))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(dir);
  }
  return names;
}

std::string Bytes(const std::vector<uint8_t>& image, UInt64 at, size_t count) {
  return std::string(image.begin() + long(at), image.begin() + long(at + count));
}

// ---- damage of an image's volume (starting at `volume` in the image) --------

// `index`: the volume's partition in the map (0 for a whole-disk volume).
using Damage = std::function<void(std::vector<uint8_t>* image, UInt64 volume, int index)>;

UInt8* VolumeHeader(std::vector<uint8_t>* image, UInt64 volume) { return image->data() + volume + kHFSHeaderOffset; }

// The header node of a special file's B-tree (its first allocation block).
UInt8* TreeHeader(std::vector<uint8_t>* image, UInt64 volume, UInt32 forkOffset) {
  const UInt8* vh = VolumeHeader(image, volume);
  const UInt64 block = GetBE32(vh + forkOffset + kForkExtents);
  return image->data() + volume + block * GetBE32(vh + kVHBlockSize);
}

// The same for an HFS volume's catalog, from its master directory block.
UInt8* HFSCatalogHeader(std::vector<uint8_t>* image, UInt64 volume) {
  const UInt8* mdb = VolumeHeader(image, volume);
  const UInt64 sector = GetBE16(mdb + kMDBAlBlSt);
  const UInt64 block = GetBE16(mdb + kMDBCTExtRec);
  return image->data() + volume + sector * 512 + block * GetBE32(mdb + kMDBAlBlkSiz);
}

// The tree's last leaf links forward to its first: the chain loops. `hfs`:
// the catalog of an HFS volume, else the tree of the HFS Plus fork.
Damage LoopTreeLeafChain(bool hfs, UInt32 forkOffset) {
  return [=](std::vector<uint8_t>* image, UInt64 volume, int) {
    UInt8* header = hfs ? HFSCatalogHeader(image, volume) : TreeHeader(image, volume, forkOffset);
    const UInt8* record = header + kHeaderRecordOffset;
    const UInt32 first = GetBE32(record + kHdrFirstLeafNode);
    const UInt32 last = GetBE32(record + kHdrLastLeafNode);
    PutBE32(header + UInt64(last) * GetBE16(record + kHdrNodeSize) + kNodeForwardLink, first);
  };
}

Damage AddToTreeHeaderField(bool hfs, UInt32 forkOffset, UInt32 field, UInt32 delta) {
  return [=](std::vector<uint8_t>* image, UInt64 volume, int) {
    UInt8* at = (hfs ? HFSCatalogHeader(image, volume) : TreeHeader(image, volume, forkOffset)) +
                kHeaderRecordOffset + field;
    PutBE32(at, GetBE32(at) + delta);
  };
}

Damage Truncate(UInt64 bytes) {
  return [bytes](std::vector<uint8_t>* image, UInt64, int) { image->resize(bytes); };
}

Damage SetTreeField(UInt32 forkOffset, UInt32 field, UInt32 value) {
  return [=](std::vector<uint8_t>* image, UInt64 volume, int) {
    PutBE32(TreeHeader(image, volume, forkOffset) + kHeaderRecordOffset + field, value);
  };
}

Damage SetHeader32(UInt32 offset, UInt32 value) {
  return [=](std::vector<uint8_t>* image, UInt64 volume, int) { PutBE32(VolumeHeader(image, volume) + offset, value); };
}

Damage SetHeader16(UInt32 offset, UInt16 value) {
  return [=](std::vector<uint8_t>* image, UInt64 volume, int) { PutBE16(VolumeHeader(image, volume) + offset, value); };
}

// A sound case-sensitive volume (HFSX): its header's signature and version,
// and its catalog's names in binary order.
Damage MakeCaseSensitive() {
  return [](std::vector<uint8_t>* image, UInt64 volume, int) {
    PutBE16(VolumeHeader(image, volume) + kVHSignature, kHFSXSigWord);
    PutBE16(VolumeHeader(image, volume) + kVHVersion, kHFSXVersion);
    TreeHeader(image, volume, kVHCatalogFile)[UInt32(kHeaderRecordOffset) + kHdrKeyCompareType] = kHFSKeyCompareBinary;
  };
}

// The map entry of the volume's partition claims far more than the image holds.
Damage LengthenPartition() {
  return [](std::vector<uint8_t>* image, UInt64, int index) {
    UInt8* entry = image->data() + UInt64(index) * 512;
    PutBE32(entry + 12, GetBE32(entry + 12) + 100000);
  };
}

enum class Outcome { kRefused, kReadOnly };

struct DamageCase {
  const char* label;
  HFSVolumeKind kind;
  bool partitioned;  // in an Apple partition map, else the whole image
  Damage damage;
  Outcome outcome;
  const char* message;  // a part of what hdiutil says
  // Read-only for the damage the check found, which a repair may write
  // over (else for what forbids writing: here a partition past its disk).
  bool damaged = true;
};

std::string DamageCaseName(const ::testing::TestParamInfo<DamageCase>& info) { return info.param.label; }

const std::vector<DamageCase>& DamageCases() {
  static const std::vector<DamageCase> cases = {
      {"TruncatedHFSPlusImage", HFSVolumeKind::kHFSPlus, false, Truncate(kVolumeBytes / 2), Outcome::kRefused,
       "larger than its disk or partition"},
      {"TruncatedHFSImage", HFSVolumeKind::kHFS, false, Truncate(kVolumeBytes / 2), Outcome::kRefused,
       "larger than its disk or partition"},
      {"TruncatedPartitionedImage", HFSVolumeKind::kHFSPlus, true,
       Truncate(kFirstMapBlock * 512 + kVolumeBytes / 2), Outcome::kRefused, "larger than its disk or partition"},
      {"CatalogRootPastItsNodes", HFSVolumeKind::kHFSPlus, false,
       SetTreeField(kVHCatalogFile, kHdrRootNode, 0x7FFFFFFF), Outcome::kRefused, "the catalog B-tree is damaged"},
      {"CatalogWithoutNodes", HFSVolumeKind::kHFSPlus, false, SetTreeField(kVHCatalogFile, kHdrTotalNodes, 0),
       Outcome::kRefused, "the catalog"},
      {"ExtentsWithoutNodes", HFSVolumeKind::kHFSPlus, false, SetTreeField(kVHExtentsFile, kHdrTotalNodes, 0),
       Outcome::kRefused, "the extents overflow B-tree is damaged"},
      {"PrimarySignatureDamaged", HFSVolumeKind::kHFSPlus, false, SetHeader16(kVHSignature, 0x0000),
       Outcome::kRefused, "its volume header is damaged"},
      {"HFSPrimarySignatureDamaged", HFSVolumeKind::kHFS, false, SetHeader16(kMDBSigWord, 0x4142),
       Outcome::kRefused, "its volume header is damaged"},
      {"PartitionedPrimarySignatureDamaged", HFSVolumeKind::kHFSPlus, true, SetHeader16(kVHSignature, 0xFFFF),
       Outcome::kRefused, "its volume header is damaged"},
      // Refused, but not for damage: the format's own reason.
      {"CaseSensitiveHFSPlus", HFSVolumeKind::kHFSPlus, true, MakeCaseSensitive(), Outcome::kRefused,
       "cannot be mounted: case-sensitive HFS Plus (HFSX) volumes are not served"},
      {"ExtentsRootPastItsNodes", HFSVolumeKind::kHFSPlus, false,
       SetTreeField(kVHExtentsFile, kHdrRootNode, 0x7FFFFFFF), Outcome::kRefused,
       "the extents overflow B-tree is damaged"},
      {"MoreFreeBlocksThanBlocks", HFSVolumeKind::kHFSPlus, false, SetHeader32(kVHFreeBlocks, 0xFFFFFFF0),
       Outcome::kRefused, "more free blocks than blocks"},
      {"HFSMoreFreeBlocksThanBlocks", HFSVolumeKind::kHFS, false, SetHeader16(kMDBFreeBks, 0xFFF0),
       Outcome::kRefused, "more free blocks than blocks"},
      {"CatalogClaimsBlocksPastTheVolume", HFSVolumeKind::kHFSPlus, false,
       SetHeader32(UInt32(kVHCatalogFile) + kForkTotalBlocks, 0x00FFFFFF), Outcome::kReadOnly,
       "the catalog file claims 16777215 allocation blocks"},
      {"AttributesRunPastTheVolume", HFSVolumeKind::kHFSPlus, false,
       SetHeader32(UInt32(kVHAttributesFile) + kForkExtents, 0x00FFFF00), Outcome::kReadOnly,
       "the attributes file has a run"},
      {"PartitionPastTheDiskEnd", HFSVolumeKind::kHFSPlus, true, LengthenPartition(), Outcome::kReadOnly,
       "partition map entry claims more sectors than the disk holds", false},
      // A fresh catalog is one leaf: the loop is its root linking to itself
      // (the recovery program's road test loops a chain of many leaves).
      {"CatalogLeafChainLoops", HFSVolumeKind::kHFSPlus, true, LoopTreeLeafChain(false, kVHCatalogFile),
       Outcome::kReadOnly, "the catalog B-tree is damaged: its root node is not alone on its level"},
      {"HFSCatalogLeafChainLoops", HFSVolumeKind::kHFS, false, LoopTreeLeafChain(true, 0), Outcome::kReadOnly,
       "the catalog B-tree is damaged: its root node is not alone on its level"},
      {"CatalogLeafLinkLeavesTheTree", HFSVolumeKind::kHFSPlus, false,
       [](std::vector<uint8_t>* image, UInt64 volume, int) {
         UInt8* header = TreeHeader(image, volume, kVHCatalogFile);
         const UInt8* record = header + kHeaderRecordOffset;
         const UInt64 last = GetBE32(record + kHdrLastLeafNode);
         PutBE32(header + last * GetBE16(record + kHdrNodeSize) + kNodeForwardLink,
                 GetBE32(record + kHdrTotalNodes) + 5);
       },
       Outcome::kReadOnly, "the catalog B-tree is damaged: its leaf chain loops or leaves the tree"},
      {"CatalogFreeNodesMiscounted", HFSVolumeKind::kHFSPlus, false,
       AddToTreeHeaderField(false, kVHCatalogFile, kHdrFreeNodes, UInt32(-1)), Outcome::kReadOnly,
       "the catalog B-tree is damaged: its free node count disagrees with its node map"},
      {"ExtentsFreeNodesMiscounted", HFSVolumeKind::kHFSPlus, false,
       AddToTreeHeaderField(false, kVHExtentsFile, kHdrFreeNodes, 1), Outcome::kReadOnly,
       "the extents overflow B-tree is damaged: its free node count disagrees with its node map"},
      {"HFSCatalogLeafRecordsMiscounted", HFSVolumeKind::kHFS, false,
       AddToTreeHeaderField(true, 0, kHdrLeafRecords, 1), Outcome::kReadOnly,
       "the catalog B-tree is damaged: its leaves hold another number of records than its header counts"},
  };
  return cases;
}

class DamagedMounts : public ::testing::TestWithParam<DamageCase> {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-damaged"};
};

TEST_P(DamagedMounts, HdiutilReportsTheVolumeAndNothingIsWritten) {
  const DamageCase& c = GetParam();
  const std::string image = dir / "damaged.img";
  UInt64 volume = 0;
  int index = kWholeDiskVolumeIndex;  // the partition a whole-disk volume presents
  if (c.partitioned) {
    std::vector<int> indexes;
    ASSERT_TRUE(MakePartitionedImage(image, {c.kind}, kVolumeBytes, &indexes));
    index = indexes[0];
    volume = UInt64(kFirstMapBlock) * 512;
  } else {
    ASSERT_TRUE(MakeImage(image, c.kind, kVolumeBytes, "Damaged"));
  }
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  c.damage(&bytes, volume, index);
  testsupport::WriteFile(image, bytes);
  const std::string before = testsupport::Sha256(image);
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};

  testsupport::RunResult r = testsupport::Run({kHdiutil, "attach", image}, "", env);
  const std::string bsd = DiskNamespace::BSDName(1, index);
  const std::string point = DiskArbMountPoint(bsd);
  const std::string volumes = root.path() + "/Volumes";
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  if (c.outcome == Outcome::kRefused) {
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("hdiutil: mount failed - /dev/" + bsd + " cannot be mounted: "), std::string::npos) << r.err;
    // Still attached, listed without a mount point, and no folder left for it.
    EXPECT_NE(r.out.find("/dev/" + bsd + "\tApple_HFS\t\n"), std::string::npos) << r.out;
    EXPECT_EQ(point, "");
    EXPECT_EQ(HostEntries(volumes), std::vector<std::string>());
    FSRef ref{};
    EXPECT_NE(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>((volumes + "/Damaged").c_str()), &ref, nullptr));
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("hdiutil: /dev/" + bsd + " mounted read-only: "), std::string::npos) << r.err;
    ASSERT_NE(point, "");
    EXPECT_EQ(DiskArbReadOnlyForDamage(point), c.damaged);
    EXPECT_EQ(DiskArbReadOnlyForDamage("/dev/" + bsd), c.damaged);
    // getfsstat shows read-only as Darwin numbers it, and nothing of ours.
    MountedFileSystem listed;
    ASSERT_TRUE(FindMountFrom("/dev/" + bsd, &listed));
    EXPECT_EQ(listed.f_flags, 0x1u);
    const FSVolumeRefNum vRefNum = VolumeAt(point);
    ASSERT_NE(vRefNum, 0);
    FSRef rootRef{}, made{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &rootRef));
    EXPECT_EQ(wPrErr, FSCreateFileUnicode(&rootRef, 3, reinterpret_cast<const UniChar*>(u"new"), 0, nullptr,
                                          &made, nullptr));
    EXPECT_EQ(seam::open((point + "/new").c_str(), O_WRONLY | O_CREAT, 0644), -1);
    EXPECT_EQ(errno, darwin::kEROFS);
    EXPECT_EQ(HostEntries(point), std::vector<std::string>());
  }

  r = testsupport::Run({kHdiutil, "detach", "disk1"}, "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(HostEntries(volumes), std::vector<std::string>());
  // Not a byte of the image changed: the alternate header least of all.
  EXPECT_EQ(testsupport::Sha256(image), before);
}

INSTANTIATE_TEST_SUITE_P(Images, DamagedMounts, ::testing::ValuesIn(DamageCases()), DamageCaseName);

// A damaged volume on a locked medium is read-only for the lock: no repair
// may write to it, whatever the check finds.
TEST_F(DamagedMounts, ADamagedVolumeOnALockedDiskIsLockedNotDamaged) {
  const std::string image = dir / "locked.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, kVolumeBytes, "Locked"));
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  LoopTreeLeafChain(false, kVHCatalogFile)(&bytes, 0, kWholeDiskVolumeIndex);
  testsupport::WriteFile(image, bytes);
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  const testsupport::RunResult r = testsupport::Run({kHdiutil, "attach", "-readonly", image}, "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string bsd = DiskNamespace::BSDName(1, kWholeDiskVolumeIndex);
  const std::string point = DiskArbMountPoint(bsd);
  ASSERT_NE(point, "");
  EXPECT_FALSE(DiskArbReadOnlyForDamage(point));
  const FSVolumeRefNum vRefNum = VolumeAt(point);
  FSVolumeInfo info{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoFlags, &info, nullptr, nullptr));
  EXPECT_NE(info.flags & kFSVolFlagHardwareLockedMask, 0);
  EXPECT_EQ(testsupport::Run({kHdiutil, "detach", "disk1"}, "", env).exitCode, 0);
}

class DamagedVolumes : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-damaged"};
};

// A volume header and nothing behind it.
std::string MakeHollowImage(const std::string& path) {
  std::vector<uint8_t> bytes(4 << 20, 0);
  PutBE16(bytes.data() + 1024 + kVHSignature, kHFSPlusSigWord);
  PutBE32(bytes.data() + 1024 + kVHBlockSize, 4096);
  PutBE32(bytes.data() + 1024 + kVHTotalBlocks, 1024);
  testsupport::WriteFile(path, bytes);
  return path;
}

TEST_F(DamagedVolumes, AVolumeThatCannotBeReadIsNotMountedAndItsPathsAreNeverTheHosts) {
  const std::string image = MakeHollowImage(dir / "hollow.img");
  int disk = 0;
  ASSERT_EQ(0, DiskNamespace::AttachImage(image, false, 512, getuid(), &disk));
  const std::string bsd = DiskNamespace::BSDName(disk, kWholeDiskVolumeIndex);
  DiskArbMountNote note;
  EXPECT_EQ(EIO, DiskArbMountVolume(bsd.c_str(), &note));
  EXPECT_NE(note.reason.find("damaged"), std::string::npos) << note.reason;
  EXPECT_EQ(DiskArbMountPoint(bsd), "");
  const std::string volumes = root.path() + "/Volumes";
  EXPECT_EQ(HostEntries(volumes), std::vector<std::string>());

  // Mounted all the same by a program that does not check (as the table
  // would hold it): this program cannot serve it, and paths under its mount
  // point are errors, never the folder underneath.
  const std::string point = volumes + "/Hollow";
  testsupport::MakeDirs(point);
  FSRef hostFolder{};
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(point.c_str()), &hostFolder, nullptr));
  const std::string from = "/dev/" + bsd;
  ASSERT_EQ(0, DiskTable::Update([&](DiskTableData& table) {
              uint64_t generation = 0;
              if (int e = MountedVolumeLock::Begin(from, true, &generation)) return e;
              MountRecord m;
              m.from = from;
              m.on = point;
              m.fstype = "hfs";
              table.mounts.push_back(m);
              return 0;
            }));
  EXPECT_EQ(VolumeAt(point), 0);
  struct stat st;
  EXPECT_EQ(seam::stat((point + "/x").c_str(), &st), -1);
  EXPECT_EQ(errno, darwin::kEIO);
  EXPECT_EQ(seam::mkdir((point + "/folder").c_str(), 0755), -1);
  EXPECT_EQ(seam::open((point + "/file").c_str(), O_WRONLY | O_CREAT, 0644), -1);
  FSRef ref{}, made{};
  EXPECT_EQ(nsvErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(point.c_str()), &ref, nullptr));
  // Neither through the folder found before the mount nor from its parent.
  EXPECT_NE(noErr, FSCreateFileUnicode(&hostFolder, 1, reinterpret_cast<const UniChar*>(u"f"), 0, nullptr, &made,
                                       nullptr));
  FSRef parent{};
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(volumes.c_str()), &parent, nullptr));
  EXPECT_EQ(fnfErr, FSMakeFSRefUnicode(&parent, 6, reinterpret_cast<const UniChar*>(u"Hollow"), 0, &ref));
  EXPECT_EQ(HostEntries(point), std::vector<std::string>());

  ASSERT_EQ(0, DiskArbUnmountRequest_async_auto(bsd.c_str(), 0));
  EXPECT_EQ(HostEntries(volumes), std::vector<std::string>());
  DiskNamespace::Detach(disk);
}

// Another program writes a 32-bit value into a mounted volume's image and
// counts its change, as a writer through the back-end does.
void ChangeWhileMounted(const MountedImage& volume, UInt64 offset, UInt32 value) {
  int fd = ::open(volume.image.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  UInt8 bytes[4];
  PutBE32(bytes, value);
  ASSERT_EQ(::pwrite(fd, bytes, 4, off_t(offset)), 4);
  ::close(fd);
  MountedVolumeLock lock;
  ASSERT_EQ(0, lock.Open("/dev/" + volume.bsd));
  ASSERT_EQ(0, lock.Lock());
  uint64_t generation = 0, changes = 0;
  lock.ReadState(&generation, &changes);
  lock.WriteChanges(changes + 1);
  lock.Unlock();
}

// An extents tree whose header counts no nodes has nowhere to put a record
// without writing over its own header: the back-end serves nothing from it,
// whether it finds it at the mount or later.
TEST_F(DamagedVolumes, AnExtentsTreeWithoutNodesIsNotServed) {
  const std::string image = dir / "extents.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, kVolumeBytes, "Extents"));
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  const UInt64 field = UInt64(TreeHeader(&bytes, 0, kVHExtentsFile) - bytes.data()) + kHeaderRecordOffset + kHdrTotalNodes;

  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  MakeFile(volume.root, u"Before", "written while sound");
  ASSERT_NO_FATAL_FAILURE(ChangeWhileMounted(volume, field, 0));
  // The unmount sets the cleanly-unmounted bit again, as for any volume
  // clean at its mount; nothing else may change.
  auto withoutAttributes = [&image] {
    std::vector<uint8_t> b = testsupport::ReadFile(image);
    PutBE32(b.data() + 1024 + kVHAttributes, 0);
    return b;
  };
  const std::vector<uint8_t> damaged = withoutAttributes();
  FSRef made{};
  EXPECT_NE(noErr, FSCreateFileUnicode(&volume.root, 5, reinterpret_cast<const UniChar*>(u"After"), 0, nullptr,
                                       &made, nullptr));
  bool writable = true;
  std::string problem;
  EXPECT_NE(noErr, HFSVolumeEngine::Check("/dev/" + volume.bsd, &writable, &problem));
  EXPECT_NE(problem.find("the extents overflow B-tree is damaged"), std::string::npos) << problem;
  volume.Unmount();
  EXPECT_TRUE(withoutAttributes() == damaged);
}

TEST_F(DamagedVolumes, APrimaryDamagedWhileMountedIsNeverWrittenOverTheAlternate) {
  const std::string image = dir / "sound.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, kVolumeBytes, "Sound"));
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  MakeFile(volume.root, u"Before", "written while sound");
  const std::vector<uint8_t> sound = testsupport::ReadFile(image);
  const std::string alternate = Bytes(sound, kVolumeBytes - 1024, 512);
  const std::string catalog = Bytes(sound, 1024 + kVHCatalogFile, kHFSPlusForkDataSize);

  // Another program leaves an impossible primary header and counts its change.
  ASSERT_NO_FATAL_FAILURE(
      ChangeWhileMounted(volume, 1024 + UInt32(kVHCatalogFile) + kForkTotalBlocks, 0x00FFFFFF));
  // Enough new items to grow the catalog, which writes the alternate header
  // of a sound volume: every one is refused.
  for (int i = 0; i < 200; ++i) {
    const std::u16string name = U("After " + std::to_string(i));
    FSRef made{};
    ASSERT_EQ(wPrErr, FSCreateFileUnicode(&volume.root, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                          0, nullptr, &made, nullptr));
  }
  FSVolumeInfo info{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoFlags, &info, nullptr, nullptr));
  EXPECT_NE(info.flags & kFSVolFlagHardwareLockedMask, 0);
  volume.Unmount();

  const std::vector<uint8_t> after = testsupport::ReadFile(image);
  EXPECT_EQ(Bytes(after, kVolumeBytes - 1024, 512), alternate);
  EXPECT_NE(Bytes(after, 1024 + kVHCatalogFile, kHFSPlusForkDataSize), catalog);  // still the damaged one
  EXPECT_EQ(GetBE32(after.data() + 1024 + UInt32(kVHCatalogFile) + kForkTotalBlocks), 0x00FFFFFFu);
}

// The checks never take a sound volume for a damaged one, whoever wrote it.
TEST_F(DamagedVolumes, SoundVolumesOfEveryMakerPassTheHeaderChecks) {
  struct Made {
    std::string label;
    std::string image;
    bool readOnlyDisk = false;
  };
  std::vector<Made> volumes;
  for (const VolumeCase& c : {VolumeCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 8 << 20},
                              VolumeCase{"HFS", HFSVolumeKind::kHFS, 4 << 20},
                              VolumeCase{"Wrapped", HFSVolumeKind::kHFSPlusWrapped, 12 << 20}}) {
    volumes.push_back({c.label, dir / (std::string(c.label) + ".img")});
    ASSERT_TRUE(MakeImage(volumes.back().image, c.kind, c.bytes, c.label));
  }
  volumes.push_back({"HFSPlus512", dir / "small-blocks.img"});
  ASSERT_TRUE(MakeImage(volumes.back().image, HFSVolumeKind::kHFSPlus, 8 << 20, "Small", 512));
  if (HaveHfsutils()) {
    volumes.push_back({"hformat", dir / "hformat.img"});
    testsupport::WriteFile(volumes.back().image, std::vector<uint8_t>(4 << 20, 0));
    testsupport::TempDir home;
    ASSERT_EQ(0, testsupport::Run({"hformat", "-l", "Made", volumes.back().image}, "", {{"HOME", home.path()}})
                     .exitCode);
  }
  if (testsupport::HaveSharedFixture("mac-hfsplus.raw"))
    volumes.push_back({"MacOSX", testsupport::SharedFixture("mac-hfsplus.raw"), true});
  for (const Made& m : volumes) {
    // Its alternate header is found where the volume ends, and only there:
    // not at the end of a disk on which the same volume starts later.
    const std::vector<uint8_t> bytes = testsupport::ReadFile(m.image);
    const UInt64 shift = 1 << 20;
    const ByteReader shifted = [&](uint64_t offset, void* buf, size_t count) -> int64_t {
      if (offset < shift || offset - shift >= bytes.size()) return 0;
      count = std::min<size_t>(count, bytes.size() - (offset - shift));
      std::memcpy(buf, bytes.data() + (offset - shift), count);
      return int64_t(count);
    };
    EXPECT_TRUE(HasAlternateHFSHeader(shifted, shift, bytes.size())) << m.label;
    EXPECT_FALSE(HasAlternateHFSHeader(shifted, 0, shift + bytes.size())) << m.label;
    EXPECT_FALSE(HasAlternateHFSHeader(shifted, shift, bytes.size() + 4096)) << m.label;

    int disk = 0;
    ASSERT_EQ(0, DiskNamespace::AttachImage(m.image, m.readOnlyDisk, 512, getuid(), &disk)) << m.label;
    bool writable = false;
    std::string problem;
    EXPECT_EQ(noErr, HFSVolumeEngine::Check("/dev/" + DiskNamespace::BSDName(disk, kWholeDiskVolumeIndex),
                                            &writable, &problem))
        << m.label;
    EXPECT_TRUE(writable) << m.label << ": " << problem;
    DiskNamespace::Detach(disk);
  }
  if (testsupport::HaveProgram("xorriso")) {
    const std::string tree = dir / "tree";
    testsupport::MakeDirs(tree + "/Folder");
    testsupport::WriteFile(tree + "/Folder/file.txt", std::string("from xorriso\n"));
    const std::string image = dir / "iso.img";
    ASSERT_EQ(0,
              testsupport::RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-hfsplus", "-V", "Iso", "-o", image, tree})
                  .exitCode);
    int disk = 0, checked = 0;
    ASSERT_EQ(0, DiskNamespace::AttachImage(image, true, 512, getuid(), &disk));
    for (int p = 1; p < 8; ++p) {
      bool writable = false;
      std::string problem;
      if (HFSVolumeEngine::Check("/dev/" + DiskNamespace::BSDName(disk, p), &writable, &problem) != noErr) continue;
      EXPECT_TRUE(writable) << "xorriso: " << problem;
      ++checked;
    }
    EXPECT_EQ(checked, 1);
    DiskNamespace::Detach(disk);
  }
}

}  // namespace
