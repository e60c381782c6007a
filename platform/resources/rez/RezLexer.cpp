/*
 * Cuts rez source text into a flat list of tokens, each stamped with the line and column where it
 * starts. Tokenize runs a Scanner over the text once: it skips blanks and comments, picks the
 * token's kind from its first character and consumes the rest through Next, which keeps the
 * position up to date. Numbers are only delimited here, not evaluated. A malformed token ends the
 * scan with a RezError.
 */
#include "platform/resources/rez/RezLexer.h"

#include <cctype>

namespace {

class Scanner {
 public:
  Scanner(const std::string& file, const std::string& text) : fFile(file), fText(text) {}

  std::vector<RezToken> Run() {
    std::vector<RezToken> tokens;
    for (;;) {
      SkipSpaceAndComments();
      RezToken token;
      token.line = fLine;
      token.column = fColumn;
      if (fPos >= fText.size()) {
        // The list ends with a token whose kind and text are untouched; it carries the position
        // where the text ran out.
        tokens.push_back(token);
        return tokens;
      }
      char c = fText[fPos];
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        token.kind = RezToken::kWord;
        while (fPos < fText.size() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '_'))
          token.text += Next();
      } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && IsDigitAt(fPos + 1))) {
        // Letters and dots are swallowed too, so 0x1F and 1.2.3 are one token each, and so is
        // 12ab. A '-' gets here only with a digit right after it.
        token.kind = RezToken::kNumber;
        token.text += Next();
        while (fPos < fText.size() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '.'))
          token.text += Next();
      } else if (c == '"') {
        token.kind = RezToken::kString;
        token.text = Quoted('"');
      } else if (c == '\'') {
        token.kind = RezToken::kChars;
        token.text = Quoted('\'');
      } else if (std::string("{}(),;=").find(c) != std::string::npos) {
        token.kind = RezToken::kPunct;
        token.text = std::string(1, Next());
      } else {
        Fail("unexpected character '" + std::string(1, c) + "'");
      }
      tokens.push_back(token);
    }
  }

 private:
  char Peek() const { return fText[fPos]; }
  bool IsDigitAt(size_t i) const { return i < fText.size() && std::isdigit(static_cast<unsigned char>(fText[i])); }

  // Consumes one byte. Columns count bytes, so a tab advances by one.
  char Next() {
    char c = fText[fPos++];
    if (c == '\n') {
      ++fLine;
      fColumn = 1;
    } else {
      ++fColumn;
    }
    return c;
  }

  // Reports the current position, which within a literal is where scanning stopped, not the
  // opening quote.
  [[noreturn]] void Fail(const std::string& message) { throw RezError(fFile, fLine, fColumn, message); }

  // A comment stops short of its newline, which the next round consumes as space and counts as a
  // line. A single '/' is left for Run to refuse.
  void SkipSpaceAndComments() {
    while (fPos < fText.size()) {
      char c = Peek();
      if (std::isspace(static_cast<unsigned char>(c))) {
        Next();
      } else if (c == '#' || (c == '/' && fPos + 1 < fText.size() && fText[fPos + 1] == '/')) {
        while (fPos < fText.size() && Peek() != '\n') Next();
      } else {
        return;
      }
    }
  }

  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Text between quotes with the escapes \\ \" \' \n \r \t \0 \xHH. Only
  // printable ASCII stands for itself: other bytes are written as \xHH, so
  // that the bytes in the resource never depend on the source's encoding.
  std::string Quoted(char quote) {
    Next();
    std::string out;
    for (;;) {
      if (fPos >= fText.size() || Peek() == '\n') Fail("unterminated literal");
      char c = Peek();
      if (c != '\\' && (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E))
        Fail("only printable ASCII may be written as it is; use \\xHH for other bytes");
      Next();
      // Only the same quote closes the literal, so "it's" needs no escape.
      if (c == quote) return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (fPos >= fText.size()) Fail("unterminated literal");
      char e = Next();
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '\'': out += '\''; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        // Takes just the one digit: \012 is a zero byte followed by the characters 1 and 2.
        case '0': out += '\0'; break;
        case 'x': {
          // Exactly two digits are taken, in separate statements so that the high one is read
          // first: \x8E gives 8 * 16 + 14 = 142, and \x411 is 'A' followed by '1'.
          int hi = fPos < fText.size() ? HexValue(Next()) : -1;
          int lo = fPos < fText.size() ? HexValue(Next()) : -1;
          if (hi < 0 || lo < 0) Fail("\\x needs two hex digits");
          out += static_cast<char>(hi * 16 + lo);
          break;
        }
        default:
          Fail(std::string("unknown escape \\") + e);
      }
    }
  }

  // References, not copies: both strings must outlive the scanner, which Tokenize ensures by using
  // it within one expression.
  const std::string& fFile;
  const std::string& fText;
  size_t fPos = 0;
  int fLine = 1;
  int fColumn = 1;
};

}  // namespace

std::vector<RezToken> RezLexer::Tokenize(const std::string& file, const std::string& text) {
  return Scanner(file, text).Run();
}
