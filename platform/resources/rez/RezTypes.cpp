/*
 * Turns the text between a resource's braces into its bytes. FindBodyCompiler looks a type up in a
 * table and hands back the function that reads that type's own syntax, while CompileDataItems is
 * the path for bodies written as generic items. Both kinds take tokens from the same RezReader,
 * append to a byte vector in big-endian order, and stop in front of the closing brace without
 * consuming it. The small Put helpers do the writing and check nothing, so each value must be held
 * to its range when it is read.
 */
#include "platform/resources/rez/RezTypes.h"

#include <cctype>

#include "platform/resources/rez/RezTypedBodies.h"

namespace {

// Writes the low `bytes` bytes, most significant first. The cast to unsigned gives negative values
// their two's complement form, so -5 in four bytes becomes FF FF FF FB. Higher bits are dropped
// silently, which is why callers bound the value first.
void PutInt(std::vector<uint8_t>* out, int64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(uint8_t(uint64_t(value) >> (8 * i)));
}

// The length takes a single byte, so `s` must hold at most 255 characters; a longer one would get
// a length that disagrees with its bytes.
void PutPString(std::vector<uint8_t>* out, const std::string& s) {
  out->push_back(uint8_t(s.size()));
  out->insert(out->end(), s.begin(), s.end());
}

// 'STR#': a 16-bit count, then length-prefixed strings.
//   resource 'STR#' 128 { "first" "second" }
void CompileStringList(RezReader& body, RezBody& res) {
  std::vector<uint8_t>* out = res.data;
  // The strings are gathered first because the count stands in front of them and is known only at
  // the closing brace.
  std::vector<std::string> strings;
  while (!body.AtPunct('}')) {
    // Checked before another string is read, so 65535 strings pass and the next one fails instead
    // of wrapping the 16-bit count to 0.
    if (strings.size() == 0xFFFF) body.Fail("too many strings for a string list");
    strings.push_back(body.ExpectShortString());
    body.SkipSeparator();
  }
  PutInt(out, int64_t(strings.size()), 2);
  for (const std::string& s : strings) PutPString(out, s);
}

// 'STR ': one length-prefixed string.
//   resource 'STR ' 128 { "text" }
void CompileString(RezReader& body, RezBody& res) {
  std::vector<uint8_t>* out = res.data;
  PutPString(out, body.ExpectShortString());
  body.SkipSeparator();
}

// Puts each decimal digit in its own nibble: 12 gives 1 * 16 + 2 = 0x12. It holds for 0..99 only,
// the range checked for the major version and the revision.
int ToBCD(int value) { return (value / 10) * 16 + value % 10; }

// 'vers': numeric version (major as two BCD digits; minor and fix level one
// digit each; stage 0x20 development, 0x40 alpha, 0x60 beta, 0x80 final;
// revision as two BCD digits), 16-bit region code, short and long version
// strings (length-prefixed).
//   resource 'vers' 1 {
//     version 1.2.3       # major.minor[.fix]
//     stage beta 4        # development, alpha, beta or final, and a revision
//     region 0
//     short "1.2.3b4"
//     long "1.2.3b4, \xA9 2004"
//   }
void CompileVersion(RezReader& body, RezBody& res) {
  std::vector<uint8_t>* out = res.data;
  bool haveVersion = false;
  // These defaults stand for fields the body leaves out: final stage, revision 0, region 0 and
  // empty strings. Only the version itself is required.
  int major = 0, minor = 0, fix = 0, stage = 0x80, revision = 0;
  int64_t region = 0;
  std::string shortText, longText;
  // Fields may come in any order, and a repeated one replaces the earlier value. Nothing is
  // written until the brace is reached, so the byte order does not depend on the source order.
  while (!body.AtPunct('}')) {
    // Kept so that an unknown name is reported at its own position, after ExpectWord has moved
    // past it.
    RezToken field = body.Peek();
    std::string name = body.ExpectWord();
    if (name == "version") {
      RezToken token = body.Next();
      int parts[3] = {0, 0, 0};
      int count = 0;
      bool ok = token.kind == RezToken::kNumber && !token.text.empty();
      std::string digits;
      for (size_t i = 0; ok && i <= token.text.size(); ++i) {
        char c = i < token.text.size() ? token.text[i] : '.';
        // At most three digits per part keeps std::stoi far from overflow; the real limits are
        // checked after the loop.
        if (std::isdigit(static_cast<unsigned char>(c)) && digits.size() < 3) {
          digits += c;
        } else if (c == '.' && !digits.empty() && count < 3) {
          parts[count++] = std::stoi(digits);
          digits.clear();
        } else {
          ok = false;
        }
      }
      if (!ok || count < 2) body.FailAt(token, "expected a version such as 1.2 or 1.2.3");
      if (parts[0] > 99 || parts[1] > 9 || parts[2] > 9)
        body.FailAt(token, "major version 0..99, minor and fix level 0..9");
      major = parts[0];
      minor = parts[1];
      fix = parts[2];
      haveVersion = true;
    } else if (name == "stage") {
      RezToken token = body.Peek();
      std::string s = body.ExpectWord();
      if (s == "development") stage = 0x20;
      else if (s == "alpha") stage = 0x40;
      else if (s == "beta") stage = 0x60;
      else if (s == "final") stage = 0x80;
      else body.FailAt(token, "stage is development, alpha, beta or final");
      // The revision is optional: a stage with no number after it sets 0, even if an earlier stage
      // field gave one.
      revision = body.Peek().kind == RezToken::kNumber ? int(body.ExpectInteger(0, 99)) : 0;
    } else if (name == "region") {
      region = body.ExpectInteger(-32768, 32767);
    } else if (name == "short") {
      shortText = body.ExpectShortString();
    } else if (name == "long") {
      longText = body.ExpectShortString();
    } else {
      body.FailAt(field, "unknown 'vers' field '" + name + "'");
    }
    body.SkipSeparator();
  }
  if (!haveVersion) body.Fail("a 'vers' resource needs a version");
  out->push_back(uint8_t(ToBCD(major)));
  // Both levels are at most 9, so each fits its nibble: 1.2.3 beta 4 starts with the bytes 01 23
  // 60 04.
  out->push_back(uint8_t(minor << 4 | fix));
  out->push_back(uint8_t(stage));
  out->push_back(uint8_t(ToBCD(revision)));
  PutInt(out, region, 2);
  PutPString(out, shortText);
  PutPString(out, longText);
}

struct Entry {
  uint32_t type;
  RezBodyCompiler compile;
};

// The array parameter accepts only four-character literals plus their terminator, so a type such
// as "STR " must keep its blank. Going through uint8_t stops a negative char from spreading its
// sign into the higher bytes.
constexpr uint32_t Code(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint8_t(s[3]);
}

// Several types may share one function, as the icon types do. The lookup takes the first match, so
// a second row for the same type would never be reached.
const Entry kCompilers[] = {
    {Code("STR#"), CompileStringList},
    {Code("STR "), CompileString},
    {Code("vers"), CompileVersion},
    {Code("WIND"), CompileWindowTemplate},
    {Code("MBAR"), CompileMenuBar},
    {Code("MENU"), CompileMenu},
    {Code("Mcmd"), CompileMenuCommands},
    {Code("ALRT"), CompileAlertTemplate},
    {Code("DITL"), CompileDialogItemList},
    {Code("RidL"), CompileListenerIDList},
    {Code("aedt"), CompileAppleEventTable},
    {Code("Txtr"), CompileTextTraits},
    {Code("TEXT"), CompileText},
    {Code("styl"), CompileStyleRuns},
    {Code("CURS"), CompileCursor},
    {Code("acur"), CompileAnimatedCursor},
    {Code("ICN#"), CompileMonoIcon},
    {Code("ics#"), CompileMonoIcon},
    {Code("icl4"), CompileIndexedIcon},
    {Code("ics4"), CompileIndexedIcon},
    {Code("icl8"), CompileIndexedIcon},
    {Code("ics8"), CompileIndexedIcon},
    {Code("cicn"), CompileColorIcon},
    {Code("icns"), CompileIconFamily},
    {Code("PICT"), CompilePicture},
    {Code("PPob"), CompilePPob},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

RezBodyCompiler FindBodyCompiler(uint32_t type) {
  for (const Entry& e : kCompilers)
    if (e.type == type) return e.compile;
  return nullptr;
}

// Returns false without consuming anything when the next token names no item, so a caller can
// still try its own fields on it. A word that does name an item commits to it, and a bad value
// after it is an error.
bool CompileDataItem(RezReader& body, std::vector<uint8_t>* out) {
  if (body.Peek().kind != RezToken::kWord) return false;
  const std::string word = body.Peek().text;
  if (word == "hex") {
    body.Next();
    RezToken token = body.Peek();
    std::string text = body.ExpectString();
    // Holds the first digit of a pair, or -1 between pairs. Blanks may fall anywhere, so "4 1"
    // gives the byte 0x41, but a pair cannot continue in the next hex item.
    int high = -1;
    for (char c : text) {
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      int d = HexDigit(c);
      if (d < 0) body.FailAt(token, "hex data holds a character that is no hex digit");
      if (high < 0) {
        high = d;
      } else {
        out->push_back(uint8_t(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) body.FailAt(token, "hex data needs an even number of digits");
  } else if (word == "int8") {
    body.Next();
    // The range joins the signed and unsigned ones, so -1 and 255 both write FF; int16 and int32
    // follow the same rule.
    PutInt(out, body.ExpectInteger(-128, 255), 1);
  } else if (word == "int16") {
    body.Next();
    PutInt(out, body.ExpectInteger(-32768, 65535), 2);
  } else if (word == "int32") {
    body.Next();
    PutInt(out, body.ExpectInteger(-2147483648LL, 4294967295LL), 4);
  } else if (word == "pstring") {
    body.Next();
    PutPString(out, body.ExpectShortString());
  } else if (word == "cstring") {
    body.Next();
    std::string s = body.ExpectString();
    out->insert(out->end(), s.begin(), s.end());
    out->push_back(0);
  } else if (word == "text") {
    body.Next();
    std::string s = body.ExpectString();
    out->insert(out->end(), s.begin(), s.end());
  } else if (word == "ostype") {
    body.Next();
    PutInt(out, body.ExpectFourChars(), 4);
  } else if (word == "align") {
    body.Next();
    // Pads with zeros relative to the start of `out`, and `n` need not be a power of two. With 6
    // bytes written, align 4 adds two; at 8 it adds none.
    int64_t n = body.ExpectInteger(1, 4096);
    while (out->size() % size_t(n)) out->push_back(0);
  } else {
    return false;
  }
  body.SkipSeparator();
  return true;
}

// An empty body yields no bytes. Each successful item consumes at least its keyword, so the loop
// moves forward until the brace or an error.
void CompileDataItems(RezReader& body, std::vector<uint8_t>* out) {
  while (!body.AtPunct('}')) {
    if (!CompileDataItem(body, out)) body.Fail("expected a data item (hex, int8, int16, int32, pstring, cstring, text, ostype, align)");
  }
}
