// A cursor over the tokens of one rez source, with the small set of
// expectations the parser and the type compilers share. Every failure
// throws RezError at the token where it happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources/rez/RezToken.h"

class RezReader {
 public:
  RezReader(std::string file, std::vector<RezToken> tokens);

  const RezToken& Peek() const { return fTokens[fPos]; }
  RezToken Next();
  bool AtEnd() const { return Peek().kind == RezToken::kEnd; }
  bool AtPunct(char c) const;
  bool AtWord(const char* word) const;

  void ExpectPunct(char c);
  std::string ExpectWord();
  std::string ExpectString();
  // A string of at most 255 bytes, for length-prefixed fields.
  std::string ExpectShortString();
  // Decimal or 0x hexadecimal, optionally negative, within [min, max].
  int64_t ExpectInteger(int64_t min, int64_t max);
  // A 'four' character literal.
  uint32_t ExpectFourChars();
  // Skips one optional ',' or ';' between items.
  void SkipSeparator();

  // Values of typed bodies (see README.md).
  bool ExpectBool();  // true or false
  // A 'four' character literal or a number in 32 bits.
  uint32_t ExpectFourCharsOrNumber();
  // A character as "c" (one byte) or a number 0..255.
  uint8_t ExpectCharacter();
  // { a, b, ... } with `count` integers in [min, max].
  std::vector<int64_t> ExpectTuple(size_t count, int64_t min, int64_t max);
  // { a, b, ... } of any length, each in [min, max].
  std::vector<int64_t> ExpectList(int64_t min, int64_t max, size_t maxCount);
  // { "row" ... }: rows of equal length; every character must be in `alphabet`.
  std::vector<std::string> ExpectRows(const char* alphabet);

  [[noreturn]] void Fail(const std::string& message) const;
  [[noreturn]] void FailAt(const RezToken& token, const std::string& message) const;

 private:
  std::string fFile;
  std::vector<RezToken> fTokens;
  size_t fPos = 0;
};
