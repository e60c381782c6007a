#include "platform/text/UnicodeDecomposition.h"

#include <algorithm>
#include <vector>

#include "platform/text/TextTables.h"

namespace {

constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulCount = 11172;
constexpr char32_t kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
constexpr char32_t kVowelCount = 21, kTrailCount = 28;

// Reads the code point at text[i]; `length` gets 1 or 2 units.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t* length) {
  char32_t c = text[i];
  *length = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    *length = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return c;
}

}  // namespace

uint8_t CanonicalCombiningClass(char32_t cp) {
  const auto* begin = text_tables::kCombiningClasses;
  const auto* end = begin + text_tables::kCombiningClassCount;
  const auto* it = std::upper_bound(begin, end, cp,
                                    [](char32_t v, const text_tables::CombiningClassRange& r) { return v < r.first; });
  if (it == begin) return 0;
  --it;
  return cp <= it->last ? it->combiningClass : 0;
}

bool AppendHFSPlusDecomposition(char32_t cp, std::u16string* out) {
  if (cp >= kHangulFirst && cp < kHangulFirst + kHangulCount) {
    char32_t index = cp - kHangulFirst;
    out->push_back(char16_t(kLeadBase + index / (kVowelCount * kTrailCount)));
    out->push_back(char16_t(kVowelBase + (index % (kVowelCount * kTrailCount)) / kTrailCount));
    if (index % kTrailCount != 0) out->push_back(char16_t(kTrailBase + index % kTrailCount));
    return true;
  }
  const auto* begin = text_tables::kDecompositions;
  const auto* end = begin + text_tables::kDecompositionCount;
  const auto* it = std::lower_bound(begin, end, cp,
                                    [](const text_tables::Decomposition& d, char32_t v) { return d.codePoint < v; });
  if (it == end || it->codePoint != cp) return false;
  out->append(reinterpret_cast<const char16_t*>(text_tables::kDecompositionUnits) + it->offset, it->length);
  return true;
}

void CanonicalReorder(std::u16string* text) {
  // Work on code points so that supplementary marks keep their pairs together.
  struct Mark {
    char32_t cp;
    uint8_t cls;
  };
  std::u16string result;
  result.reserve(text->size());
  std::vector<Mark> run;
  auto flush = [&]() {
    std::stable_sort(run.begin(), run.end(), [](const Mark& a, const Mark& b) { return a.cls < b.cls; });
    for (const Mark& m : run) {
      if (m.cp >= 0x10000) {
        result.push_back(char16_t(0xD800 + ((m.cp - 0x10000) >> 10)));
        result.push_back(char16_t(0xDC00 + ((m.cp - 0x10000) & 0x3FF)));
      } else {
        result.push_back(char16_t(m.cp));
      }
    }
    run.clear();
  };
  for (size_t i = 0; i < text->size();) {
    size_t n;
    char32_t cp = CodePointAt(*text, i, &n);
    uint8_t cls = CanonicalCombiningClass(cp);
    if (cls == 0) {
      flush();
      result.append(*text, i, n);
    } else {
      run.push_back({cp, cls});
    }
    i += n;
  }
  flush();
  text->swap(result);
}

std::u16string HFSPlusDecompose(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 2);
  for (size_t i = 0; i < text.size();) {
    size_t n;
    char32_t cp = CodePointAt(text, i, &n);
    if (!AppendHFSPlusDecomposition(cp, &out)) out.append(text.substr(i, n));
    i += n;
  }
  CanonicalReorder(&out);
  return out;
}
