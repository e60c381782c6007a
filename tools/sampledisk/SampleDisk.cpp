/*
 * Builds a partitioned disk image with one HFS Plus and one HFS volume and fills both with known
 * files and folders. The work has two phases: first the map and the empty volumes are written
 * straight into the image file, then the image is attached and mounted, and the items are made
 * through the File Manager. Each SampleVolume links the phases: its map index names the node to
 * mount, and its item list grows as files and folders are made. Failures return at once with a
 * sentence in the caller's problem string.
 */
#include "tools/sampledisk/SampleDisk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceForkFormat.h"
#include "storage/io/ZBSDFileIO.h"
#include "tools/sampledisk/ApplePartitionMapWriter.h"
#include "volumes/hfs/HFSFormatter.h"

namespace {

constexpr UInt32 kBlock = ApplePartitionMapWriter::kBlockSize;

// One file of the sample: its forks and Finder information.
struct SampleFile {
  // The text members are borrowed pointers, so the strings behind them must live until File
  // returns.
  const char16_t* name;
  const char* data;
  OSType type;
  OSType creator;
  // A resource fork with one string resource of this text, when given.
  const char* stringResource;
};

// A resource fork holding 'STR ' 128 with the text.
std::vector<uint8_t> StringResourceFork(const std::string& text) {
  std::vector<uint8_t> string;
  // The string is stored behind a length byte, so a text of 300 characters is cut to its first
  // 255.
  string.push_back(UInt8(std::min<size_t>(text.size(), 255)));
  string.insert(string.end(), text.begin(), text.begin() + string[0]);
  rsrcfork::ResourceData resource;
  resource.id = 128;
  // The resource points into the local string, which must stay alive and unchanged until Build has
  // run.
  resource.data = string.data();
  resource.length = string.size();
  rsrcfork::TypeData type;
  type.type = 'STR ';
  type.resources.push_back(resource);
  uint8_t reserved[rsrcfork::kReservedSize] = {};
  std::vector<uint8_t> fork;
  // An empty result stands for failure; File turns it into memFullErr.
  if (rsrcfork::Build(reserved, 0, {type}, &fork) != noErr) return {};
  return fork;
}

// Makes the volume's items through the File Manager.
class Filler {
 public:
  Filler(FSRef root, SampleVolume* volume) : fRoot(root), fVolume(volume) {}

  OSErr Folder(const FSRef& parent, const std::string& path, const char16_t* name, FSRef* folder) {
    std::u16string n(name);
    if (OSErr err = FSCreateDirectoryUnicode(&parent, n.size(), reinterpret_cast<const UniChar*>(n.data()),
                                             kFSCatInfoNone, nullptr, folder, nullptr, nullptr))
      return err;
    // The parent's path must already end in a colon. Inside ":Documents:", the folder Archive is
    // recorded as ":Documents:Archive:", and the final colon tells folders from files.
    fVolume->items.push_back(path + Narrow(n) + ":");
    return noErr;
  }

  OSErr File(const FSRef& parent, const std::string& path, const SampleFile& spec) {
    std::u16string n(spec.name);
    FSCatalogInfo info{};
    FInfo finder{};
    finder.fdType = spec.type;
    finder.fdCreator = spec.creator;
    PackFInfo(finder, info.finderInfo);
    FSRef file{};
    if (OSErr err = FSCreateFileUnicode(&parent, n.size(), reinterpret_cast<const UniChar*>(n.data()),
                                        kFSCatInfoFinderInfo, &info, &file, nullptr))
      return err;
    // The data fork is opened and written even when the text is empty, as for a file with
    // resources only; the count is then 0.
    if (OSErr err = WriteFork(file, false, spec.data, std::strlen(spec.data))) return err;
    if (spec.stringResource) {
      std::vector<uint8_t> fork = StringResourceFork(spec.stringResource);
      if (fork.empty()) return memFullErr;
      if (OSErr err = WriteFork(file, true, fork.data(), fork.size())) return err;
    }
    // An item is listed only once its forks are written, so the list never names a half-made file.
    fVolume->items.push_back(path + Narrow(n));
    return noErr;
  }

  const FSRef& Root() const { return fRoot; }

 private:
  static std::string Narrow(const std::u16string& name) {
    std::string s;
    // The recorded names are plain ASCII; any other UTF-16 unit becomes one question mark, while
    // the name on the volume keeps it.
    for (char16_t c : name) s.push_back(c < 0x80 ? char(c) : '?');
    return s;
  }

  static OSErr WriteFork(const FSRef& file, bool resource, const void* bytes, size_t count) {
    // The zeroed name, of length 0, selects the data fork; only the resource fork has a name to
    // look up.
    HFSUniStr255 forkName{};
    if (resource) FSGetResourceForkName(&forkName);
    FSIORefNum refNum = 0;
    if (OSErr err = FSOpenFork(&file, forkName.length, forkName.unicode, fsRdWrPerm, &refNum)) return err;
    ByteCount done = 0;
    OSErr err = FSWriteFork(refNum, fsFromStart, 0, count, bytes, &done);
    // The fork is closed even after a failed write. The write's error is reported first, and an
    // error from closing only when the write succeeded.
    OSErr closed = FSCloseFork(refNum);
    return err != noErr ? err : closed;
  }

  FSRef fRoot;
  SampleVolume* fVolume;
};

// Letter n holds its own name and the numbers 1 to 7n, so that each file's
// length and contents differ.
std::string LetterText(UInt32 n) {
  std::string text = "Letter " + std::to_string(n) + " of the sample disk.\n";
  // Letter 1 ends with the line "1 2 3 4 5 6 7" and Letter 2 counts to 14; the last number is
  // followed by a newline instead of a space.
  for (UInt32 i = 1; i <= 7 * n; ++i) text += std::to_string(i) + (i < 7 * n ? " " : "\n");
  return text;
}

OSErr FillLetters(Filler& f, UInt32 count) {
  FSRef letters{};
  if (OSErr err = f.Folder(f.Root(), ":", u"Letters", &letters)) return err;
  for (UInt32 n = 1; n <= count; ++n) {
    const std::string name = "Letter " + std::to_string(n);
    const std::u16string wide(name.begin(), name.end());
    const std::string text = LetterText(n);
    // The spec points into wide and text, which both last until the end of this round of the loop.
    if (OSErr err = f.File(letters, ":Letters:", {wide.c_str(), text.c_str(), 'TEXT', 'ttxt', nullptr})) return err;
  }
  return noErr;
}

// Makes files with both forks, with data only and with resources only, plus a nested folder and an
// empty one. Parents come before their contents because each File or Folder call needs the
// parent's FSRef.
OSErr FillHFSPlus(Filler& f) {
  FSRef documents{}, applications{}, empty{}, deeper{};
  if (OSErr err = f.File(f.Root(), ":", {u"Read Me", "This is the suite's sample disk.\n", 'TEXT', 'ttxt',
                                         "Sample disk, HFS Plus volume"}))
    return err;
  if (OSErr err = f.Folder(f.Root(), ":", u"Documents", &documents)) return err;
  if (OSErr err = f.File(documents, ":Documents:",
                         {u"Letter", "Dear reader,\nthese bytes live in a data fork.\n", 'TEXT', 'ttxt', nullptr}))
    return err;
  if (OSErr err = f.File(documents, ":Documents:",
                         {u"Notes", "Both forks.\n", 'TEXT', 'ttxt', "Notes kept in a resource fork"}))
    return err;
  if (OSErr err = f.Folder(documents, ":Documents:", u"Archive", &deeper)) return err;
  if (OSErr err = f.File(deeper, ":Documents:Archive:", {u"Old Letter", "Written long ago.\n", 'TEXT', 'ttxt', nullptr}))
    return err;
  if (OSErr err = f.Folder(f.Root(), ":", u"Applications", &applications)) return err;
  if (OSErr err = f.File(applications, ":Applications:",
                         {u"Sample Tool", "", 'APPL', 'Smpl', "A tool with nothing but resources"}))
    return err;
  return f.Folder(f.Root(), ":", u"Empty Folder", &empty);
}

OSErr FillHFS(Filler& f) {
  FSRef folder{};
  if (OSErr err = f.File(f.Root(), ":", {u"Read Me", "An HFS volume of the sample disk.\n", 'TEXT', 'ttxt',
                                         "Sample disk, HFS volume"}))
    return err;
  if (OSErr err = f.Folder(f.Root(), ":", u"Old Files", &folder)) return err;
  if (OSErr err = f.File(folder, ":Old Files:", {u"Data Only", "Data, no resources.\n", 'TEXT', 'ttxt', nullptr}))
    return err;
  return f.File(folder, ":Old Files:", {u"Resources Only", "", 'rsrc', 'RSED', "Resources, no data"});
}

// The File Manager's root folder of the volume mounted from a node.
OSErr MountedRoot(const std::string& bsd, FSRef* root) {
  std::string mountPoint = DiskArbMountPoint(bsd);
  // An empty mount point means that the node has no mounted volume, so there is no path to
  // resolve.
  if (mountPoint.empty()) return nsvErr;
  Boolean folder = false;
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(mountPoint.c_str()), root, &folder);
}

// Detaches the disk when it goes, whatever happened.
class Attached {
 public:
  explicit Attached(int disk) : fDisk(disk) {}
  ~Attached() {
    // The request names the whole disk, slice 0, and asks for all its volumes, so one call covers
    // both. Its result is not looked at, since a destructor has no way to report it.
    DiskArbUnmountAndEjectRequest_async_auto(DiskNamespace::BSDName(fDisk, 0).c_str(), kDiskArbUnmountAllFlag);
  }
  // A copy would detach the same disk a second time when it went.
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  int fDisk;
};

}  // namespace

OSErr MakeSampleDisk(const std::string& path, const SampleDiskOptions& options, std::vector<SampleVolume>* volumes,
                     std::string* problem) {
  volumes->clear();
  const UInt64 diskBlocks = options.diskBytes / kBlock;
  // Block 0 and the 63 map blocks come first, so the first partition starts at block 64.
  const UInt32 first = 1 + ApplePartitionMapWriter::kMapBlocks;
  const UInt64 hfsBlocks = options.hfsBytes / kBlock;
  // The HFS volume needs at least 2048 blocks (1 MiB) and the HFS Plus volume is left at least
  // 4096 (2 MiB), so the smallest disk has 64 + 2048 + 4096 = 6208 blocks. Passing this test also
  // keeps the subtraction below from wrapping.
  if (diskBlocks < first + hfsBlocks + 4096 || hfsBlocks < 2048 || options.hfsBytes > HFSFormatter::kMaxHFSBytes) {
    *problem = "the disk is too small for its volumes, or the HFS volume too large";
    return paramErr;
  }
  const UInt64 plusBlocks = diskBlocks - first - hfsBlocks;

  struct stat st;
  // Checked before the open, which truncates what it finds. A path that does not exist passes and
  // is created.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *problem = "cannot create " + path + ": " +
               (S_ISDIR(st.st_mode) ? "it is a folder" : "it is a device or other special file") +
               ", not a disk image file";
    return paramErr;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644);
  // The length is rounded down to whole blocks: 10,000,000 bytes give 19,531 blocks, or 9,999,872
  // bytes.
  if (fd < 0 || ::ftruncate(fd, off_t(diskBlocks * kBlock)) != 0) {
    *problem = "cannot create " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return ioErr;
  }
  {
    // This scope ends the direct access to the image before the image is attached below.
    ZIORef disk(new ZBSDFileIO(fd, true), false);
    ApplePartitionMapWriter map(diskBlocks);
    SampleVolume plus, hfs;
    plus.name = "Sample HFS+";
    plus.hfsPlus = true;
    plus.startBytes = UInt64(first) * kBlock;
    plus.lengthBytes = plusBlocks * kBlock;
    // The index answered here, 2 for HFS Plus and 3 for HFS, later serves as the slice number of
    // the node to mount.
    plus.mapIndex = map.AddPartition(plus.name, "Apple_HFS", first, UInt32(plusBlocks));
    hfs.name = "Sample HFS";
    // HFS starts at the block where HFS Plus ends and takes the rest of the disk, so no free space
    // entry is needed.
    hfs.startBytes = (first + plusBlocks) * kBlock;
    hfs.lengthBytes = hfsBlocks * kBlock;
    hfs.mapIndex = map.AddPartition(hfs.name, "Apple_HFS", UInt32(first + plusBlocks), UInt32(hfsBlocks));
    if (OSErr err = map.Write(disk)) {
      *problem = "cannot write the partition map";
      return err;
    }
    // Each format is confined to its partition by start and length, in bytes, so the map written
    // before stays intact.
    for (SampleVolume* v : {&plus, &hfs}) {
      HFSFormatOptions format;
      format.kind = v->hfsPlus ? HFSVolumeKind::kHFSPlus : HFSVolumeKind::kHFS;
      format.name = v->name;
      format.ownerID = UInt32(::geteuid());
      format.groupID = UInt32(::getegid());
      HFSFormatter formatter(format);
      if (OSErr err = formatter.Format(disk, v->startBytes, v->lengthBytes)) {
        *problem = "cannot format " + v->name + ": " + formatter.GetProblem();
        return err;
      }
    }
    // The caller's list is filled only after both formats succeed; until then an error leaves it
    // empty. A later error leaves both volumes in it, with the items made so far.
    volumes->push_back(plus);
    volumes->push_back(hfs);
  }

  // Filled through the File Manager, mounted as any disk the suite attaches.
  int number = 0;
  // The image is attached by its absolute path; if that cannot be resolved, the path is used as
  // given.
  char* real = ::realpath(path.c_str(), nullptr);
  std::string absolute = real ? real : path;
  std::free(real);
  if (int e = DiskNamespace::AttachImage(absolute, false, kBlock, ::getuid(), &number)) {
    *problem = "cannot attach " + path + ": " + std::strerror(e);
    return ioErr;
  }
  // From here on, every return detaches the disk, on success as well as on an error.
  Attached attached(number);
  // Taken by reference, because the Filler adds the items to the caller's own entry.
  for (SampleVolume& v : *volumes) {
    std::string bsd = DiskNamespace::BSDName(number, v.mapIndex);
    if (int e = DiskArbRequestMount_auto(bsd.c_str())) {
      *problem = "cannot mount " + v.name + ": " + std::strerror(e);
      return ioErr;
    }
    FSRef root{};
    if (OSErr err = MountedRoot(bsd, &root)) {
      *problem = "the File Manager does not serve " + v.name;
      return err;
    }
    Filler filler(root, &v);
    OSErr err = v.hfsPlus ? FillHFSPlus(filler) : FillHFS(filler);
    // The letters go to the HFS Plus volume only, and only after its fixed items were made; a
    // count of 0 makes no Letters folder.
    if (err == noErr && v.hfsPlus && options.letters > 0) err = FillLetters(filler, options.letters);
    if (err != noErr) {
      *problem = "cannot fill " + v.name;
      return err;
    }
  }
  return noErr;
}
