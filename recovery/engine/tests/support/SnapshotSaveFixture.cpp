/*
 * Makes disk images of several kinds, fills them with known files and has the real snapshot tool
 * save them, so that tests can compare a volume at the save with the same volume after later
 * changes. MakeSavedDisk drives it all: MakeImage writes the image, MountedDisk attaches and
 * mounts it, and the tool runs while it is mounted. The volumes are described from the image once
 * it is unmounted; a second mount then deletes and adds files, and they are described again.
 * Partitions, mounted roots and resulting volumes are matched by position, so their order must
 * stay the same throughout.
 */
#include "recovery/engine/tests/support/SnapshotSaveFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/tests/support/SnapshotSkipFixture.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace scanfix {

namespace {

// Returns false in every case, so that a caller can note the reason and fail in one statement.
bool RecordProblem(std::string* problem, const std::string& why) {
  *problem = why;
  return false;
}

constexpr UInt32 kPartitionStart = 64;  // sectors
constexpr UInt32 kWrappedBytes = 8u << 20;
// Long names: fewer files fill the catalog leaves that need an index node.
constexpr int kSavedFiles = 20;
// With its three-digit number a name has 68 characters, 136 bytes in HFS Plus, and the catalog
// stores it twice: in the key of the file record and in the thread record.
const std::string kSavedName = "Saved file with a long name that fills the catalog nodes quickly ";

// The same seed gives the same bytes on each run, and a shorter string is the beginning of a
// longer one. Bits 16 to 23 are used because the lowest bits of such a generator repeat after a
// few steps.
std::string Bytes(UInt32 seed, size_t length) {
  std::string s(length, '\0');
  UInt32 x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return s;
}

// An image holding an Apple map whose one Apple_HFS partition starts at
// kPartitionStart and is `bytes` long; its map index.
int MakeOnePartitionMap(const std::string& image, UInt64 bytes, const char* name) {
  // An 8 MB partition is 16384 sectors, so the disk has 64 + 16384 + 64 = 16512. The index is 0
  // when the image could not be written, and callers test for that.
  const UInt32 sectors = UInt32(bytes / 512);
  testsupport::ApplePartitionMapBuilder map(512, kPartitionStart + sectors + 64, 63);
  const int index = map.AddPartition(name, "Apple_HFS", kPartitionStart, sectors);
  return map.WriteImage(image) ? index : 0;
}

struct Partition {
  int mapIndex;
  bool hfsPlus;
  UInt64 offset, bytes;
};

bool MakeImage(SavedDiskKind kind, const std::string& image, std::vector<Partition>* parts, std::string* problem) {
  switch (kind) {
    case SavedDiskKind::kSampleDisk: {
      SampleDiskOptions options;
      options.diskBytes = 16ull << 20;
      options.hfsBytes = 4ull << 20;
      std::vector<SampleVolume> volumes;
      if (MakeSampleDisk(image, options, &volumes, problem) != noErr) return false;
      for (const SampleVolume& s : volumes) parts->push_back({s.mapIndex, s.hfsPlus, s.startBytes, s.lengthBytes});
      // An HFS and an HFS Plus volume are expected; any other count is reported here rather than
      // as a puzzling failure in a later step.
      return parts->size() == 2 || RecordProblem(problem, "the sample disk has not two volumes");
    }
    case SavedDiskKind::kWrapped: {
      const int index = MakeOnePartitionMap(image, kWrappedBytes, "Wrapped");
      if (index == 0) return RecordProblem(problem, "cannot write " + image);
      const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) return RecordProblem(problem, "cannot open " + image);
      ZIORef store(new ZBSDFileIO(fd, true), false);
      HFSFormatOptions options;
      options.kind = HFSVolumeKind::kHFSPlusWrapped;
      options.name = "Wrapped";
      HFSFormatter formatter(options);
      if (formatter.Format(store.Get(), UInt64(kPartitionStart) * 512, kWrappedBytes) != noErr)
        return RecordProblem(problem, "formatter: " + formatter.GetProblem());
      // The span is the whole partition, wrapper included, while the volume counts as HFS Plus
      // because that is what gets mounted.
      parts->push_back({index, true, UInt64(kPartitionStart) * 512, kWrappedBytes});
      return true;
    }
    case SavedDiskKind::kWholeDisk: {
      // No map: the volume is the partition its disk presents.
      const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // The new file is empty, so it is given its full length before the formatter writes at both
      // ends of the volume.
      if (fd < 0 || ::ftruncate(fd, off_t(kWrappedBytes)) != 0) {
        if (fd >= 0) ::close(fd);
        return RecordProblem(problem, "cannot write " + image);
      }
      ZIORef store(new ZBSDFileIO(fd, true), false);
      HFSFormatOptions options;
      options.name = "Whole";
      HFSFormatter formatter(options);
      if (formatter.Format(store.Get(), 0, kWrappedBytes) != noErr)
        return RecordProblem(problem, "formatter: " + formatter.GetProblem());
      parts->push_back({kWholeDiskVolumeIndex, true, 0, kWrappedBytes});
      return true;
    }
    case SavedDiskKind::kMacOSX: {
      const std::vector<UInt8> raw = testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw"));
      // The map counts in sectors, so a fixture that does not end on a sector boundary could not
      // be described exactly.
      if (raw.empty() || raw.size() % 512 != 0) return RecordProblem(problem, "cannot read mac-hfsplus.raw");
      const int index = MakeOnePartitionMap(image, raw.size(), "MacOSX");
      if (index == 0) return RecordProblem(problem, "cannot write " + image);
      const int fd = ::open(image.c_str(), O_WRONLY | O_CLOEXEC);
      // The map is already in the image, so the file is opened without truncation and the volume
      // written behind the map. A short write counts as a failure.
      const bool written =
          fd >= 0 && ::pwrite(fd, raw.data(), raw.size(), off_t(kPartitionStart) * 512) == ssize_t(raw.size());
      if (fd >= 0) ::close(fd);
      if (!written) return RecordProblem(problem, "cannot copy mac-hfsplus.raw");
      parts->push_back({index, true, UInt64(kPartitionStart) * 512, raw.size()});
      return true;
    }
  }
  return RecordProblem(problem, "unknown disk");
}

// The disk attached and its volumes mounted while it lives.
class MountedDisk {
 public:
  // A failure is kept in problem() instead of being thrown, so the object is complete either way
  // and its destructor undoes whatever was reached. Callers must look at problem() before using
  // roots: only when it is empty is there one root for each partition, in the same order.
  MountedDisk(const std::string& image, const std::vector<Partition>& parts) {
    if (DiskNamespace::AttachImage(image, false, 512, getuid(), &fDisk) != 0) {
      fProblem = "cannot attach " + image;
      return;
    }
    IORegistryRefresh();
    for (const Partition& p : parts) {
      const std::string bsd = DiskNamespace::BSDName(fDisk, p.mapIndex);
      DiskArbMountNote note;
      if (int e = DiskArbMountVolume(bsd.c_str(), &note)) {
        fProblem = "cannot mount " + bsd + ": " + std::to_string(e) + " " + note.reason;
        return;
      }
      // Noted before the checks that follow, so that a volume refused by them is still unmounted.
      fMounted.push_back(bsd);
      if (note.readOnly) {
        fProblem = bsd + " mounted for reading only: " + note.reason;
        return;
      }
      const FSVolumeRefNum vRefNum = hfstest::VolumeAt(DiskArbMountPoint(bsd));
      FSRef root{};
      if (vRefNum == 0 || FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) != noErr) {
        fProblem = "no File Manager volume for " + bsd;
        return;
      }
      roots.push_back(root);
    }
  }
  ~MountedDisk() {
    // The volumes are unmounted before their disk is detached; fDisk stays 0 when the attach
    // failed.
    for (const std::string& bsd : fMounted) DiskArbUnmountRequest_async_auto(bsd.c_str(), 0);
    if (fDisk) DiskNamespace::Detach(fDisk);
    IORegistryRefresh();
  }
  const std::string& problem() const { return fProblem; }
  std::vector<FSRef> roots;

 private:
  int fDisk = 0;
  std::vector<std::string> fMounted;
  std::string fProblem;
};

bool Child(const FSRef& parent, const std::u16string& name, FSRef* out) {
  return FSMakeFSRefUnicode(&parent, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                            0, out) == noErr;
}

// Gives 0, which is no valid catalog ID, when the item cannot be read.
UInt32 NodeID(const FSRef& ref) {
  FSCatalogInfo info{};
  return FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) == noErr ? info.nodeID : 0;
}

}  // namespace

const char* SavedDiskName(SavedDiskKind kind) {
  switch (kind) {
    case SavedDiskKind::kSampleDisk: return "SampleDisk";
    case SavedDiskKind::kWrapped: return "Wrapped";
    case SavedDiskKind::kMacOSX: return "MacOSX";
    case SavedDiskKind::kWholeDisk: return "WholeDisk";
  }
  return "?";
}

// Names the first thing that is missing, so a test can say why it was not run. Hfsutils are asked
// for with the sample disk alone, since the other kinds hold no plain HFS volume to list.
bool CanMakeSavedDisk(SavedDiskKind kind, std::string* missing) {
  if (!testsupport::IsRoot()) return RecordProblem(missing, "the snapshot tool runs as root");
  if (!hfstest::HaveSleuthkit()) return RecordProblem(missing, "sleuthkit");
  if (kind == SavedDiskKind::kSampleDisk && !hfstest::HaveHfsutils()) return RecordProblem(missing, "hfsutils");
  if (kind == SavedDiskKind::kMacOSX && !testsupport::HaveSharedFixture("mac-hfsplus.raw"))
    return RecordProblem(missing, "mac-hfsplus.raw");
  return true;
}

// Only the path changes. The offsets and listed items are kept, so the other image must have the
// same layout.
FixtureVolume OnImage(const FixtureVolume& volume, const std::string& image) {
  FixtureVolume copy = volume;
  copy.image = image;
  return copy;
}

bool ListVolume(const FixtureVolume& v, std::vector<ListedItem>* items, std::string* problem) {
  // The Sleuthkit listing takes its start as a sector number, the hfsutils one takes the partition
  // in bytes.
  return v.hfsPlus ? ListWithSleuthkit(v.image, v.VolumeOffset() / 512, items, problem)
                   : ListWithHfsutils(v.image, v.partitionOffset, v.partitionBytes, items, problem);
}

std::string Mmls(const std::string& image) { return testsupport::Run({"mmls", "-t", "mac", image}).out; }

bool MakeSavedDisk(SavedDiskKind kind, const std::string& folder, int saves, bool listed, SavedDisk* out,
                   std::string* problem) {
  *out = SavedDisk();
  out->kind = kind;
  if (!CanMakeSavedDisk(kind, problem) || !InstallSuiteForSnapshots(problem)) return false;
  out->image = folder + "/" + SavedDiskName(kind) + ".img";
  std::vector<Partition> parts;
  if (!MakeImage(kind, out->image, &parts, problem)) return false;

  // Remembered so that a caller who already drives the clock keeps it driven, while for others it
  // is released after the saves.
  const bool wasDriven = IsClockDriven();
  UInt32 date = 0;
  {
    unsigned long now = 0;
    GetDateTime(&now);
    date = UInt32(now);
  }
  std::string failed;
  {
    // Declared before the disk and so destroyed after it: the volumes are unmounted while the
    // tool's surroundings still stand.
    SnapshotToolRun run;
    MountedDisk disk(out->image, parts);
    if (!disk.problem().empty()) return RecordProblem(problem, disk.problem());
    using hfstest::U;
    for (size_t r = 0; r < disk.roots.size(); ++r) {
      const FSRef& root = disk.roots[r];
      const FSRef saved = hfstest::MakeFolder(root, u"Saved");
      // HFS names hold 31 characters; its 512-byte nodes fill soon anyway.
      const std::string prefix = parts[r].hfsPlus ? kSavedName : "Saved file ";
      // Data forks grow from 200 to 2043 bytes, and files 0, 7 and 14 also get a resource fork.
      // Each file has its own seed, so mixed-up contents show.
      for (int i = 0; i < kSavedFiles; ++i)
        hfstest::MakeFile(saved, U(prefix + std::to_string(100 + i)), Bytes(i, 200 + 97 * i),
                          i % 7 == 0 ? Bytes(1000 + i, 300) : "");
      for (int i = 1; i <= 2; ++i) hfstest::MakeFile(root, U("Doomed " + std::to_string(i)), Bytes(50 + i, 5000));
    }
    DriveClock(true);
    for (int s = 0; s < saves; ++s) {
      // The second save a day and an hour later: the index turns to the other volume file.
      SetDrivenDateTime(date + UInt32(s) * (86400 + 3600));
      const int status = run.Run();
      // Kept for later instead of returning at once, because the clock must still be handed back
      // below. After several failures the last one is reported.
      if (status != 0) failed = "the snapshot tool ended with " + std::to_string(status);
    }
    if (!wasDriven) DriveClock(false);
  }
  if (!failed.empty()) return RecordProblem(problem, failed);

  for (const Partition& p : parts) {
    SavedVolume v;
    v.mapIndex = p.mapIndex;
    v.hfsPlus = p.hfsPlus;
    // The disk went out of scope above, so the volumes are unmounted and the image holds what the
    // mount had yet to write. This has to come before the second mount changes the files.
    if (!DescribeVolume(out->image, p.offset, p.bytes, &v.atSave, problem)) return false;
    v.atSave.mapBlockSize = kind == SavedDiskKind::kWholeDisk ? 0 : 512;
    v.atSave.mapIndex = p.mapIndex;
    // The suffix tells the two volumes of the sample disk apart: SampleDiskHFS and SampleDiskPlus.
    v.atSave.label = std::string(SavedDiskName(kind)) + (p.hfsPlus ? "Plus" : "HFS");
    if (listed && !ListVolume(v.atSave, &v.atSave.items, problem)) return false;
    out->volumes.push_back(v);
  }
  if (listed) out->mmls = Mmls(out->image);

  // After the save: the doomed files go, others come (into their blocks, as like as not).
  {
    SnapshotToolRun quiet;  // the same device records and private file system bracket
    MountedDisk disk(out->image, parts);
    if (!disk.problem().empty()) return RecordProblem(problem, disk.problem());
    using hfstest::U;
    for (size_t i = 0; i < disk.roots.size(); ++i) {
      for (int d = 1; d <= 2; ++d) {
        FSRef doomed{};
        if (!Child(disk.roots[i], U("Doomed " + std::to_string(d)), &doomed))
          return RecordProblem(problem, "no doomed file after the save");
        // The ID is taken before the deletion, as the reference no longer leads to an item
        // afterwards. Root i belongs to volume i because both lists were filled from parts.
        out->volumes[i].deletedIDs.insert(NodeID(doomed));
        if (FSDeleteObject(&doomed) != noErr) return RecordProblem(problem, "cannot delete a doomed file");
      }
      const FSRef added = hfstest::MakeFolder(disk.roots[i], u"Added");
      for (int a = 0; a < 3; ++a) hfstest::MakeFile(added, U("Added " + std::to_string(a)), Bytes(900 + a, 6000));
    }
  }
  for (SavedVolume& v : out->volumes) {
    // Read again once the second mount has ended; atSave stays untouched, so a test has both
    // states. The map fields and the label do not change between them and are carried over.
    if (!DescribeVolume(out->image, v.atSave.partitionOffset, v.atSave.partitionBytes, &v.now, problem)) return false;
    v.now.mapBlockSize = v.atSave.mapBlockSize;
    v.now.mapIndex = v.mapIndex;
    v.now.label = v.atSave.label;
  }
  return true;
}

}  // namespace scanfix
