// The catalog key and record codecs: every leaf record of a volume Mac OS X
// wrote and of one hfsutils wrote decodes to what those volumes hold and
// encodes back to the same bytes; fields sit at their published offsets;
// short, over-long and mistyped records are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "tests/fixtures/TestSupport.h"

namespace {

typedef std::vector<UInt8> Bytes;

// The leaf records of a catalog that starts at `offset` of the image and
// lies in one run, in key order.
std::vector<Bytes> LeafRecords(const Bytes& image, UInt64 offset) {
  std::vector<Bytes> records;
  // The header record lies within the first 512 bytes, so they must be there before the node size
  // is known. An image that is too short gives an empty list, which the callers catch by asserting
  // a minimum number of records.
  if (offset + kBTreeMinNodeSize > image.size()) return records;
  BTreeHeaderRecord header;
  ReadHeaderCopy(image.data() + offset + kHeaderRecordOffset, &header);
  const UInt32 nodeSize = header.nodeSize;
  // The size read from the image is checked before it is used to find nodes or to walk an offset
  // table.
  if (!IsValidNodeSize(nodeSize)) return records;
  // Leaves are linked forward, and link 0 ends the chain because node 0 is the header node.
  // Counting the visited nodes against the total stops the walk if the links form a loop.
  for (UInt32 n = header.firstLeafNode, seen = 0; n != 0 && seen < header.totalNodes; seen++) {
    // The product is widened to 64 bits before it is added, so a large node number can't wrap
    // round to a place inside the image.
    const UInt64 at = offset + UInt64(n) * nodeSize;
    if (at + nodeSize > image.size()) break;
    const UInt8* node = image.data() + at;
    // The layout check must come before the offsets are used below: it ensures that they rise and
    // stay inside the node. A bad node ends the walk, and the records found so far are returned.
    if (CheckNodeLayout(node, nodeSize) != noErr || NodeKind(node) != kBTLeafNode) break;
    // A record ends where the next one starts. For the last record, entry i + 1 is the free space
    // offset, so the table always has one entry more than there are records. A pad byte counts as
    // part of its record.
    for (UInt32 i = 0; i < NodeRecordCount(node); i++)
      records.emplace_back(node + NodeOffset(node, nodeSize, i), node + NodeOffset(node, nodeSize, i + 1));
    n = NodeForwardLink(node);
  }
  return records;
}

// The name is counted, not terminated, so its length field decides how many units are copied.
std::u16string Units(const HFSUniStr255& name) { return std::u16string(name.unicode, name.unicode + name.length); }
// Byte 0 of a Str31 is the length and the characters start at byte 1.
std::string Bytes31(const Str31 name) { return std::string(name + 1, name + 1 + name[0]); }
// Widens each char to one unit without decoding, which is right for the ASCII names used here but
// not for UTF-8 text.
std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// What a decoded record of either format says, for lookups by name.
struct Item {
  // Tells which of the members below was filled in; the others keep their defaults.
  UInt16 type = 0;
  UInt32 parentID = 0;  // the key's
  HFSPlusCatalogFolder plusFolder;
  HFSPlusCatalogFile plusFile;
  HFSPlusCatalogThread plusThread;
  HFSCatalogFolder folder;
  HFSCatalogFile file;
  HFSCatalogThread thread;
};

// Decodes every record, checks that it encodes back to its bytes, and keys
// the items by the name of their key (threads by "#" and the key's parent).
std::map<std::u16string, Item> DecodePlusCatalog(const std::vector<Bytes>& records) {
  std::map<std::u16string, Item> items;
  for (const Bytes& r : records) {
    HFSPlusCatalogKey key;
    // The function returns a map, so it can't use the ASSERT macros, which need a void function. A
    // failure is recorded and the loop goes on.
    EXPECT_TRUE(DecodeHFSPlusCatalogKey(r.data(), r.size(), &key));
    const UInt32 keyBytes = LargeKeySize(r.data());
    // The length leaves out its own two bytes: 4 for the parent, 2 for the name length and 2 for
    // each unit. A name of 6 units gives 18, and the key takes 20 bytes.
    EXPECT_EQ(key.keyLength, 6 + 2 * key.nodeName.length);
    // The fill makes a byte that the encoders leave unwritten show up as a difference from the
    // original record below.
    Bytes again(r.size(), 0xEE);
    EXPECT_EQ(EncodeHFSPlusCatalogKey(key, again.data()), keyBytes);

    Item item;
    item.parentID = key.parentID;
    const UInt8* data = r.data() + keyBytes;
    const size_t dataLength = r.size() - keyBytes;
    // The data after the key starts with its type, which picks the decoder. The same pointer and
    // length then go to that decoder, so it sees the record without its key.
    item.type = HFSPlusCatalogRecordType(data, dataLength);
    UInt32 written = 0;
    std::u16string name = Units(key.nodeName);
    switch (item.type) {
      case kCatalogFolderRecord:
        EXPECT_TRUE(DecodeHFSPlusCatalogFolder(data, dataLength, &item.plusFolder));
        written = EncodeHFSPlusCatalogFolder(item.plusFolder, again.data() + keyBytes);
        break;
      case kCatalogFileRecord:
        EXPECT_TRUE(DecodeHFSPlusCatalogFile(data, dataLength, &item.plusFile));
        written = EncodeHFSPlusCatalogFile(item.plusFile, again.data() + keyBytes);
        break;
      case kCatalogFolderThreadRecord:
      case kCatalogFileThreadRecord:
        EXPECT_TRUE(DecodeHFSPlusCatalogThread(data, dataLength, &item.plusThread));
        written = EncodeHFSPlusCatalogThread(item.plusThread, again.data() + keyBytes);
        // The parent in a thread's key is the ID of the folder or file that the thread belongs to,
        // so "#19" finds the thread of item 19. The parent inside the thread record is the folder
        // that holds the item.
        name = U("#" + std::to_string(key.parentID));
        break;
      default:
        // The written count stays 0 here, so the checks below fail as well for an unknown type.
        ADD_FAILURE() << "record type " << item.type;
    }
    // The encoder must produce the stored length exactly. Together with the key size this accounts
    // for each byte of the record before the contents are compared.
    EXPECT_EQ(written, dataLength);
    EXPECT_EQ(again, r) << "record of " << key.parentID;
    // Items are keyed by name alone, so of two equal names in different folders the later one
    // would replace the earlier.
    items[name] = item;
  }
  return items;
}

TEST(HFSCatalogRecords, MacOSXVolumeDecodesAndEncodesBackByteForByte) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  const Bytes image = testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw"));
  // The header is decoded from a raw pointer without a length, so the image must be known to reach
  // past it.
  ASSERT_GE(image.size(), kHFSHeaderOffset + kVHSize);
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(image.data() + kHFSHeaderOffset, &vh);
  // HFS Plus counts allocation blocks from the start of the volume, so the start block times the
  // block size is the catalog's byte offset. It is computed in 64 bits, and just the first extent
  // is used, as LeafRecords expects one run.
  const std::vector<Bytes> records =
      LeafRecords(image, UInt64(vh.catalogFile.extents[0].startBlock) * vh.blockSize);
  // Without this, a walk that stopped early would leave few or no records to compare, and the
  // round trip would prove little.
  ASSERT_GT(records.size(), 20u);
  const std::map<std::u16string, Item> items = DecodePlusCatalog(records);

  // The root folder under its parent 1, named as the volume.
  const Item& root = items.at(U("hfsplus_test"));
  EXPECT_EQ(root.parentID, kHFSRootParentID);
  EXPECT_EQ(root.plusFolder.folderID, kHFSRootFolderID);
  EXPECT_EQ(root.plusFolder.permissions.fileMode & kBSDModeTypeMask, kBSDModeDirectory);
  // The root folder has ID 2, so its thread is "#2". It leads back to parent 1 and the volume's
  // name, the two parts of the root folder's own key.
  const Item& rootThread = items.at(U("#2"));
  EXPECT_EQ(rootThread.type, kCatalogFolderThreadRecord);
  EXPECT_EQ(rootThread.plusThread.parentID, kHFSRootParentID);
  EXPECT_EQ(Units(rootThread.plusThread.nodeName), U("hfsplus_test"));

  const Item& folder = items.at(U("a_directory"));
  EXPECT_EQ(folder.parentID, kHFSRootFolderID);
  EXPECT_EQ(folder.plusFolder.folderID, 18u);
  EXPECT_EQ(folder.plusFolder.valence, 3u);
  const Item& file = items.at(U("a_file"));
  // 18 is the ID of a_directory, found above, so this file lies inside that folder and not in the
  // root.
  EXPECT_EQ(file.parentID, 18u);
  EXPECT_EQ(file.plusFile.fileID, 19u);
  EXPECT_EQ(file.plusFile.dataFork.logicalSize, 53u);
  // 53 bytes fit in one allocation block, so the fork has one block and its first extent covers
  // it.
  EXPECT_EQ(file.plusFile.dataFork.totalBlocks, 1u);
  EXPECT_EQ(file.plusFile.dataFork.extents[0].blockCount, 1u);
  EXPECT_EQ(file.plusFile.resourceFork.logicalSize, 0u);
  EXPECT_EQ(file.plusFile.permissions.fileMode & kBSDModeTypeMask, kBSDModeRegular);
  const Item& fork = items.at(U("a_resourcefork"));
  EXPECT_EQ(fork.plusFile.fileID, 25u);
  EXPECT_EQ(fork.plusFile.dataFork.logicalSize, 0u);
  EXPECT_GT(fork.plusFile.resourceFork.logicalSize, 0u);
  // A symbolic link: its mode, and its Finder type and creator 'slnk' 'rhap'.
  const Item& link = items.at(U("a_link"));
  EXPECT_EQ(link.plusFile.fileID, 22u);
  EXPECT_EQ(link.plusFile.dataFork.logicalSize, 24u);
  EXPECT_EQ(link.plusFile.permissions.fileMode & kBSDModeTypeMask, kBSDModeSymbolicLink);
  // The first four bytes of the Finder information are the type and the next four the creator.
  // They are read big-endian to match the character constants, whose first character is the
  // highest byte on the usual compilers.
  EXPECT_EQ(GetBE32(link.plusFile.userInfo), 'slnk');
  EXPECT_EQ(GetBE32(link.plusFile.userInfo + 4), 'rhap');
  // The way back from an ID to a name: file 19 leads to folder 18 and "a_file", the key under
  // which its file record is stored.
  const Item& fileThread = items.at(U("#19"));
  EXPECT_EQ(fileThread.type, kCatalogFileThreadRecord);
  EXPECT_EQ(fileThread.plusThread.parentID, 18u);
  EXPECT_EQ(Units(fileThread.plusThread.nodeName), U("a_file"));
}

// An HFS volume written by hfsutils, with a folder and a typed file.
class HFSVolumeOfHfsutils : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a machine without hfsutils reports a
    // skip and not a failure.
    for (const char* tool : {"hformat", "hmount", "hmkdir", "hcopy", "hattrib", "humount"})
      if (!testsupport::HaveProgram(tool)) GTEST_SKIP() << tool << " missing";
    fImage = fDir / "hfs.img";
    testsupport::WriteFile(fImage, Bytes(1440 * 1024, 0));
    testsupport::WriteFile(fDir / "note.txt", std::string("A note of 24 characters."));
    // hmount keeps a note of the mounted volume under HOME for the tools that follow. Pointing
    // HOME at the test's directory joins these commands and leaves the user's own state alone.
    const std::map<std::string, std::string> env = {{"HOME", fDir.path()}};
    // The order matters: the volume must be formatted before it is mounted, the folder must exist
    // before the copy, and the file before its type is set. The raw copy does no text translation,
    // so the file keeps its 24 bytes.
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {"hformat", "-l", "Codec Volume", fImage},
             {"hmount", fImage},
             {"hmkdir", ":Stuff"},
             {"hcopy", "-r", fDir / "note.txt", ":Stuff:Note"},
             {"hattrib", "-t", "TEXT", "-c", "ttxt", ":Stuff:Note"},
             {"humount"}})
      ASSERT_EQ(testsupport::Run(argv, "", env).exitCode, 0) << argv[0];
  }
  testsupport::TempDir fDir;
  std::string fImage;
};

TEST_F(HFSVolumeOfHfsutils, DecodesAndEncodesBackByteForByte) {
  const Bytes image = testsupport::ReadFile(fImage);
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(image.data() + kHFSHeaderOffset, &mdb);
  // In HFS, allocation block 0 doesn't lie at the start of the volume but at sector drAlBlSt. The
  // catalog's offset is therefore that sector in bytes plus its first block times the allocation
  // block size.
  const std::vector<Bytes> records =
      LeafRecords(image, UInt64(mdb.drAlBlSt) * kHFSSectorSize + UInt64(mdb.drCTExtRec[0].startBlock) * mdb.drAlBlkSiz);
  ASSERT_GE(records.size(), 5u);  // two folders and a file, the folders' threads

  std::map<std::string, Item> items;
  for (const Bytes& r : records) {
    HFSCatalogKey key;
    ASSERT_TRUE(DecodeHFSCatalogKey(r.data(), r.size(), &key));
    // The size covers the length byte and any pad byte, so the data starts at an even offset. The
    // encoder must write the pad too, as the whole record is compared.
    const UInt32 keyBytes = SmallKeySize(r.data());
    Bytes again(r.size(), 0xEE);
    EXPECT_EQ(EncodeHFSCatalogKey(key, again.data()), keyBytes);
    Item item;
    item.parentID = key.parentID;
    const UInt8* data = r.data() + keyBytes;
    const size_t dataLength = r.size() - keyBytes;
    item.type = HFSCatalogRecordType(data, dataLength);
    std::string name = Bytes31(key.nodeName);
    UInt32 written = 0;
    if (item.type == kCatalogFolderRecord) {
      ASSERT_TRUE(DecodeHFSCatalogFolder(data, dataLength, &item.folder));
      written = EncodeHFSCatalogFolder(item.folder, again.data() + keyBytes);
    } else if (item.type == kCatalogFileRecord) {
      ASSERT_TRUE(DecodeHFSCatalogFile(data, dataLength, &item.file));
      written = EncodeHFSCatalogFile(item.file, again.data() + keyBytes);
    } else {
      // Any other type ends up here. The thread decoder refuses what is neither kind of thread, so
      // an unknown record stops the test.
      ASSERT_TRUE(DecodeHFSCatalogThread(data, dataLength, &item.thread));
      written = EncodeHFSCatalogThread(item.thread, again.data() + keyBytes);
      name = "#" + std::to_string(key.parentID);
    }
    EXPECT_EQ(written, dataLength);
    EXPECT_EQ(again, r) << name;
    items[name] = item;
  }

  const Item& root = items.at("Codec Volume");
  EXPECT_EQ(root.parentID, kHFSRootParentID);
  EXPECT_EQ(root.folder.folderID, kHFSRootFolderID);
  // The valence counts direct children: the root holds just Stuff, and Stuff just Note. The note
  // doesn't count towards the root.
  EXPECT_EQ(root.folder.valence, 1);
  const Item& rootThread = items.at("#2");
  EXPECT_EQ(rootThread.thread.recordType, kCatalogFolderThreadRecord);
  EXPECT_EQ(rootThread.thread.parentID, kHFSRootParentID);
  EXPECT_EQ(Bytes31(rootThread.thread.nodeName), "Codec Volume");
  const Item& stuff = items.at("Stuff");
  EXPECT_EQ(stuff.parentID, kHFSRootFolderID);
  EXPECT_EQ(stuff.folder.valence, 1);
  const Item& note = items.at("Note");
  EXPECT_EQ(note.parentID, stuff.folder.folderID);
  EXPECT_GE(note.file.fileID, kHFSFirstUserCatalogNodeID);
  EXPECT_EQ(note.file.dataLogicalSize, 24u);
  // The logical size is the 24 bytes of the text; the physical size is rounded up to whole
  // allocation blocks, here one.
  EXPECT_EQ(note.file.dataPhysicalSize, mdb.drAlBlkSiz);
  EXPECT_EQ(note.file.dataExtents[0].blockCount, 1);
  EXPECT_EQ(note.file.rsrcLogicalSize, 0u);
  EXPECT_EQ(GetBE32(note.file.userInfo), 'TEXT');
  EXPECT_EQ(GetBE32(note.file.userInfo + 4), 'ttxt');
  EXPECT_EQ(Bytes31(items.at("#" + std::to_string(stuff.folder.folderID)).thread.nodeName), "Stuff");
}

// Bytes 0, 1, 2, ... with the record type and name lengths set: each field
// reads the bytes at its published offset.
Bytes Pattern(size_t size) {
  // Each byte holds its own offset, so an expected value names the place it was read from: a
  // 32-bit field at 8 reads 0x08090A0B. A field that is shifted, or read in the wrong byte order,
  // gives another value.
  Bytes b(size);
  for (size_t i = 0; i < size; i++) b[i] = UInt8(i);
  return b;
}

TEST(HFSCatalogRecords, FieldsSitAtThePublishedOffsets) {
  Bytes b = Pattern(kHFSPlusFileRecordSize);
  // The type is a 16-bit big-endian number in HFS Plus, so it goes in the second byte and the
  // pattern's 0 stays in the first.
  b[1] = kCatalogFileRecord;
  HFSPlusCatalogFile file;
  ASSERT_TRUE(DecodeHFSPlusCatalogFile(b.data(), b.size(), &file));
  EXPECT_EQ(file.flags, 0x0203);
  EXPECT_EQ(file.reserved1, 0x04050607u);
  EXPECT_EQ(file.fileID, 0x08090A0Bu);
  EXPECT_EQ(file.createDate, 0x0C0D0E0Fu);
  EXPECT_EQ(file.contentModDate, 0x10111213u);
  EXPECT_EQ(file.attributeModDate, 0x14151617u);
  EXPECT_EQ(file.accessDate, 0x18191A1Bu);
  EXPECT_EQ(file.backupDate, 0x1C1D1E1Fu);
  EXPECT_EQ(file.permissions.ownerID, 0x20212223u);
  EXPECT_EQ(file.permissions.groupID, 0x24252627u);
  EXPECT_EQ(file.permissions.adminFlags, 0x28);
  EXPECT_EQ(file.permissions.ownerFlags, 0x29);
  EXPECT_EQ(file.permissions.fileMode, 0x2A2B);
  EXPECT_EQ(file.permissions.special, 0x2C2D2E2Fu);
  EXPECT_EQ(file.userInfo[0], 0x30);
  EXPECT_EQ(file.finderInfo[15], 0x4F);
  EXPECT_EQ(file.textEncoding, 0x50515253u);
  EXPECT_EQ(file.reserved2, 0x54555657u);
  EXPECT_EQ(file.dataFork.logicalSize, 0x58595A5B5C5D5E5Full);
  // A fork takes 80 bytes: 8 for the logical size, 4 each for clump size and block count, and
  // eight extents of 8. The last block count is at 0x58 + 16 + 7 * 8 + 4 = 0xA4, and the resource
  // fork starts at 0xA8.
  EXPECT_EQ(file.dataFork.extents[7].blockCount, 0xA4A5A6A7u);
  EXPECT_EQ(file.resourceFork.logicalSize, 0xA8A9AAABACADAEAFull);
  EXPECT_EQ(file.resourceFork.extents[7].blockCount, 0xF4F5F6F7u);

  b = Pattern(kHFSPlusFolderRecordSize);
  HFSPlusCatalogFolder folder;  // the pattern's first word is already 1
  ASSERT_TRUE(DecodeHFSPlusCatalogFolder(b.data(), b.size(), &folder));
  EXPECT_EQ(folder.valence, 0x04050607u);
  EXPECT_EQ(folder.folderID, 0x08090A0Bu);
  EXPECT_EQ(folder.textEncoding, 0x50515253u);
  // The same four bytes are reserved2 in a file record, but a folder record keeps its folder count
  // there.
  EXPECT_EQ(folder.folderCount, 0x54555657u);

  b = Pattern(kHFSFileRecordSize);
  // In HFS the type is the first byte alone, and the second is a separate reserved byte that keeps
  // the pattern's 1.
  b[0] = kCatalogFileRecord;
  HFSCatalogFile small;
  ASSERT_TRUE(DecodeHFSCatalogFile(b.data(), b.size(), &small));
  EXPECT_EQ(small.recordReserved, 0x01);
  EXPECT_EQ(small.flags, 0x02);
  EXPECT_EQ(small.fileType, 0x03);
  EXPECT_EQ(small.userInfo[0], 0x04);
  EXPECT_EQ(small.fileID, 0x14151617u);
  EXPECT_EQ(small.dataStartBlock, 0x1819);
  EXPECT_EQ(small.dataLogicalSize, 0x1A1B1C1Du);
  EXPECT_EQ(small.dataPhysicalSize, 0x1E1F2021u);
  EXPECT_EQ(small.rsrcStartBlock, 0x2223);
  EXPECT_EQ(small.rsrcLogicalSize, 0x24252627u);
  EXPECT_EQ(small.rsrcPhysicalSize, 0x28292A2Bu);
  EXPECT_EQ(small.createDate, 0x2C2D2E2Fu);
  EXPECT_EQ(small.modifyDate, 0x30313233u);
  EXPECT_EQ(small.backupDate, 0x34353637u);
  EXPECT_EQ(small.finderInfo[0], 0x38);
  EXPECT_EQ(small.clumpSize, 0x4849);
  EXPECT_EQ(small.dataExtents[0].startBlock, 0x4A4B);
  // HFS extents have 16-bit fields and come in threes. The resource extents start at 0x4A + 12 =
  // 0x56, so the third one's block count is at 0x56 + 2 * 4 + 2 = 0x60.
  EXPECT_EQ(small.rsrcExtents[2].blockCount, 0x6061);
  EXPECT_EQ(small.reserved, 0x62636465u);

  b = Pattern(kHFSFolderRecordSize);
  b[0] = kCatalogFolderRecord;
  HFSCatalogFolder smallFolder;
  ASSERT_TRUE(DecodeHFSCatalogFolder(b.data(), b.size(), &smallFolder));
  EXPECT_EQ(smallFolder.flags, 0x0203);
  EXPECT_EQ(smallFolder.valence, 0x0405);
  EXPECT_EQ(smallFolder.folderID, 0x06070809u);
  EXPECT_EQ(smallFolder.backupDate, 0x12131415u);
  EXPECT_EQ(smallFolder.userInfo[0], 0x16);
  EXPECT_EQ(smallFolder.finderInfo[0], 0x26);
  EXPECT_EQ(smallFolder.reserved[3], 0x42434445u);

  // Every byte comes back.
  Bytes out(b.size(), 0xEE);
  EncodeHFSCatalogFolder(smallFolder, out.data());
  EXPECT_EQ(out, b);
}

TEST(HFSCatalogRecords, EncodedThreadsAndKeysEndWithTheirNames) {
  HFSPlusCatalogThread thread;
  thread.recordType = kCatalogFileThreadRecord;
  thread.parentID = 0x1234;
  thread.nodeName.length = 2;
  thread.nodeName.unicode[0] = u'a';
  thread.nodeName.unicode[1] = 0x00E9;
  UInt8 bytes[600];
  std::memset(bytes, 0xEE, sizeof bytes);
  ASSERT_EQ(EncodeHFSPlusCatalogThread(thread, bytes), HFSPlusThreadRecordSize(2));
  // Type, reserved word, 32-bit parent and name length take 10 bytes, and two units of 2 bytes
  // make 14. The é shows that a unit is written high byte first.
  const UInt8 expected[] = {0, 4, 0, 0, 0, 0, 0x12, 0x34, 0, 2, 0, 'a', 0, 0xE9};
  EXPECT_EQ(Bytes(bytes, bytes + sizeof expected), Bytes(expected, expected + sizeof expected));
  // More than 255 units are cut to 255.
  thread.nodeName.length = 300;
  EXPECT_EQ(EncodeHFSPlusCatalogThread(thread, bytes), HFSPlusThreadRecordSize(255));

  // An HFS leaf key covers its name, padded to even; an index key its 38 bytes.
  HFSCatalogKey key;
  key.parentID = 2;
  key.nodeName[0] = 2;
  key.nodeName[1] = 'H';
  key.nodeName[2] = 'i';
  // The length covers the reserved byte, the parent, the name's length byte and its two
  // characters: 1 + 4 + 1 + 2 = 8. With the length byte itself that is 9, padded to 10, and the
  // 0xEE after it must stay untouched.
  key.keyLength = 8;
  std::memset(bytes, 0xEE, sizeof bytes);
  ASSERT_EQ(EncodeHFSCatalogKey(key, bytes), 10u);
  const UInt8 leaf[] = {8, 0, 0, 0, 0, 2, 2, 'H', 'i', 0, 0xEE};
  EXPECT_EQ(Bytes(bytes, bytes + sizeof leaf), Bytes(leaf, leaf + sizeof leaf));
  // The same name with the maximum length gives the fixed form: 1 + 37 = 38 bytes, zero from the
  // end of the name at byte 9 on.
  key.keyLength = kHFSCatalogKeyMaxLength;
  std::memset(bytes, 0xEE, sizeof bytes);
  ASSERT_EQ(EncodeHFSCatalogKey(key, bytes), 38u);
  EXPECT_EQ(bytes[9], 0);
  EXPECT_EQ(bytes[37], 0);
  EXPECT_EQ(bytes[38], 0xEE);

  // An HFS thread's name field is zero past the name.
  HFSCatalogThread small;
  small.parentID = 1;
  // The unused part of the name holds 'x' on purpose: the encoder must write zeros there and not
  // copy what the field happens to contain.
  std::memset(small.nodeName, 'x', sizeof small.nodeName);
  small.nodeName[0] = 1;
  std::memset(bytes, 0xEE, sizeof bytes);
  ASSERT_EQ(EncodeHFSCatalogThread(small, bytes), kHFSThreadRecordSize);
  EXPECT_EQ(bytes[kHFSThreadName + 1], 'x');
  for (UInt32 i = kHFSThreadName + 2; i < kHFSThreadRecordSize; i++) EXPECT_EQ(bytes[i], 0) << i;
}

// Each decoder on a sound record, then on the record one byte short, then
// with a name too long or a type of another record.
TEST(HFSCatalogRecords, DamagedRecordsAreRefused) {
  // The outputs are shared by the lambdas below, which capture them by reference, so they must
  // outlive the list of cases.
  HFSPlusCatalogKey plusKey;
  HFSCatalogKey key;
  HFSPlusCatalogFolder plusFolder;
  HFSPlusCatalogFile plusFile;
  HFSPlusCatalogThread plusThread;
  HFSCatalogFolder folder;
  HFSCatalogFile file;
  HFSCatalogThread thread;
  struct Case {
    const char* what;
    Bytes bytes;  // a sound record
    std::function<bool(const UInt8*, size_t)> decode;
  };
  Bytes plusFolderBytes(kHFSPlusFolderRecordSize, 0), plusFileBytes(kHFSPlusFileRecordSize, 0);
  plusFolderBytes[1] = kCatalogFolderRecord;
  plusFileBytes[1] = kCatalogFileRecord;
  Bytes folderBytes(kHFSFolderRecordSize, 0), fileBytes(kHFSFileRecordSize, 0);
  folderBytes[0] = kCatalogFolderRecord;
  fileBytes[0] = kCatalogFileRecord;
  // Records with names are given without padding, so each ends with its last needed byte and every
  // shorter cut must fail. The HFS thread has 14 bytes before the name, then a length byte and two
  // characters: 17 bytes are enough, though the encoder writes the full fixed size.
  const std::vector<Case> cases = {
      {"HFS Plus key", {0, 10, 0, 0, 0, 2, 0, 2, 0, 'a', 0, 'b'},
       [&](const UInt8* b, size_t n) { return DecodeHFSPlusCatalogKey(b, n, &plusKey); }},
      {"HFS key", {8, 0, 0, 0, 0, 2, 2, 'a', 'b'},
       [&](const UInt8* b, size_t n) { return DecodeHFSCatalogKey(b, n, &key); }},
      {"HFS Plus folder", plusFolderBytes,
       [&](const UInt8* b, size_t n) { return DecodeHFSPlusCatalogFolder(b, n, &plusFolder); }},
      {"HFS Plus file", plusFileBytes,
       [&](const UInt8* b, size_t n) { return DecodeHFSPlusCatalogFile(b, n, &plusFile); }},
      {"HFS Plus thread", {0, 3, 0, 0, 0, 0, 0, 1, 0, 1, 0, 'a'},
       [&](const UInt8* b, size_t n) { return DecodeHFSPlusCatalogThread(b, n, &plusThread); }},
      {"HFS folder", folderBytes, [&](const UInt8* b, size_t n) { return DecodeHFSCatalogFolder(b, n, &folder); }},
      {"HFS file", fileBytes, [&](const UInt8* b, size_t n) { return DecodeHFSCatalogFile(b, n, &file); }},
      {"HFS thread", {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 'a', 'b'},
       [&](const UInt8* b, size_t n) { return DecodeHFSCatalogThread(b, n, &thread); }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.decode(c.bytes.data(), c.bytes.size())) << c.what;
    // Cut copies, so that a read past the end is a fault under the sanitizers.
    for (size_t n = 0; n < c.bytes.size(); n++) {
      // The copy has its own allocation of n bytes. Passing a shorter length over the original
      // buffer would hide a read past the end, as those bytes would still be there.
      const Bytes cut(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(n));
      EXPECT_FALSE(c.decode(cut.data(), n)) << c.what << " of " << n;
    }
  }

  // Names beyond their limits, even where the bytes would hold them.
  Bytes longPlusKey(8 + 2 * 256, 0);
  PutBE16(longPlusKey.data() + kHFSPlusCatalogKeyNameLength, 256);
  EXPECT_FALSE(DecodeHFSPlusCatalogKey(longPlusKey.data(), longPlusKey.size(), &plusKey));
  Bytes longPlusThread(10 + 2 * 256, 0);
  // The type is valid and the buffer has room for all 256 units, so the limit of 255 is what
  // refuses this thread.
  longPlusThread[1] = kCatalogFolderThreadRecord;
  PutBE16(longPlusThread.data() + kHFSPlusThreadNameLength, 256);
  EXPECT_FALSE(DecodeHFSPlusCatalogThread(longPlusThread.data(), longPlusThread.size(), &plusThread));
  Bytes longKey(64, 0);
  longKey[kHFSCatalogKeyName] = 32;
  EXPECT_FALSE(DecodeHFSCatalogKey(longKey.data(), longKey.size(), &key));
  Bytes longThread(64, 0);
  longThread[0] = kCatalogFolderThreadRecord;
  // The name would end at 14 + 1 + 32 = 47, well inside the 64 bytes, so the refusal comes from
  // the limit of 31 characters.
  longThread[kHFSThreadName] = 32;
  EXPECT_FALSE(DecodeHFSCatalogThread(longThread.data(), longThread.size(), &thread));

  // A record of another type.
  plusFolderBytes[1] = kCatalogFileRecord;
  EXPECT_FALSE(DecodeHFSPlusCatalogFolder(plusFolderBytes.data(), plusFolderBytes.size(), &plusFolder));
  plusFileBytes.resize(kHFSPlusFileRecordSize);
  plusFileBytes[1] = kCatalogFolderRecord;
  EXPECT_FALSE(DecodeHFSPlusCatalogFile(plusFileBytes.data(), plusFileBytes.size(), &plusFile));
  // A thread type in a record of folder size: having enough bytes must not be taken as proof of
  // the kind.
  folderBytes[0] = kCatalogFolderThreadRecord;
  EXPECT_FALSE(DecodeHFSCatalogFolder(folderBytes.data(), folderBytes.size(), &folder));
  fileBytes[0] = kCatalogFolderRecord;
  EXPECT_FALSE(DecodeHFSCatalogFile(fileBytes.data(), fileBytes.size(), &file));
  // Complete as a thread with an empty name, but its type is that of a folder.
  Bytes plusThreadBytes = {0, 1, 0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_FALSE(DecodeHFSPlusCatalogThread(plusThreadBytes.data(), plusThreadBytes.size(), &plusThread));
  Bytes threadBytes(kHFSThreadRecordSize, 0);
  threadBytes[0] = kCatalogFileRecord;
  EXPECT_FALSE(DecodeHFSCatalogThread(threadBytes.data(), threadBytes.size(), &thread));

  // A refused record leaves the output as it was: callers decode over a
  // fresh record and keep it when the stored one is no record of the kind.
  HFSPlusCatalogFolder kept;
  // A value that no default would give, so that both an overwrite and a reset would be noticed.
  kept.folderID = 77;
  EXPECT_FALSE(DecodeHFSPlusCatalogFolder(plusFolderBytes.data(), plusFolderBytes.size(), &kept));
  EXPECT_EQ(kept.folderID, 77u);
  // The type was set when the record was created and must not take on the file type found in the
  // refused bytes.
  EXPECT_EQ(kept.recordType, kCatalogFolderRecord);
  HFSCatalogThread keptThread;
  keptThread.nodeName[0] = 1;
  keptThread.nodeName[1] = 'k';
  // This record fails on its name length, which comes after the type and the parent, so the
  // decoder must finish its checks before it stores anything.
  EXPECT_FALSE(DecodeHFSCatalogThread(longThread.data(), longThread.size(), &keptThread));
  EXPECT_EQ(Bytes31(keptThread.nodeName), "k");

  // The type and parent readers want their bytes too.
  const UInt8 two[2] = {0, kCatalogFileRecord};
  EXPECT_EQ(HFSPlusCatalogRecordType(two, 2), kCatalogFileRecord);
  // 0 is none of the record types, so a caller that switches on the result takes its branch for
  // unknown records.
  EXPECT_EQ(HFSPlusCatalogRecordType(two, 1), 0);
  EXPECT_EQ(HFSCatalogRecordType(two, 1), 0);
  // The parent is at offset 2 in both key forms: after a two-byte length in HFS Plus, and after a
  // length byte and a reserved byte in HFS. It needs 6 bytes; with 5 the result is 0.
  const UInt8 parent[6] = {0, 6, 0, 0, 0, 9};
  EXPECT_EQ(CatalogKeyParentID(parent, 6), 9u);
  EXPECT_EQ(CatalogKeyParentID(parent, 5), 0u);
}

}  // namespace
