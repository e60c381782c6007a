/*
 * Builds a tree of registry nodes from text, one line at a time. Describe cuts the text into
 * lines, ParseLine splits each into a level, a class chain and properties with the help of
 * NextToken and ParseValue, and NodeOf makes the node that Describe then hangs under the open node
 * one level up. A line naming a backing image also attaches that image through DiskNamespace, so a
 * call can change the namespace's disks as well as return nodes.
 */
#include "platform/disks/FixtureDeviceProvider.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/disks/DiskMediaDescription.h"
#include "platform/disks/DiskNamespace.h"

namespace {

struct Line {
  int level = 0;
  std::vector<std::string> classes;
  std::map<std::string, IOPropertyValue> properties;
};

// The next token: a quoted string (quotes removed, *quoted set) or a run
// up to a space or '='.
bool NextToken(const std::string& s, size_t* pos, std::string* token, bool* quoted) {
  while (*pos < s.size() && s[*pos] == ' ') ++*pos;
  if (*pos >= s.size()) return false;
  token->clear();
  *quoted = s[*pos] == '"';
  if (*quoted) {
    size_t end = s.find('"', *pos + 1);
    if (end == std::string::npos) return false;
    *token = s.substr(*pos + 1, end - *pos - 1);
    *pos = end + 1;
    return true;
  }
  size_t end = *pos;
  while (end < s.size() && s[end] != ' ' && s[end] != '=') ++end;
  *token = s.substr(*pos, end - *pos);
  *pos = end;
  return true;
}

bool ParseValue(const std::string& token, bool quoted, IOPropertyValue* value) {
  // The quotes decide the type: "true" or "12" in quotes stays text.
  if (quoted) {
    *value = token;
    return true;
  }
  if (token == "true" || token == "false") {
    *value = token == "true";
    return true;
  }
  if (token.size() >= 2 && token.front() == '<' && token.back() == '>') {
    std::string hex = token.substr(1, token.size() - 2);
    // Two digits make a byte, so <00000001> gives the four bytes 0, 0, 0 and 1, and <> gives an
    // empty value.
    if (hex.size() % 2 != 0) return false;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
      char* end = nullptr;
      std::string pair = hex.substr(i, 2);
      long b = std::strtol(pair.c_str(), &end, 16);
      if (*end != 0) return false;
      bytes.push_back(uint8_t(b));
    }
    *value = bytes;
    return true;
  }
  char* end = nullptr;
  // Base 0 takes the base from the prefix: 0x10 is 16, while 010 is octal and gives 8.
  long long n = std::strtoll(token.c_str(), &end, 0);
  if (token.empty() || *end != 0) return false;
  *value = int64_t(n);
  return true;
}

bool ParseLine(const std::string& raw, Line* line) {
  size_t spaces = 0;
  while (spaces < raw.size() && raw[spaces] == ' ') ++spaces;
  if (spaces == raw.size() || raw[spaces] == '#' || spaces % 2 != 0) return false;
  line->level = int(spaces / 2);
  size_t pos = spaces;
  std::string token;
  bool quoted;
  if (!NextToken(raw, &pos, &token, &quoted) || quoted || token.empty()) return false;
  if (token.find(':') != std::string::npos) {
    // "A:B" becomes the chain A, B, IOService, IORegistryEntry; the last two are appended here, so
    // a line need not name them.
    size_t start = 0, colon;
    while ((colon = token.find(':', start)) != std::string::npos) {
      line->classes.push_back(token.substr(start, colon - start));
      start = colon + 1;
    }
    line->classes.push_back(token.substr(start));
    line->classes.push_back("IOService");
    line->classes.push_back("IORegistryEntry");
  } else {
    line->classes = IOClassChain(token);
  }
  while (NextToken(raw, &pos, &token, &quoted)) {
    // The key must touch its '='; otherwise the whole line is refused, not just this property.
    if (pos >= raw.size() || raw[pos] != '=') return false;
    ++pos;
    std::string key = token, valueText;
    if (!NextToken(raw, &pos, &valueText, &quoted)) return false;
    IOPropertyValue value;
    if (!ParseValue(valueText, quoted, &value)) return false;
    line->properties[key] = value;
  }
  return true;
}

// The attached disk of a backing image, attaching it once.
bool BackingDisk(const std::string& path, bool readOnly, uint32_t blockSize, DiskRecord* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  for (const DiskRecord& d : DiskNamespace::Disks()) {
    // The inode is compared as well as the path, so a new file with another inode at the same path
    // is attached anew rather than taken for the old disk.
    if (d.kind == DiskRecord::Kind::kImage && d.backing == path && d.ino == uint64_t(st.st_ino)) {
      *out = d;
      return true;
    }
  }
  int number = 0;
  if (DiskNamespace::AttachImage(path, readOnly, blockSize, getuid(), &number) != 0) return false;
  for (const DiskRecord& d : DiskNamespace::Disks())
    if (d.number == number) {
      *out = d;
      return true;
    }
  return false;
}

IORegistryNode NodeOf(const Line& line, const std::string& key, std::set<int>* claimed) {
  auto backing = line.properties.find("@backing");
  if (backing != line.properties.end() && std::holds_alternative<std::string>(backing->second)) {
    bool readOnly = false;
    int64_t blockSize = 512;
    if (auto ro = line.properties.find("@readonly"); ro != line.properties.end())
      if (const bool* b = std::get_if<bool>(&ro->second)) readOnly = *b;
    if (auto bs = line.properties.find("@blocksize"); bs != line.properties.end())
      if (const int64_t* n = std::get_if<int64_t>(&bs->second)) blockSize = *n;
    DiskRecord disk;
    if (BackingDisk(std::get<std::string>(backing->second), readOnly, uint32_t(blockSize), &disk)) {
      // Claimed whether BackingDisk attached the image just now or found it attached already.
      claimed->insert(disk.number);
      IORegistryNode media = DiskMediaDescription::WholeMedia(disk);
      media.key = key;
      // Names starting with '@' steer this function and stay out of the node. The others are laid
      // over what the image supplied and win where a name occurs in both.
      for (const auto& [name, value] : line.properties)
        if (name.empty() || name[0] != '@') media.properties[name] = value;
      return media;
    }
  }
  // Also reached when the image cannot be found or attached: the line then still yields a node,
  // with its own classes.
  IORegistryNode node(key, line.classes);
  for (const auto& [name, value] : line.properties)
    if (name.empty() || name[0] != '@') node.properties[name] = value;
  return node;
}

}  // namespace

std::vector<IORegistryNode> FixtureDeviceProvider::Describe(const std::string& text, std::set<int>* claimed) {
  std::vector<IORegistryNode> roots;
  // The path of open nodes, one per level.
  std::vector<IORegistryNode*> open;
  size_t start = 0;
  int serial = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(start, end - start);
    start = end + 1;
    Line line;
    if (!ParseLine(raw, &line)) continue;
    if (line.level > int(open.size())) continue;  // a child without a parent
    // For a level 0 line this empties open before roots grows. Growing may move the earlier roots
    // in memory, so no pointer to them may be kept.
    open.resize(size_t(line.level));
    // Serials count only the lines that become nodes, so comments and unreadable lines do not
    // shift the keys.
    std::string key = "fixture:" + std::to_string(serial++);
    IORegistryNode node = NodeOf(line, key, claimed);
    IORegistryNode* placed;
    if (line.level == 0) {
      roots.push_back(std::move(node));
      placed = &roots.back();
      open.clear();
    } else {
      placed = &open.back()->Add(std::move(node));
    }
    open.push_back(placed);
    if (end == text.size()) break;
  }
  return roots;
}
