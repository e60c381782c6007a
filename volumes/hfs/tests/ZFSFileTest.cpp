// Files by FSSpec, FSRef and path on host volumes: naming, opening, space
// reserved by SetLength; the special files of mounted volumes; and B-tree
// files created or opened by FSSpec.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "devices/privileged/PrivateFsClient.h"
#include "formats/BTreeFormat.h"
#include "foundation/ErrnoToOSErr.h"
#include "platform/posix/DarwinErrno.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/CreateBTreeFile.h"
#include "volumes/hfs/ZBSDDirectoryFile.h"
#include "volumes/hfs/ZFSFile.h"

namespace {

constexpr int kReadWrite = 2;  // Darwin's O_RDWR

// The FSSpec of `name` in a host folder (the item need not exist).
FSSpec SpecIn(const std::string& folder, const char* name) {
  FSRef ref;
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr), noErr);
  FSCatalogInfo info{};
  EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr), noErr);
  Str255 pascal;
  pascal[0] = UInt8(std::strlen(name));
  std::memcpy(pascal + 1, name, pascal[0]);
  FSSpec spec{};
  OSErr err = FSMakeFSSpec(info.volume, SInt32(info.nodeID), pascal, &spec);
  EXPECT_TRUE(err == noErr || err == fnfErr) << err;
  return spec;
}

// A length-prefixed copy of the text.
struct Pascal {
  explicit Pascal(const char* text) {
    s[0] = UInt8(std::strlen(text));
    std::memcpy(s + 1, text, s[0]);
  }
  Str255 s;
};

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

UInt64 Allocated(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? UInt64(st.st_blocks) * 512 : 0;
}

TEST(ZFSFile, NamesOpenAndDelete) {
  testsupport::TempDir dir;
  ZFSFileRef file(SpecIn(dir.path(), "first"));
  EXPECT_FALSE(file->Exists());
  ASSERT_EQ(file->Create('TEXT', 'ttxt', 0), noErr);
  EXPECT_TRUE(file->Exists());
  EXPECT_TRUE(PathExists(dir / "first"));

  ASSERT_EQ(file->Open(kReadWrite), noErr);
  EXPECT_TRUE(file->IsWritable());
  UInt32 moved = 0;
  ASSERT_EQ(file->Write("abcdef", 6, &moved), noErr);
  EXPECT_EQ(file->Open(kReadWrite), fBsyErr);
  EXPECT_EQ(file->Delete(), fBsyErr);
  EXPECT_EQ(file->Rename(Pascal("other").s), fBsyErr);
  EXPECT_EQ(file->SetFSSpec(SpecIn(dir.path(), "x")), fBsyErr);
  EXPECT_EQ(file->SetFork(ZFSFile::kResourceFork), fBsyErr);
  // A copy shares the descriptor; dropping it leaves ours open.
  ZIO* copy = nullptr;
  ASSERT_EQ(file->Clone(&copy, false), noErr);
  char bytes[6] = {};
  ASSERT_EQ(copy->ReadAt(bytes, 0, 6, &moved), noErr);
  EXPECT_EQ(std::string(bytes, 6), "abcdef");
  copy->Release();
  EXPECT_TRUE(file->IsOpen());
  ASSERT_EQ(file->Close(), noErr);

  ASSERT_EQ(file->Rename(Pascal("second").s), noErr);
  EXPECT_TRUE(PathExists(dir / "second"));
  FSSpec spec;
  ASSERT_EQ(file->GetFSSpec(&spec), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "second");
  const UniChar third[] = {'t', 'h', 'i', 'r', 'd', 0x2713};
  ASSERT_EQ(file->RenameUnicode(6, third, 0), noErr);
  EXPECT_TRUE(PathExists(dir / "third\xE2\x9C\x93"));
  EXPECT_EQ(testsupport::ReadFile(dir / "third\xE2\x9C\x93").size(), 6u);
  ASSERT_EQ(file->Delete(), noErr);
  EXPECT_FALSE(PathExists(dir / "third\xE2\x9C\x93"));
  EXPECT_FALSE(file->Exists());

  // Without a name, and with a fork that is neither.
  ZFSFile nameless;
  EXPECT_EQ(nameless.Create('TEXT', 'ttxt', 0), paramErr);
  EXPECT_EQ(nameless.Delete(), paramErr);
  EXPECT_EQ(nameless.Open(kReadWrite), paramErr);
  ZFSFile odd(SpecIn(dir.path(), "odd"), 5);
  EXPECT_EQ(odd.Open(kReadWrite), paramErr);
}

TEST(ZFSFile, ResourceForkPathAndDeleteOnDestruction) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "data", std::string("data"));
  // The resource fork is opened as "path/..namedfork/rsrc", which a host
  // file system answers as a path through a file.
  ZFSFile fork((dir / "data").c_str(), ZFSFile::kResourceFork);
  EXPECT_EQ(fork.Open(0), ErrnoToOSErr(darwin::kENOTDIR));
  {
    ZFSFile* doomed = nullptr;
    ASSERT_EQ(ZFSFile::CreateFromPath(&doomed, (dir / "data").c_str(), ZFSFile::kDataFork, false, 0), noErr);
    ZFSFileRef holder(doomed);
    ASSERT_EQ(doomed->Open(0), noErr);
    doomed->SetDeleteOnDestruction(true);
  }
  EXPECT_FALSE(PathExists(dir / "data"));
  ZFSFile* missing = nullptr;
  EXPECT_NE(ZFSFile::CreateFromPath(&missing, (dir / "nothing").c_str(), 0, false, 0), noErr);
  if (missing) missing->Release();
}

TEST(ZFSFile, SetLengthReservesSpace) {
  testsupport::TempDir dir;
  std::string path = dir / "space";
  testsupport::WriteFile(path, std::string());
  ZFSFile file(path.c_str());
  EXPECT_EQ(file.SetLength(10), fnOpnErr);
  ASSERT_EQ(file.Open(kReadWrite), noErr);
  // Plain: exactly the length asked for.
  ASSERT_EQ(file.SetLength(1000), noErr);
  EXPECT_EQ(file.GetLength(), 1000u);
  // Whole allocation: as long as the space the file was given.
  file.SetAllocateWhole(true);
  ASSERT_EQ(file.SetLength(5000), noErr);
  UInt64 allocated = Allocated(path);
  EXPECT_EQ(file.GetLength(), allocated >= 5000 ? allocated : 5000);
  ASSERT_EQ(file.SetPosition(3000), noErr);
  ASSERT_EQ(file.SetLength(10), noErr);  // the allocation already covers it
  EXPECT_EQ(file.GetLength(), std::max<UInt64>(Allocated(path), 10));
  EXPECT_LE(file.GetPosition(), file.GetLength());
  EXPECT_EQ(file.SetLength(0x80000000ull), dskFulErr);
  file.Close();

  // Mode 3: the first write to an empty file takes its space first.
  std::string fresh = dir / "fresh";
  testsupport::WriteFile(fresh, std::string());
  ZFSFile positioned(fresh.c_str());
  positioned.SetPreallocation(123456);
  EXPECT_EQ(positioned.GetPreallocationMode(), ZFSFile::kPreallocateAtPosition);
  ASSERT_EQ(positioned.Open(kReadWrite), noErr);
  UInt32 moved = 0;
  ASSERT_EQ(positioned.Write("0123456789", 10, &moved), noErr);
  EXPECT_EQ(moved, 10u);
  EXPECT_EQ(positioned.GetLength(), 10u);
  positioned.Close();

  ZFSFile readOnly(path.c_str(), ZFSFile::kDataFork, true, 0);
  ASSERT_EQ(readOnly.Open(0), noErr);
  EXPECT_EQ(readOnly.SetLength(100), wrPermErr);

  // Mode 2 wants one run; a host file system cannot promise one, and the
  // file keeps its length rather than growing in several runs.
  std::string contiguous = dir / "contiguous";
  testsupport::WriteFile(contiguous, std::string());
  ZFSFile inOneRun(contiguous.c_str(), ZFSFile::kDataFork, false, ZFSFile::kPreallocateContiguous);
  ASSERT_EQ(inOneRun.Open(kReadWrite), noErr);
  EXPECT_EQ(inOneRun.SetLength(1 << 20), paramErr);
  EXPECT_EQ(inOneRun.GetLength(), 0u);
  EXPECT_EQ(Allocated(contiguous), 0u);
}

TEST(ZBSDDirectoryFile, OnlyTheThreeSpecialFiles) {
  testsupport::ScopedPlatformRoot root;
  bool loadedBefore = PrivateFsIsMounted();
  for (UInt32 id : {1u, 2u, 5u, 7u, 8u}) {
    ZBSDDirectoryFile* file = nullptr;
    EXPECT_EQ(ZBSDDirectoryFile::Create(&file, -1, id), fnfErr) << id;
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(PrivateFsIsMounted(), loadedBefore);  // not touched
  EXPECT_STREQ(ZBSDDirectoryFile::LeafName(3), "extents");
  EXPECT_STREQ(ZBSDDirectoryFile::LeafName(4), "catalog");
  EXPECT_STREQ(ZBSDDirectoryFile::LeafName(6), "alloc");
  // A volume that is not mounted has no special files.
  ZBSDDirectoryFile* file = nullptr;
  EXPECT_NE(ZBSDDirectoryFile::Create(&file, -30000, 4), noErr);
  EXPECT_EQ(file, nullptr);
  PrivateFsUnload();
}

// ---- B-tree files ---------------------------------------------------------------

struct TreeFile {
  OSErr err = noErr;
  UInt8 created = 0xFF;
  std::unique_ptr<ZIOBTree> tree;
};

TreeFile Make(const FSSpec& spec, UInt16 nodeSize, UInt16 growth, bool initialise = false, UInt8 bigKeys = 0,
              UInt8 variableKeys = 0, bool skipCheck = false, ZBTreeRecord* descriptor = nullptr,
              UInt8 openFlags = kReadWrite) {
  TreeFile t;
  ZIOBTree* tree = nullptr;
  t.err = CreateBTreeFile(&tree, descriptor, spec, 'hlvk', 'BTre', openFlags, &t.created, growth, initialise,
                          nodeSize, bigKeys, variableKeys, skipCheck);
  t.tree.reset(tree);
  return t;
}

struct HeaderFields {
  UInt16 nodeSize, maxKeyLength;
  UInt32 totalNodes, freeNodes, attributes;
  UInt8 firstMapByte;
};

HeaderFields Header(const std::string& path) {
  std::vector<uint8_t> b = testsupport::ReadFile(path);
  HeaderFields h{};
  if (b.size() < 512) return h;
  const UInt8* r = b.data() + kHeaderRecordOffset;
  h.nodeSize = GetBE16(r + kHdrNodeSize);
  h.maxKeyLength = GetBE16(r + kHdrMaxKeyLength);
  h.totalNodes = GetBE32(r + kHdrTotalNodes);
  h.freeNodes = GetBE32(r + kHdrFreeNodes);
  h.attributes = GetBE32(r + kHdrAttributes);
  h.firstMapByte = b[kHeaderMapOffset];
  return h;
}

TEST(CreateBTreeFile, NewFilesGetSizesAndAHeader) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    UInt16 nodeSize, growth;
    UInt16 expectedNodeSize;
    UInt32 expectedNodes;
  };
  for (Case c : {Case{"clamped up", 100, 3, 512, 16}, {"growth three", 512, 3, 512, 16},
                 {"large growth", 512, 2000, 512, 1024}, {"clamped down", 40000, 0, 32768, 4},
                 {"rounded down", 4600, 0, 4096, 2}, {"one big node", 8192, 0, 8192, 1},
                 {"sixteen k", 16384, 0, 16384, 4}}) {
    SCOPED_TRACE(c.name);
    FSSpec spec = SpecIn(dir.path(), c.name);
    TreeFile t = Make(spec, c.nodeSize, c.growth);
    ASSERT_EQ(t.err, noErr);
    EXPECT_EQ(t.created, 1);
    ASSERT_TRUE(t.tree);
    EXPECT_EQ(t.tree->GetNodeSize(), c.expectedNodeSize);
    HeaderFields h = Header(dir / c.name);
    EXPECT_EQ(h.nodeSize, c.expectedNodeSize);
    EXPECT_EQ(h.totalNodes, c.expectedNodes);
    EXPECT_EQ(h.freeNodes, c.expectedNodes - 1);
    EXPECT_EQ(h.maxKeyLength, 37);
    EXPECT_EQ(h.firstMapByte, 0x80);
    EXPECT_EQ(testsupport::ReadFile(dir / c.name).size(), UInt64(c.expectedNodes) * c.expectedNodeSize);
    t.tree.reset();
    // Opened again, it is checked and kept.
    TreeFile again = Make(spec, c.nodeSize, c.growth);
    EXPECT_EQ(again.err, noErr);
    EXPECT_EQ(again.created, 0);
  }
}

TEST(CreateBTreeFile, ExistingFilesAreCheckedOrInitialised) {
  testsupport::TempDir dir;
  // A descriptor decides the key forms and the maximum key length.
  FSSpec catalog = SpecIn(dir.path(), "catalog");
  ZLargeCatalogRecord descriptor;
  TreeFile t = Make(catalog, 4096, 8, false, kBTreeKeyChoiceFromDescriptor, kBTreeKeyChoiceFromDescriptor, false,
                    &descriptor);
  ASSERT_EQ(t.err, noErr);
  t.tree.reset();
  HeaderFields h = Header(dir / "catalog");
  EXPECT_EQ(h.maxKeyLength, descriptor.GetMaxKeyLength());
  EXPECT_EQ(h.attributes, UInt32(kBTBigKeysMask | kBTVariableIndexKeysMask));
  EXPECT_EQ(Make(catalog, 4096, 8, false, 0, 1).err, kBTreeErrAttributesDiffer);
  EXPECT_EQ(Make(catalog, 4096, 8, false, 1, 0).err, kBTreeErrAttributesDiffer);
  EXPECT_EQ(Make(catalog, 2048, 8, false, 1, 1).err, kBTreeErrBadNodeSize);
  // Unchecked, the tree opens with the node size it has.
  TreeFile unchecked = Make(catalog, 2048, 8, false, 1, 1, true, &descriptor);
  ASSERT_EQ(unchecked.err, noErr);
  EXPECT_EQ(unchecked.tree->GetNodeSize(), 4096u);
  unchecked.tree.reset();
  // Read-only when asked, after the check.
  TreeFile readOnly = Make(catalog, 4096, 8, false, 1, 1, false, &descriptor, 0);
  ASSERT_EQ(readOnly.err, noErr);
  EXPECT_FALSE(readOnly.tree->IsWritable());
  readOnly.tree.reset();

  // Initialising a 1 MB file with 4 KB nodes makes it 1,024 nodes long.
  testsupport::WriteFile(dir / "big", std::vector<uint8_t>(1 << 20, 0xAB));
  TreeFile initialised = Make(SpecIn(dir.path(), "big"), 4096, 0, true);
  ASSERT_EQ(initialised.err, noErr);
  EXPECT_EQ(initialised.created, 0);
  initialised.tree.reset();
  EXPECT_EQ(testsupport::ReadFile(dir / "big").size(), 4u << 20);
  EXPECT_EQ(Header(dir / "big").totalNodes, 1024u);

  // An existing file of more nodes than a tree may have is refused.
  std::string huge = dir / "huge";
  testsupport::WriteFile(huge, std::string());
  ASSERT_EQ(::truncate(huge.c_str(), 65536 * 512), 0);
  EXPECT_EQ(Make(SpecIn(dir.path(), "huge"), 512, 0, false, 0, 0, true).err, kBTreeErrTooManyNodes);
  // One too short for a node is initialised to the size of a new file.
  testsupport::WriteFile(dir / "tiny", std::string(100, 'x'));
  TreeFile tiny = Make(SpecIn(dir.path(), "tiny"), 4096, 0, true);
  ASSERT_EQ(tiny.err, noErr);
  EXPECT_EQ(Header(dir / "tiny").totalNodes, 2u);
}

}  // namespace
