/*
 * Reads halvik-ae's command-line words into a SendRequest, makes an Apple event from it, and
 * writes descriptors back as text. ParseSendArguments takes the options, target, class and ID
 * itself and hands the text after each KEY= to ParseSendValue, where Parser fills a tree of
 * SendValue. BuildSendEvent then walks the parameters through BuildSendValue, which recurses into
 * lists and leaves object chains to BuildObject. DescribeDesc goes the other way through Describe
 * and DescribeObject. Parsing has to come first, because the builders narrow numbers without
 * checking their range again.
 */
#include "tools/halvik-ae/SendGrammar.h"

#include <limits.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/events/AEObjects.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// The outermost value has depth 0, so 33 brackets within each other still parse and a value inside
// the 33rd is refused.
constexpr int kMaxDepth = 32;  // lists and specifiers within each other

// Packs exactly four bytes, the first one highest: "core" becomes 0x636F7265. The bytes go through
// UInt8 because a signed char of 0x80 or more would spread its sign into the higher bytes. On any
// other length *code is left as it was.
bool Code(const std::string& s, OSType* code) {
  if (s.size() != 4) return false;
  *code = (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) | UInt8(s[3]);
  return true;
}

std::string CodeText(OSType code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[size_t(i)] = char(code >> (24 - 8 * i));
  return s;
}

// Accepts a whole decimal number from low to high, both included, and leaves *out alone otherwise.
// The test of the first character refuses the leading spaces and '+' that strtoll would skip; end
// catches a lone "-" and trailing text such as the x in "12x".
bool Integer(const std::string& s, SInt64 low, SInt64 high, SInt64* out) {
  if (s.empty() || s.size() > 20) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so an old value would
  // look like a failure here.
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || end == s.c_str() || *end != '\0' || !(s[0] == '-' || (s[0] >= '0' && s[0] <= '9')))
    return false;
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// A recursive-descent reader of one VALUE.
class Parser {
 public:
  explicit Parser(const std::string& text) : fText(text) {}

  // Chooses the kind by how the text starts: a quote, a bracket, a prefix, and last a bare word,
  // which must be true, false or a 32-bit number.
  bool Value(SendValue* v, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    SkipSpaces();
    if (AtEnd()) return Fail("a value is missing");
    char c = fText[fAt];
    if (c == '"') {
      v->kind = SendValue::kText;
      return Quoted(&v->text);
    }
    if (c == '[') return List(v, depth);
    if (Take("obj:")) return Object(v, depth);
    if (Take("alias:")) {
      v->kind = SendValue::kAlias;
      if (!AtEnd() && fText[fAt] == '"') return Quoted(&v->text);
      std::string path = Word();
      if (path.empty()) return Fail("alias: wants a path");
      v->text = path;
      return true;
    }
    if (Take("enum:") || Take("type:")) {
      // Take has already moved past the five characters of the prefix, so looking back five tells
      // which of the two matched.
      v->kind = fText.compare(fAt - 5, 5, "enum:") == 0 ? SendValue::kEnum : SendValue::kType;
      return FourChars(&v->code);
    }
    if (Take("shor:") || Take("magn:")) {
      bool shor = fText.compare(fAt - 5, 5, "shor:") == 0;
      v->kind = shor ? SendValue::kShort : SendValue::kMagnitude;
      if (!Integer(Word(), shor ? -32768 : 0, shor ? 32767 : 0xFFFFFFFFLL, &v->number))
        return Fail(shor ? "shor: wants -32768...32767" : "magn: wants 0...4294967295");
      return true;
    }
    std::string word = Word();
    if (word == "true" || word == "false") {
      v->kind = SendValue::kBoolean;
      v->number = word == "true";
      return true;
    }
    v->kind = SendValue::kLong;
    if (!Integer(word, -2147483648LL, 2147483647LL, &v->number)) return Fail("not a value: " + word);
    return true;
  }

  bool Finish() {
    SkipSpaces();
    return AtEnd() || Fail("unexpected text after the value");
  }

  const std::string& error() const { return fError; }

 private:
  bool AtEnd() const { return fAt >= fText.size(); }
  void SkipSpaces() {
    while (!AtEnd() && fText[fAt] == ' ') ++fAt;
  }
  bool Fail(const std::string& why) {
    if (fError.empty()) fError = why;
    return false;
  }
  // Moves on only after a full match, so callers can try one word after another from the same
  // place. A prefix cut short by the end of the text does not match.
  bool Take(const char* s) {
    size_t n = std::strlen(s);
    if (fText.compare(fAt, n, s) != 0) return false;
    fAt += n;
    return true;
  }
  // Up to a space, a comma or a closing bracket.
  std::string Word() {
    size_t start = fAt;
    while (!AtEnd() && fText[fAt] != ' ' && fText[fAt] != ',' && fText[fAt] != ']') ++fAt;
    return fText.substr(start, fAt - start);
  }
  // Takes the four characters whatever they are, spaces, commas and brackets included: in "type:ID
  // " both spaces belong to the code. The length is checked first, so Code cannot fail and its
  // result is not looked at.
  bool FourChars(OSType* code) {
    if (fText.size() - fAt < 4) return Fail("a four-character code is cut short");
    Code(fText.substr(fAt, 4), code);
    fAt += 4;
    return true;
  }
  // The caller has seen the opening quote at fAt. A backslash and the character after it give that
  // character alone. On failure *out holds what was read so far.
  bool Quoted(std::string* out) {
    ++fAt;  // the opening quote
    out->clear();
    while (!AtEnd()) {
      char c = fText[fAt++];
      if (c == '"') return true;
      if (c == '\\') {
        if (AtEnd()) break;
        c = fText[fAt++];
        if (c != '"' && c != '\\') return Fail("only \\\" and \\\\ are escapes");
      }
      out->push_back(c);
    }
    return Fail("a text is not closed");
  }
  bool List(SendValue* v, int depth) {
    ++fAt;  // [
    v->kind = SendValue::kList;
    SkipSpaces();
    if (Take("]")) return true;
    for (;;) {
      SendValue item;
      if (!Value(&item, depth + 1)) return false;
      v->items.push_back(std::move(item));
      SkipSpaces();
      if (Take("]")) return true;
      if (!Take(",")) return Fail("a list wants , or ]");
    }
  }
  // Reads the items in a loop and appends a level for each, so levels[0] is the innermost. "File
  // "a" of Disk 1" gives File by name, then Disk by position.
  bool Object(SendValue* v, int depth) {
    v->kind = SendValue::kObject;
    for (int level = 0;; ++level) {
      // The levels count together with the enclosing lists, because building the chain later
      // recurses once a level.
      if (depth + level > kMaxDepth) return Fail("nested too deep");
      SkipSpaces();
      SendValue::Level l;
      if (Take("prop ")) {
        l.want = cProperty;
        l.form = formPropertyID;
        if (!FourChars(&l.property)) return false;
      } else {
        if (!FourChars(&l.want)) return false;
        if (!Take(" ")) return Fail("an object wants a name, a position or an ID after its class");
        SkipSpaces();
        SInt64 n = 0;
        if (!AtEnd() && fText[fAt] == '"') {
          l.form = formName;
          if (!Quoted(&l.name)) return false;
        } else if (Take("id ")) {
          l.form = formUniqueID;
          if (!Integer(Word(), -2147483648LL, 2147483647LL, &n)) return Fail("an ID is a number");
          l.number = SInt32(n);
        } else {
          l.form = formAbsolutePosition;
          if (!Integer(Word(), -2147483648LL, 2147483647LL, &n) || n == 0)
            return Fail("a position is a number other than 0");
          l.number = SInt32(n);
        }
      }
      v->levels.push_back(std::move(l));
      // "of " is looked for beyond the spaces; when it is absent the position goes back to the end
      // of the item, and the enclosing list or Finish judges what follows.
      size_t mark = fAt;
      SkipSpaces();
      if (!Take("of ")) {
        fAt = mark;
        return true;
      }
    }
  }

  const std::string& fText;
  size_t fAt = 0;
  std::string fError;
};

// Builds from the application inwards: each call first makes the next level as its container. For
// "File "a" of Disk 1" Disk is made first, with a null container that stands for the application,
// and File is then made around it.
OSErr BuildObject(const std::vector<SendValue::Level>& levels, size_t at, AEDesc* out) {
  AEDesc container;
  AEInitializeDesc(&container);
  if (at + 1 < levels.size()) {
    OSErr err = BuildObject(levels, at + 1, &container);
    if (err != noErr) return err;
  }
  const SendValue::Level& l = levels[at];
  AEDesc key;
  OSErr err;
  if (l.form == formName) err = AECreateDesc(typeText, l.name.data(), Size(l.name.size()), &key);
  else if (l.form == formPropertyID) err = AECreateDesc(typeType, &l.property, 4, &key);
  else err = AECreateDesc(typeSInt32, &l.number, 4, &key);
  // CreateObjSpecifier is told to dispose of container and key (the true below), but this path
  // does not reach it, so the container is released by hand.
  if (err != noErr) {
    AEDisposeDesc(&container);
    return err;
  }
  return CreateObjSpecifier(l.want, &container, l.form, &key, true, out);
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string Plain(const AEDesc* desc) {
  std::vector<UInt8> bytes(size_t(AEGetDescDataSize(desc)));
  if (!bytes.empty()) AEGetDescData(desc, bytes.data(), Size(bytes.size()));
  return std::string(bytes.begin(), bytes.end());
}

std::string Describe(const AEDesc* desc, int depth);

// Writes one level and then its container through Describe, so a chain comes out innermost first,
// as it is typed. Without a readable class, form or key the whole level is "obj:?".
std::string DescribeObject(const AEDesc* desc, int depth) {
  AEDesc seld, from;
  OSType w = 0, f = 0;
  std::string out;
  if (AEGetKeyPtr(desc, keyAEDesiredClass, typeType, nullptr, &w, 4, nullptr) != noErr ||
      AEGetKeyPtr(desc, keyAEKeyForm, typeEnumerated, nullptr, &f, 4, nullptr) != noErr)
    return "obj:?";
  if (AEGetKeyDesc(desc, keyAEKeyData, typeWildCard, &seld) != noErr) return "obj:?";
  if (f == formPropertyID) {
    OSType p = 0;
    AEGetDescData(&seld, &p, 4);
    out = "prop " + CodeText(p);
  } else if (f == formName) {
    out = CodeText(w) + " " + Quote(Plain(&seld));
  } else {
    SInt32 n = 0;
    AEGetKeyPtr(desc, keyAEKeyData, typeSInt32, nullptr, &n, 4, nullptr);
    out = CodeText(w) + (f == formUniqueID ? " id " : " ") + std::to_string(n);
  }
  AEDisposeDesc(&seld);
  if (AEGetKeyDesc(desc, keyAEContainer, typeWildCard, &from) == noErr) {
    if (from.descriptorType == typeObjectSpecifier) out += " of " + Describe(&from, depth + 1).substr(4);
    AEDisposeDesc(&from);
  }
  return "obj:" + out;
}

std::string Describe(const AEDesc* desc, int depth) {
  if (depth > kMaxDepth) return "...";
  switch (desc->descriptorType) {
    case typeText:
      return Quote(Plain(desc));
    case typeSInt32: {
      SInt32 v = 0;
      AEGetDescData(desc, &v, 4);
      return std::to_string(v);
    }
    case typeSInt16: {
      SInt16 v = 0;
      AEGetDescData(desc, &v, 2);
      return "shor:" + std::to_string(v);
    }
    case typeUInt32: {
      UInt32 v = 0;
      AEGetDescData(desc, &v, 4);
      return "magn:" + std::to_string(v);
    }
    case typeBoolean: {
      UInt8 v = 0;
      AEGetDescData(desc, &v, 1);
      return v ? "true" : "false";
    }
    case typeTrue:
      return "true";
    case typeFalse:
      return "false";
    case typeEnumerated:
    case typeType: {
      OSType v = 0;
      AEGetDescData(desc, &v, 4);
      return (desc->descriptorType == typeType ? "type:" : "enum:") + CodeText(v);
    }
    case typeAlias: {
      Size n = AEGetDescDataSize(desc);
      // FSResolveAlias wants a handle, so the descriptor's bytes are copied into one, which is
      // released whether or not the alias resolves. An alias that leads to no path stays
      // "alias:?".
      Handle h = NewHandle(n);
      std::string out = "alias:?";
      if (h != nullptr) {
        AEGetDescData(desc, *h, n);
        FSRef ref;
        Boolean changed = false;
        UInt8 path[PATH_MAX + 1];
        if (FSResolveAlias(nullptr, reinterpret_cast<AliasHandle>(h), &ref, &changed) == noErr &&
            FSRefMakePath(&ref, path, sizeof path) == noErr)
          out = "alias:" + Quote(reinterpret_cast<char*>(path));
        DisposeHandle(h);
      }
      return out;
    }
    case typeNull:
      return "null";
    case typeObjectSpecifier:
      return DescribeObject(desc, depth);
    default:
      break;
  }
  long count = 0;
  if (AEIsListDesc(desc) && AECountItems(desc, &count) == noErr) {
    std::string out = "[";
    for (long i = 1; i <= count; ++i) {
      AEDesc item;
      AEKeyword key;
      if (AEGetNthDesc(desc, i, typeWildCard, &key, &item) != noErr) continue;
      out += (i > 1 ? ", " : "") + Describe(&item, depth + 1);
      AEDisposeDesc(&item);
    }
    return out + "]";
  }
  if (AEIsRecordDesc(desc) && AECountItems(desc, &count) == noErr) {
    std::string out = CodeText(desc->descriptorType) + "{";
    for (long i = 1; i <= count; ++i) {
      AEDesc item;
      AEKeyword key = 0;
      if (AEGetNthDesc(desc, i, typeWildCard, &key, &item) != noErr) continue;
      out += (i > 1 ? ", " : "") + CodeText(key) + "=" + Describe(&item, depth + 1);
      AEDisposeDesc(&item);
    }
    return out + "}";
  }
  // Anything else: its type and its bytes in hexadecimal.
  std::string bytes = Plain(desc), out = CodeText(desc->descriptorType) + ":0x";
  char hex[3];
  // unsigned char matters: a signed byte of 0x80 would reach %02x as ffffff80, and the
  // three-character buffer would keep "ff" instead of "80".
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    out += hex;
  }
  return out;
}

}  // namespace

bool ParseSendValue(const std::string& text, SendValue* value, std::string* error) {
  Parser p(text);
  *value = SendValue{};
  if (p.Value(value, 0) && p.Finish()) return true;
  *error = p.error();
  return false;
}

bool ParseSendArguments(const std::vector<std::string>& args, SendRequest* request, std::string* error) {
  *request = SendRequest{};
  size_t i = 0;
  // The options end at the first word without "--", so a later "----=1" is read as a parameter and
  // not as an option.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--no-reply") {
      request->wantReply = false;
    } else if (args[i] == "--timeout") {
      // Assignment binds tighter than the comma, so this sets the message and returns false. The
      // errors below use the same form.
      if (++i >= args.size()) return *error = "--timeout wants ticks or none", false;
      SInt64 t = 0;
      if (args[i] == "none") request->timeout = kNoTimeOut;
      else if (Integer(args[i], 1, 0x7FFFFFFF, &t)) request->timeout = SInt32(t);
      else return *error = "--timeout wants a positive number of ticks or none", false;
    } else {
      return *error = "unknown option " + args[i], false;
    }
  }
  if (args.size() - i < 3) return *error = "TARGET CLASS ID are wanted", false;
  const std::string& target = args[i];
  SInt64 pid = 0;
  if (target.rfind("sign:", 0) == 0 && Code(target.substr(5), &request->signature)) {
    request->bySignature = true;
  } else if (target.rfind("pid:", 0) == 0 && Integer(target.substr(4), 1, 0x7FFFFFFF, &pid)) {
    request->bySignature = false;
    request->pid = pid_t(pid);
  } else {
    return *error = "a target is sign:CODE or pid:N, not " + target, false;
  }
  if (!Code(args[i + 1], &request->eventClass)) return *error = "the class is four characters", false;
  if (!Code(args[i + 2], &request->eventID)) return *error = "the ID is four characters", false;
  for (i += 3; i < args.size(); ++i) {
    const std::string& a = args[i];
    AEKeyword key;
    // The = is looked for at index 4 only: "---=1" is refused because index 4 holds the 1. The
    // length test must come first to keep a[4] in range.
    if (a.size() < 5 || a[4] != '=' || !Code(a.substr(0, 4), &key))
      return *error = "a parameter is KEY=VALUE with a four-character KEY: " + a, false;
    SendValue v;
    std::string why;
    if (!ParseSendValue(a.substr(5), &v, &why)) return *error = CodeText(key) + ": " + why, false;
    request->parameters.emplace_back(key, std::move(v));
  }
  return true;
}

// *desc is made null before anything can fail, so callers may dispose of it after an error too, as
// the list case and BuildSendEvent do. On noErr the caller owns it.
OSErr BuildSendValue(const SendValue& v, AEDesc* desc) {
  AEInitializeDesc(desc);
  switch (v.kind) {
    case SendValue::kText:
      return AECreateDesc(typeText, v.text.data(), Size(v.text.size()), desc);
    case SendValue::kLong: {
      // The casts here and in the next two cases lose nothing for parsed values: Parser has held
      // each kind to its range.
      SInt32 n = SInt32(v.number);
      return AECreateDesc(typeSInt32, &n, 4, desc);
    }
    case SendValue::kShort: {
      SInt16 n = SInt16(v.number);
      return AECreateDesc(typeSInt16, &n, 2, desc);
    }
    case SendValue::kMagnitude: {
      UInt32 n = UInt32(v.number);
      return AECreateDesc(typeUInt32, &n, 4, desc);
    }
    case SendValue::kBoolean: {
      UInt8 b = v.number ? 1 : 0;
      return AECreateDesc(typeBoolean, &b, 1, desc);
    }
    case SendValue::kEnum:
      return AECreateDesc(typeEnumerated, &v.code, 4, desc);
    case SendValue::kType:
      return AECreateDesc(typeType, &v.code, 4, desc);
    case SendValue::kAlias: {
      FSRef ref;
      AliasHandle alias = nullptr;
      if (FSPathMakeRef(reinterpret_cast<const UInt8*>(v.text.c_str()), &ref, nullptr) != noErr) return fnfErr;
      OSErr err = FSNewAlias(nullptr, &ref, &alias);
      if (err != noErr) return err;
      Handle h = reinterpret_cast<Handle>(alias);
      err = AECreateDesc(typeAlias, *h, GetHandleSize(h), desc);
      DisposeHandle(h);
      return err;
    }
    case SendValue::kList: {
      OSErr err = AECreateList(nullptr, 0, false, desc);
      for (const SendValue& item : v.items) {
        if (err != noErr) break;
        AEDesc d;
        err = BuildSendValue(item, &d);
        // Index 0 appends, which keeps the order of the items. The list holds its own copy, so d
        // is disposed of each time.
        if (err == noErr) err = AEPutDesc(desc, 0, &d);
        AEDisposeDesc(&d);
      }
      // AEDisposeDesc leaves a null descriptor, so the enclosing call's own AEDisposeDesc finds
      // nothing more to release.
      if (err != noErr) AEDisposeDesc(desc);
      return err;
    }
    case SendValue::kObject:
      if (v.levels.empty()) return paramErr;
      return BuildObject(v.levels, 0, desc);
  }
  return paramErr;
}

// Puts the parameters in the order given and stops at the first error. wantReply and timeout are
// not part of the event; main passes them to AESend.
OSErr BuildSendEvent(const SendRequest& request, AppleEvent* event) {
  AEAddressDesc target;
  SInt32 pid = SInt32(request.pid);
  OSErr err = request.bySignature ? AECreateDesc(typeApplSignature, &request.signature, 4, &target)
                                  : AECreateDesc(typeKernelProcessID, &pid, 4, &target);
  if (err != noErr) return err;
  err = AECreateAppleEvent(request.eventClass, request.eventID, &target, kAutoGenerateReturnID, kAnyTransactionID,
                           event);
  AEDisposeDesc(&target);
  for (const auto& [key, value] : request.parameters) {
    if (err != noErr) break;
    AEDesc d;
    err = BuildSendValue(value, &d);
    if (err == noErr) err = AEPutParamDesc(event, key, &d);
    AEDisposeDesc(&d);
  }
  if (err != noErr) AEDisposeDesc(event);
  return err;
}

std::string DescribeDesc(const AEDesc* desc) { return desc ? Describe(desc, 0) : "null"; }
