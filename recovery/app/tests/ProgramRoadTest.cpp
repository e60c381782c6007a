// The recovery program as a user runs it, with a file of answers, on
// volumes damaged the ways users meet: volumes of hformat and of our
// newfs_hfs (filled through the File Manager), each put alone in an Apple
// partition map, and a disk of 400 files whose HFS Plus catalog is two
// levels deep with its root index node zeroed. The disk is attached
// without mounting; the answers press Scan Catalog, OK the comparison (the
// damaged volume never shows what the preview holds, so it is never "the
// same"), Rebuild onto the Disk and the question after it. Then the
// rebuilt volume passes our volume check, and every file the independent
// readers (sleuthkit, hfsutils) list is its original byte for byte, or is
// one the program named incomplete, holding the first bytes it says it
// kept of the sizes it says were expected. Where the damage lost no file
// record, every file is back at its path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskTable.h"
#include "platform/files/Files.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"

namespace {

using namespace scanfix;

const std::string kBuild = HALVIK_BINARY_DIR;

struct RoadRow {
  VolumeSource source;  // kSampleDiskHFSPlus: the disk of 400 files
  Damage damage;
  bool wholeVolume = false;  // the catalog's place is lost: the scan asks to read every block (2013)
  bool mounted = false;      // attached with its volume mounted (read-only for its damage): the program is
                             // given the mount point
};

std::string RoadRowName(const ::testing::TestParamInfo<RoadRow>& info) {
  return std::string(info.param.source == VolumeSource::kSampleDiskHFSPlus ? "Letters400" : SourceName(info.param.source)) +
         "_" + DamageName(info.param.damage);
}

// A file the program named incomplete on standard error.
struct Incomplete {
  UInt64 kept[2] = {};
  UInt64 expected[2] = {};
};

std::map<UInt32, Incomplete> IncompleteFiles(const std::string& log) {
  std::map<UInt32, Incomplete> files;
  static const std::regex line(R"(\(id (\d+)\): data (\d+) of (\d+) bytes, resource (\d+) of (\d+) bytes)");
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    Incomplete& f = files[UInt32(std::stoul((*it)[1]))];
    f.kept[0] = std::stoull((*it)[2]);
    f.expected[0] = std::stoull((*it)[3]);
    f.kept[1] = std::stoull((*it)[4]);
    f.expected[1] = std::stoull((*it)[5]);
  }
  return files;
}

// The sample disk with a folder of 400 letters in its HFS Plus volume: two
// catalog levels.
bool MakeLettersDisk(const std::string& folder, FixtureVolume* out, std::string* problem) {
  SampleDiskOptions options;
  options.diskBytes = 24ull << 20;
  options.hfsBytes = 8ull << 20;
  options.letters = 400;
  std::vector<SampleVolume> volumes;
  const std::string image = folder + "/letters.img";
  if (MakeSampleDisk(image, options, &volumes, problem) != noErr) return false;
  for (const SampleVolume& v : volumes) {
    if (!v.hfsPlus) continue;
    if (!DescribeVolume(image, v.startBytes, v.lengthBytes, out, problem)) return false;
    out->source = VolumeSource::kSampleDiskHFSPlus;
    out->mapBlockSize = 512;
    out->mapIndex = v.mapIndex;
    return ListWithSleuthkit(image, v.startBytes / 512, &out->items, problem);
  }
  *problem = "the sample disk has no HFS Plus volume";
  return false;
}

// The mount point hdiutil attach reported for the partition of the disk it
// attached ("" when it mounted none there).
std::string MountPointOf(const std::string& attachOutput, int mapIndex) {
  const std::string disk = attachOutput.substr(0, attachOutput.find_first_of("\t\n"));
  const std::string node = disk + "s" + std::to_string(mapIndex) + "\t";
  std::string point;
  std::istringstream rows(attachOutput);
  for (std::string row; std::getline(rows, row);)
    if (row.compare(0, node.size(), node) == 0) point = row.substr(row.rfind('\t') + 1);
  return point;
}

// The letters disk and a copy of it to damage ("damaged.img"), made under
// a platform root of their own.
bool MakeLettersDiskAndCopy(const testsupport::TempDir& dir, FixtureVolume* made, FixtureVolume* copy,
                            std::string* problem) {
  testsupport::ScopedPlatformRoot fixtureRoot;
  return MakeLettersDisk(dir.path(), made, problem) && CopyFixture(*made, dir / "damaged.img", copy, problem);
}

class InstalledSuite : public ::testing::Test {
 protected:
  // The suite installed once, under a root of its own.
  static void SetUpTestSuite() {
    if (geteuid() != 0) return;
    installed = new testsupport::TempDir("road-root");
    if (!recoverytest::InstallSuite(installed->path())) installProblem = "the install step failed";
  }
  static void TearDownTestSuite() {
    delete installed;
    installed = nullptr;
  }
  std::string Root() const { return installed->path(); }
  // The program on an image attached without mounting, answered from
  // `lines` (written to `answers`); the disk is detached after it.
  // `mountedIndex` not 0: the disk is attached mounted and the program is
  // given the mount point of that map partition's volume. The time-out is
  // the bound: a road that never ends fails.
  testsupport::RunResult RunOnAttachedDisk(const std::string& image, const std::string& answers,
                                           const std::string& lines, int mountedIndex = 0) const {
    testsupport::WriteFile(answers, lines);
    const std::map<std::string, std::string> env = {{"HALVIK_ROOT", Root()}};
    const std::string hdiutil = kBuild + "/tools/hdiutil/hdiutil";
    const testsupport::RunResult attached =
        testsupport::Run(mountedIndex != 0 ? std::vector<std::string>{hdiutil, "attach", image}
                                           : std::vector<std::string>{hdiutil, "attach", "-nomount", image},
                         "", env);
    EXPECT_EQ(attached.exitCode, 0) << attached.err;
    const std::string disk = attached.out.substr(0, attached.out.find_first_of("\t\n"));
    std::vector<std::string> program = {"timeout", "300", Root() + "/Applications/Halvik Utilities/Morrowby/Morrowby"};
    if (mountedIndex != 0) {
      program.push_back(MountPointOf(attached.out, mountedIndex));
      EXPECT_NE(program.back(), "") << attached.out;
    }
    std::map<std::string, std::string> programEnv = env;
    programEnv["HALVIK_ANSWERS"] = answers;
    const testsupport::RunResult ran = testsupport::Run(program, "", programEnv);
    const testsupport::RunResult detached = testsupport::Run({hdiutil, "detach", disk}, "", env);
    EXPECT_EQ(detached.exitCode, 0) << detached.err;
    return ran;
  }

  static testsupport::TempDir* installed;
  static std::string installProblem;
};

testsupport::TempDir* InstalledSuite::installed = nullptr;
std::string InstalledSuite::installProblem;

class ProgramRoad : public InstalledSuite, public ::testing::WithParamInterface<RoadRow> {};

TEST_P(ProgramRoad, EveryFileComesBackWholeOrNamedIncompleteAndTheVolumeIsSound) {
  const RoadRow row = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root (the installed suite's checks)";
  ASSERT_TRUE(installProblem.empty()) << installProblem;
  std::string missing;
  if (!CanMake(row.source, &missing)) GTEST_SKIP() << "needs " << missing;
  testsupport::TempDir dir("program-road");
  FixtureVolume made, damaged;
  std::string problem;
  {
    testsupport::ScopedPlatformRoot fixtureRoot;
    if (row.source == VolumeSource::kSampleDiskHFSPlus) {
      ASSERT_TRUE(MakeLettersDisk(dir.path(), &made, &problem)) << problem;
      ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
    } else {
      ASSERT_TRUE(MakeFixtureVolume(row.source, dir.path(), &made, &problem)) << problem;
      ASSERT_TRUE(PutInPartitionMap(made, dir / "damaged.img", &damaged, &problem)) << problem;
    }
  }
  if (made.hfsPlus && !hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  if (row.damage == Damage::kIndexNodesZeroed) {
    // The tree's depth, from its header node: the root is its only index node.
    const std::vector<uint8_t> bytes = testsupport::ReadFile(made.image);
    const UInt64 depth = made.TreeFileOffset(made.catalog, UInt64(kHeaderRecordOffset) + kHdrTreeDepth);
    ASSERT_LT(depth + 2, bytes.size());
    ASSERT_EQ(GetBE16(bytes.data() + depth), 2) << "the catalog is not two levels deep";
  }
  if (!made.hfsPlus && !hfstest::HaveHfsutils()) GTEST_SKIP() << "no hfsutils";
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, row.damage, &report, &problem)) << problem;

  // The program's road, its dialogs answered from a file.
  const std::string answers = dir / "answers";
  // From the disk page: Scan Catalog; from a mount point the scan starts.
  std::string lines = row.mounted ? "" : "1000 'RecC'\n";
  if (row.wholeVolume) lines += "2013 900\n";   // every block, then? OK
  lines += "131 900\n"                          // the comparison: OK
           "132 1301\n"                         // Rebuild onto the Disk
           "2005 900\n"                         // write it? OK
           "2003 900\n"                         // done: OK
           "quit\n";
  const testsupport::RunResult ran =
      RunOnAttachedDisk(damaged.image, answers, lines, row.mounted ? damaged.mapIndex : 0);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(ran.err.find("as nobody would"), std::string::npos) << "a window the answers did not expect:\n"
                                                                 << ran.err;
  ASSERT_NE(ran.err.find("answers: quit"), std::string::npos) << "the answers ran out early:\n" << ran.err;
  const std::map<UInt32, Incomplete> incomplete = IncompleteFiles(ran.err);
  // Only index nodes lost: every file whole, none cut short.
  if (row.damage == Damage::kIndexNodesZeroed) {
    EXPECT_TRUE(incomplete.empty()) << ran.err;
  }

  const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(damaged.image, damaged.VolumeOffset());
  EXPECT_TRUE(check.ok()) << check.Text();
  std::vector<ListedItem> after;
  if (made.hfsPlus) {
    ASSERT_TRUE(ListWithSleuthkit(damaged.image, damaged.VolumeOffset() / 512, &after, &problem)) << problem;
  } else {
    ASSERT_TRUE(ListWithHfsutils(damaged.image, damaged.partitionOffset, damaged.partitionBytes, &after, &problem))
        << problem;
  }

  // Records in nodes the damage changed but did not zero may carry any
  // value: their files are not held to their originals.
  std::set<UInt32> scrambled;
  if (row.damage == Damage::kCatalogRandomBytes) {
    for (const LostRecord& r : report.lost) scrambled.insert(r.id);
  }
  std::map<UInt32, const ListedItem*> listed;
  for (const ListedItem& item : after) listed[item.id] = &item;
  size_t whole = 0;
  for (const ListedItem& item : after) {
    const ListedItem* was = made.Find(item.id);
    if (item.kind != kListedFile || was == nullptr || was->kind != kListedFile || scrambled.count(item.id)) continue;
    SCOPED_TRACE(std::to_string(item.id) + " " + Printable(item.name));
    auto cut = incomplete.find(item.id);
    if (cut == incomplete.end()) {
      EXPECT_EQ(item.data.logicalSize, was->data.logicalSize);
      EXPECT_EQ(item.data.contentHash, was->data.contentHash) << "data fork";
      EXPECT_EQ(item.rsrc.logicalSize, was->rsrc.logicalSize);
      EXPECT_EQ(item.rsrc.contentHash, was->rsrc.contentHash) << "resource fork";
      whole++;
      continue;
    }
    // Named incomplete: the sizes said are the original's and the bytes
    // kept are its first ones.
    const Incomplete& f = cut->second;
    EXPECT_EQ(f.expected[0], was->data.logicalSize);
    EXPECT_EQ(f.expected[1], was->rsrc.logicalSize);
    EXPECT_LT(f.kept[0] + f.kept[1], f.expected[0] + f.expected[1]);
    const ListedFork* forks[2][2] = {{&item.data, &was->data}, {&item.rsrc, &was->rsrc}};
    for (int fork = 0; fork < 2; ++fork) {
      EXPECT_EQ(forks[fork][0]->logicalSize, f.kept[fork]) << "fork " << fork;
      EXPECT_EQ(forks[fork][0]->contentHash, ContentHash(ReadThroughExtents(made, forks[fork][1]->extents, f.kept[fork])))
          << "fork " << fork << ": not its first bytes";
    }
  }
  EXPECT_GT(whole, 0u);

  // A lost extents file leaves every fragmented file incomplete.
  if (row.damage == Damage::kExtentsFileZeroed) {
    const size_t inRecord = made.hfsPlus ? kHFSPlusExtentRecordCount : kHFSExtentRecordCount;
    for (const ListedItem& item : made.items) {
      if (item.kind == kListedFile && (item.data.extents.size() > inRecord || item.rsrc.extents.size() > inRecord)) {
        EXPECT_TRUE(incomplete.count(item.id)) << Printable(item.name) << " is not named incomplete";
      }
    }
  }
  // Every file whose records the damage left is back; at its path where
  // its folder's records were left too.
  if (row.damage != Damage::kCatalogRandomBytes) {
    const std::map<UInt32, ExpectedEntry> expected = ExpectedAfterDamage(damaged, report);
    for (const auto& [id, entry] : expected) {
      if (entry.kind != kListedFile) continue;
      SCOPED_TRACE(std::to_string(id) + " " + Printable(entry.name));
      auto it = listed.find(id);
      ASSERT_NE(it, listed.end()) << "not back";
      EXPECT_EQ(it->second->name, entry.name);
      auto parent = expected.find(entry.parentID);
      if (entry.parentID == kHFSRootFolderID || (parent != expected.end() && parent->second.kind == kListedFolder)) {
        EXPECT_EQ(it->second->parentID, entry.parentID) << "not at its path";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, ProgramRoad,
                         ::testing::Values(RoadRow{VolumeSource::kSampleDiskHFSPlus, Damage::kIndexNodesZeroed},
                                           RoadRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogHeaderZeroed, true},
                                           RoadRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogTenthZeroed},
                                           RoadRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogHalfZeroed},
                                           RoadRow{VolumeSource::kNewfsHFSPlus, Damage::kCatalogRandomBytes},
                                           RoadRow{VolumeSource::kNewfsHFSPlus, Damage::kExtentsFileZeroed, true},
                                           RoadRow{VolumeSource::kHformat, Damage::kCatalogHeaderZeroed},
                                           RoadRow{VolumeSource::kHformat, Damage::kCatalogTenthZeroed},
                                           RoadRow{VolumeSource::kHformat, Damage::kCatalogHalfZeroed},
                                           RoadRow{VolumeSource::kHformat, Damage::kCatalogRandomBytes},
                                           RoadRow{VolumeSource::kHformat, Damage::kExtentsFileZeroed, true},
                                           RoadRow{VolumeSource::kHformat, Damage::kLeafChainLoops, false, true},
                                           RoadRow{VolumeSource::kNewfsHFSPlus, Damage::kLeafChainLoops, false, true},
                                           RoadRow{VolumeSource::kHformat, Damage::kPrimaryHeaderZeroed},
                                           RoadRow{VolumeSource::kNewfsHFSPlus, Damage::kPrimaryHeaderZeroed},
                                           RoadRow{VolumeSource::kSmallNodesHFSPlus, Damage::kNone},
                                           RoadRow{VolumeSource::kSmallNodesHFSPlus, Damage::kIndexNodesZeroed},
                                           RoadRow{VolumeSource::kLargeNodesHFSPlus, Damage::kNone},
                                           RoadRow{VolumeSource::kLargeNodesHFSPlus, Damage::kIndexNodesZeroed}),
                         RoadRowName);

}  // namespace

namespace {

class DamagedMountRoad : public InstalledSuite {};

// The answers' lines for the road from a mounted volume given on the
// command line: the comparison, rebuild onto the disk, yes, done.
constexpr const char* kRebuildAnswers =
    "131 900\n"
    "132 1301\n"
    "2005 900\n"
    "2003 900\n"
    "quit\n";

// The volume the mount serves read-only because its catalog's leaf chain
// loops is no locked volume: the program scans it (it unmounts it first),
// rebuilds its catalog onto the disk, and the volume is sound and mounts
// for writing again. The same damaged disk attached locked takes the
// locked road: the program asks before it scans and writes nothing.
TEST_F(DamagedMountRoad, AVolumeReadOnlyForItsDamageIsRebuiltAndALockedOneIsNot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (the installed suite's checks)";
  ASSERT_TRUE(installProblem.empty()) << installProblem;
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  testsupport::TempDir dir("damaged-mount-road");
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeLettersDiskAndCopy(dir, &made, &damaged, &problem)) << problem;
  // The last leaf links forward to the first.
  std::vector<uint8_t> bytes = testsupport::ReadFile(damaged.image);
  const UInt64 header = damaged.TreeFileOffset(damaged.catalog, kHeaderRecordOffset);
  ASSERT_LT(header + kHdrTotalNodes, bytes.size());
  const UInt32 first = GetBE32(bytes.data() + header + kHdrFirstLeafNode);
  const UInt32 last = GetBE32(bytes.data() + header + kHdrLastLeafNode);
  ASSERT_NE(first, last);
  const UInt64 nodeSize = GetBE16(bytes.data() + header + kHdrNodeSize);
  const UInt64 link = damaged.TreeFileOffset(damaged.catalog, UInt64(last) * nodeSize);
  ASSERT_LT(link + 4, bytes.size());
  PutBE32(bytes.data() + link + kNodeForwardLink, first);
  testsupport::WriteFile(damaged.image, bytes);
  const std::string locked = dir / "locked.img";
  testsupport::WriteFile(locked, bytes);
  const std::string lockedBefore = testsupport::Sha256(locked);
  bytes.clear();

  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", Root()}};
  const std::string hdiutil = kBuild + "/tools/hdiutil/hdiutil";
  const std::string program = Root() + "/Applications/Halvik Utilities/Morrowby/Morrowby";
  // Morrowby on the volume's mount point, answered from `lines`.
  auto road = [&](const std::string& image, const std::vector<std::string>& attachOptions, const std::string& lines,
                  const std::string& said) {
    std::vector<std::string> attach = {hdiutil, "attach"};
    attach.insert(attach.end(), attachOptions.begin(), attachOptions.end());
    attach.push_back(image);
    const testsupport::RunResult attached = testsupport::Run(attach, "", env);
    EXPECT_EQ(attached.exitCode, 0) << attached.err;
    EXPECT_NE(attached.err.find(said), std::string::npos) << attached.err;
    const std::string disk = attached.out.substr(0, attached.out.find_first_of("\t\n"));
    const std::string point = MountPointOf(attached.out, damaged.mapIndex);
    EXPECT_NE(point, "") << attached.out;
    const std::string answers = dir / "answers";
    testsupport::WriteFile(answers, lines);
    std::map<std::string, std::string> programEnv = env;
    programEnv["HALVIK_ANSWERS"] = answers;
    const testsupport::RunResult ran = testsupport::Run({"timeout", "300", program, point}, "", programEnv);
    const testsupport::RunResult detached = testsupport::Run({hdiutil, "detach", disk}, "", env);
    EXPECT_EQ(detached.exitCode, 0) << detached.err;
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ran.err.find("as nobody would"), std::string::npos) << "a window the answers did not expect:\n"
                                                                   << ran.err;
    EXPECT_NE(ran.err.find("answers: quit"), std::string::npos) << "the answers ran out early:\n" << ran.err;
    return ran.err;
  };

  {
    SCOPED_TRACE("read-only for its damage");
    road(damaged.image, {}, kRebuildAnswers, "mounted read-only: the catalog B-tree is damaged: its leaf chain loops");
    const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(damaged.image, damaged.VolumeOffset());
    EXPECT_TRUE(check.ok()) << check.Text();
    std::vector<ListedItem> after;
    ASSERT_TRUE(ListWithSleuthkit(damaged.image, damaged.VolumeOffset() / 512, &after, &problem)) << problem;
    size_t whole = 0;
    for (const ListedItem& was : made.items) {
      if (was.kind != kListedFile) continue;
      const auto it = std::find_if(after.begin(), after.end(), [&](const ListedItem& i) { return i.id == was.id; });
      ASSERT_NE(it, after.end()) << Printable(was.name) << " is not back";
      EXPECT_EQ(it->name, was.name);
      EXPECT_EQ(it->parentID, was.parentID);
      EXPECT_EQ(it->data.contentHash, was.data.contentHash) << Printable(was.name);
      whole++;
    }
    EXPECT_GE(whole, 400u);
    // Sound now: it mounts for writing.
    const testsupport::RunResult again = testsupport::Run({hdiutil, "attach", damaged.image}, "", env);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err.find("read-only"), std::string::npos) << again.err;
    const std::string disk = again.out.substr(0, again.out.find_first_of("\t\n"));
    EXPECT_EQ(testsupport::Run({hdiutil, "detach", disk}, "", env).exitCode, 0);
  }
  {
    SCOPED_TRACE("locked");
    const std::string log = road(locked, {"-readonly"}, "2021 901\nquit\n", "");
    EXPECT_NE(log.find("answers: window 2021 answered 901"), std::string::npos) << log;
    EXPECT_EQ(testsupport::Sha256(locked), lockedBefore);
  }
}

}  // namespace

namespace {

// How the program is stopped, and when: its terminal closed (tmux's
// session ends: SIGHUP), a quit signal without a terminal (the road of
// answers), or killed; at the comparison window, or while the catalog
// scan has the volume unmounted.
struct Stop {
  const char* name;
  bool terminal;
  int signal;
  bool duringScan = false;
};

class StoppedRoad : public InstalledSuite, public ::testing::WithParamInterface<Stop> {};

std::string StopName(const ::testing::TestParamInfo<Stop>& info) { return info.param.name; }

// Whether hdiutil info lists a plug-in disk with a volume mounted.
bool PreviewMounted(const std::string& info) {
  const size_t at = info.find("plug-in disk image");
  if (at == std::string::npos) return false;
  const std::string section = info.substr(at, info.find("=====", at) - at);
  return section.find("/Volumes/") != std::string::npos;
}

// Running, not ended (a process whose parent is gone may stay a zombie).
// Whether the process that had `start` (its start time) under that number
// still runs: numbers come round again fast on a busy machine.
bool Running(pid_t pid, uint64_t start) { return !HoldRecord::ProcessGone(int32_t(pid), start); }

// The installed suite's root as the platform root of this process for the
// object's life.
class AsInstalled {
 public:
  explicit AsInstalled(const std::string& root) {
    const char* old = std::getenv("HALVIK_ROOT");
    fHadOld = old != nullptr;
    if (old != nullptr) fOld = old;
    setenv("HALVIK_ROOT", root.c_str(), 1);
  }
  ~AsInstalled() {
    if (fHadOld)
      setenv("HALVIK_ROOT", fOld.c_str(), 1);
    else
      unsetenv("HALVIK_ROOT");
  }
  AsInstalled(const AsInstalled&) = delete;
  AsInstalled& operator=(const AsInstalled&) = delete;

 private:
  bool fHadOld = false;
  std::string fOld;
};

// Under the installed suite's root, as the programs see it: a file made and
// removed at the volume's root through the File Manager (its result), and
// the root folder's owner, group and mode.
struct RootFolder {
  OSErr written = paramErr;
  UInt32 permissions[3] = {};
};

RootFolder LookAtRootFolder(const std::string& root, const std::string& mountPoint) {
  RootFolder seen;
  const AsInstalled installed(root);
  FSRef folder;
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(mountPoint.c_str()), &folder, nullptr) == noErr) {
    FSCatalogInfo info{};
    if (FSGetCatalogInfo(&folder, kFSCatInfoPermissions, &info, nullptr, nullptr, nullptr) == noErr)
      std::copy(info.permissions, info.permissions + 3, seen.permissions);
    static const UniChar kName[] = {'w', 'r', 'i', 't', 't', 'e', 'n'};
    FSRef file;
    seen.written = FSCreateFileUnicode(&folder, 7, kName, kFSCatInfoNone, nullptr, &file, nullptr);
    if (seen.written == noErr) seen.written = FSDeleteObject(&file);
  }
  return seen;
}

// The disk table under the installed suite's root as it stands: read under
// its lock, so that nothing an ended program left is given back on the way
// (as a plain read does).
DiskTableData TableAsItStands(const std::string& root) {
  const AsInstalled installed(root);
  DiskTableData seen;
  EXPECT_EQ(DiskTable::Update([&](DiskTableData& table) {
              seen = table;
              return ECANCELED;  // nothing written
            }),
            ECANCELED);
  return seen;
}

// What a program wrote to its log so far.
std::string LogText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program in a session of its own without a terminal: standard input
// from /dev/null, standard error to `log`.
pid_t StartWithoutTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                           const std::string& log) {
  std::vector<std::string> settings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (env.count(entry.substr(0, entry.find('='))) == 0) settings.push_back(entry);
  }
  for (const auto& [name, value] : env) settings.push_back(name + "=" + value);
  std::vector<char*> args, vars;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& v : settings) vars.push_back(const_cast<char*>(v.c_str()));
  args.push_back(nullptr);
  vars.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int in = open("/dev/null", O_RDONLY);
  const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(err, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
    _exit(127);
  execve(args[0], args.data(), vars.data());
  _exit(127);
}

// The program stopped while its preview is mounted (the comparison found
// the volume whole, its window answered), or while its scan has the volume
// unmounted: what it held is given back, by its own quit when it can catch
// the signal, else by the next program that reads the disk table. The
// scanned volume is writable and its root as it was, no preview disk
// stays, and a new start is not held up by one.
TEST_P(StoppedRoad, WhatTheProgramHeldIsGivenBack) {
  const Stop stop = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root (the installed suite's checks)";
  ASSERT_TRUE(installProblem.empty()) << installProblem;
  if (stop.terminal && !testsupport::HaveProgram("tmux")) GTEST_SKIP() << "no tmux";
  testsupport::TempDir dir("stopped-road");
  const std::string image = dir / "sample.img";
  SampleVolume plus, hfs;
  {
    testsupport::ScopedPlatformRoot fixtureRoot;
    if (stop.duringScan) {
      // Sparse, with a catalog of 64 MB: its scan, paced, takes seconds.
      SampleDiskOptions options;
      options.diskBytes = 16ull << 30;
      std::vector<SampleVolume> volumes;
      std::string problem;
      ASSERT_EQ(MakeSampleDisk(image, options, &volumes, &problem), noErr) << problem;
      for (const SampleVolume& v : volumes) (v.hfsPlus ? plus : hfs) = v;
    } else {
      recoverytest::MakeSmallSampleDisk(image, &plus, &hfs);
    }
  }
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", Root()}};
  const std::string hdiutil = kBuild + "/tools/hdiutil/hdiutil";
  const std::string program = Root() + "/Applications/Halvik Utilities/Morrowby/Morrowby";
  const testsupport::RunResult attached = testsupport::Run({hdiutil, "attach", image}, "", env);
  ASSERT_EQ(attached.exitCode, 0) << attached.err;
  const std::string disk = attached.out.substr(0, attached.out.find_first_of("\t\n"));
  const std::string point = MountPointOf(attached.out, plus.mapIndex);
  ASSERT_NE(point, "") << attached.out;
  const RootFolder before = LookAtRootFolder(Root(), point);
  ASSERT_EQ(before.written, noErr);

  const std::string answers = dir / "answers";
  testsupport::WriteFile(answers, "141 900\n");
  std::map<std::string, std::string> programEnv = env;
  programEnv["HALVIK_ANSWERS"] = answers;
  // Its reads paced as on a slow drive while `paced` exists.
  const std::string paced = dir / "paced";
  if (stop.duringScan) {
    testsupport::WriteFile(paced, std::string());
    programEnv["LD_PRELOAD"] = kBuild + "/tests/fixtures/libhalvik-paced-io.so";
    programEnv["PACED_READS_WHILE"] = paced;
  }
  // Named by the test folder: a number of a process may come round again.
  const std::string socket = std::filesystem::path(dir.path()).filename().string();
  pid_t pid = -1;
  if (stop.terminal) {
    // In a terminal of its own, as a person runs it.
    const std::string command = "exec env HALVIK_ROOT='" + Root() + "' HALVIK_ANSWERS='" + answers + "' '" +
                                program + "' '" + point + "'";
    ASSERT_EQ(testsupport::Run({"tmux", "-L", socket, "new-session", "-d", "-x", "80", "-y", "24", command}).exitCode, 0);
    pid = pid_t(std::atoi(testsupport::Run({"tmux", "-L", socket, "list-panes", "-F", "#{pane_pid}"}).out.c_str()));
  } else {
    pid = StartWithoutTerminal({program, point}, programEnv, dir / "morrowby.log");
  }
  ASSERT_GT(pid, 0);
  const uint64_t started = HoldRecord::ProcessStart(int32_t(pid));
  bool reached = false;
  if (stop.duringScan) {
    // The scan unmounts the volume before it reads a byte of the catalog.
    for (int look = 0; look < 12000 && !reached && Running(pid, started); ++look) {
      reached = access(point.c_str(), F_OK) != 0;
      if (!reached) usleep(10000);
    }
    EXPECT_TRUE(reached) << "the volume was never unmounted";
    const DiskTableData table = TableAsItStands(Root());
    EXPECT_TRUE(std::none_of(table.disks.begin(), table.disks.end(),
                             [](const DiskRecord& d) { return d.kind == DiskRecord::Kind::kPlugIn; }))
        << "the scan ended before the stop: the preview is attached";
  } else {
    // At the comparison window: without a terminal, once the log says its
    // alert was answered.
    for (int look = 0; look < 1200 && !reached && Running(pid, started); ++look) {
      reached = (stop.terminal || LogText(dir / "morrowby.log").find("answered 900") != std::string::npos) &&
                PreviewMounted(testsupport::Run({hdiutil, "info"}, "", env).out);
      if (!reached) usleep(100000);
    }
    EXPECT_TRUE(reached) << "the preview was never mounted";
  }
  if (stop.terminal)
    testsupport::Run({"tmux", "-L", socket, "kill-server"});
  else
    kill(pid, stop.signal);
  // Its end, bounded: a program that cannot end is a failure here.
  int status = 0;
  bool ended = false;
  for (int look = 0; look < 1200 && !ended; ++look) {
    ended = stop.terminal ? !Running(pid, started) : waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(100000);
  }
  if (!ended) {
    // Where it waits, and what it wrote (in a terminal, to its log).
    ADD_FAILURE() << "still running after its stop\n"
                  << testsupport::WhereItWaits(pid)
                  << LogText(stop.terminal ? Root() + "/root/Library/Logs/Morrowby.log" : dir / "morrowby.log");
    kill(pid, SIGKILL);
    if (!stop.terminal) waitpid(pid, &status, 0);
  }
  if (stop.duringScan) unlink(paced.c_str());
  const std::string log = stop.terminal ? std::string() : LogText(dir / "morrowby.log");
  if (!stop.terminal && stop.signal != SIGKILL) {
    // Caught: it quit by itself and gave everything back before any other
    // program read the disk table.
    EXPECT_TRUE(ended && WIFEXITED(status)) << "ended by the signal itself\n" << log;
    const DiskTableData table = TableAsItStands(Root());
    for (const HoldRecord& h : table.holds)
      ADD_FAILURE() << "a hold is left on " << h.from << " (flags " << h.flags << ", process " << h.pid << ")\n" << log;
    EXPECT_TRUE(std::none_of(table.disks.begin(), table.disks.end(),
                             [](const DiskRecord& d) { return d.kind == DiskRecord::Kind::kPlugIn; }))
        << "the preview disk is left";
  }

  const testsupport::RunResult info = testsupport::Run({hdiutil, "info"}, "", env);
  EXPECT_EQ(info.out.find("plug-in disk image"), std::string::npos) << info.out;
  const RootFolder after = LookAtRootFolder(Root(), point);
  EXPECT_EQ(after.written, noErr) << log;
  EXPECT_TRUE(std::equal(before.permissions, before.permissions + 3, after.permissions)) << "owner, group or mode";

  testsupport::WriteFile(answers, "quit\n");
  programEnv.erase("LD_PRELOAD");
  const testsupport::RunResult again = testsupport::Run({"timeout", "120", program}, "", programEnv);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.err.find("answers: quit"), std::string::npos) << again.err;
  EXPECT_EQ(testsupport::Run({hdiutil, "detach", disk}, "", env).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedRoad,
                         ::testing::Values(Stop{"HangUp", true, SIGHUP}, Stop{"HangUpWithoutTerminal", false, SIGHUP},
                                           Stop{"TermWithoutTerminal", false, SIGTERM}, Stop{"Kill", false, SIGKILL},
                                           Stop{"KillDuringScan", false, SIGKILL, true}),
                         StopName);

// A window the answers do not name (the comparison, 131, with no line for
// it) is answered as nobody would and named in the log; the road goes on
// or ends with a failure, never waits.
class UnansweredRoad : public InstalledSuite {};

TEST_F(UnansweredRoad, AWindowTheAnswersDoNotNameIsNamedAndTheRoadEnds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (the installed suite's checks)";
  ASSERT_TRUE(installProblem.empty()) << installProblem;
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  testsupport::TempDir dir("unanswered-road");
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeLettersDiskAndCopy(dir, &made, &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, Damage::kIndexNodesZeroed, &report, &problem)) << problem;
  const testsupport::RunResult ran =
      RunOnAttachedDisk(damaged.image, dir / "answers", "1000 'RecC'\n132 1301\n2005 900\n2003 900\nquit\n");
  EXPECT_NE(ran.exitCode, 124) << "still waiting when the time-out ended it:\n" << ran.err;
  EXPECT_NE(ran.err.find("window 131: answered as nobody would"), std::string::npos) << ran.err;
  if (ran.exitCode == 0) {
    EXPECT_NE(ran.err.find("answers: quit"), std::string::npos) << ran.err;
  }
}

}  // namespace
