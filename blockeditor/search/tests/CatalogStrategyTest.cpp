// The catalog search's record tests over records built in the test: which
// kinds of record each passes, the name modes in both formats, IDs, codes
// and flags, and damaged records, which must never match or be read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "blockeditor/search/QXNameSearcher.h"
#include "blockeditor/search/tests/CatalogRecords.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"

namespace {

using catalogtest::Bytes;
using catalogtest::PlusKey;

std::u16string U(const char16_t* text) { return std::u16string(text); }

// The name goes through a Str31, a length byte and at most 31 characters, so a longer name would
// overrun the array. The 40 zeroed bytes are room for the largest key, and the builder's returned
// size then trims the buffer, so a record can be appended right behind the key.
Bytes HfsKey(UInt32 parent, const std::string& name) {
  Str31 pascal = {UInt8(name.size())};
  std::memcpy(pascal + 1, name.data(), name.size());
  Bytes key(40, 0);
  key.resize(BuildHFSCatalogKey(parent, pascal, key.data()));
  return key;
}

// Lays out a catalog leaf record as key, then big-endian file data. In the Finder information the
// type is at byte 0, the creator at 4 and the flags at 8, while the extended flags are byte 9 of
// the second block. The parameters take type before creator, the reverse of the order in
// QXCreatorTypePattern.
Bytes PlusFile(const std::u16string& name, UInt32 id, OSType type = 0, OSType creator = 0, UInt16 flags = 0,
               UInt8 extended = 0) {
  Bytes record = PlusKey(20, name);
  HFSPlusCatalogFile file;
  file.fileID = id;
  PutBE32(file.userInfo + 0, type);
  PutBE32(file.userInfo + 4, creator);
  PutBE16(file.userInfo + 8, flags);
  file.finderInfo[9] = extended;
  const size_t at = record.size();
  // The size must be taken before the record grows, since it marks where the key ends and the file
  // data begin.
  record.resize(at + kHFSPlusFileRecordSize);
  EncodeHFSPlusCatalogFile(file, record.data() + at);
  return record;
}

// The root folder gets the root's parent as its own parent, as on a real volume, and other folders
// go into folder 20. The casts give both branches of the conditional one type.
Bytes PlusFolder(const std::u16string& name, UInt32 id) {
  return catalogtest::PlusFolder(id == kHFSRootFolderID ? UInt32(kHFSRootParentID) : 20u, name, id);
}

Bytes PlusThread(UInt32 id) { return catalogtest::PlusThread(id, 1, u""); }

// The HFS twin of PlusFile, with the same parameters and Finder offsets, so that a test can build
// the same file in either format. The name is raw bytes in the volume's encoding, not UTF-16.
Bytes HfsFile(const std::string& name, UInt32 id, OSType type = 0, OSType creator = 0, UInt16 flags = 0,
              UInt8 extended = 0) {
  Bytes record = HfsKey(20, name);
  HFSCatalogFile file;
  file.fileID = id;
  PutBE32(file.userInfo + 0, type);
  PutBE32(file.userInfo + 4, creator);
  PutBE16(file.userInfo + 8, flags);
  file.finderInfo[9] = extended;
  const size_t at = record.size();
  record.resize(at + kHFSFileRecordSize);
  EncodeHFSCatalogFile(file, record.data() + at);
  return record;
}

Bytes HfsFolder(const std::string& name, UInt32 id) {
  Bytes record = HfsKey(id == kHFSRootFolderID ? UInt32(kHFSRootParentID) : 20u, name);
  HFSCatalogFolder folder;
  folder.folderID = id;
  const size_t at = record.size();
  record.resize(at + kHFSFolderRecordSize);
  EncodeHFSCatalogFolder(folder, record.data() + at);
  return record;
}

// The length is passed on untouched, and its unit depends on the strategy: names count UTF-16
// units, while IDs, codes and flags count bytes.
bool Matches(QXCatalogSearchStrategy& strategy, const void* pattern, UInt32 length, const Bytes& record,
             bool hfs) {
  // A copy of exactly the record's size, so that the sanitizers see any
  // read past it.
  std::unique_ptr<UInt8[]> exact(new UInt8[record.size()]);
  // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
  // The zero-length array still gives Match a real address, at which any read is out of bounds.
  if (!record.empty()) std::memcpy(exact.get(), record.data(), record.size());
  return strategy.Match(pattern, length, exact.get(), UInt32(record.size()), hfs, kTextEncodingMacRoman);
}

// The pattern is host-order UTF-16 for both formats, also where the record's name is in Mac OS
// Roman bytes. Its length is in units, so "letter" passes 6, not 12.
bool NameMatches(QXCatalogSearchStrategy& strategy, const std::u16string& pattern, const Bytes& record, bool hfs) {
  return Matches(strategy, pattern.data(), UInt32(pattern.size()), record, hfs);
}

// Turns text into the byte order of names on an HFS Plus volume, whatever the host's order: U+4142
// becomes 41 42.
Bytes BigEndianUnits(const std::u16string& text) {
  Bytes bytes(2 * text.size());
  for (size_t i = 0; i < text.size(); ++i) PutBE16(bytes.data() + 2 * i, text[i]);
  return bytes;
}

}  // namespace

TEST(QXNameSearcher, ModesOnBytesAndUnits) {
  // The mode is a plain number so that the table can also hold 7, which is none of the modes used
  // here and has to match nothing.
  struct Case {
    UInt32 mode;
    bool exact;
    const char16_t* pattern;
    const char16_t* name;
    bool match;
  } cases[] = {
      {QXNameSearcher::kBeginsWith, true, u"Let", u"Letter", true},
      {QXNameSearcher::kBeginsWith, true, u"let", u"Letter", false},
      {QXNameSearcher::kBeginsWith, false, u"let", u"Letter", true},
      {QXNameSearcher::kBeginsWith, true, u"Letters", u"Letter", false},  // longer than the name
      {QXNameSearcher::kEndsWith, true, u"ter", u"Letter", true},
      {QXNameSearcher::kEndsWith, true, u"Let", u"Letter", false},
      {QXNameSearcher::kContains, true, u"Letter", u"Old Letter", true},
      {QXNameSearcher::kContains, false, u"LETTER", u"Old Letter", true},
      {QXNameSearcher::kContains, true, u"xyz", u"Old Letter", false},
      {QXNameSearcher::kIs, true, u"Letter", u"Letter", true},
      {QXNameSearcher::kIs, true, u"Letter", u"Old Letter", false},  // longer name
      {QXNameSearcher::kIs, true, u"Old Letter", u"Letter", false},  // shorter name
      {QXNameSearcher::kIs, false, u"letter", u"LETTER", true},
      {QXNameSearcher::kContains, true, u"", u"Letter", false},  // an empty pattern finds nothing
      {7, true, u"L", u"Letter", false},
  };
  for (const Case& c : cases) {
    const std::u16string pattern(c.pattern), name(c.name);
    QXNameSearcher searcher(c.exact, c.mode);
    // Narrowing unit by unit keeps the text intact only because the table's strings are all ASCII.
    // A case with an accent would need a real conversion for the byte search.
    std::string bytePattern(pattern.begin(), pattern.end()), byteName(name.begin(), name.end());
    EXPECT_EQ(c.match, bool(searcher.MatchBytes(reinterpret_cast<const UInt8*>(bytePattern.data()),
                                                UInt32(bytePattern.size()),
                                                reinterpret_cast<const UInt8*>(byteName.data()),
                                                UInt32(byteName.size()))))
        << "bytes, mode " << c.mode << " " << bytePattern << " in " << byteName;
    const Bytes units = BigEndianUnits(name);
    // The two sides differ in form: the pattern is in host order, the name in big-endian bytes.
    // Both lengths count units, so the 12 bytes of "Letter" are passed as 6.
    EXPECT_EQ(c.match, bool(searcher.MatchUnicode(reinterpret_cast<const UniChar*>(pattern.data()),
                                                  UInt32(pattern.size()), units.data(), UInt32(name.size()))))
        << "units, mode " << c.mode << " " << bytePattern << " in " << byteName;
  }
}

// HFS Plus names match on whole UTF-16 units, and ignoring case folds
// characters, not the bytes of units.
TEST(QXNameSearcher, UnicodeMatchesWholeUnitsWithTheVolumeFolding) {
  // The cases without case folding guard against matches across unit boundaries, the others
  // against folding the wrong thing. U+8A00 and U+8000, for example, differ in their high bytes 8A
  // and 80, which are ä and Ä in Mac OS Roman, so folding by bytes would wrongly join them.
  struct Case {
    bool exact;
    std::u16string pattern;
    std::u16string name;
    bool match;
  } cases[] = {
      // Bytes 00 41 42 00 hold 41 42 at an odd offset: not the unit U+4142.
      {true, U(u"\u4142"), U(u"A\u4200"), false},
      // Byte-wise folding would make U+6100 equal U+4100.
      {false, U(u"\u6100"), U(u"x\u4100y"), false},
      {false, U(u"\u8A00"), U(u"\u8000"), false},
      {false, U(u"E\u0301t"), U(u"e\u0301t\u00E9 notes"), true},
      {false, U(u"\u00C6"), U(u"\u00E6ble"), true},
      {false, U(u"\u03A9mega"), U(u"\u03C9MEGA"), true},
      {false, U(u"\u0416"), U(u"\u0436uk"), true},
      {true, U(u"E\u0301"), U(u"e\u0301"), false},
      // A one-unit pattern finds its unit only where the unit stands.
      {true, U(u"\u0100"), U(u"\u0001\u0000"), false},
      {true, U(u"\u4E00"), U(u"ab\u4E00"), true},
  };
  for (const Case& c : cases) {
    QXNameSearcher searcher(c.exact, QXNameSearcher::kContains);
    const Bytes units = BigEndianUnits(c.name);
    // A failure shows the pattern's first unit in hex, since a UTF-16 string cannot be written to
    // the message stream directly.
    EXPECT_EQ(c.match, bool(searcher.MatchUnicode(reinterpret_cast<const UniChar*>(c.pattern.data()),
                                                  UInt32(c.pattern.size()), units.data(),
                                                  UInt32(c.name.size()))))
        << "pattern unit " << std::hex << unsigned(c.pattern[0]);
  }
}

TEST(QXCatalogStrategies, KindsAndNamesInBothFormats) {
  QXCatFileNameStrategy files(false, QXNameSearcher::kContains);
  QXCatDirNameStrategy folders(false, QXNameSearcher::kContains);
  const std::u16string letter = u"letter";
  // HFS Plus.
  EXPECT_TRUE(NameMatches(files, letter, PlusFile(u"Old Letter", 30), false));
  // "Letters" does contain the pattern, so only the kind of the record can turn it down. The
  // folder search on the next line proves that the name itself matches.
  EXPECT_FALSE(NameMatches(files, letter, PlusFolder(u"Letters", 31), false));
  EXPECT_TRUE(NameMatches(folders, letter, PlusFolder(u"Letters", 31), false));
  EXPECT_FALSE(NameMatches(folders, letter, PlusFile(u"Old Letter", 30), false));
  EXPECT_FALSE(NameMatches(files, letter, PlusThread(30), false));
  EXPECT_FALSE(NameMatches(folders, letter, PlusThread(31), false));
  // The root folder never, whatever its name.
  EXPECT_FALSE(NameMatches(folders, letter, PlusFolder(u"Letter Volume", kHFSRootFolderID), false));
  // HFS.
  EXPECT_TRUE(NameMatches(files, letter, HfsFile("Old Letter", 30), true));
  EXPECT_FALSE(NameMatches(files, letter, HfsFolder("Letters", 31), true));
  EXPECT_TRUE(NameMatches(folders, letter, HfsFolder("Letters", 31), true));
  EXPECT_FALSE(NameMatches(folders, letter, HfsFolder("Letter Volume", kHFSRootFolderID), true));
  // HFS names are bytes in the volume's encoding: é is 0x8E in Mac OS
  // Roman, and ignoring case folds it to É (0x83).
  QXCatFileNameStrategy accents(false, QXNameSearcher::kBeginsWith);
  // The pattern ÉtÉ's counterpart here is É, t, é, or 83 74 8E in Mac OS Roman, against 8E 74 83
  // in the record. The case differs in both directions, so the match needs the pattern converted
  // to the volume's encoding and then both sides folded.
  EXPECT_TRUE(NameMatches(accents, u"\u00C9t\u00E9", HfsFile("\x8Et\x83 notes", 32), true));
  QXCatFileNameStrategy exactAccents(true, QXNameSearcher::kBeginsWith);
  // With case respected, the first byte already differs, 83 against 8E.
  EXPECT_FALSE(NameMatches(exactAccents, u"\u00C9t\u00E9", HfsFile("\x8Et\x83 notes", 32), true));

  // Files or folders.
  QXCatComboStrategy either(new QXCatFileNameStrategy(false, QXNameSearcher::kContains),
                            new QXCatDirNameStrategy(false, QXNameSearcher::kContains), false);
  EXPECT_TRUE(NameMatches(either, letter, PlusFile(u"Old Letter", 30), false));
  EXPECT_TRUE(NameMatches(either, letter, PlusFolder(u"Letters", 31), false));
  EXPECT_FALSE(NameMatches(either, letter, PlusFolder(u"Archive", 32), false));
  QXCatComboStrategy both(new QXCatFileNameStrategy(false, QXNameSearcher::kContains),
                          new QXCatDirNameStrategy(false, QXNameSearcher::kContains), true);
  // With true as the last argument both parts must pass. One wants a file and the other a folder,
  // so no single record can satisfy them, even with a fitting name.
  EXPECT_FALSE(NameMatches(both, letter, PlusFile(u"Old Letter", 30), false));
}

TEST(QXCatalogStrategies, IDsCodesAndFlags) {
  // The same expectations run for both formats. The lambdas below choose the record builder, and
  // the trace tells which format a failure belongs to.
  for (bool hfs : {true, false}) {
    SCOPED_TRACE(hfs ? "HFS" : "HFS Plus");
    auto file = [hfs](UInt32 id, OSType type, OSType creator, UInt16 flags, UInt8 extended) {
      return hfs ? HfsFile("f", id, type, creator, flags, extended)
                 : PlusFile(u"f", id, type, creator, flags, extended);
    };
    auto folder = [hfs](UInt32 id) { return hfs ? HfsFolder("d", id) : PlusFolder(u"d", id); };

    QXCatFileIDStrategy fileID;
    QXCatDirIDStrategy folderID;
    // The ID's bytes all differ, so a mix-up of byte order shows: 00 01 23 45 read backwards would
    // be 0x45230100. The pattern is in host order, the record's field big-endian.
    const UInt32 id = 0x00012345;
    EXPECT_TRUE(Matches(fileID, &id, 4, file(id, 0, 0, 0, 0), hfs));
    EXPECT_FALSE(Matches(fileID, &id, 4, file(id + 1, 0, 0, 0, 0), hfs));
    EXPECT_FALSE(Matches(fileID, &id, 4, folder(id), hfs));
    EXPECT_TRUE(Matches(folderID, &id, 4, folder(id), hfs));
    EXPECT_FALSE(Matches(folderID, &id, 4, file(id, 0, 0, 0, 0), hfs));
    const UInt32 root = kHFSRootFolderID;
    // The ID in the pattern is exactly the record's, so the refusal comes from the rule that the
    // root folder is no hit.
    EXPECT_FALSE(Matches(folderID, &root, 4, folder(root), hfs));
    EXPECT_FALSE(Matches(fileID, &id, 3, file(id, 0, 0, 0, 0), hfs));  // a pattern too short

    QXCatCreatorTypeStrategy codes;
    // The creator comes first and the type second, and "****" stands for any type. The first two
    // files below therefore pass with different types, and the third fails on its creator.
    const QXCreatorTypePattern anyType{FourCC("RWkv"), FourCC("****")};
    EXPECT_TRUE(Matches(codes, &anyType, sizeof anyType, file(1, FourCC("KWix"), FourCC("RWkv"), 0, 0), hfs));
    EXPECT_TRUE(Matches(codes, &anyType, sizeof anyType, file(1, FourCC("TEXT"), FourCC("RWkv"), 0, 0), hfs));
    EXPECT_FALSE(Matches(codes, &anyType, sizeof anyType, file(1, FourCC("TEXT"), FourCC("ttxt"), 0, 0), hfs));
    const QXCreatorTypePattern text{FourCC("ttxt"), FourCC("TEXT")};
    EXPECT_TRUE(Matches(codes, &text, sizeof text, file(1, FourCC("TEXT"), FourCC("ttxt"), 0, 0), hfs));
    // The right two codes in each other's place must not match, which catches a search that swaps
    // type and creator.
    EXPECT_FALSE(Matches(codes, &text, sizeof text, file(1, FourCC("ttxt"), FourCC("TEXT"), 0, 0), hfs));

    QXCatAttributeStrategy flags;
    // The pattern holds the Finder flags and then the extended flags, as bits that must be set.
    // Other bits don't matter: 0x4100 contains 0x4000 and passes, 0x0100 does not.
    const QXAttributePattern invisible{0x4000, 0};
    const QXAttributePattern bit8{0x0100, 0};
    EXPECT_TRUE(Matches(flags, &invisible, 4, file(1, 0, 0, 0x4100, 0), hfs));
    EXPECT_FALSE(Matches(flags, &invisible, 4, file(1, 0, 0, 0x0100, 0), hfs));
    EXPECT_TRUE(Matches(flags, &bit8, 4, file(1, 0, 0, 0xFFFF, 0), hfs));
    // The extended flags byte counts sign-extended.
    const QXAttributePattern extendedTop{0, 0x8000};
    // Sign-extended, 0x80 becomes 0xFF80, which contains 0x8000. The 0x40 of the next line stays
    // 0x0040 and does not.
    EXPECT_TRUE(Matches(flags, &extendedTop, 4, file(1, 0, 0, 0, 0x80), hfs));
    EXPECT_FALSE(Matches(flags, &extendedTop, 4, file(1, 0, 0, 0, 0x40), hfs));
    EXPECT_FALSE(Matches(flags, &invisible, 4, folder(7), hfs));
  }
}

// Damaged records: short data, keys running past the record, names longer
// than their format allows. None matches, none is read past (the
// sanitizers watch the exact-size copies).
TEST(QXCatalogStrategies, DamagedRecordsNeverMatch) {
  QXCatFileNameStrategy names(false, QXNameSearcher::kContains);
  QXCatDirNameStrategy folderNames(false, QXNameSearcher::kContains);
  QXCatFileIDStrategy fileID;
  QXCatAttributeStrategy flags;
  QXCatCreatorTypeStrategy codes;
  const std::u16string pattern = u"a";
  const UInt32 id = 30;
  // Asks for no bits, so a file with readable flags matches. Together with the wildcard codes
  // below, this leaves the record's damage as the only ground for a refusal.
  const QXAttributePattern none{0, 0};
  const QXCreatorTypePattern any{FourCC("****"), FourCC("****")};
  // Each test looks only at records that hold the fields it reads.
  struct Needs {
    // For each search, the record size from which its field is whole. Below that size the search
    // must refuse the record, and from there on noneMatch makes no claim about it.
    size_t name, id, codes, flags;
  };
  // The default needs are the largest size_t, so every check runs. A need of 0 switches its check
  // off, as no size is below 0.
  auto noneMatch = [&](const Bytes& record, bool hfs, const std::string& what, Needs needs = {~size_t(0), ~size_t(0), ~size_t(0), ~size_t(0)}) {
    SCOPED_TRACE(what);
    const size_t size = record.size();
    if (size < needs.name) { EXPECT_FALSE(NameMatches(names, pattern, record, hfs)); }
    // This check needs no size limit, because the records passed in are all made from files and a
    // folder search must refuse them at any length.
    EXPECT_FALSE(NameMatches(folderNames, pattern, record, hfs));
    if (size < needs.id) { EXPECT_FALSE(Matches(fileID, &id, 4, record, hfs)); }
    if (size < needs.flags) { EXPECT_FALSE(Matches(flags, &none, 4, record, hfs)); }
    if (size < needs.codes) { EXPECT_FALSE(Matches(codes, &any, 8, record, hfs)); }
  };
  const Bytes plusFile = PlusFile(u"a", id);
  const Bytes hfsFile = HfsFile("a", id);
  // Sound, they match.
  EXPECT_TRUE(NameMatches(names, pattern, plusFile, false));
  // Without these two positive checks, strategies that refused everything would pass the rest of
  // the test.
  EXPECT_TRUE(Matches(flags, &none, 4, hfsFile, true));

  // Key, then the data up to the end of the field read: HFS Plus's key of
  // "a" is 10 bytes, HFS's 8.
  const Needs plusNeeds{10 + 2, 10 + 12, 10 + 56, 10 + 74};
  // These come to 10, 32, 20 and 74 bytes; in HFS the codes lie before the file ID, so the third
  // is smaller than the second.
  const Needs hfsNeeds{8 + 2, 8 + 24, 8 + 12, 8 + 66};
  // The cuts 11, 21, 65 and 83 are each one byte short of a limit in plusNeeds, and 9 is one byte
  // short of the whole key.
  for (size_t cut : std::vector<size_t>{0, 1, 2, 7, 9, 11, 21, 40, 65, 83}) {
    noneMatch(Bytes(plusFile.begin(), plusFile.begin() + long(cut)), false, "HFS Plus cut to " + std::to_string(cut),
              plusNeeds);
  }
  // Here 9, 19, 31 and 73 fall one byte short of the limits for name, codes, ID and flags.
  for (size_t cut : std::vector<size_t>{0, 1, 6, 8, 9, 13, 19, 31, 73}) {
    noneMatch(Bytes(hfsFile.begin(), hfsFile.begin() + long(cut)), true, "HFS cut to " + std::to_string(cut),
              hfsNeeds);
  }
  // The key's length says more than the record holds.
  Bytes longKey = plusFile;
  PutBE16(longKey.data(), 0xFFF0);
  // The data are found by way of the key's length, so once that is wrong no field can be located
  // and all the searches must refuse.
  noneMatch(longKey, false, "HFS Plus key past the record");
  Bytes longHfsKey = hfsFile;
  longHfsKey[0] = 0xFF;
  noneMatch(longHfsKey, true, "HFS key past the record");
  // The name's count says more than its key holds, or more than 255 units.
  Bytes longName = plusFile;
  // The name's count is at byte 6, after the 2-byte key length and the 4-byte parent ID. It now
  // claims 40 units where the key holds one.
  PutBE16(longName.data() + 6, 40);
  noneMatch(longName, false, "HFS Plus name past its key", {~size_t(0), 0, 0, 0});  // the other fields are sound
  Bytes hugeName = PlusKey(20, std::u16string(300, u'a'));
  PutBE16(hugeName.data() + 6, 300);
  // The key length leaves out its own 2 bytes: 6 for parent and count plus 600 for the name, in a
  // key of 608 bytes. Length and count agree and sound file data follow, so only the limit of 255
  // units can cause the refusal.
  PutBE16(hugeName.data(), UInt16(6 + 600));
  hugeName.resize(8 + 600);
  {
    HFSPlusCatalogFile file;
    const size_t at = hugeName.size();
    hugeName.resize(at + kHFSPlusFileRecordSize);
    EncodeHFSPlusCatalogFile(file, hugeName.data() + at);
  }
  EXPECT_FALSE(NameMatches(names, pattern, hugeName, false));
  Bytes hfsLongName = hfsFile;
  // In an HFS key the name's count is also at byte 6, after the length byte, a reserved byte and
  // the parent ID. 40 is more than both the key's single character and the 31 that HFS allows.
  hfsLongName[6] = 40;
  EXPECT_FALSE(NameMatches(names, pattern, hfsLongName, true));
  // A pattern of more than 255 units is no name at all.
  const std::u16string longPattern(300, u'a');
  EXPECT_FALSE(NameMatches(names, longPattern, plusFile, false));
}
