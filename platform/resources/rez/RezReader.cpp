#include "platform/resources/rez/RezReader.h"

#include <cctype>

namespace {

const char* Describe(const RezToken& token) {
  switch (token.kind) {
    case RezToken::kEnd: return "end of file";
    case RezToken::kWord: return "word";
    case RezToken::kNumber: return "number";
    case RezToken::kString: return "string";
    case RezToken::kChars: return "character literal";
    case RezToken::kPunct: return "punctuation";
  }
  return "token";
}

}  // namespace

RezReader::RezReader(std::string file, std::vector<RezToken> tokens)
    : fFile(std::move(file)), fTokens(std::move(tokens)) {
  if (fTokens.empty() || fTokens.back().kind != RezToken::kEnd) fTokens.push_back(RezToken());
}

RezToken RezReader::Next() {
  RezToken token = fTokens[fPos];
  if (token.kind != RezToken::kEnd) ++fPos;
  return token;
}

bool RezReader::AtPunct(char c) const {
  return Peek().kind == RezToken::kPunct && Peek().text[0] == c;
}

bool RezReader::AtWord(const char* word) const {
  return Peek().kind == RezToken::kWord && Peek().text == word;
}

void RezReader::ExpectPunct(char c) {
  if (!AtPunct(c)) Fail(std::string("expected '") + c + "', found " + Describe(Peek()));
  Next();
}

std::string RezReader::ExpectWord() {
  if (Peek().kind != RezToken::kWord) Fail(std::string("expected a word, found ") + Describe(Peek()));
  return Next().text;
}

std::string RezReader::ExpectString() {
  if (Peek().kind != RezToken::kString) Fail(std::string("expected a string, found ") + Describe(Peek()));
  return Next().text;
}

std::string RezReader::ExpectShortString() {
  RezToken token = Peek();
  std::string s = ExpectString();
  if (s.size() > 255) FailAt(token, "string longer than 255 bytes");
  return s;
}

int64_t RezReader::ExpectInteger(int64_t min, int64_t max) {
  RezToken token = Peek();
  if (token.kind != RezToken::kNumber) Fail(std::string("expected a number, found ") + Describe(token));
  Next();
  std::string text = token.text;
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.erase(0, 1);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.erase(0, 2);
  }
  if (text.empty() || text.size() > 10) FailAt(token, "malformed number '" + token.text + "'");
  int64_t value = 0;
  for (char c : text) {
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : base == 16 && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                             : -1;
    if (digit < 0) FailAt(token, "malformed number '" + token.text + "'");
    value = value * base + digit;
  }
  if (negative) value = -value;
  if (value < min || value > max)
    FailAt(token, token.text + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
  return value;
}

uint32_t RezReader::ExpectFourChars() {
  RezToken token = Peek();
  if (token.kind != RezToken::kChars) Fail(std::string("expected a 'four' character literal, found ") + Describe(token));
  Next();
  if (token.text.size() != 4) FailAt(token, "a four-character literal needs exactly 4 bytes");
  uint32_t value = 0;
  for (char c : token.text) value = (value << 8) | static_cast<unsigned char>(c);
  return value;
}

void RezReader::SkipSeparator() {
  if (AtPunct(',') || AtPunct(';')) Next();
}

void RezReader::Fail(const std::string& message) const { FailAt(Peek(), message); }

void RezReader::FailAt(const RezToken& token, const std::string& message) const {
  throw RezError(fFile, token.line, token.column, message);
}
