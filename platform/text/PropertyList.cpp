/*
 * Converts between XML property lists and trees of CF objects, in both directions. Reader is a
 * recursive-descent parser that keeps one position in the caller's text: Document handles the
 * prolog and the plist element, Value picks a handler by tag name, and Dictionary and Array call
 * Value again for their contents. A failure returns null or false through all levels while Held
 * releases what was built so far, so no partial list comes out. Writer walks a finished tree and
 * appends indented text to one string. Both count values and keys against the same item limit.
 */
#include "platform/text/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"
#include "platform/text/UTFConversion.h"

namespace {

// Releases a CF object on leaving the scope unless handed on.
struct Held {
  CFTypeRef object = nullptr;
  explicit Held(CFTypeRef o = nullptr) : object(o) {}
  ~Held() { CFRelease(object); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Hands the reference to the caller. Clearing the field keeps the destructor from releasing an
  // object that now belongs to someone else.
  CFTypeRef Take() {
    CFTypeRef o = object;
    object = nullptr;
    return o;
  }
};

class Reader {
 public:
  // The text is viewed, not copied, so the caller's bytes must stay in place until Read returns.
  Reader(std::string_view text, bool mutableContainers) : fText(text), fMutable(mutableContainers) {}

  CFPropertyListRef Read(std::string* error) {
    CFPropertyListRef result = Document();
    // The fallback text covers a null that came back without a call to Fail, such as one from
    // CFNumberCreate.
    if (result == nullptr && error) *error = fError.empty() ? "malformed property list" : fError;
    return result;
  }

 private:
  struct Tag {
    // A view into fText, so it stays valid after the position moves on and the Tag is reused.
    std::string_view name;
    bool closing = false;
    bool empty = false;  // <name/>
  };

  std::string_view fText;
  // Stays at or below fText.size(). StartsWith depends on this, because substr throws when its
  // start lies past the end.
  size_t fPos = 0;
  bool fMutable;
  // Goes up with each call of Value, so a dictionary entry takes two: one for the key and one for
  // the value.
  size_t fItems = 0;
  std::string fError;

  // Keeps the first message and ignores later ones, so the innermost cause survives while the
  // callers further out fail in turn.
  std::nullptr_t Fail(const char* what) {
    if (fError.empty()) fError = std::string(what) + " at byte " + std::to_string(fPos);
    return nullptr;
  }
  bool Bad(const char* what) {
    Fail(what);
    return false;
  }

  bool StartsWith(std::string_view s) const { return fText.substr(fPos, s.size()) == s; }

  // Skips past `end`; false when it never comes.
  bool SkipPast(std::string_view end) {
    size_t at = fText.find(end, fPos);
    if (at == std::string_view::npos) return false;
    fPos = at + end.size();
    return true;
  }

  void SkipSpace() {
    while (fPos < fText.size() && (fText[fPos] == ' ' || fText[fPos] == '\t' || fText[fPos] == '\n' ||
                                   fText[fPos] == '\r'))
      ++fPos;
  }

  // Spaces, comments and processing instructions between elements.
  bool SkipMisc() {
    // Loops because these pieces can follow each other in any order. The XML declaration is
    // skipped here as an instruction, so its encoding attribute has no effect.
    for (;;) {
      SkipSpace();
      if (StartsWith("<!--")) {
        if (!SkipPast("-->")) return false;
      } else if (StartsWith("<?")) {
        if (!SkipPast("?>")) return false;
      } else {
        return true;
      }
    }
  }

  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
  }

  // A start, end or empty-element tag at the current position. Attributes are
  // skipped (quoted values may hold '>').
  bool ReadTag(Tag* tag) {
    // The tag is consumed, so a caller that wants another method to read it again saves fPos first
    // and restores it, as Document and Dictionary do.
    if (!StartsWith("<")) return false;
    ++fPos;
    tag->closing = fPos < fText.size() && fText[fPos] == '/';
    if (tag->closing) ++fPos;
    size_t start = fPos;
    while (fPos < fText.size() && NameChar(fText[fPos])) ++fPos;
    if (fPos == start) return false;
    tag->name = fText.substr(start, fPos - start);
    tag->empty = false;
    while (fPos < fText.size()) {
      char c = fText[fPos];
      if (c == '"' || c == '\'') {
        size_t close = fText.find(c, fPos + 1);
        if (close == std::string_view::npos) return false;
        fPos = close + 1;
      } else if (c == '>') {
        ++fPos;
        return true;
      } else if (c == '/' && fPos + 1 < fText.size() && fText[fPos + 1] == '>' && !tag->closing) {
        // No end tag is expected after this form: Value reads neither text nor children when empty
        // is set.
        fPos += 2;
        tag->empty = true;
        return true;
      } else if (c == '<') {
        // A '<' outside quotes means the tag was never closed, as in <dict <key>.
        return false;
      } else {
        ++fPos;
      }
    }
    return false;
  }

  CFPropertyListRef Document() {
    if (fText.size() > kPropertyListMaxBytes) return Fail("too large");
    if (fText.substr(0, 3) == "\xEF\xBB\xBF") fPos = 3;  // byte order mark
    if (!SkipMisc()) return Fail("unterminated comment");
    if (StartsWith("<!DOCTYPE")) {
      // No internal subsets: a '[' would let the declaration hold markup.
      size_t close = fText.find('>', fPos);
      if (close == std::string_view::npos || fText.substr(fPos, close - fPos).find('[') != std::string_view::npos)
        return Fail("unsupported DOCTYPE");
      fPos = close + 1;
      if (!SkipMisc()) return Fail("unterminated comment");
    }
    Tag tag;
    // Remembered so that a list without a plist element can be parsed again from its first tag.
    size_t at = fPos;
    if (!ReadTag(&tag) || tag.closing) return Fail("expected an element");
    Held root;
    if (tag.name == "plist") {
      if (tag.empty) return Fail("empty plist");
      if (!SkipMisc()) return Fail("unterminated comment");
      // The root has depth 1, so a container at depth 32 is accepted and one at depth 33 is
      // refused.
      root.object = Value(1);
      if (root.object == nullptr) return nullptr;
      if (!SkipMisc() || !ReadTag(&tag) || !tag.closing || tag.name != "plist") return Fail("expected </plist>");
    } else {
      fPos = at;  // a bare value without the plist element
      root.object = Value(1);
      if (root.object == nullptr) return nullptr;
    }
    // The whole input must be used up. Spaces, comments and instructions may follow the root, but
    // a second element fails the list and Held releases the root.
    if (!SkipMisc() || fPos != fText.size()) return Fail("text after the list");
    return root.Take();
  }

  // Reads one element and returns a reference the caller must release. The count is checked before
  // any parsing, so a flood of tiny elements stops at the limit.
  CFTypeRef Value(int depth, bool isKey = false) {
    if (++fItems > kPropertyListMaxItems) return Fail("too many values");
    Tag tag;
    if (!ReadTag(&tag) || tag.closing) return Fail("expected a value");
    std::string_view name = tag.name;
    // One comparison catches both mistakes: a key where a value belongs, and another element where
    // Dictionary asked for a key.
    if ((name == "key") != isKey) return Fail(isKey ? "expected a key" : "key outside a dict");
    if (name == "dict") return tag.empty ? NewDictionary() : Dictionary(depth);
    if (name == "array") return tag.empty ? NewArray() : Array(depth);
    if (name == "true" || name == "false") {
      // <true></true> is accepted as well as <true/>, with spaces, comments and instructions
      // allowed between the tags.
      if (!tag.empty && !EndTag(name)) return nullptr;
      // The shared constants are retained because callers release each value they receive; without
      // this the reference counts would not balance.
      return CFRetain(name == "true" ? kCFBooleanTrue : kCFBooleanFalse);
    }
    if (name == "string" || name == "key" || name == "integer" || name == "real" || name == "data") {
      std::string text;
      // An empty element leaves the text empty: <string/> gives an empty string and <data/> zero
      // bytes, while <integer/> and <real/> are refused by their own parsers.
      if (!tag.empty && !Text(name, &text)) return nullptr;
      if (name == "string" || name == "key") return MakeString(text);
      if (name == "integer") return MakeInteger(text);
      if (name == "real") return MakeReal(text);
      return MakeData(text);
    }
    return Fail("unsupported element");
  }

  // For use once the start tag is consumed and nothing but its end tag may follow; text or another
  // element makes the match fail.
  bool EndTag(std::string_view name) {
    if (!SkipMisc()) return Bad("unterminated comment");
    Tag tag;
    if (!ReadTag(&tag) || !tag.closing || tag.name != name) return Bad("mismatched end tag");
    return true;
  }

  CFTypeRef NewDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  }
  CFTypeRef NewArray() { return CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks); }

  // A container's immutable copy when immutability was asked for.
  CFTypeRef Finish(CFTypeRef container) {
    // Takes over the caller's reference and gives one back in exchange: the same object when
    // containers stay mutable, otherwise a new copy.
    if (fMutable || container == nullptr) return container;
    // Releases the mutable original on return. The copy holds its own references through the type
    // callbacks, so the elements survive.
    Held held(container);
    if (CFGetTypeID(container) == kCFArrayTypeID) {
      auto array = static_cast<CFArrayRef>(container);
      std::vector<const void*> values(size_t(CFArrayGetCount(array)));
      for (size_t i = 0; i < values.size(); ++i) values[i] = CFArrayGetValueAtIndex(array, CFIndex(i));
      return CFArrayCreate(nullptr, values.data(), CFIndex(values.size()), &kCFTypeArrayCallBacks);
    }
    auto dict = static_cast<CFDictionaryRef>(container);
    size_t n = size_t(CFDictionaryGetCount(dict));
    std::vector<const void*> keys(n), values(n);
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    return CFDictionaryCreate(nullptr, keys.data(), values.data(), CFIndex(n), &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
  }

  CFTypeRef Dictionary(int depth) {
    if (depth > kPropertyListMaxDepth) return Fail("nested too deeply");
    Held dict(NewDictionary());
    if (dict.object == nullptr) return Fail("out of memory");
    for (;;) {
      if (!SkipMisc()) return Fail("unterminated comment");
      size_t at = fPos;
      Tag tag;
      if (!ReadTag(&tag)) return Fail("expected a key");
      if (tag.closing) {
        if (tag.name != "dict") return Fail("mismatched end tag");
        return Finish(dict.Take());
      }
      // The tag was read just to tell </dict> from a key. Going back lets Value read it again,
      // with its item count and its check for the key element.
      fPos = at;
      Held key(Value(depth + 1, true));
      if (key.object == nullptr) return nullptr;
      if (!SkipMisc()) return Fail("unterminated comment");
      // When </dict> follows a key directly, Value fails on the closing tag, so a key without a
      // value rejects the list.
      Held value(Value(depth + 1));
      if (value.object == nullptr) return nullptr;
      // A repeated key replaces the earlier value, so the last one in the text wins. The
      // dictionary retains what it stores, and the two Held objects drop the reader's own
      // references at the end of each turn.
      CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(dict.object)), key.object,
                           value.object);
    }
  }

  CFTypeRef Array(int depth) {
    if (depth > kPropertyListMaxDepth) return Fail("nested too deeply");
    Held array(NewArray());
    if (array.object == nullptr) return Fail("out of memory");
    for (;;) {
      if (!SkipMisc()) return Fail("unterminated comment");
      // Two characters are enough to tell the end from another element, so nothing has to be
      // rewound here; EndTag then checks the name.
      if (StartsWith("</")) {
        if (!EndTag("array")) return nullptr;
        return Finish(array.Take());
      }
      Held value(Value(depth + 1));
      if (value.object == nullptr) return nullptr;
      CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(array.object)), value.object);
    }
  }

  // The character data up to </name>, entities and CDATA resolved.
  bool Text(std::string_view name, std::string* out) {
    // Character data is kept byte for byte, line breaks and outer spaces included; the number
    // parsers trim it themselves.
    for (;;) {
      if (fPos >= fText.size()) return Bad("unterminated text");
      char c = fText[fPos];
      if (StartsWith("<![CDATA[")) {
        fPos += 9;
        size_t end = fText.find("]]>", fPos);
        if (end == std::string_view::npos) return Bad("unterminated CDATA");
        // Copied without resolving entities, so &amp; inside CDATA stays five characters.
        out->append(fText.substr(fPos, end - fPos));
        fPos = end + 3;
      } else if (StartsWith("<!--")) {
        // A comment adds nothing and does not split the text: ab<!--x-->cd reads as abcd. This
        // test and the CDATA one must come before the plain '<' branch, which would reject both.
        if (!SkipPast("-->")) return Bad("unterminated comment");
      } else if (c == '<') {
        Tag tag;
        if (!ReadTag(&tag) || !tag.closing || tag.name != name) return Bad("markup inside text");
        return true;
      } else if (c == '&') {
        if (!Entity(out)) return false;
      } else {
        out->push_back(c);
        ++fPos;
      }
    }
  }

  // Called with the position on the ampersand. The character is appended as UTF-8 so that it fits
  // the raw bytes around it, which MakeString decodes later.
  bool Entity(std::string* out) {
    size_t semi = fText.find(';', fPos);
    // Leaves room for nine characters between the ampersand and the semicolon; the highest code
    // point, &#x10FFFF;, needs eight.
    if (semi == std::string_view::npos || semi - fPos > 10) return Bad("bad entity");
    std::string_view name = fText.substr(fPos + 1, semi - fPos - 1);
    fPos = semi + 1;
    static const struct {
      const char* name;
      char c;
    } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (auto& n : named)
      if (name == n.name) {
        out->push_back(n.c);
        return true;
      }
    if (name.size() < 2 || name[0] != '#') return Bad("unknown entity");
    bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return Bad("bad character reference");
    uint32_t code = 0;
    for (char d : digits) {
      int v = d >= '0' && d <= '9' ? d - '0'
              : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
              : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                             : -1;
      if (v < 0) return Bad("bad character reference");
      code = code * (hex ? 16 : 10) + uint32_t(v);
      // Tested after each digit, so code is at most 0x10FFFF before the next multiplication and
      // cannot overflow 32 bits.
      if (code > 0x10FFFF) return Bad("bad character reference");
    }
    // Surrogate halves have no valid UTF-8 form, so a character written as a pair of surrogate
    // references is refused too.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return Bad("bad character reference");
    if (code < 0x80) {
      out->push_back(char(code));
    } else if (code < 0x800) {
      // For &#233; the code is 0xE9: the upper bits give 0xC3 and the low six give 0xA9.
      out->push_back(char(0xC0 | (code >> 6)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      // For &#x20AC; the three parts are 2, 2 and 0x2C, giving the bytes E2 82 AC.
      out->push_back(char(0xE0 | (code >> 12)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (code >> 18)));
      out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(char(0x80 | (code & 0x3F)));
    }
    return true;
  }

  CFTypeRef MakeString(const std::string& text) {
    // The length handed on is in UTF-16 units, so a character beyond U+FFFF counts as two.
    std::u16string units;
    if (!DecodeUTF8ToUTF16(text, &units)) return Fail("text is not UTF-8");
    CFStringRef s =
        CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()), CFIndex(units.size()));
    if (s == nullptr) return Fail("out of memory");
    return s;
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
    while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
    return s;
  }

  CFTypeRef MakeInteger(const std::string& text) {
    std::string_view s = Trim(text);
    bool negative = false;
    // The sign comes off before the prefix test, so -0x10 reads as -16. A leading zero alone does
    // not change the base: 010 is ten.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      s.remove_prefix(2);
    }
    if (s.empty()) return Fail("bad integer");
    uint64_t v = 0;
    for (char d : s) {
      int digit = d >= '0' && d <= '9' ? d - '0'
                  : base == 16 && d >= 'a' && d <= 'f' ? d - 'a' + 10
                  : base == 16 && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                       : -1;
      if (digit < 0) return Fail("bad integer");
      // Tests before multiplying, since the product could wrap. For 18446744073709551615, v is
      // 1844674407370955161 before the last digit and the bound is the same number, so it passes;
      // with a final 6 the bound is one lower and the number is refused.
      if (v > (UINT64_MAX - uint64_t(digit)) / uint64_t(base)) return Fail("integer out of range");
      v = v * uint64_t(base) + uint64_t(digit);
    }
    // Signed 64-bit, or an unsigned value that fits 64 bits stored as its bits.
    if (negative && v > uint64_t(INT64_MAX) + 1) return Fail("integer out of range");
    // Negating the unsigned value lets a magnitude of 2^63 become the smallest int64_t without
    // signed overflow. 0xFFFFFFFFFFFFFFFF is stored as -1, and Writer prints it as -1, which reads
    // back to the same bits.
    int64_t value = negative ? int64_t(0 - v) : int64_t(v);
    return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
  }

  CFTypeRef MakeReal(const std::string& text) {
    // Copied because strtod needs a terminated string, which a view does not promise.
    std::string s(Trim(text));
    if (s.empty() || s.size() > 64) return Fail("bad real");
    // This set keeps out the inf, nan and hexadecimal forms that strtod would accept.
    for (char c : s)
      if (!std::strchr("0123456789+-.eE", c)) return Fail("bad real");
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so 1.2.3 ends at the second point and is
    // refused instead of being read as 1.2.
    if (end != s.c_str() + s.size()) return Fail("bad real");
    return CFNumberCreate(nullptr, kCFNumberDoubleType, &d);
  }

  CFTypeRef MakeData(const std::string& text) {
    std::vector<UInt8> bytes;
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
      if (std::strchr(" \t\r\n", c)) continue;
      if (c == '=') {
        padding = true;
        continue;
      }
      // Once an equals sign has been seen, no further data character may follow.
      if (padding) return Fail("bad base64");
      const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      const char* at = c ? std::strchr(alphabet, c) : nullptr;
      if (at == nullptr) return Fail("bad base64");
      // Each character adds six bits, and a byte leaves as soon as eight are there. For TWFu the
      // values 19, 22, 5 and 46 give 77 with four bits kept, then 97 with two kept, then 110: the
      // bytes of Man.
      acc = (acc << 6) | uint32_t(at - alphabet);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes.push_back(UInt8(acc >> bits));
        acc &= (1u << bits) - 1;
      }
    }
    // Bits short of a whole byte are dropped: QQ== yields 0x41 and leaves four bits unused.
    return CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size()));
  }
};

}  // namespace

CFPropertyListRef ReadXMLPropertyList(const void* bytes, size_t length, CFOptionFlags mutability,
                                      std::string* error) {
  if (bytes == nullptr && length > 0) return nullptr;
  // Null bytes with length 0 become an empty text, which Document refuses because it finds no
  // element.
  std::string_view text(static_cast<const char*>(bytes), bytes ? length : 0);
  // Both mutable options are treated alike: Finish returns containers as they are, and leaves are
  // created the same way in each mode.
  Reader reader(text, mutability != kCFPropertyListImmutable);
  return reader.Read(error);
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString) {
  // Cleared first, so the caller finds null there on success and when the data is missing.
  if (errorString) *errorString = nullptr;
  if (xmlData == nullptr) return nullptr;
  std::string error;
  CFPropertyListRef list =
      ReadXMLPropertyList(CFDataGetBytePtr(xmlData), size_t(CFDataGetLength(xmlData)), mutabilityOption, &error);
  if (list == nullptr && errorString)
    *errorString = CFStringCreateWithCString(nullptr, error.c_str(), kCFStringEncodingUTF8);
  return list;
}

namespace {

// Puts each scalar, key and container tag on a line of its own. A false from any level abandons
// the walk and can leave fOut half written, so its text must then be dropped.
class Writer {
 public:
  bool Write(CFTypeRef value, int depth) {
    // Counts the value itself; Dictionary adds its keys, which makes the total agree with Reader's
    // count for the same list.
    if (value == nullptr || depth > kPropertyListMaxDepth || ++fItems > kPropertyListMaxItems) return false;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) return Text("string", static_cast<CFStringRef>(value), depth);
    if (type == CFBooleanGetTypeID()) {
      Line(depth, CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>" : "<false/>");
      return true;
    }
    if (type == CFNumberGetTypeID()) {
      auto number = static_cast<CFNumberRef>(value);
      if (CFNumberIsFloatType(number)) {
        double real = 0;
        CFNumberGetValue(number, kCFNumberDoubleType, &real);
        if (!std::isfinite(real)) return false;  // the reader takes no inf or nan
        char buf[64];
        // Seventeen significant digits are enough to read back the same double: 0.1 is written as
        // 0.10000000000000001. 1.0 comes out as 1, and the real tag keeps it apart from an
        // integer.
        std::snprintf(buf, sizeof buf, "%.17g", real);
        Line(depth, std::string("<real>") + buf + "</real>");
      } else {
        int64_t integer = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
        Line(depth, "<integer>" + std::to_string(integer) + "</integer>");
      }
      return true;
    }
    if (type == CFDataGetTypeID()) {
      auto data = static_cast<CFDataRef>(value);
      Line(depth, "<data>" + Base64(CFDataGetBytePtr(data), size_t(CFDataGetLength(data))) + "</data>");
      return true;
    }
    if (type == CFArrayGetTypeID()) {
      auto array = static_cast<CFArrayRef>(value);
      Line(depth, "<array>");
      // An element that cannot be written fails the whole array instead of being left out.
      for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
        if (!Write(CFArrayGetValueAtIndex(array, i), depth + 1)) return false;
      Line(depth, "</array>");
      return true;
    }
    if (type == CFDictionaryGetTypeID()) return Dictionary(static_cast<CFDictionaryRef>(value), depth);
    return false;
  }

  std::string fOut;

 private:
  bool Dictionary(CFDictionaryRef dictionary, int depth) {
    const CFIndex count = CFDictionaryGetCount(dictionary);
    std::vector<const void*> keys(static_cast<size_t>(count));
    std::vector<const void*> values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::vector<std::pair<std::string, const void*>> entries;
    for (CFIndex i = 0; i < count; ++i) {
      std::string key;
      if (keys[size_t(i)] == nullptr || CFGetTypeID(keys[size_t(i)]) != CFStringGetTypeID() ||
          !CFStringCopyUTF8(static_cast<CFStringRef>(keys[size_t(i)]), &key))
        return false;
      entries.emplace_back(std::move(key), values[size_t(i)]);
    }
    // A dictionary promises no order of its own, so sorting gives equal dictionaries the same
    // text. std::string compares bytes as unsigned, which for UTF-8 is code point order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Line(depth, "<dict>");
    for (const auto& [key, item] : entries) {
      // With the value counted in Write, a dictionary of n simple entries costs 1 + 2n: 32767
      // entries fit the limit of 65536 and 32768 do not.
      if (++fItems > kPropertyListMaxItems) return false;
      Line(depth + 1, "<key>" + Escaped(key) + "</key>");
      if (!Write(item, depth + 1)) return false;
    }
    Line(depth, "</dict>");
    return true;
  }

  bool Text(const char* tag, CFStringRef string, int depth) {
    std::string utf8;
    if (!CFStringCopyUTF8(string, &utf8)) return false;
    Line(depth, std::string("<") + tag + ">" + Escaped(utf8) + "</" + tag + ">");
    return true;
  }

  void Line(int depth, const std::string& text) {
    fOut.append(size_t(depth), '\t');
    fOut += text;
    fOut += '\n';
  }

  // Handles one input character at a time, so an ampersand it has written is not escaped again.
  // Quotes can stay because the text goes between tags, not into attributes.
  static std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
      }
    }
    return out;
  }

  static std::string Base64(const UInt8* bytes, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < length; i += 3) {
      // Three bytes form a 24-bit group, with zeros for bytes past the end. The single byte 0x41
      // gives 0x410000, whose six-bit parts are 16, 16, 0 and 0; the last two have no input behind
      // them and become equals signs, so the result is QQ==.
      const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < length ? uint32_t(bytes[i + 1]) << 8 : 0) |
                         (i + 2 < length ? uint32_t(bytes[i + 2]) : 0);
      out += kAlphabet[(n >> 18) & 63];
      out += kAlphabet[(n >> 12) & 63];
      out += i + 1 < length ? kAlphabet[(n >> 6) & 63] : '=';
      out += i + 2 < length ? kAlphabet[n & 63] : '=';
    }
    return out;
  }

  size_t fItems = 0;
};

}  // namespace

bool WriteXMLPropertyList(CFPropertyListRef list, std::string* out) {
  // The text is built in the writer's own string and moved at the end, so out is untouched when
  // the result is false.
  Writer writer;
  writer.fOut =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n";
  if (!writer.Write(list, 0)) return false;
  writer.fOut += "</plist>\n";
  // Measured with the prolog and closing tag included, since Document applies the same limit to
  // the whole text.
  if (writer.fOut.size() > kPropertyListMaxBytes) return false;
  *out = std::move(writer.fOut);
  return true;
}
