#include "platform/text/RelString.h"

#include <array>

#include "platform/text/TextTables.h"
#include "platform/text/UnicodeDecomposition.h"

namespace {

// The catalog order of HFS volumes, lowest first. Each row is one weight: a
// byte and, for the case pairs of the original character set, its partner
// (ASCII letters, the accented letters that had both forms there, and the
// non-breaking space with the space). Letters carry their accented forms
// right behind them; the curly quotes and guillemets follow the straight
// quote, the curly single quotes the apostrophe. Every byte not listed sorts
// after these, in byte order; among them are the accented capitals added to
// the character set later (0xE5-0xEF, 0xF1-0xF4, 0xD9), which have no partner.
constexpr UInt8 kCatalogSequence[][2] = {
    {0x20, 0xCA}, {0x21, 0}, {0x22, 0}, {0xD2, 0}, {0xD3, 0}, {0xC7, 0}, {0xC8, 0}, {0x23, 0}, {0x24, 0},
    {0x25, 0}, {0x26, 0}, {0x27, 0}, {0xD4, 0}, {0xD5, 0}, {0x28, 0}, {0x29, 0}, {0x2A, 0}, {0x2B, 0},
    {0x2C, 0}, {0x2D, 0}, {0x2E, 0}, {0x2F, 0}, {0x30, 0}, {0x31, 0}, {0x32, 0}, {0x33, 0}, {0x34, 0},
    {0x35, 0}, {0x36, 0}, {0x37, 0}, {0x38, 0}, {0x39, 0}, {0x3A, 0}, {0x3B, 0}, {0x3C, 0}, {0x3D, 0},
    {0x3E, 0}, {0x3F, 0}, {0x40, 0},
    // A and its forms; the grave accent sorts among them
    {'A', 'a'}, {0xCB, 0x88}, {0x80, 0x8A}, {0xCC, 0x8B}, {0x81, 0x8C}, {0xAE, 0xBE}, {0x60, 0}, {0x87, 0},
    {0x89, 0}, {0xBB, 0},
    {'B', 'b'}, {'C', 'c'}, {0x82, 0x8D}, {'D', 'd'}, {'E', 'e'}, {0x83, 0x8E}, {0x8F, 0}, {0x90, 0}, {0x91, 0},
    {'F', 'f'}, {'G', 'g'}, {'H', 'h'}, {'I', 'i'}, {0x92, 0}, {0x93, 0}, {0x94, 0}, {0x95, 0},
    {'J', 'j'}, {'K', 'k'}, {'L', 'l'}, {'M', 'm'}, {'N', 'n'}, {0x84, 0x96},
    {'O', 'o'}, {0x85, 0x9A}, {0xCD, 0x9B}, {0xAF, 0xBF}, {0xCE, 0xCF}, {0x97, 0}, {0x98, 0}, {0x99, 0}, {0xBC, 0},
    {'P', 'p'}, {'Q', 'q'}, {'R', 'r'}, {'S', 's'}, {0xA7, 0}, {'T', 't'},
    {'U', 'u'}, {0x86, 0x9F}, {0x9C, 0}, {0x9D, 0}, {0x9E, 0},
    {'V', 'v'}, {'W', 'w'}, {'X', 'x'}, {'Y', 'y'}, {0xD8, 0}, {'Z', 'z'},
    {0x5B, 0}, {0x5C, 0}, {0x5D, 0}, {0x5E, 0}, {0x5F, 0}, {0x7B, 0}, {0x7C, 0}, {0x7D, 0}, {0x7E, 0}, {0x7F, 0},
};

struct CaseWeights {
  std::array<UInt8, 256> weight;  // case-insensitive: pairs share a weight
  std::array<UInt8, 256> exact;   // case-sensitive: the upper-case form first
  CaseWeights() {
    std::array<bool, 256> placed{};
    int next = 0;
    // Control characters first, in byte order.
    for (int b = 0; b < 0x20; ++b) {
      weight[b] = UInt8(next);
      exact[b] = UInt8(next++);
      placed[b] = true;
    }
    std::array<UInt8, 256> rank{};
    int nextExact = next;
    for (const auto& row : kCatalogSequence) {
      rank[row[0]] = UInt8(next);
      exact[row[0]] = UInt8(nextExact++);
      placed[row[0]] = true;
      if (row[1] != 0) {
        rank[row[1]] = UInt8(next);
        exact[row[1]] = UInt8(nextExact++);
        placed[row[1]] = true;
      }
      ++next;
    }
    for (int b = 0; b < 256; ++b) {
      if (placed[b] && b >= 0x20) weight[b] = rank[b];
    }
    for (int b = 0; b < 256; ++b) {
      if (placed[b]) continue;
      weight[b] = UInt8(next++);
      exact[b] = UInt8(nextExact++);
    }
  }
};

// Base letters of the accented Mac OS Roman letters, from their decompositions.
struct BaseLetters {
  std::array<UInt8, 256> base;
  BaseLetters() {
    for (int b = 0; b < 256; ++b) {
      base[b] = UInt8(b);
      std::u16string d;
      if (b >= 0x80 && AppendHFSPlusDecomposition(text_tables::kMacRomanToUnicode[b], &d) && d[0] < 0x80)
        base[b] = UInt8(d[0]);
    }
  }
};

const CaseWeights& Weights() {
  static const CaseWeights w;
  return w;
}

const BaseLetters& Bases() {
  static const BaseLetters b;
  return b;
}

}  // namespace

UInt8 RelStringCatalogWeight(UInt8 byte) { return Weights().weight[byte]; }

SInt16 RelString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive, Boolean diacSensitive) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  const auto& w = Weights().weight;
  const auto& exact = Weights().exact;
  const auto& base = Bases().base;
  int n = a[0] < b[0] ? a[0] : b[0];
  for (int i = 1; i <= n; ++i) {
    UInt8 ca = a[i], cb = b[i];
    if (!diacSensitive) {
      ca = base[ca];
      cb = base[cb];
    }
    if (caseSensitive) {
      ca = exact[ca];
      cb = exact[cb];
    } else {
      ca = w[ca];
      cb = w[cb];
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a[0] == b[0]) return 0;
  return a[0] < b[0] ? -1 : 1;
}

Boolean EqualString(ConstStr255Param a, ConstStr255Param b, Boolean caseSensitive, Boolean diacSensitive) {
  return RelString(a, b, caseSensitive, diacSensitive) == 0;
}
