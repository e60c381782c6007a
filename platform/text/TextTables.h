// Tables generated from published data by gen/generate_text_tables.py:
// canonical decompositions as HFS Plus names use them, combining classes,
// the HFS Plus case-folding table, simple case pairs and the Mac text
// encodings (Mac OS Roman, Japanese, Greek, Cyrillic, Central European,
// Turkish, Croatian, Icelandic, Romanian) and Shift-JIS.
#pragma once

#include <cstddef>
#include <cstdint>

namespace text_tables {

// A code point's full canonical decomposition, in canonical order, as UTF-16
// units at kDecompositionUnits[offset], `length` of them. Sorted by code point.
struct Decomposition {
  uint32_t codePoint;
  uint16_t offset;
  uint8_t length;
};
extern const Decomposition kDecompositions[];
extern const size_t kDecompositionCount;
extern const uint16_t kDecompositionUnits[];

// Runs of code points with the same non-zero canonical combining class.
struct CombiningClassRange {
  uint32_t first;
  uint32_t last;
  uint8_t combiningClass;
};
extern const CombiningClassRange kCombiningClasses[];
extern const size_t kCombiningClassCount;

// 256-entry high-byte index (0: the page folds nothing) then ten pages.
extern const uint16_t kHFSPlusFoldTable[2816];

// 256-entry high-byte index (0xFFFF: no cased characters) then twelve pages;
// an entry is 0xFFFF or the partner, bit 15 flipped when the partner is upper case.
extern const uint16_t kCasePairTable[256 + 12 * 256];

extern const uint16_t kMacRomanToUnicode[256];

// A character of a Mac text encoding: its code (one byte, or lead byte << 8 |
// trail byte) and its UTF-16 units at `units[offset]`, `length` of them.
struct CodedCharacter {
  uint16_t code;
  uint32_t offset;
  uint8_t length;
};

// The byte encodings with built-in tables, characters sorted by code.
struct MappedEncoding {
  uint32_t base;
  const CodedCharacter* characters;
  size_t count;
  const uint16_t* units;
};
extern const MappedEncoding kMappedEncodings[];
extern const size_t kMappedEncodingCount;

}  // namespace text_tables
