/*
 * Builds HFS and HFS Plus disk images from several sources, records what they hold, and damages
 * them in repeatable ways so that a scan's findings can be checked against a known answer. A maker
 * formats and fills an image, ReadLayout notes its geometry and the extents of its two trees, and
 * a listing made with outside readers gives names, parents, sizes, extents and content hashes.
 * MakeFixtureVolume keeps one pristine image per source for the process and hands out copies,
 * which ApplyDamage edits in place through the recorded layout. Its report of lost records,
 * together with the listing, is what ExpectedAfterDamage turns into the entries a scan should
 * find. The layout has to be read before damage, because damage may destroy the headers it comes
 * from.
 */
#include "recovery/engine/tests/support/ScanFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/files/Files.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/SleuthkitForks.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace scanfix {

namespace {

// Comes from the build directory rather than the search path, which is why CanMake does not look
// for it among the installed programs.
const std::string kNewfs = std::string(HALVIK_BINARY_DIR) + "/tools/newfs_hfs/newfs_hfs";

// Returns false so that a caller can write both "return Fail(...)" and "ok || Fail(...)". A null
// problem is allowed and drops the text, as HlsNames does when it parses a listing.
bool Fail(std::string* problem, const std::string& why) {
  if (problem) *problem = why;
  return false;
}

// ---- bytes of the image ------------------------------------------------------

bool ReadImage(const std::string& image, UInt64 at, void* buffer, size_t length) {
  // The image is opened anew for each transfer, so no file position or descriptor is shared
  // between reads, writes and the outside programs that work on the same file.
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = ::pread(fd, buffer, length, off_t(at));
  ::close(fd);
  // A short count is a failure: a range that crosses the end of the image gives false, although
  // the front of the buffer may already be filled.
  return got == ssize_t(length);
}

// Changes bytes in an existing image. Without O_CREAT a wrong path fails instead of making a new
// file, and without O_TRUNC the bytes outside the range stay as they were.
bool WriteImage(const std::string& image, UInt64 at, const void* buffer, size_t length) {
  const int fd = ::open(image.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t put = ::pwrite(fd, buffer, length, off_t(at));
  ::close(fd);
  return put == ssize_t(length);
}

// Gives 0 for a file that cannot be opened as well as for an empty one, so callers cannot tell the
// two apart by this value.
UInt64 FileLength(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return end < 0 ? 0 : UInt64(end);
}

// Deterministic contents for the files we write.
std::string Pattern(UInt32 seed, size_t length) {
  std::string bytes(length, '\0');
  // The multiplication wraps at 32 bits and spreads neighbouring seeds apart, so files with seeds
  // 100 and 101 do not start alike. The same seed with a larger length only extends the shorter
  // string.
  UInt32 x = seed * 2654435761u + 1;
  for (size_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, since the low bits of such a generator repeat after a few steps. With
    // seed 0, x starts at 1, becomes 1103527590 (0x41C67F...) and gives the byte 0xC6 first.
    bytes[i] = char(x >> 16);
  }
  return bytes;
}

// Gives each byte the code unit of the same value, with no conversion from a Mac character set.
// The loop variable is unsigned because a signed 0x80 would widen to 0xFF80. StoredName goes back
// by taking the low byte.
std::u16string Widen(const std::string& bytes) {
  std::u16string out;
  for (unsigned char c : bytes) out.push_back(char16_t(c));
  return out;
}

// UTF-8 (as sleuthkit prints names) to UTF-16.
std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    UInt32 c = UInt8(text[i]);
    // The lead byte tells how many continuation bytes follow. The sequence is not validated; one
    // cut off by the end of the text is built from the bytes that are there.
    size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. For E2 82 AC, E2 leaves 2, then 82 makes it 0x82 and AC makes it 0x20AC.
    if (extra) c &= 0x3F >> extra;
    for (size_t k = 1; k <= extra && i + k < text.size(); ++k) c = (c << 6) | (UInt8(text[i + k]) & 0x3F);
    i += extra + 1;
    // Characters beyond 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600, whose
    // upper ten bits give D83D and whose lower ten give DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 + (c >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

// Sleuthkit prints control characters as '^': the two private folders of
// HFS Plus are the names it shows that way.
std::u16string SleuthkitName(const std::string& shown) {
  // Both tests compare whole names, so another name that happens to hold a '^' passes unchanged.
  // The four NULs are built by count because a literal that began with them would be taken as an
  // empty string.
  if (shown == "^^^^HFS+ Private Data") return std::u16string(4, u'\0') + u"HFS+ Private Data";
  if (shown == ".HFS+ Private Directory Data^") return u".HFS+ Private Directory Data\r";
  return FromUtf8(shown);
}

// ---- hfsutils ------------------------------------------------------------------

struct HlsEntry {
  UInt32 id = 0;
  bool folder = false;
  // Filled in for files only; a folder's line is not read for sizes and leaves both at zero.
  UInt64 rsrcSize = 0, dataSize = 0;
  std::string name;
  std::string folderPath;  // ":A:B:" of its folder
};

// `hls -R -a -i -l` lines: "%7lu %c  ..." with the date at column 41 and the
// name at column 54 for files and folders alike.
bool ParseHls(const std::string& out, std::vector<HlsEntry>* entries, std::string* problem) {
  std::istringstream in(out);
  // Entries belong to the root until a heading line names another folder. A listing without
  // headings therefore gives ":" for every entry, whichever folder was asked for.
  std::string folder = ":";
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // A heading starts with ':' in the first column, where an entry has a blank or a digit of its
    // ID, so the two kinds of line cannot be confused.
    if (line[0] == ':') {
      folder = line;
      continue;
    }
    // IDs of more than seven digits push the columns right.
    const size_t idEnd = line.find(' ', line.find_first_not_of(' '));
    // An ID of up to seven digits is padded to seven columns, so the blank after it is at column 7
    // and the shift is 0. An eight-digit ID puts the blank at 8, and the kind, sizes and name are
    // all read one column further on.
    const size_t shift = idEnd != std::string::npos && idEnd > 7 ? idEnd - 7 : 0;
    // The length test comes first, so the kind column exists before it is read and at least one
    // character of a name remains at column 54.
    if (line.size() < 55 + shift || (line[8 + shift] != 'd' && line[8 + shift] != 'f'))
      return Fail(problem, "unexpected hls line: " + line);
    HlsEntry e;
    e.id = UInt32(std::stoul(line.substr(0, 7 + shift)));
    e.folder = line[8 + shift] == 'd';
    if (!e.folder) {
      // The resource fork's size stands before the data fork's. Each field is nine columns wide
      // and padded with blanks, which stoull skips.
      e.rsrcSize = std::stoull(line.substr(21 + shift, 9));
      e.dataSize = std::stoull(line.substr(31 + shift, 9));
    }
    e.name = line.substr(54 + shift);
    e.folderPath = folder;
    entries->push_back(e);
  }
  return true;
}

// Takes the name out of the line that announces it, and gives an empty string when that line is
// absent.
std::string HfsVolumeName(const std::string& hmountOutput) {
  const std::string label = "Volume name is \"";
  size_t at = hmountOutput.find(label);
  if (at == std::string::npos) return "";
  at += label.size();
  // The end is a quote followed by a line break rather than the next quote, so a name that itself
  // contains a quote is kept whole.
  return hmountOutput.substr(at, hmountOutput.find("\"\n", at) - at);
}

// ---- volume models on the image --------------------------------------------------

// A read-only store over the partition's bytes and the volume model on it.
class PartitionVolume {
 public:
  // A constructor cannot return an error, so each failure leaves fVolume null and get() is the
  // test of success. The file is opened for reading only, and the range limits the model to the
  // partition's own bytes.
  PartitionVolume(const std::string& image, UInt64 offset, UInt64 bytes) {
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ZIORef file(new ZBSDFileIO(fd, true), false);
    IORange range{offset, bytes};
    ZMultiRangeIO* store = nullptr;
    if (ZMultiRangeIO::Create(&store, file.Get(), 1, &range) != noErr) return;
    fStore.Adopt(store);
    fVolume = ZMacFsVolume::CreateForIO(fStore.Get(), true);
  }
  ~PartitionVolume() {
    // The destructor's body runs before members are destroyed, so the volume is released while
    // fStore still holds the store it reads from.
    if (fVolume) fVolume->Release();
  }
  // Null when the image could not be opened as a volume. The object keeps its ownership, so the
  // pointer must not outlive it.
  ZMacFsVolume* get() const { return fVolume; }

 private:
  ZIORef fStore;
  ZMacFsVolume* fVolume = nullptr;
};

// Copies a Handle-based list into a plain vector, so the caller can dispose of the Handle at once.
// A null list gives an empty vector, and unused descriptors of zero blocks are left out.
std::vector<ListedExtent> ListExtents(Handle list, bool small) {
  std::vector<ListedExtent> out;
  if (!list) return out;
  // Small lists carry the 16-bit descriptors of HFS and large ones the 32-bit descriptors of HFS
  // Plus; the flag must match the way the list was made.
  if (small) {
    for (UInt16 i = 0; i < GetSmallExtentCount(list); ++i)
      if (GetSmallExtents(list)[i].blockCount)
        out.push_back({GetSmallExtents(list)[i].startBlock, GetSmallExtents(list)[i].blockCount});
  } else {
    for (UInt32 i = 0; i < GetLargeExtentCount(list); ++i)
      if (GetLargeExtents(list)[i].blockCount)
        out.push_back({GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount});
  }
  return out;
}

// Header extents and overflow extents of a special file.
bool SpecialFileExtents(ZMacFsVolume* volume, UInt32 fileID, const UInt8* headerRecord, bool small,
                        std::vector<ListedExtent>* out) {
  // The header's extents go in first and the overflow extents after them. That order is the file's
  // own: TreeFileOffset finds a byte by walking the list from its front.
  Handle list = nullptr;
  if ((small ? NewSmallExtentList(&list, 0) : NewLargeExtentList(&list, 0)) != noErr) return false;
  bool ok = (small ? AppendSmallExtentRecord(list, headerRecord, false)
                   : AppendLargeExtentRecord(list, headerRecord, false)) == noErr;
  ZIOBTree* extentsTree = nullptr;
  // The overflow extents need a working volume model and its extents tree. Without either, the
  // list holds the header's extents alone and the call still succeeds.
  if (ok && volume && volume->GetExtentsTree(&extentsTree, nullptr) == noErr) {
    if (small)
      CollectSmallOverflowExtents(extentsTree, fileID, kDataForkType, list, false, 0, false);
    else
      CollectLargeOverflowExtents(extentsTree, fileID, kDataForkType, list, false, 0, false);
  }
  *out = ListExtents(list, small);
  // The extents have been copied out by now, and the Handle goes on the failing path too, because
  // ok is only returned afterwards.
  DisposeHandle(list);
  return ok;
}

// Geometry, special files and their node sizes, from the undamaged image.
bool ReadLayout(FixtureVolume* v, std::string* problem) {
  UInt8 sector[512];
  if (!ReadImage(v->image, v->partitionOffset + kHFSHeaderOffset, sector, sizeof sector))
    return Fail(problem, "cannot read the header");
  // Assumes a volume that fills its partition; the wrapper case below replaces both values.
  v->embeddedOffset = 0;
  v->volumeBytes = v->partitionBytes;
  if (IsHFSWrapperHeader(sector)) {
    HFSMasterDirectoryBlock mdb;
    DecodeMasterDirectoryBlock(sector, &mdb);
    v->embeddedOffset = EmbeddedVolumeOffset(sector);
    v->volumeBytes = EmbeddedVolumeSectorCount(mdb) * 512;
    // The same buffer now takes the embedded volume's header, so the signature test further down
    // sees the inner HFS Plus volume and not the HFS wrapper around it. embeddedOffset is set
    // before this read because the position depends on it.
    if (!ReadImage(v->image, v->VolumeOffset() + kHFSHeaderOffset, sector, sizeof sector))
      return Fail(problem, "cannot read the embedded header");
  }
  // Opened over the whole partition, wrapper included, and used only to look up overflow extents.
  // Geometry and sizes are taken from the header sector itself.
  PartitionVolume model(v->image, v->partitionOffset, v->partitionBytes);
  const UInt16 signature = HFSHeaderSignature(sector);
  if (signature == kHFSPlusSigWord || signature == kHFSXSigWord) {
    v->hfsPlus = true;
    HFSPlusVolumeHeader vh;
    DecodeVolumeHeader(sector, &vh);
    v->blockSize = vh.blockSize;
    v->totalBlocks = vh.totalBlocks;
    // HFS Plus numbers its allocation blocks from the start of the volume, while HFS starts them
    // after its own header area, hence the different value in the other branch.
    v->allocationStart = 0;
    if (!SpecialFileExtents(model.get(), kHFSCatalogFileID, sector + kVHCatalogFile + kForkExtents, false,
                            &v->catalog.extents) ||
        !SpecialFileExtents(model.get(), kHFSExtentsFileID, sector + kVHExtentsFile + kForkExtents, false,
                            &v->extents.extents))
      return Fail(problem, "cannot list the special files' extents");
    v->catalog.logicalSize = vh.catalogFile.logicalSize;
    v->extents.logicalSize = vh.extentsFile.logicalSize;
  } else if (signature == kHFSSigWord) {
    v->hfsPlus = false;
    HFSMasterDirectoryBlock mdb;
    DecodeMasterDirectoryBlock(sector, &mdb);
    v->blockSize = mdb.drAlBlkSiz;
    v->totalBlocks = mdb.drNmAlBlks;
    // The master directory block gives this start in 512-byte sectors, whatever the allocation
    // block size: a value of 5 means 2560 bytes.
    v->allocationStart = UInt64(mdb.drAlBlSt) * 512;
    if (!SpecialFileExtents(model.get(), kHFSCatalogFileID, sector + kMDBCTExtRec, true, &v->catalog.extents) ||
        !SpecialFileExtents(model.get(), kHFSExtentsFileID, sector + kMDBXTExtRec, true, &v->extents.extents))
      return Fail(problem, "cannot list the special files' extents");
    v->catalog.logicalSize = mdb.drCTFlSize;
    v->extents.logicalSize = mdb.drXTFlSize;
  } else {
    return Fail(problem, "no HFS or HFS Plus header");
  }
  // TreeFileOffset and TreeBytes divide by the block size, so a zero has to be refused before the
  // trees are read.
  if (v->blockSize == 0 || v->blockSize % 512) return Fail(problem, "bad block size");
  // Runs last because finding a tree's first byte already needs the block size, the allocation
  // start and the extents set above.
  for (TreeFileLayout* file : {&v->catalog, &v->extents}) {
    UInt8 header[512];
    // Only 512 bytes are read, as the node size is not known yet. The header record lies near the
    // front of node 0 and is the place where that size is written.
    const UInt64 at = v->TreeFileOffset(*file, 0);
    if (at == ~0ull || !ReadImage(v->image, at, header, sizeof header))
      return Fail(problem, "cannot read a tree's header node");
    file->nodeSize = GetBE16(header + kHeaderRecordOffset + kHdrNodeSize);
    file->totalNodes = GetBE32(header + kHeaderRecordOffset + kHdrTotalNodes);
    // ReadNode allocates a buffer of this size and node positions are multiples of it, so an
    // unusable value stops here.
    if (!IsValidNodeSize(file->nodeSize)) return Fail(problem, "bad node size in a tree header");
  }
  return true;
}

// Bytes of a special file, piece by piece through its extents.
bool TreeBytes(const FixtureVolume& v, const TreeFileLayout& file, UInt64 at, UInt8* buffer, size_t length,
               bool write) {
  // Reads or writes a range that may lie in several extents. A failure part of the way leaves the
  // earlier pieces written, so a false result after a write means the image may be half changed.
  while (length) {
    const UInt64 where = v.TreeFileOffset(file, at);
    if (where == ~0ull) return false;
    // What is left of this block.
    const size_t piece = std::min<UInt64>(length, v.blockSize - at % v.blockSize);
    if (!(write ? WriteImage(v.image, where, buffer, piece) : ReadImage(v.image, where, buffer, piece)))
      return false;
    at += piece;
    buffer += piece;
    length -= piece;
  }
  return true;
}

// An empty vector stands for a failed read; callers test for it before they look at the node.
std::vector<UInt8> ReadNode(const FixtureVolume& v, const TreeFileLayout& file, UInt32 node) {
  std::vector<UInt8> bytes(file.nodeSize);
  if (!TreeBytes(v, file, UInt64(node) * file.nodeSize, bytes.data(), bytes.size(), false)) bytes.clear();
  return bytes;
}

// Clears the whole node, descriptor and record offsets included. A node number beyond the file's
// extents fails in TreeBytes and writes nothing there.
bool ZeroNode(const FixtureVolume& v, const TreeFileLayout& file, UInt32 node) {
  std::vector<UInt8> zeros(file.nodeSize, 0);
  return TreeBytes(v, file, UInt64(node) * file.nodeSize, zeros.data(), zeros.size(), true);
}

// Replaces every copy of a name in the catalog file (keys and threads):
// `from` and `to` are the stored forms (length field and characters).
int ReplaceInCatalog(const FixtureVolume& v, const std::vector<UInt8>& from, const std::vector<UInt8>& to) {
  int replaced = 0;
  // Starts after the header node. The remaining nodes are searched as raw bytes, not record by
  // record, so index keys change along with leaf keys and threads and the tree stays consistent.
  for (UInt32 n = 1; n < v.catalog.totalNodes; ++n) {
    std::vector<UInt8> node = ReadNode(v, v.catalog, n);
    bool changed = false;
    for (auto it = std::search(node.begin(), node.end(), from.begin(), from.end()); it != node.end();
         it = std::search(it + 1, node.end(), from.begin(), from.end())) {
      // Writes over the match in place, so both stored forms must have the same length; a longer
      // one would run into the bytes that follow.
      std::copy(to.begin(), to.end(), it);
      changed = true;
      ++replaced;
    }
    // The node goes back in one write after all its matches are changed, and an untouched node is
    // not written.
    if (changed) TreeBytes(v, v.catalog, UInt64(n) * v.catalog.nodeSize, node.data(), node.size(), true);
  }
  return replaced;
}

// The length field in front keeps a search from matching the name as the beginning of a longer
// one. "Note9 one" has nine characters: HFS Plus stores 00 09 and 18 bytes, big-endian, and HFS
// stores 09 and 9 bytes.
std::vector<UInt8> StoredName(const std::u16string& name, bool hfsPlus) {
  std::vector<UInt8> bytes;
  if (hfsPlus) {
    bytes.push_back(UInt8(name.size() >> 8));
    bytes.push_back(UInt8(name.size()));
    for (char16_t c : name) {
      bytes.push_back(UInt8(c >> 8));
      bytes.push_back(UInt8(c));
    }
  } else {
    bytes.push_back(UInt8(name.size()));
    for (char16_t c : name) bytes.push_back(UInt8(c));
  }
  return bytes;
}

// ---- filling through the File Manager -----------------------------------------

// Names written with a '9' that becomes ':' in the catalog afterwards (the
// File Manager refuses ':'); '9' and ':' sort next to each other, so the
// trees keep their order.
const char* const kColonNames[] = {"Budget9 2024", "Note9 one"};

// Replaces every '9', so a name in kColonNames may hold that digit only where a ':' is wanted.
std::u16string Colonised(const char* name) {
  std::u16string n = hfstest::U(name);
  std::replace(n.begin(), n.end(), u'9', u':');
  return n;
}

// Collects the references first and deletes afterwards, so the folder does not change under the
// open iterator.
bool DeleteContents(const FSRef& folder) {
  FSIterator it = nullptr;
  if (FSOpenIterator(&folder, kFSIterateFlat, &it) != noErr) return false;
  std::vector<FSRef> refs;
  while (true) {
    ItemCount n = 0;
    FSRef ref{};
    OSErr err = FSGetCatalogInfoBulk(it, 1, &n, nullptr, kFSCatInfoNone, nullptr, &ref, nullptr, nullptr);
    // The last item can arrive together with the error that ends the iteration, so the reference
    // is kept before the error is looked at.
    if (n == 1) refs.push_back(ref);
    // Any error ends the loop, the normal end of the folder included. If items were missed,
    // deleting the folder itself fails later in the caller.
    if (err) break;
  }
  FSCloseIterator(it);
  for (const FSRef& ref : refs)
    if (FSDeleteObject(&ref) != noErr) return false;
  return true;
}

// Nested folders, both forks, the names that get a ':', enough small files
// for several catalog leaves, and two files fragmented into overflow extents
// (one in its data fork, one in its resource fork). `smallFiles` sets how
// many leaves the catalog gets.
bool FillThroughFileManager(const std::string& image, int smallFiles, UInt32 longestRun, std::string* problem) {
  // MakeFile and MakeFolder are used here without a status; the count of test results taken now
  // and compared at the end shows whether one of them reported a failure. current_test_info() is
  // null outside a running test, so volumes must be made from within one.
  const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  hfstest::MountedImage volume(image);
  if (!volume.ok()) return Fail(problem, "cannot mount " + image);
  using hfstest::MakeFile;
  using hfstest::MakeFolder;
  using hfstest::U;
  const FSRef docs = MakeFolder(volume.root, U("Docs"));
  const FSRef letters = MakeFolder(docs, U("Letters"));
  const FSRef old = MakeFolder(letters, U("Old"));
  MakeFolder(volume.root, U("Empty Folder"));
  MakeFile(volume.root, U("Read Me"), "Read me first.\n", Pattern(1, 300));
  // Written with the '9' still in place; PutColons changes it once the volume is unmounted.
  MakeFile(volume.root, U(kColonNames[0]), Pattern(2, 1000));
  MakeFile(docs, U("Both Forks"), Pattern(3, 5000), Pattern(4, 3000));
  MakeFile(docs, U("Resource Only"), "", Pattern(5, 700));
  MakeFile(docs, U("Empty File"));
  MakeFile(letters, U(kColonNames[1]), Pattern(6, 2500), Pattern(7, 100));
  MakeFile(old, U("Deep File"), Pattern(8, 20000));
  // Odd numbers go to Letters and even ones to Old, so both folders grow. Seed and size change
  // with i, which gives each of these files contents of its own.
  for (int i = 0; i < smallFiles; ++i)
    MakeFile(i % 2 ? letters : old, U("Letter " + std::to_string(100 + i)), Pattern(100 + i, 60 + i));

  // Free space in short runs; then the two large forks take a dozen runs
  // each and reach the overflow file.
  FSVolumeInfo info{};
  // The block size is needed to size the two large forks in blocks, since it differs between the
  // formats made here.
  if (FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr) != noErr)
    return Fail(problem, "no volume information");
  const FSRef blockers = MakeFolder(volume.root, U("Blockers"));
  if (!hfstest::FragmentFreeSpace(volume, blockers, longestRun))
    return Fail(problem, "cannot fragment the free space");
  // Twelve runs of the longest allowed length, less 100 bytes so that the last block is partly
  // used. With runs of 2 blocks of 4096 bytes that is 98204 bytes in 24 blocks, thus at least 12
  // extents, where an HFS Plus record holds 8 and an HFS record 3.
  MakeFile(docs, U("Fragmented"), Pattern(9, 12 * longestRun * info.blockSize - 100));
  // The same for a resource fork: ten runs are still more than a catalog record holds, and this
  // time the length is a whole number of blocks.
  MakeFile(old, U("Fragmented Resource"), "short data", Pattern(10, 10 * longestRun * info.blockSize));
  // The blockers have done their work once the large forks are placed. Removing them frees space
  // again but leaves the fragmented forks where they are.
  if (!DeleteContents(blockers) || FSDeleteObject(&blockers) != noErr)
    return Fail(problem, "cannot delete the blockers");
  if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
    return Fail(problem, "a File Manager call failed");
  // The callers go on to read and change the image's bytes directly, so the mounted volume has to
  // be let go first.
  volume.Unmount();
  return true;
}

// The '9' names become ':' names in the catalog. HFS Plus volumes get them
// before sleuthkit lists the volume (it reads ':' as it is); hfsutils
// cannot copy a file whose name holds its path separator, so an HFS volume
// is listed first and the listing takes the new names, which hls then
// confirms.
bool PutColons(FixtureVolume* v, std::string* problem) {
  for (const char* name : kColonNames) {
    // Both forms have the same number of characters, as ReplaceInCatalog requires.
    const std::u16string written = hfstest::U(name), stored = Colonised(name);
    if (ReplaceInCatalog(*v, StoredName(written, v->hfsPlus), StoredName(stored, v->hfsPlus)) == 0)
      return Fail(problem, std::string("no catalog copy of ") + name);
    // An HFS Plus volume has no listing yet at this point. On HFS the items must already be
    // filled, or the count below fails.
    if (v->hfsPlus) continue;
    int listed = 0;
    for (ListedItem& item : v->items)
      if (item.name == written) {
        item.name = stored;
        ++listed;
      }
    // Zero means that the listing missed the file, and more than one that the name is no longer a
    // unique mark; neither can serve as the expected answer.
    if (listed != 1) return Fail(problem, std::string("the listing does not hold ") + name + " once");
  }
  return true;
}

// hls's names by ID on a copy of the partition.
std::map<UInt32, std::u16string> HlsNames(const std::string& image, UInt64 partitionOffset, UInt64 partitionBytes);

// ---- the makers ------------------------------------------------------------------

bool RunOK(const std::vector<std::string>& argv, std::string* problem,
           const std::map<std::string, std::string>& env = {}) {
  // For commands that have to succeed. The message carries both output streams, as tools differ in
  // where they explain a failure. Where a failure is acceptable, the code calls testsupport::Run
  // directly.
  testsupport::RunResult r = testsupport::Run(argv, "", env);
  if (r.exitCode != 0) return Fail(problem, argv[0] + " failed: " + r.err + r.out);
  return true;
}

bool MakeNewfsVolume(VolumeSource source, const std::string& folder, FixtureVolume* v, std::string* problem) {
  const bool hfs = source == VolumeSource::kNewfsHFS;
  const bool wrapper = source == VolumeSource::kWrapper;
  v->image = folder + "/" + (hfs ? "newfs-hfs.img" : wrapper ? "wrapper.img" : "newfs-plus.img");
  std::vector<std::string> argv = {kNewfs, "-v", hfs ? "Newfs HFS" : wrapper ? "Wrapped" : "Newfs Plus"};
  // Small volumes with few blocks: the free space is fragmented block by
  // block through the File Manager.
  if (hfs) argv.insert(argv.end(), {"-h", "-s", "3m"});
  else if (wrapper) argv.insert(argv.end(), {"-w", "-s", "6m"});
  else argv.insert(argv.end(), {"-s", "4m"});
  argv.push_back(v->image);
  if (!RunOK(argv, problem)) return false;
  v->partitionBytes = FileLength(v->image);
  // Every HFS Plus file costs two runs of the readers: fewer files there.
  // HFS blocks are 512 bytes here: longer runs, fewer blockers.
  if (!FillThroughFileManager(v->image, hfs ? 60 : wrapper ? 6 : 24, hfs ? 7 : 2, problem)) return false;
  // Comes after the filling, because new files make the catalog and extents files grow and change
  // the extents that are recorded here.
  if (!ReadLayout(v, problem)) return false;
  // Sleuthkit takes its offset in 512-byte sectors. For the wrapper this is the start of the
  // embedded volume, so the wrapper itself is not listed.
  if (!hfs) return PutColons(v, problem) && ListWithSleuthkit(v->image, v->VolumeOffset() / 512, &v->items, problem);
  if (!ListWithHfsutils(v->image, 0, v->partitionBytes, &v->items, problem) || !PutColons(v, problem)) return false;
  // The names are read from the image again after the edit, so an error in the byte replacement
  // shows here and not later in a scan. The root is exempt below because hls lists what is in it
  // and not the root itself.
  const std::map<UInt32, std::u16string> names = HlsNames(v->image, 0, v->partitionBytes);
  for (const ListedItem& item : v->items)
    if (item.id != kHFSRootFolderID && (!names.count(item.id) || names.at(item.id) != item.name))
      return Fail(problem, "hls names " + std::to_string(item.id) + " otherwise after the ':' went in");
  return true;
}

// Our formatter with the smallest or the largest node sizes HFS Plus
// allows, filled with enough files for a catalog of two levels.
bool MakeNodeSizeVolume(VolumeSource source, const std::string& folder, FixtureVolume* v, std::string* problem) {
  // Chooses between two extremes of node size, so that code reading nodes meets more than the
  // usual sizes.
  const bool large = source == VolumeSource::kLargeNodesHFSPlus;
  // Small enough for a catalog of two levels once the free space is cut
  // into short runs (a file for every run).
  const UInt64 bytes = (large ? 16ull : 4ull) << 20;
  v->image = folder + (large ? "/large-nodes.img" : "/small-nodes.img");
  {
    // The block around this closes the store before FillThroughFileManager mounts the same image.
    const int fd = ::open(v->image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(problem, "cannot create " + v->image);
    ZIORef store(new ZBSDFileIO(fd, true), false);
    // Gives the new file its full length without writing data; the formatter then lays out the
    // volume within that size.
    if (::ftruncate(fd, off_t(bytes)) != 0) return Fail(problem, "cannot size " + v->image);
    HFSFormatOptions options;
    options.name = large ? "Large Nodes" : "Small Nodes";
    options.catalogNodeSize = large ? UInt32(kBTreeMaxNodeSize) : 4096;
    options.extentsNodeSize = large ? kBTreeMaxNodeSize : kBTreeMinNodeSize;
    HFSFormatter formatter(options);
    if (formatter.Format(store, 0, bytes) != noErr) return Fail(problem, "the formatter: " + formatter.GetProblem());
  }
  v->partitionBytes = bytes;
  // About a hundred files fill a leaf of 32768 bytes.
  return FillThroughFileManager(v->image, large ? 160 : 40, 2, problem) && ReadLayout(v, problem) &&
         PutColons(v, problem) && ListWithSleuthkit(v->image, v->VolumeOffset() / 512, &v->items, problem);
}

// hformat, hmkdir and hcopy -r: a small volume filled with small files,
// every other one deleted, then a large file that only fits in the holes.
bool MakeHformatVolume(const std::string& folder, FixtureVolume* v, std::string* problem) {
  // Uses the hfsutils programs alone to write the volume, which leaves traces that the File
  // Manager route does not: catalog nodes that are free but still hold old records.
  v->image = folder + "/hformat.img";
  const std::string files = folder + "/hformat-files";
  testsupport::MakeDirs(files + "/small");
  testsupport::MakeDirs(files + "/nested/inner");
  // The hfsutils programs remember the mounted volume in a file in the home directory. A private
  // one lets these commands follow each other without touching the user's own state.
  testsupport::TempDir home("hfsutils-home");
  const std::map<std::string, std::string> env = {{"HOME", home.path()}};
  {
    const int fd = ::open(v->image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, 1024 * 1024) != 0) return Fail(problem, "cannot create " + v->image);
    ::close(fd);
  }
  std::vector<std::string> small;
  // 260 files of 4096 bytes are 1064960 bytes, more than the 1048576 of the whole image, so hcopy
  // is bound to run out of space.
  for (int i = 0; i < 260; ++i) {
    const std::string path = files + "/small/s" + std::to_string(100 + i);
    testsupport::WriteFile(path, Pattern(1000 + i, 4096));
    small.push_back(path);
  }
  testsupport::WriteFile(files + "/nested/top.txt", "at the top\n");
  testsupport::WriteFile(files + "/nested/inner/deep.bin", Pattern(7, 3000));
  testsupport::WriteFile(files + "/large", Pattern(8, 120000));
  // The folders and the nested files go in first, while there is still room; after the small files
  // there would be none.
  if (!RunOK({"hformat", "-l", "Hformat Vol", v->image}, problem, env) ||
      !RunOK({"hmkdir", ":Small"}, problem, env) || !RunOK({"hmkdir", ":Nested"}, problem, env) ||
      !RunOK({"hmkdir", ":Nested:Inner"}, problem, env) ||
      !RunOK({"hcopy", "-r", files + "/nested/top.txt", ":Nested:Top File"}, problem, env) ||
      !RunOK({"hcopy", "-r", files + "/nested/inner/deep.bin", ":Nested:Inner:Deep"}, problem, env))
    return false;
  // As many small files as fit (hcopy stops with an error when full).
  std::vector<std::string> argv = {"hcopy", "-r"};
  argv.insert(argv.end(), small.begin(), small.end());
  argv.push_back(":Small:");
  // The exit status is ignored on purpose here. What was copied is learned from the listing that
  // follows, not from the list of arguments.
  testsupport::Run(argv, "", env);
  // hfsutils frees emptied catalog nodes without clearing them: the
  // deleted files' records stay in them, and the listing keeps them apart.
  std::vector<HlsEntry> top, inSmall;
  if (!ParseHls(testsupport::Run({"hls", "-a", "-i", "-l", ":"}, "", env).out, &top, problem) ||
      !ParseHls(testsupport::Run({"hls", "-a", "-i", "-l", ":Small"}, "", env).out, &inSmall, problem))
    return false;
  // Needed as the parent ID of the deleted files, which the listing of the folder's contents does
  // not give.
  UInt32 smallID = 0;
  for (const HlsEntry& e : top)
    if (e.name == "Small") smallID = e.id;
  std::vector<std::string> del = {"hdel"};
  // Takes every second file in the order listed, so that the freed space lies in holes between
  // files that stay.
  for (size_t index = 0; index < inSmall.size(); index += 2) {
    del.push_back(":Small:" + inSmall[index].name);
    // Noted from the listing before hdel runs, as the ID and size can no longer be listed
    // afterwards. Only the data fork's size is kept, without extents or a hash.
    ListedItem gone;
    gone.id = inSmall[index].id;
    gone.parentID = smallID;
    gone.kind = kListedFile;
    gone.name = Widen(inSmall[index].name);
    gone.data.logicalSize = inSmall[index].dataSize;
    v->deletedItems.push_back(gone);
  }
  // The large file takes 120000 bytes, more than 29 of the deleted files held, so its fork has to
  // be spread over many holes. humount comes last, before the image is read directly.
  if (!RunOK(del, problem, env) || !RunOK({"hcopy", "-r", files + "/large", ":Large"}, problem, env) ||
      !RunOK({"humount"}, problem, env))
    return false;
  testsupport::Run({"rm", "-rf", files});
  v->partitionBytes = FileLength(v->image);
  return ReadLayout(v, problem) && ListWithHfsutils(v->image, 0, v->partitionBytes, &v->items, problem);
}

bool MakeSampleDiskVolume(bool plus, const std::string& folder, FixtureVolume* v, std::string* problem) {
  v->image = folder + (plus ? "/sample-plus.img" : "/sample-hfs.img");
  SampleDiskOptions options;
  options.diskBytes = 16ull << 20;
  options.hfsBytes = 4ull << 20;
  std::vector<SampleVolume> volumes;
  if (MakeSampleDisk(v->image, options, &volumes, problem) != noErr) return false;
  for (const SampleVolume& s : volumes) {
    // Takes the first volume of the wanted format; the disk carries others beside it.
    if (s.hfsPlus != plus) continue;
    v->mapBlockSize = 512;
    v->mapIndex = s.mapIndex;
    // Here the partition does not begin at the image's first byte, so the recorded offsets must
    // include its start.
    v->partitionOffset = s.startBytes;
    v->partitionBytes = s.lengthBytes;
    if (!ReadLayout(v, problem)) return false;
    // Sleuthkit reads the volume where it lies in the disk, by sector number, while the hfsutils
    // listing works on a copy of the partition's bytes.
    return plus ? ListWithSleuthkit(v->image, v->VolumeOffset() / 512, &v->items, problem)
                : ListWithHfsutils(v->image, v->partitionOffset, v->partitionBytes, &v->items, problem);
  }
  return Fail(problem, "the sample disk has no such volume");
}

bool MakeMacOSXVolume(const std::string& folder, FixtureVolume* v, std::string* problem) {
  v->image = folder + "/mac-hfsplus.img";
  // Works on a copy so that damage does not reach the shared file. The copy may inherit a
  // read-only mode, and WriteImage opens it for writing, hence the chmod.
  if (!RunOK({"cp", testsupport::SharedFixture("mac-hfsplus.raw"), v->image}, problem) ||
      !RunOK({"chmod", "u+w", v->image}, problem))
    return false;
  v->partitionBytes = FileLength(v->image);
  // The volume starts at the first sector of this image, so the offset is 0.
  return ReadLayout(v, problem) && ListWithSleuthkit(v->image, 0, &v->items, problem);
}

// An Apple map with 2048-byte blocks; the HFS Plus volume is its Apple_HFS
// entry.
bool MakeXorrisoVolume(const std::string& folder, FixtureVolume* v, std::string* problem) {
  v->image = folder + "/xorriso.iso";
  const std::string src = folder + "/xorriso-files";
  testsupport::MakeDirs(src + "/Folder One/Folder Two");
  testsupport::MakeDirs(src + "/Other");
  testsupport::WriteFile(src + "/top.txt", "top\n");
  testsupport::WriteFile(src + "/Folder One/middle.bin", Pattern(20, 9000));
  testsupport::WriteFile(src + "/Folder One/Folder Two/deep.bin", Pattern(21, 30000));
  for (int i = 0; i < 12; ++i)
    testsupport::WriteFile(src + "/Other/file" + std::to_string(100 + i) + ".txt", Pattern(200 + i, 50 + i));
  const testsupport::RunResult made =
      testsupport::RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-hfsplus", "-apm-block-size", "2048", "-V",
                            "XORRISO", "-o", v->image, src});
  if (made.exitCode != 0) return Fail(problem, "xorriso failed: " + made.err + made.out);
  testsupport::Run({"rm", "-rf", src});
  std::vector<UInt8> bytes = testsupport::ReadFile(v->image);
  const UInt32 block = 2048;
  // Block 0 holds the driver descriptor, so the map's entries start at block 1. The bound asks for
  // a whole block within the file, and the first block without the entry signature ends the map.
  for (UInt32 i = 1; UInt64(i + 1) * block <= bytes.size(); ++i) {
    const UInt8* entry = bytes.data() + UInt64(i) * block;
    if (GetBE16(entry + kPMSig) != kMapEntrySignature) break;
    // The type field has a fixed width and need not end in a NUL when full, so the comparison
    // stops at that width.
    if (std::strncmp(reinterpret_cast<const char*>(entry + kPMParType), "Apple_HFS", kPMNameSize) != 0) continue;
    v->mapBlockSize = block;
    v->mapIndex = int(i);
    // Start and length are counted in the map's 2048-byte blocks and not in sectors: a start of
    // 100 is byte 204800. They are widened before the multiplication so that it cannot overflow 32
    // bits.
    v->partitionOffset = UInt64(GetBE32(entry + kPMPyPartStart)) * block;
    v->partitionBytes = UInt64(GetBE32(entry + kPMPartBlkCnt)) * block;
    return ReadLayout(v, problem) && ListWithSleuthkit(v->image, v->VolumeOffset() / 512, &v->items, problem);
  }
  return Fail(problem, "xorriso wrote no Apple_HFS entry");
}

}  // namespace

// ---- small helpers ---------------------------------------------------------------

UInt64 ContentHash(const std::string& bytes) {
  // A 64-bit hash that wraps on overflow and depends on the order of the bytes. Both listings use
  // it, so the contents of two forks can be compared without keeping them. An empty string gives
  // the starting value.
  UInt64 h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Joins runs that touch, so that lists which split a fork differently compare equal: {10,2},
// {12,3}, {20,1} becomes {10,5}, {20,1}. Only neighbours in the list are joined, as its order is
// the order of the fork's bytes.
std::vector<ListedExtent> MergeRuns(const std::vector<ListedExtent>& extents) {
  std::vector<ListedExtent> out;
  for (const ListedExtent& e : extents) {
    if (e.blockCount == 0) continue;
    // The sum is made in 64 bits, so a run that ends at the top of the 32-bit range does not wrap
    // round to match block 0.
    if (!out.empty() && UInt64(out.back().firstBlock) + out.back().blockCount == e.firstBlock)
      out.back().blockCount += e.blockCount;
    else
      out.push_back(e);
  }
  return out;
}

// Gives the name a scan is expected to report: NUL and ':' become '_', so "Note: one" turns into
// "Note_ one". The private folder with four leading NULs keeps its exact name, and other control
// characters pass unchanged.
std::u16string CleanedName(const std::u16string& name) {
  if (name == std::u16string(4, u'\0') + u"HFS+ Private Data") return name;
  std::u16string out = name;
  for (char16_t& c : out)
    if (c == 0 || c == u':') c = u'_';
  return out;
}

std::string Printable(const std::u16string& name) {
  std::string out;
  for (char16_t c : name) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
      out += hex;
    }
  }
  return out;
}

// The result becomes the volume's label and part of a folder name in MakeFixtureVolume, so a new
// source needs a name that is fit for a path.
const char* SourceName(VolumeSource source) {
  switch (source) {
    case VolumeSource::kNewfsHFSPlus: return "NewfsHFSPlus";
    case VolumeSource::kNewfsHFS: return "NewfsHFS";
    case VolumeSource::kHformat: return "Hformat";
    case VolumeSource::kSampleDiskHFSPlus: return "SampleDiskHFSPlus";
    case VolumeSource::kSampleDiskHFS: return "SampleDiskHFS";
    case VolumeSource::kWrapper: return "Wrapper";
    case VolumeSource::kMacOSX: return "MacOSX";
    case VolumeSource::kXorriso: return "Xorriso";
    case VolumeSource::kSmallNodesHFSPlus: return "SmallNodesHFSPlus";
    case VolumeSource::kLargeNodesHFSPlus: return "LargeNodesHFSPlus";
  }
  return "?";
}

// Checks the outside needs of a source before any work is done, so a caller can find out in
// advance what is absent. missing must not be null, unlike the problem argument elsewhere, and
// receives the first thing not found.
bool CanMake(VolumeSource source, std::string* missing) {
  // Needed for every source, because CopyFixture uses cp to hand out the image.
  std::vector<std::string> programs = {"cp"};
  switch (source) {
    case VolumeSource::kNewfsHFS:
    case VolumeSource::kSampleDiskHFS:
      programs.insert(programs.end(), {"hmount", "humount", "hls", "hcopy"});
      break;
    case VolumeSource::kHformat:
      programs.insert(programs.end(), {"hformat", "hmkdir", "hcopy", "hdel", "hls", "hmount", "humount"});
      break;
    case VolumeSource::kXorriso:
      programs.insert(programs.end(), {"xorriso", "fls", "istat", "icat", "fsstat"});
      break;
    // The remaining sources are HFS Plus volumes, which are listed with sleuthkit.
    default:
      programs.insert(programs.end(), {"fls", "istat", "icat", "fsstat"});
      break;
  }
  for (const std::string& p : programs)
    if (!testsupport::HaveProgram(p)) {
      *missing = p;
      return false;
    }
  if (source == VolumeSource::kMacOSX && !testsupport::HaveSharedFixture("mac-hfsplus.raw")) {
    *missing = "mac-hfsplus.raw";
    return false;
  }
  return true;
}

// Turns a position in a tree file into a position in the image. With 4096-byte blocks and extents
// {100,2} and {300,5}, byte 12388 is in block 3 at 100; two blocks are passed, and the result is
// 100 bytes into block 301.
UInt64 FixtureVolume::TreeFileOffset(const TreeFileLayout& file, UInt64 at) const {
  if (blockSize == 0) return ~0ull;
  UInt64 block = at / blockSize;
  for (const ListedExtent& e : file.extents) {
    if (block < e.blockCount) return BlockOffset(UInt32(e.firstBlock + block)) + at % blockSize;
    block -= e.blockCount;
  }
  // Marks a position beyond the extents. All ones is used because 0 could be a real offset.
  return ~0ull;
}

// The pointer is into items and holds only as long as that vector is not changed. Null means that
// the listing has no such ID; with duplicates the first is given.
const ListedItem* FixtureVolume::Find(UInt32 id) const {
  for (const ListedItem& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

namespace {

// Resets the description before a maker runs. Makers whose volume fills the image set neither
// partition offset nor map fields and rely on the defaults this leaves.
bool MakeFreshFixtureVolume(VolumeSource source, const std::string& folder, FixtureVolume* out,
                            std::string* problem) {
  *out = FixtureVolume();
  out->source = source;
  out->label = SourceName(source);
  switch (source) {
    case VolumeSource::kNewfsHFSPlus:
    case VolumeSource::kNewfsHFS:
    case VolumeSource::kWrapper:
      return MakeNewfsVolume(source, folder, out, problem);
    case VolumeSource::kHformat:
      return MakeHformatVolume(folder, out, problem);
    case VolumeSource::kSampleDiskHFSPlus:
    case VolumeSource::kSampleDiskHFS:
      return MakeSampleDiskVolume(source == VolumeSource::kSampleDiskHFSPlus, folder, out, problem);
    case VolumeSource::kMacOSX:
      return MakeMacOSXVolume(folder, out, problem);
    case VolumeSource::kXorriso:
      return MakeXorrisoVolume(folder, out, problem);
    case VolumeSource::kSmallNodesHFSPlus:
    case VolumeSource::kLargeNodesHFSPlus:
      return MakeNodeSizeVolume(source, folder, out, problem);
  }
  return Fail(problem, "unknown source");
}

}  // namespace

// Making a volume runs the formatters, fills it through the File Manager
// and lists it with the readers: each source is made once a process, and
// every caller gets its own copy of the pristine image.
bool MakeFixtureVolume(VolumeSource source, const std::string& folder, FixtureVolume* out, std::string* problem) {
  // Lives until the process ends, as the recorded image paths point into it.
  static testsupport::TempDir cache("scan-fixture-volumes");
  static std::map<VolumeSource, FixtureVolume> made;
  static int attempts = 0;
  auto found = made.find(source);
  if (found == made.end()) {
    // A failed attempt leaves its folder: the next one starts in a new one.
    const std::string place = cache / (std::string(SourceName(source)) + "-" + std::to_string(++attempts));
    testsupport::MakeDirs(place);
    FixtureVolume volume;
    // On failure the caller receives the description as far as it got, and nothing enters the
    // cache, so a later call tries the source again.
    if (!MakeFreshFixtureVolume(source, place, &volume, problem)) {
      *out = volume;
      return false;
    }
    found = made.emplace(source, std::move(volume)).first;
  }
  const std::string& pristine = found->second.image;
  // The part from the last '/' on is kept, so "/wrapper.img" is appended to the caller's folder. A
  // second call with the same source and folder writes over the first copy.
  return CopyFixture(found->second, folder + pristine.substr(pristine.rfind('/')), out, problem);
}

// Describes a volume made elsewhere. The headers must still be intact, and items stays empty, so
// damage that picks its target from the listing, such as kFolderReservedID, finds none.
bool DescribeVolume(const std::string& image, UInt64 partitionOffset, UInt64 partitionBytes, FixtureVolume* out,
                    std::string* problem) {
  *out = FixtureVolume();
  out->image = image;
  out->partitionOffset = partitionOffset;
  out->partitionBytes = partitionBytes;
  return ReadLayout(out, problem);
}

// Clears nodes that the tree has given up but whose old records are still there, as hfsutils
// leaves them. Without those, a scan can find only what the live tree holds.
bool ZeroFreeCatalogNodes(const FixtureVolume& v, std::string* problem) {
  const std::vector<UInt8> header = ReadNode(v, v.catalog, 0);
  if (header.empty()) return Fail(problem, "cannot read the catalog header");
  // Only the part of the node map in the header node is read below. A larger catalog continues its
  // map in further nodes, and its later bits would be read past the record.
  if (v.catalog.totalNodes > HeaderMapBits(v.catalog.nodeSize)) return Fail(problem, "the catalog has map nodes");
  const UInt8* map = header.data() + kHeaderMapOffset;
  // The highest bit of each byte stands for the lowest node: node 10 is in byte 1 under the mask
  // 0x20. A clear bit means a free node.
  for (UInt32 n = 1; n < v.catalog.totalNodes; ++n)
    if ((map[n / 8] & (0x80 >> (n % 8))) == 0 && !ZeroNode(v, v.catalog, n))
      return Fail(problem, "cannot zero catalog node " + std::to_string(n));
  return true;
}

bool CopyFixture(const FixtureVolume& from, const std::string& image, FixtureVolume* to, std::string* problem) {
  // Runs of zeros become holes in the copy, so the many copies of mostly empty images take little
  // disk space.
  if (!RunOK({"cp", "--sparse=always", from.image, image}, problem)) return false;
  *to = from;
  // Set after the whole description is copied; otherwise later damage would go to the original
  // image.
  to->image = image;
  return true;
}

bool PutInPartitionMap(const FixtureVolume& from, const std::string& image, FixtureVolume* to,
                       std::string* problem) {
  // The copying below takes the volume from the image's first byte, which is true only for an
  // image without a map.
  if (from.mapBlockSize != 0) return Fail(problem, "the volume already lies in a partition map");
  constexpr uint32_t kStart = 64;  // the map's own partition before it
  // Rounds up to whole sectors: 1000 bytes take (1000 + 511) / 512 = 2.
  const uint32_t sectors = uint32_t((from.partitionBytes + 511) / 512);
  testsupport::ApplePartitionMapBuilder map(512, kStart + sectors);
  const int index = map.AddPartition("Damaged", "Apple_HFS", kStart, sectors);
  std::vector<uint8_t> bytes = map.Build();
  const std::vector<uint8_t> volume = testsupport::ReadFile(from.image);
  if (volume.size() < from.partitionBytes) return Fail(problem, "cannot read " + from.image);
  // The vector is checked above to hold the whole partition, so the range is within it. The volume
  // lands at 64 * 512 = 32768 bytes.
  std::copy(volume.begin(), volume.begin() + long(from.partitionBytes), bytes.begin() + long(kStart * 512));
  testsupport::WriteFile(image, bytes);
  *to = from;
  to->image = image;
  to->mapBlockSize = 512;
  to->mapIndex = index;
  // Only the partition's place has changed; the extents and the tree layout are carried over from
  // the source volume.
  to->partitionOffset = UInt64(kStart) * 512;
  return true;
}

std::string ReadThroughExtents(const FixtureVolume& volume, const std::vector<ListedExtent>& extents,
                               UInt64 logicalSize) {
  // Reads a fork as a list of extents describes it, to be compared with a listing's hash. A failed
  // read or too few extents give a shorter string, so the caller has to compare its size with
  // logicalSize.
  std::string bytes;
  for (const ListedExtent& e : extents) {
    if (bytes.size() >= logicalSize) break;
    // Cuts the last extent to the fork's end. With 4096-byte blocks, extents of 2 and 3 blocks and
    // a size of 10000, the pieces are 8192 and 1808 bytes.
    const UInt64 want = std::min<UInt64>(UInt64(e.blockCount) * volume.blockSize, logicalSize - bytes.size());
    std::string piece(want, '\0');
    if (!ReadImage(volume.image, volume.BlockOffset(e.firstBlock), piece.data(), piece.size())) return bytes;
    bytes += piece;
  }
  return bytes;
}

OpenedVolume::OpenedVolume(const FixtureVolume& volume) {
  const int fd = ::open(volume.image.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Any failure to open is reported with this one code, whatever errno says.
    fError = fnfErr;
    return;
  }
  ZIORef file(new ZBSDFileIO(fd, true), false);
  IORange range{volume.partitionOffset, volume.partitionBytes};
  ZMultiRangeIO* store = nullptr;
  // fError follows each step and is noErr at the end only when the volume itself was created. On a
  // return here both pointers stay unset.
  if ((fError = ZMultiRangeIO::Create(&store, file.Get(), 1, &range)) != noErr) return;
  fStore = store;
  // The class is chosen by the recorded format and not by the signature on disk, so a zeroed
  // primary header does not change which one is tried.
  if (volume.hfsPlus) {
    ZHFSPlusVolume* plus = nullptr;
    fError = ZHFSPlusVolume::CreateOnIO(&plus, fStore);
    fVolume = plus;
  } else {
    ZHFSVolume* hfs = nullptr;
    fError = ZHFSVolume::CreateOnIO(&hfs, fStore);
    fVolume = hfs;
  }
}

OpenedVolume::~OpenedVolume() {
  // The volume goes before the store it reads from. Either may be null after a failed constructor.
  if (fVolume) fVolume->Release();
  if (fStore) fStore->Release();
}

// ---- listings ----------------------------------------------------------------------

bool ListWithSleuthkit(const std::string& image, UInt64 sectorOffset, std::vector<ListedItem>* items,
                       std::string* problem) {
  items->clear();
  testsupport::RunResult fs = testsupport::Run(testsupport::SleuthkitCommand("fsstat", image, sectorOffset));
  const std::string label = "Volume Name: ";
  const size_t at = fs.out.find(label);
  if (fs.exitCode != 0 || at == std::string::npos) return Fail(problem, "fsstat failed: " + fs.err);
  // fls lists what lies under the root but not the root itself, so its item is built from the
  // volume name that fsstat prints.
  ListedItem root;
  root.id = kHFSRootFolderID;
  root.parentID = kHFSRootParentID;
  root.name = FromUtf8(fs.out.substr(at + label.size(), fs.out.find('\n', at) - at - label.size()));
  items->push_back(root);
  const UInt64 blockSize = testsupport::SleuthkitNumber(fs.out, "Allocation Block Size: ");
  if (blockSize == 0) return Fail(problem, "fsstat gives no allocation block size");

  std::vector<std::string> argv = testsupport::SleuthkitCommand("fls", image, sectorOffset);
  // The options go right behind the program's name, in front of the image arguments: -r descends
  // into folders and -p prints full paths, which the parent lookup below needs.
  argv.insert(argv.begin() + 1, {"-r", "-p"});
  testsupport::RunResult fls = testsupport::Run(argv);
  if (fls.exitCode != 0) return Fail(problem, "fls failed: " + fls.err);
  std::map<std::string, UInt32> idOfPath;
  std::istringstream in(fls.out);
  for (std::string line; std::getline(in, line);) {
    // "d/d 17:\tFolder/Name"
    const size_t tab = line.find('\t'), colon = line.find(':');
    // The colon that ends the ID must stand before the tab. One that comes later belongs to a
    // name, and such a line is skipped.
    if (tab == std::string::npos || colon == std::string::npos || colon > tab || line.size() < 5) continue;
    ListedItem item;
    // The ID starts at column 4, behind "d/d " or "r/r ". In "d/d 17:" the colon is at 6, so two
    // characters are taken.
    item.id = UInt32(std::stoul(line.substr(4, colon - 4)));
    if (item.id < kHFSFirstUserCatalogNodeID) continue;  // the special files
    item.kind = line[0] == 'd' ? kListedFolder : kListedFile;
    const std::string path = line.substr(tab + 1);
    const size_t slash = path.rfind('/');
    item.name = SleuthkitName(slash == std::string::npos ? path : path.substr(slash + 1));
    if (slash == std::string::npos) {
      item.parentID = kHFSRootFolderID;
    } else {
      // Paths are resolved through the lines already read, which works because a folder is printed
      // before its contents.
      auto parent = idOfPath.find(path.substr(0, slash));
      if (parent == idOfPath.end()) return Fail(problem, "fls lists " + path + " before its folder");
      item.parentID = parent->second;
    }
    idOfPath[path] = item.id;
    items->push_back(item);
  }
  // The forks as sleuthkit reads them, all files in one go; a fork's bytes are
  // read where its runs put them (what icat would give).
  std::vector<UInt32> ids;
  for (const ListedItem& item : *items)
    if (item.kind == kListedFile) ids.push_back(item.id);
  std::map<UInt32, testsupport::SleuthkitFile> forks;
  // Asking for all files together spares a run of the tool for each one.
  if (!testsupport::ListSleuthkitForks(image, sectorOffset, ids, &forks, problem)) return false;
  for (ListedItem& item : *items) {
    if (item.kind != kListedFile) continue;
    const testsupport::SleuthkitFile& file = forks[item.id];
    if (!file.error.empty()) return Fail(problem, "sleuthkit cannot read " + std::to_string(item.id) + ": " + file.error);
    for (bool resource : {false, true}) {
      const testsupport::SleuthkitFork& theirs = resource ? file.rsrc : file.data;
      ListedFork& fork = resource ? item.rsrc : item.data;
      fork.logicalSize = theirs.logicalSize;
      for (const testsupport::SleuthkitRun& run : theirs.runs)
        fork.extents.push_back({UInt32(run.firstBlock), UInt32(run.blockCount)});
      // An empty fork has no bytes to read and keeps its default contentHash.
      if (fork.logicalSize == 0) continue;
      const std::string bytes = testsupport::ReadSleuthkitFork(image, sectorOffset, blockSize, theirs);
      // Checks sleuthkit against itself: the bytes its runs lead to must make up the size it
      // states, or the listing would be no reliable answer.
      if (bytes.size() != fork.logicalSize)
        return Fail(problem, "sleuthkit's blocks hold " + std::to_string(bytes.size()) + " bytes of " +
                                 std::to_string(item.id));
      fork.contentHash = ContentHash(bytes);
    }
  }
  return true;
}

bool ListWithHfsutils(const std::string& image, UInt64 partitionOffset, UInt64 partitionBytes,
                      std::vector<ListedItem>* items, std::string* problem) {
  items->clear();
  testsupport::TempDir scratch("hfs-listing");
  // hfsutils works on a copy that holds the partition alone, so the volume begins at byte 0 and
  // anything written while it is mounted stays out of the fixture.
  const std::string copy = scratch / "copy.img";
  {
    std::vector<UInt8> bytes(partitionBytes);
    if (!ReadImage(image, partitionOffset, bytes.data(), bytes.size())) return Fail(problem, "cannot read " + image);
    testsupport::WriteFile(copy, bytes);
  }
  hfstest::Hfsutils hfs(copy);
  if (!hfs.ok()) return Fail(problem, "hmount failed on " + image);
  ListedItem root;
  root.id = kHFSRootFolderID;
  root.parentID = kHFSRootParentID;
  root.name = Widen(HfsVolumeName(hfs.Run({"hvol"}).out));
  items->push_back(root);
  testsupport::RunResult ls = hfs.Run({"hls", "-R", "-a", "-i", "-l"});
  std::vector<HlsEntry> entries;
  if (ls.exitCode != 0) return Fail(problem, "hls failed: " + ls.err);
  if (!ParseHls(ls.out, &entries, problem)) return false;
  // Keys have the form of hls's headings, with a ':' at both ends, so folderPath can be looked up
  // directly: ":" and "Docs" give ":Docs:".
  std::map<std::string, UInt32> idOfFolder = {{":", kHFSRootFolderID}};
  std::vector<std::string> files;
  // Folders are gathered in a pass of their own, so an entry finds its parent whatever order the
  // headings come in.
  for (const HlsEntry& e : entries)
    if (e.folder) idOfFolder[e.folderPath + e.name + ":"] = e.id;
  for (const HlsEntry& e : entries)
    if (!e.folder) files.push_back(e.folderPath + e.name);
  std::map<std::string, std::pair<std::string, std::string>> forks = hfs.CopyAllForks(files);

  // The extents from our volume model on the same bytes.
  std::map<UInt32, std::pair<std::vector<ListedExtent>, std::vector<ListedExtent>>> extentsOf;
  {
    PartitionVolume model(copy, 0, partitionBytes);
    ZIOBTree* catalog = nullptr;
    ZIOBTree* extents = nullptr;
    if (!model.get() || model.get()->GetCatalogTree(&catalog, nullptr) != noErr ||
        model.get()->GetExtentsTree(&extents, nullptr) != noErr)
      return Fail(problem, "our volume model cannot open " + image);
    TreePosition position;
    UInt8* record = nullptr;
    UInt32 length = 0;
    // The walk stops at any error, and the end of the tree is one. A file missed by an early stop
    // is noticed below, when its ID has no extents.
    for (OSErr e = catalog->FirstLeafRecord(&position, &record, &length, false); e == noErr;
         e = catalog->NextRecord(&position, &record, &length)) {
      const UInt8* data = nullptr;
      UInt32 dataLength = 0;
      // Skips folders and threads. The length is checked before the type, as a short record would
      // not hold the fields read next.
      if (SmallCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < kHFSFileRecordSize ||
          data[kCatalogRecordType] != kCatalogFileRecord)
        continue;
      const UInt32 id = GetBE32(data + kHFSFileID);
      // Keeps the record's bytes apart from the catalog's own storage while the extents tree is
      // being read.
      std::vector<UInt8> copied(record, record + length);
      for (bool resource : {false, true}) {
        Handle list = nullptr;
        NewSmallExtentList(&list, 0);
        if (GetSmallForkExtents(copied.data(), length, extents, resource ? kResourceForkType : kDataForkType, list,
                                false, 0) != noErr) {
          // The list belongs to this loop, so it is disposed of on the failing path as well as
          // after use.
          DisposeHandle(list);
          return Fail(problem, "our volume model cannot list the extents of file " + std::to_string(id));
        }
        (resource ? extentsOf[id].second : extentsOf[id].first) = MergeRuns(ListExtents(list, true));
        DisposeHandle(list);
      }
    }
  }

  for (const HlsEntry& e : entries) {
    ListedItem item;
    item.id = e.id;
    item.kind = e.folder ? kListedFolder : kListedFile;
    item.name = Widen(e.name);
    auto parent = idOfFolder.find(e.folderPath);
    if (parent == idOfFolder.end()) return Fail(problem, "hls lists no folder " + e.folderPath);
    item.parentID = parent->second;
    if (!e.folder) {
      const auto& copied = forks[e.folderPath + e.name];
      // Compares two independent sources: the sizes hls prints and the lengths of the forks hcopy
      // delivered, data first and resource second.
      if (copied.first.size() != e.dataSize || copied.second.size() != e.rsrcSize)
        return Fail(problem, "hcopy gave other sizes than hls for " + e.folderPath + e.name);
      item.data.logicalSize = e.dataSize;
      item.rsrc.logicalSize = e.rsrcSize;
      item.data.contentHash = ContentHash(copied.first);
      item.rsrc.contentHash = ContentHash(copied.second);
      auto found = extentsOf.find(e.id);
      if (found == extentsOf.end()) return Fail(problem, "our volume model has no file " + std::to_string(e.id));
      item.data.extents = found->second.first;
      item.rsrc.extents = found->second.second;
    }
    items->push_back(item);
  }
  return true;
}

namespace {

// Reads the names only, without forks or extents. Any failure gives an empty map, which
// MakeNewfsVolume sees as a missing ID and reports.
std::map<UInt32, std::u16string> HlsNames(const std::string& image, UInt64 partitionOffset, UInt64 partitionBytes) {
  std::map<UInt32, std::u16string> names;
  testsupport::TempDir scratch("hfs-names");
  const std::string copy = scratch / "copy.img";
  std::vector<UInt8> bytes(partitionBytes);
  if (!ReadImage(image, partitionOffset, bytes.data(), bytes.size())) return names;
  testsupport::WriteFile(copy, bytes);
  hfstest::Hfsutils hfs(copy);
  std::vector<HlsEntry> entries;
  if (!hfs.ok() || !ParseHls(hfs.Run({"hls", "-R", "-a", "-i", "-l"}).out, &entries, nullptr)) return names;
  for (const HlsEntry& e : entries) names[e.id] = Widen(e.name);
  return names;
}

}  // namespace

// ---- damage ------------------------------------------------------------------------

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::kNone: return "None";
    case Damage::kCatalogHeaderZeroed: return "CatalogHeaderZeroed";
    case Damage::kIndexNodesZeroed: return "IndexNodesZeroed";
    case Damage::kExtentsHeaderZeroed: return "ExtentsHeaderZeroed";
    case Damage::kPrimaryCatalogSizeInconsistent: return "PrimaryCatalogSizeInconsistent";
    case Damage::kAlternateDisagrees: return "AlternateDisagrees";
    case Damage::kLeafNodesZeroed: return "LeafNodesZeroed";
    case Damage::kBothCatalogFieldsCorrupted: return "BothCatalogFieldsCorrupted";
    case Damage::kFolderReservedID: return "FolderReservedID";
    case Damage::kCatalogTenthZeroed: return "CatalogTenthZeroed";
    case Damage::kCatalogHalfZeroed: return "CatalogHalfZeroed";
    case Damage::kCatalogRandomBytes: return "CatalogRandomBytes";
    case Damage::kFileFieldsRandom: return "FileFieldsRandom";
    case Damage::kExtentsFileZeroed: return "ExtentsFileZeroed";
    case Damage::kLeafChainLoops: return "LeafChainLoops";
    case Damage::kPrimaryHeaderZeroed: return "PrimaryHeaderZeroed";
  }
  return "?";
}

namespace {

// The catalog records of a leaf node, as LostRecord entries.
void CatalogRecordsOf(const std::vector<UInt8>& node, UInt32 nodeSize, bool hfsPlus, std::vector<LostRecord>* out) {
  const UInt8* b = node.data();
  // A failed ReadNode gives an empty vector, so the size is compared before the layout check
  // touches the bytes. A node with an unusable layout adds no records.
  if (node.size() != nodeSize || CheckNodeLayout(b, nodeSize) != noErr) return;
  for (UInt16 i = 0; i < NodeRecordCount(b); ++i) {
    // A record ends where the next one starts. The offset after the last record is that of the
    // free space, so i + 1 is valid for the last one too.
    const UInt32 start = NodeOffset(b, nodeSize, i), end = NodeOffset(b, nodeSize, i + 1u);
    const UInt8* key = b + start;
    const UInt32 keySize = hfsPlus ? LargeKeySize(key) : SmallKeySize(key);
    // At least two bytes must follow the key, because the type is read from them before any other
    // length is known.
    if (start + keySize + 2 > end) continue;
    const UInt8* data = key + keySize;
    const UInt32 dataLength = end - start - keySize;
    LostRecord lost;
    // The type is a 16-bit number in HFS Plus but a single byte in HFS.
    lost.type = hfsPlus ? GetBE16(data + kCatalogRecordType) : data[kCatalogRecordType];
    const UInt32 keyParent = GetBE32(key + (hfsPlus ? UInt32(kHFSPlusCatalogKeyParentID) : UInt32(kHFSCatalogKeyParentID)));
    switch (lost.type) {
      case kCatalogFolderRecord:
        if (dataLength < (hfsPlus ? UInt32(kHFSPlusFolderRecordSize) : UInt32(kHFSFolderRecordSize))) continue;
        lost.id = GetBE32(data + (hfsPlus ? UInt32(kHFSPlusFolderID) : UInt32(kHFSFolderID)));
        break;
      case kCatalogFileRecord:
        if (dataLength < (hfsPlus ? UInt32(kHFSPlusFileRecordSize) : UInt32(kHFSFileRecordSize))) continue;
        lost.id = GetBE32(data + (hfsPlus ? UInt32(kHFSPlusFileID) : UInt32(kHFSFileID)));
        break;
      case kCatalogFolderThreadRecord:
      case kCatalogFileThreadRecord:
        // A thread is filed under the item's own ID, in the key field that holds the parent's ID
        // for folder and file records.
        lost.id = keyParent;
        break;
      default:
        continue;
    }
    out->push_back(lost);
  }
}

// The catalog's leaves in the order of their chain; more than one.
bool CatalogLeaves(const FixtureVolume& v, std::vector<UInt32>* leaves, std::string* problem) {
  std::vector<UInt8> header = ReadNode(v, v.catalog, 0);
  if (header.empty()) return Fail(problem, "cannot read the catalog header");
  leaves->clear();
  // Follows the forward links from the first leaf. A link of 0 ends the chain, and the limit on
  // the count ends one that runs in a circle.
  for (UInt32 n = GetBE32(header.data() + kHeaderRecordOffset + kHdrFirstLeafNode);
       n != 0 && n < v.catalog.totalNodes && leaves->size() < v.catalog.totalNodes;) {
    leaves->push_back(n);
    std::vector<UInt8> node = ReadNode(v, v.catalog, n);
    if (node.empty()) return Fail(problem, "cannot read leaf " + std::to_string(n));
    n = NodeForwardLink(node.data());
  }
  // Damage to a single leaf would take the whole catalog with it, so callers are told when there
  // are not at least two.
  return leaves->size() >= 2 || Fail(problem, "the catalog has one leaf");
}

// Reads one header sector, lets the callback change it and writes it back. The position counts
// from VolumeOffset(), so in a wrapper it is the embedded volume's header that changes.
bool RewriteHeader(const FixtureVolume& v, bool alternate, const std::function<void(UInt8*)>& change) {
  const UInt64 at = v.VolumeOffset() + (alternate ? AlternateHeaderOffset(v.volumeBytes) : kHFSHeaderOffset);
  UInt8 sector[512];
  if (!ReadImage(v.image, at, sector, sizeof sector)) return false;
  change(sector);
  return WriteImage(v.image, at, sector, sizeof sector);
}

}  // namespace

// Edits the image of v in place, so v should be a copy from MakeFixtureVolume. Nodes are found
// through the recorded layout, which stays usable when the headers on disk do not. After a failure
// the image may be partly changed.
bool ApplyDamage(const FixtureVolume& v, Damage damage, DamageReport* report, std::string* problem) {
  *report = DamageReport();
  switch (damage) {
    case Damage::kNone:
      return true;
    case Damage::kCatalogHeaderZeroed:
      report->zeroedNodes.push_back(0);
      return ZeroNode(v, v.catalog, 0) || Fail(problem, "cannot zero the catalog header");
    case Damage::kExtentsHeaderZeroed:
      // The number is that of a node in the extents tree, while the other cases list catalog nodes
      // here.
      report->zeroedNodes.push_back(0);
      return ZeroNode(v, v.extents, 0) || Fail(problem, "cannot zero the extents header");
    case Damage::kIndexNodesZeroed: {
      for (UInt32 n = 1; n < v.catalog.totalNodes; ++n) {
        std::vector<UInt8> node = ReadNode(v, v.catalog, n);
        if (node.empty()) return Fail(problem, "cannot read catalog node " + std::to_string(n));
        // Leaves have height 1, so index nodes start at 2. The record count passes over nodes that
        // are marked as index nodes but hold nothing.
        if (NodeKind(node.data()) == kBTIndexNode && NodeHeight(node.data()) >= 2 && NodeRecordCount(node.data())) {
          if (!ZeroNode(v, v.catalog, n)) return Fail(problem, "cannot zero node " + std::to_string(n));
          report->zeroedNodes.push_back(n);
        }
      }
      return !report->zeroedNodes.empty() || Fail(problem, "the catalog has no index node");
    }
    case Damage::kCatalogTenthZeroed:
    case Damage::kCatalogHalfZeroed: {
      const UInt32 step = damage == Damage::kCatalogTenthZeroed ? 10 : 2;
      // A step of 10 takes nodes 1, 11, 21 and so on, and a step of 2 the odd ones. Node 0 is
      // spared, so the header stays readable.
      for (UInt32 n = 1; n < v.catalog.totalNodes; n += step) {
        // The records are read before the node is cleared, since afterwards there would be nothing
        // to report.
        CatalogRecordsOf(ReadNode(v, v.catalog, n), v.catalog.nodeSize, v.hfsPlus, &report->lost);
        if (!ZeroNode(v, v.catalog, n)) return Fail(problem, "cannot zero node " + std::to_string(n));
        report->zeroedNodes.push_back(n);
      }
      return true;
    }
    case Damage::kCatalogRandomBytes: {
      // The seed is fixed, and the standard defines this generator's output, so each run damages
      // the same bytes.
      std::mt19937 random(20261215);
      for (UInt32 n = 1; n < v.catalog.totalNodes; n += 5) {
        std::vector<UInt8> node = ReadNode(v, v.catalog, n);
        if (node.empty()) return Fail(problem, "cannot read catalog node " + std::to_string(n));
        // Counts the node's records as lost although only a quarter of its bytes is overwritten.
        // Some may survive, so the report is an outer limit.
        CatalogRecordsOf(node, v.catalog.nodeSize, v.hfsPlus, &report->lost);
        const UInt32 span = v.catalog.nodeSize / 4;
        // The range leaves room for the whole span: in a node of 4096 bytes, at is at most 3071
        // and the 1024 bytes end within the node.
        const UInt32 at = UInt32(random() % (v.catalog.nodeSize - span));
        for (UInt32 i = 0; i < span; i++) node[at + i] = UInt8(random());
        if (!TreeBytes(v, v.catalog, UInt64(n) * v.catalog.nodeSize, node.data(), node.size(), true))
          return Fail(problem, "cannot write node " + std::to_string(n));
        report->zeroedNodes.push_back(n);
      }
      return true;
    }
    case Damage::kFileFieldsRandom: {
      // The byte ranges of a file record that random bytes replace.
      struct Span {
        UInt32 from, to;
      };
      // The record type, the ID and the extents lie outside these ranges. In HFS Plus the first 16
      // bytes of a fork hold its sizes and the extents follow them, so the data can still be
      // located.
      const std::vector<Span> spans =
          v.hfsPlus ? std::vector<Span>{{kHFSPlusFileFlags, kHFSPlusFileID},
                                        {kHFSPlusFileCreateDate, kHFSPlusFileDataFork},
                                        {kHFSPlusFileDataFork, kHFSPlusFileDataFork + 16},
                                        {kHFSPlusFileResourceFork, kHFSPlusFileResourceFork + 16}}
                    : std::vector<Span>{{kHFSFileDataLogicalSize, kHFSFileRsrcStartBlock},
                                        {kHFSFileRsrcLogicalSize, kHFSFileDataExtents}};
      std::mt19937 random(20261216);
      UInt32 files = 0;
      for (UInt32 n = 1; n < v.catalog.totalNodes; n++) {
        std::vector<UInt8> node = ReadNode(v, v.catalog, n);
        if (node.empty()) return Fail(problem, "cannot read catalog node " + std::to_string(n));
        UInt8* b = node.data();
        if (CheckNodeLayout(b, v.catalog.nodeSize) != noErr || NodeKind(b) != kBTLeafNode) continue;
        bool changed = false;
        for (UInt16 i = 0; i < NodeRecordCount(b); ++i) {
          const UInt32 start = NodeOffset(b, v.catalog.nodeSize, i), end = NodeOffset(b, v.catalog.nodeSize, i + 1u);
          const UInt32 keySize = v.hfsPlus ? LargeKeySize(b + start) : SmallKeySize(b + start);
          UInt8* data = b + start + keySize;
          // Becomes 0 when the key runs past the record's end, where the plain unsigned
          // subtraction would give a huge length.
          const UInt32 length = end > start + keySize ? end - start - keySize : 0;
          const UInt16 type = v.hfsPlus ? (length >= 2 ? GetBE16(data) : 0) : (length >= 1 ? data[0] : 0);
          const UInt32 size = v.hfsPlus ? UInt32(kHFSPlusFileRecordSize) : UInt32(kHFSFileRecordSize);
          // The counter moves only when the earlier tests have found a whole file record. The
          // first, third and fifth file are damaged and those between them kept.
          if (type != kCatalogFileRecord || length < size || files++ % 2) continue;
          // The ID is noted before the random one may replace it.
          report->lost.push_back({kCatalogFileRecord, GetBE32(data + (v.hfsPlus ? UInt32(kHFSPlusFileID) : UInt32(kHFSFileID)))});
          for (const Span& span : spans)
            for (UInt32 at = span.from; at < span.to; at++) data[at] = UInt8(random());
          // Every eighth file of HFS Plus a random ID too (from 2^28 to
          // 2^30): IDs far above the others', which bound nothing.
          if (v.hfsPlus && files % 16 == 1) PutBE32(data + kHFSPlusFileID, UInt32(random() % (3u << 28)) + (1u << 28));
          changed = true;
        }
        if (changed && !TreeBytes(v, v.catalog, UInt64(n) * v.catalog.nodeSize, node.data(), node.size(), true))
          return Fail(problem, "cannot write node " + std::to_string(n));
      }
      return files > 0 ? true : Fail(problem, "no file record");
    }
    case Damage::kLeafChainLoops: {
      std::vector<UInt32> leaves;
      if (!CatalogLeaves(v, &leaves, problem)) return false;
      // With two leaves the middle index would be that of the last one, and no leaf would be cut
      // off behind it.
      if (leaves.size() < 3) return Fail(problem, "the catalog has no middle leaf");
      std::vector<UInt8> middle = ReadNode(v, v.catalog, leaves[leaves.size() / 2]);
      if (middle.empty()) return Fail(problem, "cannot read the middle leaf");
      // A walk along the chain now returns to the first leaf and never reaches those after the
      // middle. Their records are untouched, so nothing is reported lost.
      PutBE32(middle.data() + kNodeForwardLink, leaves.front());
      return TreeBytes(v, v.catalog, UInt64(leaves[leaves.size() / 2]) * v.catalog.nodeSize, middle.data(),
                       middle.size(), true) ||
             Fail(problem, "cannot write the middle leaf");
    }
    case Damage::kPrimaryHeaderZeroed:
      return RewriteHeader(v, false, [](UInt8* h) { std::memset(h, 0, 512); }) ||
             Fail(problem, "cannot zero the primary header");
    case Damage::kExtentsFileZeroed:
      for (UInt32 n = 0; n < v.extents.totalNodes; n++)
        if (!ZeroNode(v, v.extents, n)) return Fail(problem, "cannot zero extents node " + std::to_string(n));
      return true;
    case Damage::kLeafNodesZeroed: {
      std::vector<UInt32> leaves;
      if (!CatalogLeaves(v, &leaves, problem)) return false;
      // Takes the second, fifth, eighth leaf and so on. The first is spared because it holds the
      // root folder's record, which has the lowest key in the catalog.
      for (size_t i = 1; i < leaves.size(); i += 3) {
        CatalogRecordsOf(ReadNode(v, v.catalog, leaves[i]), v.catalog.nodeSize, v.hfsPlus, &report->lost);
        if (!ZeroNode(v, v.catalog, leaves[i])) return Fail(problem, "cannot zero a leaf");
        report->zeroedNodes.push_back(leaves[i]);
      }
      return true;
    }
    case Damage::kPrimaryCatalogSizeInconsistent:
      return RewriteHeader(v, false,
                           [&](UInt8* h) {
                             if (v.hfsPlus) {
                               HFSPlusVolumeHeader vh;
                               DecodeVolumeHeader(h, &vh);
                               // Size and block count grow together, so the two fields still fit
                               // each other but claim one block more than the catalog file has.
                               vh.catalogFile.logicalSize += vh.blockSize;
                               vh.catalogFile.totalBlocks += 1;
                               EncodeVolumeHeader(vh, h);
                             } else {
                               HFSMasterDirectoryBlock mdb;
                               DecodeMasterDirectoryBlock(h, &mdb);
                               mdb.drCTFlSize += mdb.drAlBlkSiz;
                               EncodeMasterDirectoryBlock(mdb, h);
                             }
                           }) ||
             Fail(problem, "cannot rewrite the primary header");
    case Damage::kAlternateDisagrees:
      return RewriteHeader(v, true,
                           [&](UInt8* h) {
                             if (v.hfsPlus) {
                               HFSPlusVolumeHeader vh;
                               DecodeVolumeHeader(h, &vh);
                               // Moves the alternate header's idea of the catalog by one block.
                               // The primary header keeps the right value.
                               vh.catalogFile.extents[0].startBlock += 1;
                               EncodeVolumeHeader(vh, h);
                             } else {
                               HFSMasterDirectoryBlock mdb;
                               DecodeMasterDirectoryBlock(h, &mdb);
                               mdb.drCTExtRec[0].startBlock += 1;
                               EncodeMasterDirectoryBlock(mdb, h);
                             }
                           }) ||
             Fail(problem, "cannot rewrite the alternate header");
    case Damage::kFolderReservedID: {
      // The first folder (not the root) that holds an item.
      UInt32 folder = 0;
      // Uses the listing to find the lowest-numbered folder that has contents, so its children are
      // left naming an ID that no folder record carries.
      for (const ListedItem& item : v.items)
        if (item.parentID > kHFSRootFolderID && (folder == 0 || item.parentID < folder)) folder = item.parentID;
      if (folder == 0) return Fail(problem, "no folder holds an item");
      const UInt32 idOffset = v.hfsPlus ? UInt32(kHFSPlusFolderID) : UInt32(kHFSFolderID);
      for (UInt32 n = 1; n < v.catalog.totalNodes; ++n) {
        std::vector<UInt8> node = ReadNode(v, v.catalog, n);
        UInt8* b = node.data();
        if (node.empty() || CheckNodeLayout(b, v.catalog.nodeSize) != noErr || NodeKind(b) != kBTLeafNode) continue;
        for (UInt16 i = 0; i < NodeRecordCount(b); ++i) {
          const UInt32 start = NodeOffset(b, v.catalog.nodeSize, i), end = NodeOffset(b, v.catalog.nodeSize, i + 1u);
          const UInt32 keySize = v.hfsPlus ? LargeKeySize(b + start) : SmallKeySize(b + start);
          // The whole ID field must lie inside the record before it is read and replaced.
          if (start + keySize + idOffset + 4 > end) continue;
          UInt8* data = b + start + keySize;
          const UInt16 type = v.hfsPlus ? GetBE16(data + kCatalogRecordType) : data[kCatalogRecordType];
          if (type != kCatalogFolderRecord || GetBE32(data + idOffset) != folder) continue;
          PutBE32(data + idOffset, kDamagedFolderReservedID);
          if (!TreeBytes(v, v.catalog, UInt64(n) * v.catalog.nodeSize, b, node.size(), true))
            return Fail(problem, "cannot write catalog node " + std::to_string(n));
          // Only the folder record is reported. Its thread is still there, which
          // ExpectedAfterDamage turns into an entry of another kind.
          report->lost.push_back({kCatalogFolderRecord, folder});
          return true;
        }
      }
      return Fail(problem, "no folder record for folder " + std::to_string(folder));
    }
    case Damage::kBothCatalogFieldsCorrupted: {
      // Sizes no fork has and a first extent past the volume's end.
      auto corrupt = [&](UInt8* h) {
        if (v.hfsPlus) {
          HFSPlusVolumeHeader vh;
          DecodeVolumeHeader(h, &vh);
          vh.catalogFile.logicalSize = 0x7123456789ull;
          vh.catalogFile.totalBlocks = 0xFFFFFFF0u;
          vh.catalogFile.extents[0].startBlock = vh.totalBlocks + 17;
          vh.catalogFile.extents[0].blockCount = 0xFFFFFF00u;
          EncodeVolumeHeader(vh, h);
        } else {
          HFSMasterDirectoryBlock mdb;
          DecodeMasterDirectoryBlock(h, &mdb);
          mdb.drCTFlSize = 0xFFFFFF00u;
          // HFS block numbers have 16 bits, so the sum lies past the volume's end only while the
          // block count is at most 65518; the small volumes made here are far below that.
          mdb.drCTExtRec[0].startBlock = UInt16(mdb.drNmAlBlks + 17);
          mdb.drCTExtRec[0].blockCount = 0xFFF0;
          EncodeMasterDirectoryBlock(mdb, h);
        }
      };
      // Both headers get the same treatment, so neither can correct the other.
      return (RewriteHeader(v, false, corrupt) && RewriteHeader(v, true, corrupt)) ||
             Fail(problem, "cannot rewrite the headers");
    }
  }
  return Fail(problem, "unknown damage");
}

// Derives the entries a scan should give from the undamaged listing and the report. The results
// point into volume.items, so the volume must outlive the map and its listing must stay unchanged.
std::map<UInt32, ExpectedEntry> ExpectedAfterDamage(const FixtureVolume& volume, const DamageReport& report) {
  std::set<UInt32> lostFolder, lostFile, lostThread;
  for (const LostRecord& r : report.lost) {
    if (r.type == kCatalogFolderRecord) lostFolder.insert(r.id);
    if (r.type == kCatalogFileRecord) lostFile.insert(r.id);
    // Threads count for folders only: a lost file thread removes nothing from the expected
    // entries, since the file's own record gives its ID, name and parent.
    if (r.type == kCatalogFolderThreadRecord) lostThread.insert(r.id);
  }
  std::map<UInt32, ExpectedEntry> out;
  for (const ListedItem& item : volume.items) {
    ExpectedEntry e;
    e.id = item.id;
    e.parentID = item.parentID;
    e.name = CleanedName(item.name);
    e.listed = &item;
    if (item.kind == kListedFile) {
      // A file without its record is not expected at all, even when its thread survives.
      if (lostFile.count(item.id)) continue;
      e.kind = kListedFile;
    } else if (!lostFolder.count(item.id)) {
      e.kind = kListedFolder;
    } else if (!lostThread.count(item.id)) {
      // The folder's record is gone but its thread still gives its name and parent, so the entry
      // stays, under a kind of its own.
      e.kind = 3;
    } else {
      continue;
    }
    out[e.id] = e;
  }
  // Placeholders for the parents the surviving records name.
  std::vector<UInt32> parents;
  // The parents are copied out first, so that the placeholders added below are not visited as
  // entries themselves.
  for (const auto& [id, e] : out) parents.push_back(e.parentID);
  for (UInt32 parent : parents)
    if (parent >= kHFSFirstUserCatalogNodeID && !out.count(parent)) {
      // Holds an ID and a kind but no name or listed item. If file 40 names folder 25 and both
      // records of 25 are lost, 25 is added here once, and its other children then find it
      // present.
      ExpectedEntry p;
      p.id = parent;
      p.kind = 7597;
      out[parent] = p;
    }
  return out;
}

}  // namespace scanfix
