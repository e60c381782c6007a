// The tests a catalog search asks of each leaf record of the catalog tree:
// files or folders by name, by ID, by type and creator, by Finder flags,
// and either of two tests.
//
// Records come from the user's catalog, damaged or not: every test reads
// only within the record it is given. A record too short for the fields a
// test reads, a key running past the record, a name longer than its
// format allows: no match.
#pragma once

#include <memory>
#include <string>

#include "blockeditor/search/QXNameSearcher.h"
#include "platform/text/TextEncodingConverter.h"
#include "platform/toolbox/ToolboxTypes.h"

class QXCatalogSearchStrategy {
 public:
  QXCatalogSearchStrategy() = default;
  virtual ~QXCatalogSearchStrategy() = default;
  QXCatalogSearchStrategy(const QXCatalogSearchStrategy&) = delete;
  QXCatalogSearchStrategy& operator=(const QXCatalogSearchStrategy&) = delete;

  // `record`: a leaf record, key first, `recordLength` bytes.
  virtual Boolean Match(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength, Boolean isHFS,
                        TextEncoding encoding);
  virtual Boolean MatchHFS(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength,
                           TextEncoding encoding) = 0;
  virtual Boolean MatchHFSPlus(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength) = 0;
};

// One record split into its key and its data, both within the record.
struct QXCatalogRecordParts {
  const UInt8* key = nullptr;
  UInt32 keyLength = 0;  // bytes before the data, the length field included
  const UInt8* data = nullptr;
  UInt32 dataLength = 0;
};
Boolean SplitCatalogRecord(const UInt8* record, UInt32 recordLength, Boolean isHFS, QXCatalogRecordParts* parts);

// Passes file records (type 2) to the record test.
class QXCatFileSearchStrategy : public QXCatalogSearchStrategy {
 public:
  Boolean MatchHFS(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength,
                   TextEncoding encoding) override;
  Boolean MatchHFSPlus(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength) override;
  virtual Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                                 TextEncoding encoding) = 0;
  virtual Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) = 0;
};

// Passes folder records (type 1) other than the root's to the record test.
class QXCatDirSearchStrategy : public QXCatalogSearchStrategy {
 public:
  Boolean MatchHFS(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength,
                   TextEncoding encoding) override;
  Boolean MatchHFSPlus(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength) override;
  virtual Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                                 TextEncoding encoding) = 0;
  virtual Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) = 0;
};

// The name tests take the pattern as UTF-16 units in host order and its
// length in units. For HFS the pattern is converted once per encoding into
// the volume's bytes; a pattern that cannot be converted matches nothing.
class QXHFSNamePattern {
 public:
  // Null when the pattern cannot be had in that encoding.
  const UInt8* Get(const void* pattern, UInt32 length, TextEncoding encoding);

 private:
  Boolean fConverted = false;
  Boolean fConvertible = false;
  TextEncoding fEncoding = 0;
  Str255 fBytes = {0};
};

// HFS Plus keeps names decomposed: the pattern is decomposed the same way
// once, so that a typed é finds the e and accent the name holds.
class QXHFSPlusNamePattern {
 public:
  const std::u16string& Get(const void* pattern, UInt32 length);

 private:
  std::u16string fSource;
  std::u16string fDecomposed;
  Boolean fMade = false;
};

class QXCatFileNameStrategy : public QXCatFileSearchStrategy, public QXNameSearcher {
 public:
  QXCatFileNameStrategy(Boolean exact, UInt32 mode) : QXNameSearcher(exact, mode) {}
  Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                         TextEncoding encoding) override;
  Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) override;

 private:
  QXHFSNamePattern fHFSPattern;
  QXHFSPlusNamePattern fPlusPattern;
};

// Folder names of a Mac Japanese volume are compared in Shift-JIS.
class QXCatDirNameStrategy : public QXCatDirSearchStrategy, public QXNameSearcher {
 public:
  QXCatDirNameStrategy(Boolean exact, UInt32 mode) : QXNameSearcher(exact, mode) {}
  Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                         TextEncoding encoding) override;
  Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) override;

 private:
  QXHFSNamePattern fHFSPattern;
  QXHFSPlusNamePattern fPlusPattern;
};

// Pattern: one UInt32 in host order.
class QXCatFileIDStrategy : public QXCatFileSearchStrategy {
 public:
  Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                         TextEncoding encoding) override;
  Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) override;
};

class QXCatDirIDStrategy : public QXCatDirSearchStrategy {
 public:
  Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                         TextEncoding encoding) override;
  Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) override;
};

// Pattern: {creator, type} as two UInt32 in host order; '****' matches any.
struct QXCreatorTypePattern {
  OSType creator;
  OSType type;
};
class QXCatCreatorTypeStrategy : public QXCatFileSearchStrategy {
 public:
  Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                         TextEncoding encoding) override;
  Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) override;
};

// Pattern: {Finder flags, extended flags} as two UInt16 in host order; a
// file matches when it has every flag set that the pattern sets. The
// extended flags byte is sign-extended to 16 bits first.
struct QXAttributePattern {
  UInt16 finderFlags;
  UInt16 extendedFlags;
};
class QXCatAttributeStrategy : public QXCatFileSearchStrategy {
 public:
  Boolean MatchHFSRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts,
                         TextEncoding encoding) override;
  Boolean MatchHFSPlusRecord(const void* pattern, UInt32 length, const QXCatalogRecordParts& parts) override;
};

// Two tests, both owned: both must match, or either (the second is asked
// only when the first did not decide).
class QXCatComboStrategy : public QXCatalogSearchStrategy {
 public:
  QXCatComboStrategy(QXCatalogSearchStrategy* first, QXCatalogSearchStrategy* second, Boolean allMustMatch)
      : fFirst(first), fSecond(second), fAllMustMatch(allMustMatch) {}
  Boolean Match(const void* pattern, UInt32 length, const UInt8* record, UInt32 recordLength, Boolean isHFS,
                TextEncoding encoding) override;
  Boolean MatchHFS(const void*, UInt32, const UInt8*, UInt32, TextEncoding) override { return false; }
  Boolean MatchHFSPlus(const void*, UInt32, const UInt8*, UInt32) override { return false; }

 private:
  std::unique_ptr<QXCatalogSearchStrategy> fFirst;
  std::unique_ptr<QXCatalogSearchStrategy> fSecond;
  Boolean fAllMustMatch;
};
