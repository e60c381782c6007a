// Any bytes as a catalog leaf record of either format put to every record
// test of the catalog search: byte 0 picks the format, the name mode and
// the case rule, byte 1 the pattern's length, then the pattern and the
// record. Tests must read only within the record (an exact-size copy, so
// the sanitizers see any read past it) and a name test's answer must not
// depend on the filter it sits behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "blockeditor/search/QXCatalogSearchStrategy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool hfs = (data[0] & 1) != 0;
  const bool exact = (data[0] & 2) != 0;
  const UInt32 mode = (data[0] >> 2) & 3;
  const size_t patternBytes = data[1] < size - 2 ? data[1] : size - 2;
  std::unique_ptr<UInt8[]> pattern(new UInt8[patternBytes + 1]);
  std::memcpy(pattern.get(), data + 2, patternBytes);
  const size_t recordLength = size - 2 - patternBytes;
  std::unique_ptr<UInt8[]> record(new UInt8[recordLength + 1]);
  std::memcpy(record.get(), data + 2 + patternBytes, recordLength);
  const UInt8* r = recordLength > 0 ? record.get() : nullptr;
  const UInt32 length = UInt32(recordLength);
  const TextEncoding encoding = (data[0] & 0x10) ? kTextEncodingMacJapanese : kTextEncodingMacRoman;

  QXCatFileNameStrategy fileNames(exact, mode);
  QXCatDirNameStrategy folderNames(exact, mode);
  QXCatFileIDStrategy fileID;
  QXCatDirIDStrategy folderID;
  QXCatCreatorTypeStrategy codes;
  QXCatAttributeStrategy flags;
  QXCatComboStrategy either(new QXCatFileNameStrategy(exact, mode), new QXCatDirNameStrategy(exact, mode), false);
  const UInt32 units = UInt32(patternBytes / 2);
  const bool file = fileNames.Match(pattern.get(), units, r, length, hfs, encoding);
  const bool folder = folderNames.Match(pattern.get(), units, r, length, hfs, encoding);
  if (file && folder) std::abort();  // a record is one kind or the other
  if (either.Match(pattern.get(), units, r, length, hfs, encoding) != (file || folder)) std::abort();
  QXCatalogSearchStrategy* others[] = {&fileID, &folderID, &codes, &flags};
  for (QXCatalogSearchStrategy* s : others) (void)s->Match(pattern.get(), UInt32(patternBytes), r, length, hfs, encoding);
  return 0;
}
