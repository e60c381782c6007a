/*
 * Turns rez source text into resources held in memory and, on request, into the bytes of a
 * resource fork. AddFile reads a file and hands its text to AddSource, which tokenizes it and
 * compiles one declaration after another into fResources. A body goes through the compiler
 * registered for its type, or through plain data items when there is none. BuildFork then groups
 * what has been gathered by type. Errors in the source leave as RezError, so declarations finished
 * before one stay in fResources.
 */
#include "platform/resources/rez/RezCompiler.h"

#include <fstream>
#include <sstream>

#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezLexer.h"
#include "platform/resources/rez/RezReader.h"
#include "platform/resources/rez/RezTypes.h"

namespace {

// An empty list "()" gives 0, and a comma may stand before the closing parenthesis, since the loop
// looks for ')' again after each comma.
UInt8 ParseAttributes(RezReader& r) {
  UInt8 attributes = 0;
  r.ExpectPunct('(');
  while (!r.AtPunct(')')) {
    RezToken token = r.Peek();
    std::string word = r.ExpectWord();
    if (word == "sysheap") attributes |= resSysHeap;
    else if (word == "purgeable") attributes |= resPurgeable;
    else if (word == "locked") attributes |= resLocked;
    else if (word == "protected") attributes |= resProtected;
    else if (word == "preload") attributes |= resPreload;
    else r.FailAt(token, "unknown attribute '" + word + "' (sysheap, purgeable, locked, protected, preload)");
    if (!r.AtPunct(')')) r.ExpectPunct(',');
  }
  r.ExpectPunct(')');
  return attributes;
}

// For messages: a byte outside printable ASCII shows as '?'.
std::string TypeText(ResType type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char(type >> shift);
    s += c >= 0x20 && c < 0x7F ? c : '?';
  }
  return "'" + s + "'";
}

}  // namespace

void RezCompiler::AddSource(const std::string& file, const std::string& text) {
  RezReader r(file, RezLexer::Tokenize(file, text));
  while (!r.AtEnd()) {
    RezToken start = r.Peek();
    std::string keyword = r.ExpectWord();
    if (keyword != "resource" && keyword != "data") r.FailAt(start, "expected 'resource' or 'data'");
    RezResource res;
    res.type = r.ExpectFourChars();
    RezToken idToken = r.Peek();
    res.id = ResID(r.ExpectInteger(-32768, 32767));
    if (r.Peek().kind == RezToken::kString) {
      res.name = r.ExpectShortString();
      res.hasName = !res.name.empty();
    }
    if (r.AtPunct('(')) res.attributes = ParseAttributes(r);
    // Checked before the body is compiled, against what earlier sources added too.
    for (const RezResource& other : fResources)
      if (other.type == res.type && other.id == res.id)
        r.FailAt(idToken, "duplicate resource " + TypeText(res.type) + " " + std::to_string(res.id));
    r.ExpectPunct('{');
    // The keyword `data` bypasses the type's own syntax, so any bytes can be written for any type.
    RezBodyCompiler compile = keyword == "resource" ? FindBodyCompiler(res.type) : nullptr;
    RezBody body;
    body.type = res.type;
    body.id = res.id;
    body.data = &res.data;
    if (compile)
      compile(r, body);
    else
      CompileDataItems(r, &res.data);
    r.ExpectPunct('}');
    fResources.push_back(std::move(res));
    // Companions follow the resource that produced them; the printer's CompilesBack relies on that
    // order. Each is checked against the owner and earlier companions as well.
    for (RezResource& companion : body.companions) {
      for (const RezResource& other : fResources)
        if (other.type == companion.type && other.id == companion.id)
          r.FailAt(idToken, "duplicate resource " + TypeText(companion.type) + " " + std::to_string(companion.id) +
                                " (added by this " + TypeText(res.type) + ")");
      fResources.push_back(std::move(companion));
    }
  }
}

void RezCompiler::AddFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RezError(path, 0, 0, "cannot read the file");
  std::ostringstream text;
  text << in.rdbuf();
  AddSource(path, text.str());
}

OSErr RezCompiler::BuildFork(std::vector<uint8_t>* out) const {
  std::vector<rsrcfork::TypeData> types;
  for (const RezResource& res : fResources) {
    // Looked up afresh for each resource, because emplace_back may move the elements and leave an
    // older pointer dangling.
    rsrcfork::TypeData* type = nullptr;
    for (auto& t : types)
      if (t.type == res.type) type = &t;
    if (type == nullptr) {
      types.emplace_back();
      type = &types.back();
      type->type = res.type;
    }
    rsrcfork::ResourceData data;
    data.id = res.id;
    data.attributes = res.attributes;
    data.hasName = res.hasName;
    data.name = res.name;
    // Points into fResources instead of copying, so the resources must stay unchanged until Build
    // returns.
    data.data = res.data.data();
    data.length = res.data.size();
    type->resources.push_back(std::move(data));
  }
  uint8_t reserved[rsrcfork::kReservedSize] = {};
  return rsrcfork::Build(reserved, 0, types, out);
}
