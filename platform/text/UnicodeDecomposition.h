// Canonical decomposition the way HFS Plus stores names: the canonical
// decompositions of Unicode 3.2 (Hangul syllables algorithmically), except for
// U+2000-U+2FFF, U+F900-U+FAFF and U+2F800-U+2FAFF, which stay as they are;
// combining marks then in canonical order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Canonical combining class of a code point (0 for starters).
uint8_t CanonicalCombiningClass(char32_t codePoint);

// Appends the full decomposition of one code point; false (nothing appended)
// when it has none under the rules above.
bool AppendHFSPlusDecomposition(char32_t codePoint, std::u16string* out);

// The decomposed form of UTF-16 text. Unpaired surrogates pass through unchanged.
std::u16string HFSPlusDecompose(std::u16string_view text);

// Puts every run of combining marks into canonical order (stable by class).
void CanonicalReorder(std::u16string* text);
