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

bool RezReader::ExpectBool() {
  RezToken token = Peek();
  std::string word = ExpectWord();
  if (word == "true") return true;
  if (word == "false") return false;
  FailAt(token, "expected true or false");
}

uint32_t RezReader::ExpectFourCharsOrNumber() {
  if (Peek().kind == RezToken::kChars) return ExpectFourChars();
  return uint32_t(ExpectInteger(-2147483648LL, 4294967295LL));
}

uint8_t RezReader::ExpectCharacter() {
  RezToken token = Peek();
  if (token.kind == RezToken::kString) {
    std::string s = ExpectString();
    if (s.size() != 1) FailAt(token, "expected one character");
    return uint8_t(s[0]);
  }
  return uint8_t(ExpectInteger(0, 255));
}

std::vector<int64_t> RezReader::ExpectTuple(size_t count, int64_t min, int64_t max) {
  RezToken open = Peek();
  std::vector<int64_t> values = ExpectList(min, max, count);
  if (values.size() != count) FailAt(open, "expected " + std::to_string(count) + " numbers in braces");
  return values;
}

std::vector<int64_t> RezReader::ExpectList(int64_t min, int64_t max, size_t maxCount) {
  ExpectPunct('{');
  std::vector<int64_t> values;
  while (!AtPunct('}')) {
    if (values.size() == maxCount) Fail("more than " + std::to_string(maxCount) + " entries");
    if (Peek().kind == RezToken::kChars) {
      RezToken token = Peek();
      int64_t v = int64_t(ExpectFourChars());
      if (v > max) v -= int64_t(1) << 32;  // a four-character pane ID in a signed field
      if (v < min || v > max) FailAt(token, "out of range");
      values.push_back(v);
    } else {
      values.push_back(ExpectInteger(min, max));
    }
    SkipSeparator();
  }
  ExpectPunct('}');
  return values;
}

std::vector<std::string> RezReader::ExpectRows(const char* alphabet) {
  ExpectPunct('{');
  std::vector<std::string> rows;
  while (!AtPunct('}')) {
    RezToken token = Peek();
    std::string row = ExpectString();
    for (char c : row)
      if (std::string(alphabet).find(c) == std::string::npos)
        FailAt(token, std::string("a row holds '") + c + "'; rows use only \"" + alphabet + "\"");
    if (!rows.empty() && row.size() != rows[0].size()) FailAt(token, "rows of different lengths");
    rows.push_back(row);
    SkipSeparator();
  }
  ExpectPunct('}');
  return rows;
}
