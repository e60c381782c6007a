/*
 * Makes HFS and HFS Plus volumes in image files, mounts them, fills them through the File Manager
 * and reads them back by independent routes. The usual path is to format an image, attach and
 * mount it, change files through FSRefs, then compare the File Manager's tree with the one
 * sleuthkit or hfsutils reads from the image. Both routes produce maps from relative path to item,
 * so they must spell paths and mark folders the same way for the comparison to mean anything. The
 * command-line readers are driven as child processes and their text output is parsed, while
 * hfsutils also keeps its current volume in a HOME directory between calls.
 */
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "formats/HFSFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/SpecNames.h"
#include "platform/posix/DarwinFiles.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"

namespace hfstest {

// A failed open or resize only returns false; a failed format also adds a test failure with the
// formatter's own explanation. Whatever the file held before is cut off first, so the formatter
// starts from zeros.
bool MakeImage(const std::string& path, HFSVolumeKind kind, UInt64 bytes, const std::string& name,
               UInt32 blockSize) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, off_t(bytes)) != 0) return false;
  ZIORef store(new ZBSDFileIO(fd, true), false);
  HFSFormatOptions options;
  options.kind = kind;
  options.name = name;
  options.blockSize = blockSize;
  HFSFormatter formatter(options);
  OSErr err = formatter.Format(store, 0, bytes);
  EXPECT_EQ(err, noErr) << formatter.GetProblem();
  return err == noErr;
}

// Lays the volumes end to end behind the map and formats each at its own byte offset. With two
// volumes of 1 MiB, blocks is 2048, so they start at blocks 64 and 2112 and the second is
// formatted at byte 2112 * 512 = 1081344. A size that is no multiple of 512 is rounded down.
bool MakePartitionedImage(const std::string& path, const std::vector<HFSVolumeKind>& kinds, UInt64 bytes,
                          std::vector<int>* indexes) {
  const UInt32 first = 64, blocks = UInt32(bytes / 512);
  testsupport::ApplePartitionMapBuilder builder(512, first + UInt64(blocks) * kinds.size() + 64);
  indexes->clear();
  for (size_t i = 0; i < kinds.size(); ++i)
    indexes->push_back(builder.AddPartition("Volume " + std::to_string(i + 1), "Apple_HFS",
                                            UInt32(first + i * blocks), blocks));
  if (!builder.WriteImage(path)) return false;
  // The builder has to write the map before the volumes are formatted, because the formatter works
  // inside the file it leaves behind.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ZIORef store(new ZBSDFileIO(fd, true), false);
  for (size_t i = 0; i < kinds.size(); ++i) {
    HFSFormatOptions options;
    options.kind = kinds[i];
    options.name = "Volume " + std::to_string(i + 1);
    HFSFormatter formatter(options);
    OSErr err = formatter.Format(store, UInt64(first + i * blocks) * 512, UInt64(blocks) * 512);
    EXPECT_EQ(err, noErr) << formatter.GetProblem();
    if (err) return false;
  }
  return true;
}

// Walks the File Manager's volume indexes from 1 until a call fails, which is the normal end of
// the list. The root's path must equal the mount point exactly, so a trailing slash finds nothing.
FSVolumeRefNum VolumeAt(const std::string& mountPoint) {
  for (ItemCount index = 1;; ++index) {
    FSVolumeRefNum vRefNum = 0;
    FSRef root;
    if (FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoNone, nullptr, nullptr, &root) != noErr) return 0;
    UInt8 path[4096];
    if (FSRefMakePath(&root, path, sizeof path) == noErr && mountPoint == reinterpret_cast<char*>(path))
      return vRefNum;
  }
}

// Attaches, mounts, then looks the volume up, and stops at the first step that fails. The members
// filled in by then stay set, so the destructor undoes just the steps that were reached; ok() is
// true only when the root was obtained too.
MountedImage::MountedImage(const std::string& path, bool readOnlyDisk, int partition) : image(path) {
  if (DiskNamespace::AttachImage(path, readOnlyDisk, 512, getuid(), &disk) != 0) {
    ADD_FAILURE() << "cannot attach " << path;
    return;
  }
  // A disk that is one volume presents it as its partition 1.
  for (const DiskRecord& record : DiskNamespace::Disks()) {
    PartitionMapInfo map;
    // Once a partition is chosen, by the caller or by an earlier pass, the first test fails and
    // the map is not read again.
    if (partition == 0 && record.number == disk && DiskNamespace::ReadMap(record, &map) == 0 && map.wholeVolume)
      partition = kWholeDiskVolumeIndex;
  }
  bsd = DiskNamespace::BSDName(disk, partition);
  if (int e = DiskArbRequestMount_auto(bsd.c_str())) {
    ADD_FAILURE() << "cannot mount " << bsd << ": " << e;
    return;
  }
  // Set as soon as the mount succeeds, so that a failure in the lookups below still leads to an
  // unmount.
  fMounted = true;
  mountPoint = DiskArbMountPoint(bsd);
  vRefNum = VolumeAt(mountPoint);
  if (vRefNum == 0) {
    ADD_FAILURE() << "the File Manager has no volume at " << mountPoint;
    return;
  }
  if (FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) != noErr) return;
  fOK = true;
}

MountedImage::~MountedImage() { Unmount(true); }

// Can be called repeatedly: the flag and the disk number are cleared once used, so the
// destructor's call does nothing twice. After Unmount(false) the disk stays attached and its
// number is kept for a later detach. The unmount has to come before the detach, which takes the
// disk away.
void MountedImage::Unmount(bool detach) {
  if (fMounted) DiskArbUnmountRequest_async_auto(bsd.c_str(), 0);
  fMounted = false;
  if (detach && disk != 0) DiskNamespace::Detach(disk);
  if (detach) disk = 0;
}

PartitionMapInfo MapOfImage(const std::string& image) {
  const std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  return ReadApplePartitionMap(
      [&](uint64_t offset, void* buffer, size_t count) -> int64_t {
        // Reads past the end give 0 and reads across it are cut short, as with a file: in a
        // 1000-byte image, 512 bytes asked for at offset 512 return 488.
        if (offset >= bytes.size()) return 0;
        count = std::min<size_t>(count, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, count);
        return int64_t(count);
      },
      bytes.size());
}

// Widens byte by byte without decoding, so it is right for ASCII only.
std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// For failure messages: a UTF-16 unit from 0x80 up becomes '?', so a surrogate pair shows as two.
std::string Narrow(const std::u16string& name) {
  std::string s;
  for (char16_t c : name) s.push_back(c < 0x80 ? char(c) : '?');
  return s;
}

// After a failure the returned FSRef is all zeros, and the test runs on unless the caller checks.
FSRef MakeFolder(const FSRef& parent, const std::u16string& name) {
  FSRef ref{};
  EXPECT_EQ(noErr, FSCreateDirectoryUnicode(&parent, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                            kFSCatInfoNone, nullptr, &ref, nullptr, nullptr))
      << Narrow(name);
  return ref;
}

void WriteFork(const FSRef& file, bool resource, const std::string& bytes, UInt64 at) {
  // A zero-length name means the data fork, so the name is filled in for the resource fork alone.
  HFSUniStr255 forkName{};
  if (resource) FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  // ASSERT_EQ returns from this function but not from its caller: when the fork can't be opened
  // nothing is written, and the test carries on with the failure recorded.
  ASSERT_EQ(noErr, FSOpenFork(&file, forkName.length, forkName.unicode, fsRdWrPerm, &refNum));
  ByteCount done = 0;
  EXPECT_EQ(noErr, FSWriteFork(refNum, fsFromStart, SInt64(at), bytes.size(), bytes.data(), &done));
  EXPECT_EQ(done, bytes.size());
  EXPECT_EQ(noErr, FSCloseFork(refNum));
}

FSRef MakeFile(const FSRef& parent, const std::u16string& name, const std::string& data, const std::string& rsrc) {
  FSRef ref{};
  EXPECT_EQ(noErr, FSCreateFileUnicode(&parent, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                       kFSCatInfoNone, nullptr, &ref, nullptr))
      << Narrow(name);
  // Empty contents leave the fork unopened, so a file made with no data and no resources never has
  // a write made to it.
  if (!data.empty()) WriteFork(ref, false, data);
  if (!rsrc.empty()) WriteFork(ref, true, rsrc);
  return ref;
}

std::string ReadFork(const FSRef& file, bool resource) {
  HFSUniStr255 forkName{};
  if (resource) FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  // The marker keeps a fork that can't be opened apart from an empty one, which reads as "".
  if (FSOpenFork(&file, forkName.length, forkName.unicode, fsRdPerm, &refNum) != noErr) return "<no fork>";
  SInt64 size = 0;
  FSGetForkSize(refNum, &size);
  std::string bytes(size_t(size), '\0');
  ByteCount done = 0;
  if (size > 0) FSReadFork(refNum, fsFromStart, 0, bytes.size(), bytes.data(), &done);
  FSCloseFork(refNum);
  // Keeps only what was really read, so a short read shows up as a shorter string instead of
  // trailing zeros.
  bytes.resize(done);
  return bytes;
}

bool FragmentFreeSpace(const MountedImage& volume, const FSRef& folder, UInt32 longest) {
  FSVolumeInfo info{};
  if (FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr) != noErr)
    return false;
  // Reservation positions count bytes from the volume's start; HFS
  // allocation blocks begin a few sectors in.
  UInt64 allocationStart = 0;
  // On HFS the reservation position needs the start of the allocation blocks added. If the field
  // in the master directory block, at byte 1024, says 10 sectors, allocationStart is 5120, and
  // block 4 of a volume with 512-byte blocks lies at 5120 + 2048 = 7168. On HFS Plus, block 0 is
  // the volume's start and the offset stays 0.
  if (info.signature == kHFSSigWord) {
    std::vector<uint8_t> mdb = testsupport::ReadFile(volume.image);
    if (mdb.size() < 1024 + 512) return false;
    allocationStart = UInt64(GetBE16(mdb.data() + 1024 + kMDBAlBlSt)) * 512;
  }
  UInt32 made = 0;
  // With longest = 4 the blockers aim at blocks 4, 9, 14 and so on, leaving at most the four
  // blocks between them free. The sum is done in 64 bits so that a large `longest` can't wrap to a
  // step of 0.
  for (UInt64 block = longest; block < info.totalBlocks; block += UInt64(longest) + 1) {
    FSRef blocker = MakeFile(folder, U("Blocker " + std::to_string(++made)));
    UInt8 path[1024];
    if (FSRefMakePath(&blocker, path, sizeof path) != noErr) return false;
    int fd = seam::open(reinterpret_cast<char*>(path), O_RDWR);
    if (fd < 0) return false;
    // One block, contiguous, at an exact position. A block already in use makes the reservation
    // fail, and with it the whole call, so the volume should be nearly empty.
    darwin::Fstore store{darwin::kF_ALLOCATECONTIG, darwin::kF_VOLPOSMODE,
                         int64_t(allocationStart + block * info.blockSize), int64_t(info.blockSize), 0};
    const bool reserved = seam::fcntl(fd, darwin::kF_PREALLOCATE, &store) == 0;
    seam::close(fd);
    if (!reserved) return false;
  }
  return true;
}

// ---- independent readers ----------------------------------------------------

bool HaveSleuthkit() {
  for (const char* p : {"fls", "icat", "blkls", "fsstat"})
    if (!testsupport::HaveProgram(p)) return false;
  return true;
}

bool HaveHfsutils() {
  for (const char* p : {"hmount", "humount", "hls", "hcopy", "hvol"})
    if (!testsupport::HaveProgram(p)) return false;
  return true;
}

std::map<std::string, UInt32> FlsPaths(const std::string& image) {
  std::map<std::string, UInt32> paths;
  std::istringstream in(testsupport::Run({"fls", "-f", "hfs", "-r", "-p", image}).out);
  for (std::string line; std::getline(in, line);) {
    // "d/d 17:\tFolder/Name" or "r/r 18:\tFolder/file"
    size_t tab = line.find('\t');
    size_t colon = line.find(':');
    // Skips lines of another shape. A colon after the tab belongs to the file's name and not to
    // the inode field.
    if (tab == std::string::npos || colon == std::string::npos || colon > tab || line.size() < 5) continue;
    // The type field and its space take four characters, so in "d/d 17:" the colon is at 6 and
    // substr(4, 2) gives "17".
    UInt32 inode = UInt32(std::stoul(line.substr(4, colon - 4)));
    std::string path = line.substr(tab + 1);
    // HFS Plus keeps catalog IDs below 16 for itself; user files and folders start at 16.
    if (inode < 16) continue;  // the volume's special files
    if (line[0] == 'd') path += "/";
    paths[path] = inode;
  }
  return paths;
}

std::string Icat(const std::string& image, UInt32 inode, bool resource) {
  std::string address = std::to_string(inode);
  if (resource) address += "-4353-1";  // the resource fork's attribute
  return testsupport::Run({"icat", "-f", "hfs", image, address}).out;
}

std::map<std::string, std::string> RecoverAll(const std::string& image, const std::string& scratch) {
  std::string out = scratch + "/recovered";
  // Leftovers of an earlier recovery would otherwise be listed as files of this image.
  testsupport::Run({"rm", "-rf", out});
  testsupport::Run({"tsk_recover", "-a", "-f", "hfs", image, out});
  std::map<std::string, std::string> files;
  std::istringstream list(testsupport::Run({"find", out, "-type", "f"}).out);
  for (std::string line; std::getline(list, line);) {
    std::vector<uint8_t> bytes = testsupport::ReadFile(line);
    // Drops the output folder and its slash, leaving the path as tsk_recover laid it out.
    files[line.substr(out.size() + 1)] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

std::set<UInt32> BlklsFree(const std::string& image) {
  std::set<UInt32> free;
  std::istringstream in(testsupport::Run({"blkls", "-f", "hfs", "-e", "-l", image}).out);
  // A free block's line looks like "123|f"; std::stoul stops at the bar and gives 123. Heading
  // lines don't begin with a digit and are passed over.
  for (std::string line; std::getline(in, line);)
    if (line.size() > 2 && line.compare(line.size() - 2, 2, "|f") == 0 && std::isdigit(UInt8(line[0])))
      free.insert(UInt32(std::stoul(line)));
  return free;
}

namespace {

std::string Utf8(const std::u16string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    UInt32 c = name[i];
    // Joins a surrogate pair into one code point and steps over its second half: D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as the four bytes F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size()) c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Asks for one item at a time and descends into each folder before going on; every level has its
// own iterator, so the outer position is not disturbed. A folder that can't be opened for
// iteration adds nothing below it, which the comparison then shows as missing items.
void WalkFileManager(const FSRef& folder, bool plus, const std::string& prefix, std::map<std::string, SeenItem>* out) {
  FSIterator it = nullptr;
  if (FSOpenIterator(&folder, kFSIterateFlat, &it) != noErr) return;
  while (true) {
    ItemCount n = 0;
    FSCatalogInfo info{};
    HFSUniStr255 name{};
    FSRef ref{};
    OSErr err = FSGetCatalogInfoBulk(it, 1, &n, nullptr, kFSCatInfoNodeFlags, &info, &ref, nullptr, &name);
    // The item is handled before the error is looked at, because a bulk call may return its last
    // item together with the end-of-list error.
    if (n == 1) {
      std::u16string u(reinterpret_cast<char16_t*>(name.unicode), name.length);
      std::string leaf;
      // The leaf is spelled in the encoding the matching reader prints, or equal names would
      // compare as different.
      if (plus)
        leaf = Utf8(u);
      else
        CatalogNameToMacRoman(u, &leaf);
      std::string path = prefix.empty() ? leaf : prefix + "/" + leaf;
      SeenItem item;
      item.folder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
      if (item.folder) {
        WalkFileManager(ref, plus, path, out);
      } else {
        item.data = ReadFork(ref, false);
        item.rsrc = ReadFork(ref, true);
      }
      (*out)[path] = item;
    }
    if (err) break;
  }
  FSCloseIterator(it);
}

}  // namespace

std::map<std::string, SeenItem> FileManagerView(const FSRef& folder, bool hfsPlus) {
  std::map<std::string, SeenItem> out;
  WalkFileManager(folder, hfsPlus, "", &out);
  return out;
}

std::map<std::string, SeenItem> ReadersView(const std::string& image, bool hfsPlus, const std::string& folder) {
  std::map<std::string, SeenItem> out;
  if (hfsPlus) {
    std::string prefix = folder.empty() ? std::string() : folder + "/";
    for (const auto& [path, inode] : FlsPaths(image)) {
      // Keeps what lies below the folder and drops the folder's own entry, whose path equals the
      // prefix. For "A" the prefix is "A/", so "A/" is skipped and "A/b" becomes "b"; the slash
      // also keeps "AB/c" out.
      if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) continue;
      std::string relative = path.substr(prefix.size());
      SeenItem item;
      item.folder = relative.back() == '/';
      if (item.folder) {
        relative.pop_back();
      } else {
        item.data = Icat(image, inode);
        item.rsrc = Icat(image, inode, true);
      }
      out[relative] = item;
    }
    return out;
  }
  // hfsutils may write what it mounts: it reads a copy.
  testsupport::TempDir scratch("hfs-view");
  std::string copy = scratch / "copy.img";
  testsupport::WriteFile(copy, testsupport::ReadFile(image));
  // Declared after the scratch folder, so it is destroyed first and unmounts the copy while the
  // file still exists.
  Hfsutils hfs(copy);
  if (!hfs.ok()) return out;
  // Turns a '/' path into hfsutils' form: "A/B" becomes ":A:B:", and the root "" becomes ":".
  std::string prefix = ":";
  for (char c : folder) prefix += c == '/' ? ':' : c;
  if (!folder.empty()) prefix += ":";
  std::vector<std::string> files;
  for (const std::string& path : hfs.Paths()) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) continue;
    std::string relative = path.substr(prefix.size());
    SeenItem item;
    item.folder = relative.back() == ':';
    if (item.folder) relative.pop_back();
    // Files are collected under their full paths and fetched together after the loop, which takes
    // far fewer hcopy runs than one per file.
    if (!item.folder) files.push_back(path);
    for (char& c : relative)
      if (c == ':') c = '/';
    out[relative] = item;
  }
  // The relative path is rebuilt exactly as in the loop above, so the forks land in the items
  // already entered there.
  for (const auto& [path, forks] : hfs.CopyAllForks(files)) {
    std::string relative = path.substr(prefix.size());
    for (char& c : relative)
      if (c == ':') c = '/';
    out[relative].data = forks.first;
    out[relative].rsrc = forks.second;
  }
  return out;
}

// Gathers all differences into one failure. For an item in both maps just the first mismatch is
// named, in the order kind, data, resource fork.
void ExpectSameView(const std::map<std::string, SeenItem>& a, const std::map<std::string, SeenItem>& b,
                    const std::string& what) {
  std::string differences;
  for (const auto& [path, item] : a) {
    auto other = b.find(path);
    if (other == b.end())
      differences += "\n  only in the first: " + path;
    else if (!(other->second == item))
      differences += "\n  differs: " + path + (item.folder != other->second.folder ? " (kind)"
                                                : item.data != other->second.data ? " (data)"
                                                                                  : " (resource fork)");
  }
  for (const auto& [path, item] : b)
    if (!a.count(path)) differences += "\n  only in the second: " + path;
  EXPECT_TRUE(differences.empty()) << what << ":" << differences;
}

// hmount records the current volume in a file under HOME, and later commands look it up there. A
// private HOME per object keeps several mounted images, and the user's own hfsutils state, apart.
Hfsutils::Hfsutils(const std::string& image) : fHome("hfsutils-home") {
  fOK = Run({"hmount", image}).exitCode == 0;
}

Hfsutils::~Hfsutils() {
  // The HOME folder is a member and is removed after this body, so humount still finds its record.
  if (fOK) Run({"humount"});
}

testsupport::RunResult Hfsutils::Run(const std::vector<std::string>& argv) const {
  return testsupport::Run(argv, "", {{"HOME", fHome.path()}});
}

std::set<std::string> Hfsutils::Paths() const {
  std::set<std::string> paths;
  std::istringstream in(Run({"hls", "-R", "-1", "-a", "-F"}).out);
  std::string folder = ":";
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // A heading like ":Folder:" names the folder whose items follow. An item line can't be
    // mistaken for one, since HFS names contain no colon and so never start with it; a folder's
    // line ends in ':' and keeps it.
    if (line[0] == ':' && line.back() == ':') {
      folder = line;
      continue;
    }
    if (line.back() == '*') line.pop_back();  // applications
    paths.insert(folder + line);
  }
  return paths;
}

std::string Hfsutils::Copy(const std::string& hfsPath) const {
  // An earlier copy is removed first, so that its bytes can't pass for this file's.
  std::string out = fHome.path() + "/copied";
  ::unlink(out.c_str());
  if (Run({"hcopy", "-r", hfsPath, out}).exitCode != 0) return "<hcopy failed>";
  std::vector<uint8_t> bytes = testsupport::ReadFile(out);
  return std::string(bytes.begin(), bytes.end());
}

namespace {

// The name hcopy gives a copy made into a folder: spaces become '_'.
std::string CopiedLeaf(const std::string& hfsPath) {
  // Expects a file's path; a folder's ends in ':' and would give an empty leaf.
  std::string leaf = hfsPath.substr(hfsPath.rfind(':') + 1);
  for (char& c : leaf)
    if (c == ' ' || c == '/') c = '_';
  return leaf;
}

// Splits paths into groups whose copies' names differ, so that each group
// can be copied into one folder by one call.
std::vector<std::vector<std::string>> DistinctLeaves(const std::vector<std::string>& paths) {
  // Each path goes into the first group that has fewer than 200 members and no equal leaf. ":A:x
  // y" and ":B:x_y" both copy to "x_y", so they land in different groups; 450 distinct names give
  // groups of 200, 200 and 50.
  std::vector<std::vector<std::string>> groups;
  std::vector<std::set<std::string>> leaves;
  for (const std::string& p : paths) {
    std::string leaf = CopiedLeaf(p);
    size_t g = 0;
    while (g < groups.size() && (leaves[g].count(leaf) || groups[g].size() >= 200)) ++g;
    if (g == groups.size()) {
      groups.emplace_back();
      leaves.emplace_back();
    }
    groups[g].push_back(p);
    leaves[g].insert(leaf);
  }
  return groups;
}

bool SplitMacBinary(const std::string& bin, std::string* data, std::string* rsrc) {
  // A 128-byte header with both lengths, each fork padded to 128 bytes.
  if (bin.size() < 128) return false;
  const UInt8* h = reinterpret_cast<const UInt8*>(bin.data());
  size_t dataLength = GetBE32(h + 83), rsrcLength = GetBE32(h + 87);
  // Rounds the data fork up to whole 128-byte units: 300 bytes take 384, so the resource fork
  // starts at 128 + 384 = 512.
  size_t rsrcAt = 128 + (dataLength + 127) / 128 * 128;
  // Both forks must lie within the file before either output is written; on false the caller's
  // strings are unchanged.
  if (128 + dataLength > bin.size() || rsrcAt + rsrcLength > bin.size()) return false;
  *data = bin.substr(128, dataLength);
  *rsrc = bin.substr(rsrcAt, rsrcLength);
  return true;
}

}  // namespace

std::map<std::string, std::string> Hfsutils::CopyAll(const std::vector<std::string>& hfsPaths) const {
  std::map<std::string, std::string> files;
  std::string out = fHome.path() + "/all";
  for (const std::vector<std::string>& group : DistinctLeaves(hfsPaths)) {
    // Emptied for each group, since a leaf name may return in a later group and an old copy would
    // hide a failure.
    testsupport::Run({"rm", "-rf", out});
    testsupport::MakeDirs(out);
    std::vector<std::string> argv = {"hcopy", "-r"};
    argv.insert(argv.end(), group.begin(), group.end());
    argv.push_back(out + "/");
    // The exit code covers the whole group, so success is judged file by file below.
    Run(argv);
    for (const std::string& p : group) {
      std::string path = out + "/" + CopiedLeaf(p);
      if (::access(path.c_str(), F_OK) != 0) {
        files[p] = "<hcopy failed>";
        continue;
      }
      std::vector<uint8_t> bytes = testsupport::ReadFile(path);
      files[p] = std::string(bytes.begin(), bytes.end());
    }
  }
  return files;
}

std::map<std::string, std::pair<std::string, std::string>> Hfsutils::CopyAllForks(
    const std::vector<std::string>& hfsPaths) const {
  std::map<std::string, std::pair<std::string, std::string>> files;
  std::string out = fHome.path() + "/all";
  for (const std::vector<std::string>& group : DistinctLeaves(hfsPaths)) {
    testsupport::Run({"rm", "-rf", out});
    testsupport::MakeDirs(out);
    std::vector<std::string> argv = {"hcopy", "-m"};
    argv.insert(argv.end(), group.begin(), group.end());
    argv.push_back(out + "/");
    Run(argv);
    for (const std::string& p : group) {
      std::vector<uint8_t> bytes = testsupport::ReadFile(out + "/" + CopiedLeaf(p) + ".bin");
      // Preset to the failure marker, which stays when SplitMacBinary rejects the bytes.
      std::pair<std::string, std::string> forks{"<hcopy failed>", ""};
      SplitMacBinary(std::string(bytes.begin(), bytes.end()), &forks.first, &forks.second);
      files[p] = forks;
    }
  }
  return files;
}

// False when hcopy fails or its output isn't a complete MacBinary file; the outputs are then left
// as they were.
bool Hfsutils::CopyForks(const std::string& hfsPath, std::string* data, std::string* rsrc) const {
  std::string out = fHome.path() + "/copied.bin";
  ::unlink(out.c_str());
  if (Run({"hcopy", "-m", hfsPath, out}).exitCode != 0) return false;
  std::vector<uint8_t> bytes = testsupport::ReadFile(out);
  return SplitMacBinary(std::string(bytes.begin(), bytes.end()), data, rsrc);
}

UInt64 Hfsutils::FreeBytes() const {
  std::string out = Run({"hvol"}).out;
  size_t at = out.find("Volume has ");
  if (at == std::string::npos) return 0;
  // Skips the 11 characters of the phrase; std::stoull stops at the first non-digit after the
  // number. A missing phrase gives 0, the same answer as a full volume.
  return std::stoull(out.substr(at + 11));
}

std::string VolumeCaseName(const ::testing::TestParamInfo<VolumeCase>& info) { return info.param.label; }

// Each ASSERT ends the set-up, and gtest then skips the test body. The volume is declared after
// the platform root and the folder, so it is unmounted before either goes.
void FreshVolumeTest::SetUp() {
  image = dir / "volume.img";
  ASSERT_TRUE(MakeImage(image, GetParam().kind, GetParam().bytes, fVolumeName));
  volume = std::make_unique<MountedImage>(image);
  ASSERT_TRUE(volume->ok());
  plus = GetParam().kind != HFSVolumeKind::kHFS;
}

}  // namespace hfstest
