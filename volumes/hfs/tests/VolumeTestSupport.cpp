/*
 * Supplies the volume tests with storage to open volumes on and with two independent accounts of
 * what a volume holds. Sparse, in-memory and file-backed stores and devices carry the bytes. One
 * set of helpers takes its facts from the sleuthkit tools; the other asks the volume classes and
 * walks their catalog and extents trees. Both fill the same fact structures, so a test can compare
 * them field by field. CatalogFiles yields the tree positions that ReadForks and ReadHFSDataFork
 * take.
 */
#include "volumes/hfs/tests/VolumeTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <sstream>

#include "formats/HFSFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/SleuthkitForks.h"

namespace voltest {

// ---- stores and devices ------------------------------------------------------

ZIO* FileStore(const std::string& path, bool writable) {
  int fd = ::open(path.c_str(), writable ? O_RDWR : O_RDONLY);
  if (fd < 0) return nullptr;
  return new ZBSDFileIO(fd, true);
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::vector<uint8_t> bytes = testsupport::ReadFile(from);
  if (bytes.empty()) return false;
  testsupport::WriteFile(to, bytes);
  return true;
}

SparseIO::~SparseIO() {
  for (Window& w : fWindows) w.store->Release();
}

// Keeps a reference of its own, given back in the destructor, so the caller may release its store
// right after.
void SparseIO::AddWindow(UInt64 at, ZIO* store) {
  store->Retain();
  fWindows.push_back(Window{at, store});
}

OSErr SparseIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fPosition >= fLength) return eofErr;
  UInt32 n = UInt32(std::min<UInt64>(count, fLength - fPosition));
  // The request starts as zeros and each window then lays its overlap over them, a later window
  // winning where two overlap. At position 100 with n 50, a window of 10 bytes at 120 gives from
  // 120 and to 130: its bytes 0 to 9 land at buffer + 20.
  std::memset(buffer, 0, n);
  for (Window& w : fWindows) {
    UInt64 end = w.at + w.store->GetLength();
    UInt64 from = std::max(fPosition, w.at), to = std::min(fPosition + n, end);
    if (from >= to) continue;
    UInt32 moved = 0;
    if (OSErr err = w.store->ReadAt(static_cast<UInt8*>(buffer) + (from - fPosition), from - w.at,
                                    UInt32(to - from), &moved))
      return err;
  }
  // The position moves after the windows have succeeded, so a failed read leaves it where it was.
  // A read cut off at fLength hands over its bytes and answers eofErr.
  fPosition += n;
  Report(outCount, n);
  return n == count ? OSErr(noErr) : OSErr(eofErr);
}

OSErr SparseIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  for (Window& w : fWindows) {
    // A write has to fit whole inside one window and goes to the first that holds it. Otherwise,
    // as in a gap between windows, the answer is ioErr with nothing written.
    if (fPosition >= w.at && fPosition + count <= w.at + w.store->GetLength()) {
      UInt32 moved = 0;
      OSErr err = w.store->WriteAt(buffer, fPosition - w.at, count, &moved);
      fPosition += moved;
      Report(outCount, moved);
      return err;
    }
  }
  return ioErr;
}

ZIO* SparseIO::NewCopy() {
  auto* copy = new SparseIO(fLength);
  // The copy shares the window stores, so a write through one is seen by the other; the position
  // is not carried over.
  for (Window& w : fWindows) copy->AddWindow(w.at, w.store);
  return copy;
}

MemoryDevice::MemoryDevice(std::vector<UInt8> bytes, SInt32 blockSize) : fBytes(std::move(bytes)) {
  fBlockSize = blockSize;
  fBlockCount = fBytes.size() / UInt64(blockSize);
  fDeviceKind = kBlockedDeviceKindDiskImage;
}

OSErr MemoryDevice::Clone(ZBlockedDevice** outDevice) {
  *outDevice = new MemoryDevice(fBytes, fBlockSize);
  return noErr;
}

OSErr MemoryDevice::ReadSector512(void* buffer, UInt64 sector) {
  // Sectors are 512 bytes whatever fBlockSize is, so sector 3 begins at byte 1536 even on a device
  // of 2048-byte blocks.
  if ((sector + 1) * 512 > fBytes.size()) return eofErr;
  std::memcpy(buffer, fBytes.data() + sector * 512, 512);
  return noErr;
}

OSErr MemoryDevice::ReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  if (outDone) *outDone = 0;
  UInt64 bs = UInt64(fBlockSize);
  // A range past the end is refused whole, with outDone left at 0; the limit is the byte length,
  // not fBlockCount.
  if ((firstBlock + count) * bs > fBytes.size()) return eofErr;
  std::memcpy(buffer, fBytes.data() + firstBlock * bs, count * bs);
  if (outDone) *outDone = count;
  return noErr;
}

OSErr MemoryDevice::WriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  if (outDone) *outDone = 0;
  UInt64 bs = UInt64(fBlockSize);
  if ((firstBlock + count) * bs > fBytes.size()) return dskFulErr;
  std::memcpy(fBytes.data() + firstBlock * bs, buffer, count * bs);
  if (outDone) *outDone = count;
  return noErr;
}

ZHandleIO* MemoryStore(const std::vector<UInt8>& bytes) {
  auto* store = new ZHandleIO(0);
  UInt32 moved = 0;
  if (!bytes.empty()) store->WriteAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  return store;
}

std::vector<UInt8> StoreBytes(ZIO* store) {
  std::vector<UInt8> bytes(store->GetLength());
  UInt32 moved = 0;
  if (!bytes.empty()) store->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  return bytes;
}

// ---- what the independent readers say -----------------------------------------

namespace {

// From "Block Range: 0 - 999" the label "Block Range:" yields "0 - 999". The first occurrence
// counts, and a missing label gives an empty string, which Number turns into 0.
std::string After(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return std::string();
  at += label.size();
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return text.substr(at, text.find('\n', at) - at);
}

// The conversion stops at the first character that is no digit, so trailing words are dropped; a
// text that does not begin with a number makes stoul throw.
UInt32 Number(const std::string& text) { return text.empty() ? 0 : UInt32(std::stoul(text)); }

// The sleuthkit programs count this offset in sectors; for a volume at the start of the image the
// option is left out.
std::vector<std::string> OffsetArgs(UInt64 sectorOffset) {
  if (sectorOffset == 0) return {};
  return {"-o", std::to_string(sectorOffset)};
}

std::vector<std::string> Command(std::vector<std::string> head, UInt64 offset, std::vector<std::string> tail) {
  for (const std::string& a : OffsetArgs(offset)) head.push_back(a);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Nineteen characters hold "YYYY-MM-DD hh:mm:ss"; cutting there drops what follows, such as a time
// zone, and leaves the form DateText writes.
std::string DateOf(const std::string& text) { return text.substr(0, 19); }

}  // namespace

VolumeFacts Fsstat(const std::string& image, UInt64 sectorOffset) {
  std::string out = testsupport::Run(Command({"fsstat", "-f", "hfs"}, sectorOffset, {image})).out;
  VolumeFacts f;
  f.name = After(out, "Volume Name:");
  f.created = DateOf(After(out, "Creation Date:"));
  f.modified = DateOf(After(out, "Last Written Date:"));
  f.files = Number(After(out, "Number of files:"));
  f.folders = Number(After(out, "Number of folders:"));
  f.blockSize = Number(After(out, "Allocation Block Size:"));
  std::string range = After(out, "Block Range:");
  // The range names the last block, counted from 0: "0 - 999" gives 999 + 1 = 1000 blocks.
  if (range.find(" - ") != std::string::npos) f.totalBlocks = Number(range.substr(range.find(" - ") + 3)) + 1;
  f.freeBlocks = Number(After(out, "Number of Free Blocks:"));
  return f;
}

std::vector<ListedFile> Fls(const std::string& image, UInt64 sectorOffset) {
  std::string out = testsupport::Run(Command({"fls", "-f", "hfs", "-r", "-p"}, sectorOffset, {image})).out;
  std::vector<ListedFile> files;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // Regular files and symbolic links are kept. Their prefix is 4 characters long, so the inode
    // number lies between column 4 and the first colon, and the path follows the tab after it; a
    // colon in the path does no harm.
    if (line.rfind("r/r ", 0) != 0 && line.rfind("l/l ", 0) != 0) continue;
    size_t colon = line.find(':');
    ListedFile f;
    f.inode = UInt32(std::stoul(line.substr(4, colon - 4)));
    f.path = line.substr(line.find('\t', colon) + 1);
    if (f.inode >= kHFSFirstUserCatalogNodeID) files.push_back(f);
  }
  return files;
}

::testing::AssertionResult SleuthkitForks(const std::string& image, const std::vector<UInt32>& inodes,
                                          UInt64 sectorOffset, UInt64 blockSize, std::map<UInt32, ForkFacts>* facts) {
  std::map<uint32_t, testsupport::SleuthkitFile> files;
  std::string problem;
  if (!testsupport::ListSleuthkitForks(image, sectorOffset, inodes, &files, &problem))
    return ::testing::AssertionFailure() << problem;
  auto blocks = [](const testsupport::SleuthkitFork& fork) {
    const std::vector<uint64_t> all = testsupport::SleuthkitBlocks(fork);
    return std::vector<UInt32>(all.begin(), all.end());
  };
  for (const auto& [inode, file] : files) {
    if (!file.error.empty()) return ::testing::AssertionFailure() << "sleuthkit on " << inode << ": " << file.error;
    ForkFacts& f = (*facts)[inode];
    f.dataSize = file.data.logicalSize;
    f.rsrcSize = file.rsrc.logicalSize;
    f.dataBlocks = blocks(file.data);
    f.rsrcBlocks = blocks(file.rsrc);
    f.data = testsupport::ReadSleuthkitFork(image, sectorOffset, blockSize, file.data);
  }
  return ::testing::AssertionSuccess();
}

std::string DateText(UInt32 seconds1904) {
  if (seconds1904 == 0) return "0000-00-00 00:00:00";
  // 2082844800 seconds lie between the start of 1904 and that of 1970, so that value gives
  // midnight at the start of 1970. The 64-bit subtraction lets earlier dates turn negative instead
  // of wrapping.
  time_t t = time_t(SInt64(seconds1904) - 2082844800LL);
  struct tm tm;
  gmtime_r(&t, &tm);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

VolumeFacts VolumeFactsOf(ZHFSPlusVolume* volume) {
  VolumeFacts f;
  Str255 name;
  if (volume->GetName(name) == noErr) f.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  UInt32 created = 0, modified = 0;
  volume->GetDates(&created, &modified);
  f.created = DateText(created);
  f.modified = DateText(modified);
  volume->GetFileCount(&f.files);
  volume->GetFolderCount(&f.folders);
  UInt64 start = 0;
  volume->GetGeometry(&f.blockSize, &start, &f.totalBlocks, &f.freeBlocks);
  return f;
}

std::map<UInt32, TreePosition> CatalogFiles(ZMacFsVolume* volume) {
  std::map<UInt32, TreePosition> files;
  ZIOBTree* tree = nullptr;
  if (volume->GetCatalogTree(&tree, nullptr) != noErr) return files;
  bool large = volume->IsHFSPlus();
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  // Visits the leaf records until an error, the end of the tree among them, stops the loop; what
  // was found up to then is returned.
  for (OSErr err = tree->FirstLeafRecord(&position, &record, &length, false); err == noErr;
       err = tree->NextRecord(&position, &record, &length)) {
    const UInt8* data = nullptr;
    UInt32 dataLength = 0;
    if (large) {
      // Twelve bytes reach just past the file ID, 4 bytes at offset 8 in an HFS Plus record; in
      // the HFS record below it is 4 bytes at offset 20, hence 24. Shorter records and those that
      // yield no data are passed over.
      if (LargeCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < 12) continue;
      if (GetBE16(data) == kCatalogFileRecord) files[GetBE32(data + kHFSPlusFileID)] = position;
    } else {
      if (SmallCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < 24) continue;
      if (data[0] == kCatalogFileRecord) files[GetBE32(data + kHFSFileID)] = position;
    }
  }
  return files;
}

namespace {

// Frees the extent list on each way out, including the early returns on errors.
struct ListHandle {
  Handle h = nullptr;
  ~ListHandle() {
    if (h) DisposeHandle(h);
  }
};

}  // namespace

::testing::AssertionResult ReadForks(ZHFSPlusVolume* volume, TreePosition position, ForkFacts* facts) {
  ZIOBTree* catalog = nullptr;
  ZIOBTree* extents = nullptr;
  if (OSErr err = volume->GetCatalogTree(&catalog, nullptr)) return ::testing::AssertionFailure() << "catalog " << err;
  if (OSErr err = volume->GetExtentsTree(&extents, nullptr)) return ::testing::AssertionFailure() << "extents " << err;
  ZIO* blocks = nullptr;
  if (OSErr err = volume->GetAllocationBlockIO(&blocks, true))
    return ::testing::AssertionFailure() << "allocation blocks " << err;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (OSErr err = catalog->GetRecord(position, &record, &length, false))
    return ::testing::AssertionFailure() << "record " << err;
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  LargeCatalogRecordData(record, length, &data, &dataLength);
  // Both sizes are taken before the loop goes back into the catalog tree, and the record pointer
  // is not used after that.
  facts->dataSize = GetBE64(data + kHFSPlusFileDataFork + kForkLogicalSize);
  facts->rsrcSize = GetBE64(data + kHFSPlusFileResourceFork + kForkLogicalSize);
  UInt32 blockSize = volume->GetBlockSize();
  for (UInt8 fork : {kDataForkType, kResourceForkType}) {
    ListHandle list;
    NewLargeExtentList(&list.h, 0);
    if (OSErr err = GetLargeForkExtentsAt(catalog, extents, position, fork, list.h, true, blockSize))
      return ::testing::AssertionFailure() << "fork extents " << err;
    std::vector<UInt32>& out = fork == kDataForkType ? facts->dataBlocks : facts->rsrcBlocks;
    out.clear();
    std::string bytes;
    for (UInt32 i = 0; i < GetLargeExtentCount(list.h); ++i) {
      LargeExtentPair pair = GetLargeExtents(list.h)[i];
      for (UInt32 b = 0; b < pair.blockCount; ++b) out.push_back(pair.startBlock + b);
      if (fork != kDataForkType) continue;
      std::string run(size_t(pair.blockCount) * blockSize, '\0');
      UInt32 moved = 0;
      if (OSErr err = blocks->ReadAt(run.data(), UInt64(pair.startBlock) * blockSize, UInt32(run.size()), &moved))
        return ::testing::AssertionFailure() << "reading blocks " << err;
      bytes += run;
    }
    // Extents cover whole blocks, so the end is cut to the logical size: two blocks of 4096 read
    // for 5000 bytes keep 5000 of 8192.
    if (fork == kDataForkType) facts->data = bytes.substr(0, facts->dataSize);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReadHFSDataFork(ZHFSVolume* volume, TreePosition position, std::string* data) {
  ZIOBTree* catalog = nullptr;
  ZIOBTree* extents = nullptr;
  if (OSErr err = volume->GetCatalogTree(&catalog, nullptr)) return ::testing::AssertionFailure() << "catalog " << err;
  if (OSErr err = volume->GetExtentsTree(&extents, nullptr)) return ::testing::AssertionFailure() << "extents " << err;
  ZIO* blocks = nullptr;
  if (OSErr err = volume->GetAllocationBlockIO(&blocks, true))
    return ::testing::AssertionFailure() << "allocation blocks " << err;
  UInt32 blockSize = 0, total = 0;
  UInt64 first = 0;
  volume->GetGeometry(&blockSize, &first, &total, nullptr);
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (OSErr err = catalog->GetRecord(position, &record, &length, false))
    return ::testing::AssertionFailure() << "record " << err;
  const UInt8* fields = nullptr;
  UInt32 fieldsLength = 0;
  SmallCatalogRecordData(record, length, &fields, &fieldsLength);
  UInt32 size = GetBE32(fields + kHFSFileDataLogicalSize);
  ListHandle list;
  NewSmallExtentList(&list.h, 0);
  if (OSErr err = GetSmallForkExtentsAt(catalog, extents, position, kDataForkType, list.h, true, blockSize))
    return ::testing::AssertionFailure() << "fork extents " << err;
  std::string bytes;
  for (UInt16 i = 0; i < GetSmallExtentCount(list.h); ++i) {
    SmallExtentPair pair = GetSmallExtents(list.h)[i];
    std::string run(size_t(pair.blockCount) * blockSize, '\0');
    UInt32 moved = 0;
    // Offsets count from the first allocation block, where the block store begins, so the start
    // that GetGeometry put into first is not added.
    if (OSErr err = blocks->ReadAt(run.data(), UInt64(pair.startBlock) * blockSize, UInt32(run.size()), &moved))
      return ::testing::AssertionFailure() << "reading blocks " << err;
    bytes += run;
  }
  *data = bytes.substr(0, size);
  return ::testing::AssertionSuccess();
}

Hfsutils::Hfsutils() : fHome("hfshome") {}

// The hfsutils programs remember the current volume in a file under HOME. A home directory of its
// own keeps that state apart from the user's, and lets one Run follow on from the previous one.
testsupport::RunResult Hfsutils::Run(const std::vector<std::string>& argv) const {
  return testsupport::Run(argv, "", {{"HOME", fHome.path()}});
}

}  // namespace voltest
