// Plain UTF-8 <-> UTF-16 conversion for the platform layer (Linux file names,
// configuration files). Strict: malformed input is refused, never guessed.
// The suite's HFS-specific UTF-8 rules (NUL as U+2400) live in the
// foundation's Unicode name functions, not here.
#pragma once

#include <string>
#include <string_view>

// False for malformed UTF-8 (bad lead or continuation bytes, overlong forms,
// surrogates, values above U+10FFFF); `out` then holds what was decoded so far.
bool DecodeUTF8ToUTF16(std::string_view utf8, std::u16string* out);
// False for unpaired surrogates; they are written as U+FFFD.
bool EncodeUTF16ToUTF8(std::u16string_view utf16, std::string* out);
