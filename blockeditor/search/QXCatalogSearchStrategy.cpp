/*
 * Decides whether one catalog record matches a pattern. Match chooses the volume format, the file
 * and folder base classes split the record into key and data and let only their own record type
 * through, and the concrete strategies call shared helpers with the field offsets of that format.
 * Fields in the record are big-endian and are read after a length test, while patterns are in host
 * order. The name strategies keep their converted pattern from record to record, so a walk does
 * not convert it again each time. The combo strategy stands above two others and joins their
 * answers.
 */
#include "blockeditor/search/QXCatalogSearchStrategy.h"

#include <cstring>

#include "formats/HFSFormat.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/UnicodeDecomposition.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/btree/CatalogLookups.h"

namespace {

// Both key forms: the parent ID at 2, the name's length at 6.
constexpr UInt32 kKeyNameLength = 6;
// The name follows its own length field, which is one byte in HFS and two in HFS Plus; that puts
// it at 7 and at 8.
constexpr UInt32 kHFSKeyNameBytes = 7;
constexpr UInt32 kHFSPlusKeyNameUnits = 8;
constexpr UInt32 kHFSMaxName = 31;
constexpr UInt32 kHFSPlusMaxName = 255;

// Finder information within the file records: FInfo (type, creator, flags)
// and the extended flags byte of FXInfo.
constexpr UInt32 kFInfoType = 0;
constexpr UInt32 kFInfoCreator = 4;
constexpr UInt32 kFInfoFlags = 8;
constexpr UInt32 kFXInfoFlags = 9;

constexpr OSType kAnyCode = FourCC("****");

// The name bytes of an HFS key, within the key's own length.
bool HFSKeyName(const QXCatalogRecordParts& parts, const UInt8** name, UInt32* length) {
  // Seven bytes must be present before the name length at offset 6 can be read.
  if (parts.keyLength < kHFSKeyNameBytes) return false;
  // The key's length byte does not count itself, hence the 1. A five-letter name ends at 7 + 5 =
  // 12, so that byte must be at least 11. The key may in turn not run past the start of the data.
  const UInt32 keyEnd = UInt32(parts.key[0]) + 1;
  const UInt32 count = parts.key[kKeyNameLength];
  if (count > kHFSMaxName || kHFSKeyNameBytes + count > keyEnd || keyEnd > parts.keyLength) return false;
  *name = parts.key + kHFSKeyNameBytes;
  *length = count;
  return true;
}

// The big-endian units of an HFS Plus key's name, within the key's length.
bool HFSPlusKeyName(const QXCatalogRecordParts& parts, const UInt8** name, UInt32* length) {
  if (parts.keyLength < kHFSPlusKeyNameUnits) return false;
  // The length word leaves out its own two bytes. A name of five units ends at 8 + 10 = 18, so the
  // word must be at least 16.
  const UInt32 keyEnd = UInt32(GetBE16(parts.key)) + 2;
  const UInt32 count = GetBE16(parts.key + kKeyNameLength);
  if (count > kHFSPlusMaxName || kHFSPlusKeyNameUnits + 2 * count > keyEnd || keyEnd > parts.keyLength)
    return false;
  *name = parts.key + kHFSPlusKeyNameUnits;
  *length = count;
  return true;
}

// Copies with memcpy because the pattern pointer has no promised alignment. A longer pattern is
// accepted, and its first four bytes count.
bool ReadPattern32(const void* pattern, UInt32 length, UInt32* value) {
  if (pattern == nullptr || length < sizeof(UInt32)) return false;
  std::memcpy(value, pattern, sizeof(UInt32));
  return true;
}

// The wildcard works on the wanted side only; a file whose own code is '****' is matched just by
// that code or by the wildcard.
bool CodeMatches(OSType wanted, OSType actual) { return wanted == kAnyCode || wanted == actual; }

Boolean MatchCreatorType(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts, UInt32 infoAt) {
  // Type and creator take four bytes each, so eight bytes from infoAt cover both.
  if (pattern == nullptr || length < sizeof(QXCreatorTypePattern) || parts.dataLength < infoAt + 8) return false;
  QXCreatorTypePattern wanted;
  std::memcpy(&wanted, pattern, sizeof wanted);
  const UInt8* info = parts.data + infoAt;
  // The pattern holds the creator first and the record the type first, so the fields are compared
  // by name and not as one block.
  return CodeMatches(wanted.creator, GetBE32(info + kFInfoCreator)) &&
         CodeMatches(wanted.type, GetBE32(info + kFInfoType));
}

Boolean MatchAttributes(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts, UInt32 infoAt,
                        UInt32 extendedAt) {
  if (pattern == nullptr || length < sizeof(QXAttributePattern)) return false;
  // The last bytes read lie at infoAt + 9 and extendedAt + 9, so ten bytes must follow each
  // offset.
  if (parts.dataLength < infoAt + kFInfoFlags + 2 || parts.dataLength < extendedAt + kFXInfoFlags + 1) return false;
  QXAttributePattern wanted;
  std::memcpy(&wanted, pattern, sizeof wanted);
  const UInt16 flags = GetBE16(parts.data + infoAt + kFInfoFlags);
  const UInt16 extended = UInt16(SInt16(SInt8(parts.data[extendedAt + kFXInfoFlags])));
  // Every wanted bit must be set and other bits are ignored. Wanted Finder flags 0x0041 against
  // 0x0040 leave 0x0040 and fail, while a pattern with no bits set accepts any file record that is
  // long enough.
  return (wanted.finderFlags & flags) == wanted.finderFlags && (wanted.extendedFlags & extended) == wanted.extendedFlags;
}

Boolean MatchID(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts, UInt32 idAt) {
  UInt32 wanted = 0;
  if (!ReadPattern32(pattern, length, &wanted) || parts.dataLength < idAt + 4) return false;
  // The record's ID is turned to host order, the order in which the pattern holds its own.
  return GetBE32(parts.data + idAt) == wanted;
}

Boolean MatchHFSName(const QXNameSearcher& searcher, QXHFSNamePattern* converted, const void* pattern,
                     UInt32 length, const QXCatalogRecordParts& parts, TextEncoding encoding) {
  const UInt8* name = nullptr;
  UInt32 nameLength = 0;
  if (!HFSKeyName(parts, &name, &nameLength)) return false;
  const UInt8* bytes = converted->Get(pattern, length, encoding);
  // The converted pattern is a Pascal string: byte 0 is its length and the text starts at byte 1.
  // Null means the pattern has no form in this encoding, so no name can match.
  return bytes != nullptr && searcher.MatchBytes(bytes + 1, bytes[0], name, nameLength);
}

Boolean MatchHFSPlusName(const QXNameSearcher& searcher, QXHFSPlusNamePattern* decomposed, const void* pattern,
                         UInt32 length, const QXCatalogRecordParts& parts) {
  const UInt8* name = nullptr;
  UInt32 nameLength = 0;
  // These tests must come before Get, which reads length units from the pattern without testing
  // the pointer.
  if (pattern == nullptr || length > kHFSPlusMaxName || !HFSPlusKeyName(parts, &name, &nameLength)) return false;
  const std::u16string& units = decomposed->Get(pattern, length);
  // Decomposing can lengthen the text: 200 units of U+00E9 become 400, longer than any HFS Plus
  // name, so no match is possible.
  if (units.size() > kHFSPlusMaxName) return false;
  // The pattern goes in as host-order units, the name as the raw big-endian bytes of the key.
  return searcher.MatchUnicode(reinterpret_cast<const UniChar*>(units.data()), UInt32(units.size()), name,
                               nameLength);
}

}  // namespace

// Gives the key and data parts of a record as pointers into it, so they hold only as long as the
// record's memory does. The parts are reset first, and a failed split leaves them in that state.
Boolean SplitCatalogRecord(const UInt8* record, UInt32 recordLength, Boolean isHFS, QXCatalogRecordParts* parts) {
  *parts = QXCatalogRecordParts();
  if (record == nullptr) return false;
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
  const OSErr err = isHFS ? SmallCatalogRecordData(record, recordLength, &data, &dataLength)
                          : LargeCatalogRecordData(record, recordLength, &data, &dataLength);
  if (err != noErr) return false;
  parts->key = record;
  // Measured up to the start of the data, so it takes in the length field and any padding after
  // the name.
  parts->keyLength = UInt32(data - record);
  parts->data = data;
  parts->dataLength = dataLength;
  return true;
}

Boolean QXCatalogSearchStrategy::Match(const void* pattern, UInt32 length, const UInt8* record,
                                       UInt32 recordLength, Boolean isHFS, TextEncoding encoding) {
  return isHFS ? MatchHFS(pattern, length, record, recordLength, encoding)
               : MatchHFSPlus(pattern, length, record, recordLength);
}

// HFS records carry their type in byte 0, HFS Plus records in the first word.
Boolean QXCatFileSearchStrategy::MatchHFS(const void* pattern, UInt32 length, const UInt8* record,
                                          UInt32 recordLength, TextEncoding encoding) {
  QXCatalogRecordParts parts;
  // The strategies' own tests rely on this filter: past it the data is a file record, so file
  // offsets may be used.
  if (!SplitCatalogRecord(record, recordLength, true, &parts) || parts.dataLength < 2) return false;
  if (parts.data[0] != kCatalogFileRecord) return false;
  return MatchHFSRecord(pattern, length, parts, encoding);
}

Boolean QXCatFileSearchStrategy::MatchHFSPlus(const void* pattern, UInt32 length, const UInt8* record,
                                              UInt32 recordLength) {
  QXCatalogRecordParts parts;
  if (!SplitCatalogRecord(record, recordLength, false, &parts) || parts.dataLength < 2) return false;
  if (GetBE16(parts.data) != kCatalogFileRecord) return false;
  return MatchHFSPlusRecord(pattern, length, parts);
}

Boolean QXCatDirSearchStrategy::MatchHFS(const void* pattern, UInt32 length, const UInt8* record,
                                         UInt32 recordLength, TextEncoding encoding) {
  QXCatalogRecordParts parts;
  // Folder records need the longer test because the folder ID is read next, before the strategy
  // sees the record.
  if (!SplitCatalogRecord(record, recordLength, true, &parts) || parts.dataLength < kHFSFolderID + 4) return false;
  // The root folder is left out, so neither a search for its ID nor one for the volume's name
  // finds it.
  if (parts.data[0] != kCatalogFolderRecord || GetBE32(parts.data + kHFSFolderID) == kHFSRootFolderID) return false;
  return MatchHFSRecord(pattern, length, parts, encoding);
}

Boolean QXCatDirSearchStrategy::MatchHFSPlus(const void* pattern, UInt32 length, const UInt8* record,
                                             UInt32 recordLength) {
  QXCatalogRecordParts parts;
  if (!SplitCatalogRecord(record, recordLength, false, &parts) || parts.dataLength < kHFSPlusFolderID + 4)
    return false;
  // Same exclusion of the root as for HFS, with the type read as a word and the ID at its HFS Plus
  // offset.
  if (GetBE16(parts.data) != kCatalogFolderRecord || GetBE32(parts.data + kHFSPlusFolderID) == kHFSRootFolderID)
    return false;
  return MatchHFSPlusRecord(pattern, length, parts);
}

const UInt8* QXHFSNamePattern::Get(const void* pattern, UInt32 length, TextEncoding encoding) {
  // Only a change of encoding causes a new conversion. The pattern itself is not compared, so one
  // object must serve one pattern.
  if (!fConverted || fEncoding != encoding) {
    // Set before the attempt, so a pattern that cannot be converted is remembered as such and not
    // tried again for every record.
    fConverted = true;
    fEncoding = encoding;
    fConvertible = false;
    fBytes[0] = 0;
    if (pattern != nullptr && length > 0 && length <= kHFSPlusMaxName) {
      HFSUniStr255 unicode{};
      unicode.length = UInt16(length);
      std::memcpy(unicode.unicode, pattern, 2 * size_t(length));
      // An empty result counts as not convertible, which keeps an empty pattern from being
      // compared with any name.
      fConvertible = UnicodeToPascalName(&unicode, fBytes, encoding, true, 0) == noErr && fBytes[0] > 0;
    }
  }
  return fConvertible ? fBytes : nullptr;
}

const std::u16string& QXHFSPlusNamePattern::Get(const void* pattern, UInt32 length) {
  // The sizes are compared first, so memcmp runs only over equal lengths. fMade covers an empty
  // pattern on the first call, which would otherwise look like the empty stored source.
  if (!fMade || fSource.size() != length || std::memcmp(fSource.data(), pattern, 2 * size_t(length)) != 0) {
    fSource.assign(length, u'\0');
    std::memcpy(fSource.data(), pattern, 2 * size_t(length));
    // HFS Plus stores names decomposed, so the pattern has to take the same form: U+00E9 becomes
    // U+0065 followed by U+0301.
    fDecomposed = HFSPlusDecompose(fSource);
    fMade = true;
  }
  return fDecomposed;
}

Boolean QXCatFileNameStrategy::MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                                              TextEncoding encoding) {
  return MatchHFSName(*this, &fHFSPattern, pattern, length, parts, encoding);
}

Boolean QXCatFileNameStrategy::MatchHFSPlusRecord(const void* pattern, UInt32 length,
                                                  const QXCatalogRecordParts& parts) {
  return MatchHFSPlusName(*this, &fPlusPattern, pattern, length, parts);
}

Boolean QXCatDirNameStrategy::MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                                             TextEncoding encoding) {
  // Folder names swap the Mac Japanese encoding for Shift-JIS, while the file name strategy uses
  // the volume's encoding as it is. Each strategy has its own converted pattern, so the two do not
  // disturb each other in a combo.
  const TextEncoding folderEncoding = encoding == kTextEncodingMacJapanese ? kTextEncodingShiftJIS : encoding;
  return MatchHFSName(*this, &fHFSPattern, pattern, length, parts, folderEncoding);
}

Boolean QXCatDirNameStrategy::MatchHFSPlusRecord(const void* pattern, UInt32 length,
                                                 const QXCatalogRecordParts& parts) {
  return MatchHFSPlusName(*this, &fPlusPattern, pattern, length, parts);
}

Boolean QXCatFileIDStrategy::MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                                            TextEncoding) {
  return MatchID(pattern, length, parts, kHFSFileID);
}

Boolean QXCatFileIDStrategy::MatchHFSPlusRecord(const void* pattern, UInt32 length,
                                                const QXCatalogRecordParts& parts) {
  return MatchID(pattern, length, parts, kHFSPlusFileID);
}

Boolean QXCatDirIDStrategy::MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                                           TextEncoding) {
  return MatchID(pattern, length, parts, kHFSFolderID);
}

Boolean QXCatDirIDStrategy::MatchHFSPlusRecord(const void* pattern, UInt32 length,
                                               const QXCatalogRecordParts& parts) {
  return MatchID(pattern, length, parts, kHFSPlusFolderID);
}

Boolean QXCatCreatorTypeStrategy::MatchHFSRecord(const void* pattern, UInt32 length,
                                                 const QXCatalogRecordParts& parts, TextEncoding) {
  return MatchCreatorType(pattern, length, parts, kHFSFileUserInfo);
}

Boolean QXCatCreatorTypeStrategy::MatchHFSPlusRecord(const void* pattern, UInt32 length,
                                                     const QXCatalogRecordParts& parts) {
  return MatchCreatorType(pattern, length, parts, kHFSPlusFileUserInfo);
}

Boolean QXCatAttributeStrategy::MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                                               TextEncoding) {
  // The two Finder information blocks lie at separate places in the record, so both offsets are
  // passed.
  return MatchAttributes(pattern, length, parts, kHFSFileUserInfo, kHFSFileFinderInfo);
}

Boolean QXCatAttributeStrategy::MatchHFSPlusRecord(const void* pattern, UInt32 length,
                                                   const QXCatalogRecordParts& parts) {
  return MatchAttributes(pattern, length, parts, kHFSPlusFileUserInfo, kHFSPlusFileFinderInfo);
}

Boolean QXCatComboStrategy::Match(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength,
                                  Boolean isHFS, TextEncoding encoding) {
  // A missing strategy counts as one that does not match.
  const bool first = fFirst && fFirst->Match(pattern, length, record, recordLength, isHFS, encoding);
  // The second strategy is asked only after the first has matched, and without a second one
  // nothing matches.
  if (fAllMustMatch) return first && fSecond && fSecond->Match(pattern, length, record, recordLength, isHFS, encoding);
  // The second strategy is asked only when the first fails. For a file and folder name pair, a
  // folder record fails the file test and is decided here.
  return first || (fSecond && fSecond->Match(pattern, length, record, recordLength, isHFS, encoding));
}
