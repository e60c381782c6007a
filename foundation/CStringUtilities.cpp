// Zero-terminated strings: bounded concatenation, signed compare, wildcards.
#include <cctype>
#include <cstring>

#include "foundation/PascalStrings.h"

namespace {

// Unbounded form of the append, for the routines without a limit.
constexpr size_t kNoLimit = ~size_t(0);

}  // namespace

void ConcatCStrings(char* buffer, ...) {
  if (buffer == nullptr) return;
  va_list args;
  va_start(args, buffer);
  buffer[0] = 0;
  const char* first = va_arg(args, const char*);
  AppendCStringsMaxV(buffer, kNoLimit, first, args);
  va_end(args);
}

void ConcatCStringsMax(char* buffer, size_t limit, ...) {
  if (buffer == nullptr || limit == 0) return;
  va_list args;
  va_start(args, limit);
  buffer[0] = 0;
  const char* first = va_arg(args, const char*);
  AppendCStringsMaxV(buffer, limit, first, args);
  va_end(args);
}

void AppendCStrings(char* buffer, ...) {
  va_list args;
  va_start(args, buffer);
  const char* first = va_arg(args, const char*);
  AppendCStringsV(buffer, first, args);
  va_end(args);
}

void AppendCStringsMax(char* buffer, size_t limit, ...) {
  va_list args;
  va_start(args, limit);
  const char* first = va_arg(args, const char*);
  AppendCStringsMaxV(buffer, limit, first, args);
  va_end(args);
}

void AppendCStringsV(char* buffer, const char* first, va_list args) {
  AppendCStringsMaxV(buffer, kNoLimit, first, args);
}

void AppendCStringsMaxV(char* buffer, size_t limit, const char* first, va_list args) {
  if (buffer == nullptr || limit == 0) return;
  // Never touch buffer[limit] or beyond: a buffer that already fills its
  // limit is left as it is.
  size_t length = strnlen(buffer, limit);
  if (length >= limit - 1) return;
  for (const char* s = first; s != nullptr && length < limit - 1; s = va_arg(args, const char*)) {
    while (*s != 0 && length < limit - 1) buffer[length++] = *s++;
  }
  buffer[length] = 0;
}

int CompareCStrings(const char* a, const char* b) {
  if (a == b) return 0;
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (;; ++a, ++b) {
    const int ca = SInt8(*a);
    const int cb = SInt8(*b);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

namespace {

// Pattern characters other than '*' (an escape and its character are one):
// the text needs at least this many characters to match.
size_t NeededCharacters(const char* p) {
  size_t n = 0;
  for (; *p != 0; ++p) {
    if (*p == '*') continue;
    if (*p == '\\' && p[1] != 0) ++p;
    ++n;
  }
  return n;
}

bool CharMatches(UInt8 patternChar, bool escaped, UInt8 textChar, Boolean caseSensitive) {
  if (caseSensitive || escaped || !std::isalpha(patternChar)) return patternChar == textChar;
  return (patternChar & ~0x20) == (textChar & ~0x20);
}

}  // namespace

Boolean MatchWildcardCString(const char* text, const char* pattern, Boolean caseSensitive) {
  if (text == nullptr) text = "";
  if (pattern == nullptr || *pattern == 0) return *text == 0;
  if (strlen(text) < NeededCharacters(pattern)) return false;

  // Greedy scan that backtracks to the last '*' on a mismatch: that star then
  // takes one more text character.
  const char* p = pattern;
  const char* t = text;
  const char* starP = nullptr;
  const char* starT = nullptr;
  while (*t != 0) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (*p == 0) return true;
      starP = p;
      starT = t;
      continue;
    }
    bool ok = false;
    const char* next = p;
    if (*p == '?') {
      ok = true;
      next = p + 1;
    } else if (*p != 0) {
      const bool escaped = *p == '\\' && p[1] != 0;
      const char* lit = escaped ? p + 1 : p;
      ok = CharMatches(UInt8(*lit), escaped, UInt8(*t), caseSensitive);
      next = lit + 1;
    }
    if (ok) {
      p = next;
      ++t;
    } else if (starP != nullptr) {
      p = starP;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}
