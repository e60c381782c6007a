/*
 * Prints resources as rez source that compiles back to the same bytes. PrintOne finds the body
 * printer for a resource's type, lets it decode the data and write its lines into a Printer, then
 * compiles the text again and compares. If the data is refused or the bytes differ, the resource
 * is printed as a `data` block of hex under a comment giving the reason. PrintResources adds a
 * summary table and folds a menu's command list into the menu, in a first pass that decides the
 * pairs and a second that prints.
 */
#include "platform/resources/rez/RezPrinter.h"

#include <cstdio>

#include "platform/resources/AppleEventTableResources.h"
#include "platform/resources/CursorResources.h"
#include "platform/resources/IconResources.h"
#include "platform/resources/LayoutResources.h"
#include "platform/resources/PPobStream.h"
#include "platform/resources/PictureResource.h"
#include "platform/resources/ResourceBytes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezToken.h"

namespace {

// Writes a literal that RezLexer reads back to the same bytes. Bytes outside printable ASCII
// without a short escape become \xHH with two digits, as the lexer requires: a zero byte is \x00.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string Num(int64_t n) { return std::to_string(n); }

// The mask matters for negative 16-bit values: -1 widens to 0xFFFFFFFF and must print as 0xFFFF.
std::string Hex4(unsigned n) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", n & 0xFFFF);
  return text;
}

std::string Hex8(uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", n);
  return text;
}

std::string RectText(const Rect& r) {
  return "{ " + Num(r.top) + ", " + Num(r.left) + ", " + Num(r.bottom) + ", " + Num(r.right) + " }";
}

std::string RGBText(const RGBColor& c) {
  return "{ " + Hex4(c.red) + ", " + Hex4(c.green) + ", " + Hex4(c.blue) + " }";
}

std::string BoolText(bool b) { return b ? "true" : "false"; }

// A four-character literal when the four bytes are letters, digits or
// spaces, else a number.
std::string PaneIDText(int32_t id) {
  uint32_t u = uint32_t(id);
  // At least one letter is required, so that an ID made of digit characters stays a number:
  // 0x31323334 prints as 825373492, not as '1234'.
  bool letters = false;
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned char c = (u >> shift) & 0xFF;
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // '#' and '.' are accepted as well. A small ID such as 128 has zero bytes at the top and
    // leaves here as a number.
    if (!alnum && c != ' ' && c != '#' && c != '.') return Num(id);
    letters = letters || ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  }
  return letters ? FourCharText(u) : Num(id);
}

// Space, the double quote, the backslash and unprintable codes are given as numbers, so a space is
// 32 and a quote 34; the rest need no escaping between quotes.
std::string CharText(UInt8 c) {
  if (c > 0x20 && c < 0x7F && c != '"' && c != '\\') return std::string("\"") + char(c) + "\"";
  return Num(c);
}

// Gathers the output text line by line, indenting four spaces a level. Open and Close must be
// paired, as Close is what takes the level back.
class Printer {
 public:
  void Line(const std::string& text) {
    fText.append(size_t(fIndent) * 4, ' ');
    fText += text;
    fText += '\n';
  }
  void Open(const std::string& text) {
    Line(text + " {");
    ++fIndent;
  }
  void Close() {
    --fIndent;
    Line("}");
  }
  // For blocks that are delimited by words instead of braces, such as begin and end.
  void Indent(int by) { fIndent += by; }
  void Rows(const std::string& name, const BitImage& image) {
    Open(name);
    for (int y = 0; y < image.height; ++y) {
      std::string row;
      for (int x = 0; x < image.width; ++x) row += image.Pixel(x, y) ? 'X' : '.';
      Line(Quote(row));
    }
    Close();
  }
  // Expects one byte for each pixel, row after row without padding, whatever the depth. Depth 8
  // gives two hex digits a pixel and other depths one, so a row 16 pixels wide is 32 or 16
  // characters long.
  void PixelRows(const std::vector<uint8_t>& pixels, int width, int height, int depth) {
    Open("pixels");
    for (int y = 0; y < height; ++y) {
      std::string row;
      for (int x = 0; x < width; ++x) {
        char digits[4];
        std::snprintf(digits, sizeof digits, depth == 8 ? "%02X" : "%X", pixels[size_t(y) * size_t(width) + size_t(x)]);
        row += digits;
      }
      Line(Quote(row));
    }
    Close();
  }
  void HexLines(const std::vector<uint8_t>& bytes) {
    // 32 bytes a line, with a space after every fourth byte: a full line holds 8 groups of 8
    // digits. Empty data prints no line at all.
    for (size_t i = 0; i < bytes.size(); i += 32) {
      std::string hex;
      for (size_t j = i; j < bytes.size() && j < i + 32; ++j) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", bytes[j]);
        if (j > i && (j - i) % 4 == 0) hex += ' ';
        hex += two;
      }
      Line("hex " + Quote(hex));
    }
  }
  void Comment(const std::string& text) { Line("# " + text); }
  const std::string& Text() const { return fText; }

 private:
  std::string fText;
  int fIndent = 0;
};

// The part before the opening brace. The attribute words must be those that ParseAttributes in
// RezCompiler.cpp accepts.
std::string Header(const char* keyword, const RezResource& res) {
  std::string s = std::string(keyword) + " " + FourCharText(res.type) + " " + Num(res.id);
  if (res.hasName) s += " " + Quote(res.name);
  std::string attrs;
  const std::pair<UInt8, const char*> names[] = {{resSysHeap, "sysheap"},     {resPurgeable, "purgeable"},
                                                 {resLocked, "locked"},       {resProtected, "protected"},
                                                 {resPreload, "preload"}};
  for (auto& [bit, name] : names)
    if (res.attributes & bit) attrs += std::string(attrs.empty() ? "" : ", ") + name;
  if (!attrs.empty()) s += " (" + attrs + ")";
  return s;
}

// Each prints the body's lines and answers false when the reader refuses
// the data (`why` says why).
using BodyPrinter = bool (*)(Printer& p, const RezResource& res, std::string* why);

bool PrintWindow(Printer& p, const RezResource& res, std::string* why) {
  WindowTemplate w;
  // The readers return an OSErr, where noErr is 0, so any other result means the data was refused
  // and `why` holds the reason. The other body printers use their readers in the same way.
  if (ReadWindowTemplate(res.data.data(), res.data.size(), &w, why)) return false;
  p.Line("bounds " + RectText(w.bounds));
  p.Line("procID " + Num(w.procID));
  p.Line("visible " + BoolText(w.visible));
  p.Line("goAway " + BoolText(w.goAway));
  p.Line("refCon " + Num(w.refCon));
  p.Line("title " + Quote(w.title));
  // Printed only when the record has one, so that a template without a position does not gain the
  // extra bytes.
  if (w.hasPosition) p.Line("position " + Hex4(w.position));
  return true;
}

bool PrintMenuBar(Printer& p, const RezResource& res, std::string* why) {
  MenuBarTemplate m;
  if (ReadMenuBar(res.data.data(), res.data.size(), &m, why)) return false;
  std::string line;
  for (SInt16 id : m.menuIDs) line += (line.empty() ? "" : ", ") + Num(id);
  // An empty list prints no line and leaves the body empty.
  if (!line.empty()) p.Line(line);
  return true;
}

bool PrintMenuCommands(Printer& p, const RezResource& res, std::string* why) {
  MenuCommands m;
  if (ReadMenuCommands(res.data.data(), res.data.size(), &m, why)) return false;
  std::string line;
  for (SInt32 c : m.commands) line += (line.empty() ? "" : ", ") + Num(c);
  if (!line.empty()) p.Line(line);
  return true;
}

bool PrintListeners(Printer& p, const RezResource& res, std::string* why) {
  ListenerIDList list;
  if (ReadListenerIDList(res.data.data(), res.data.size(), &list, why)) return false;
  std::string line;
  for (SInt32 id : list.paneIDs) line += (line.empty() ? "" : ", ") + PaneIDText(id);
  if (!line.empty()) p.Line(line);
  return true;
}

bool PrintAppleEventTable(Printer& p, const RezResource& res, std::string* why) {
  AppleEventTable table;
  ReadAppleEventTable(res.data.data(), res.data.size(), &table);
  // The table reader does not refuse data; it counts the bytes left after the last whole entry.
  // The text has no way to express those, so the table must then go out as hex.
  if (table.droppedBytes) {
    *why = "a partial entry of " + Num(int64_t(table.droppedBytes)) + " bytes at the end";
    return false;
  }
  for (const AppleEventTableEntry& e : table.entries)
    p.Line(FourCharText(e.eventClass) + " " + FourCharText(e.eventID) + " " + Num(e.eventNumber));
  return true;
}

// The commands of the 'Mcmd' list beside the menu being printed.
const MenuCommands* gMenuCommands = nullptr;

// Works in two steps: it first finds out whether the enable flags can be told item by item, then
// prints the title, the fields that are not zero and the items.
bool PrintMenu(Printer& p, const RezResource& res, std::string* why) {
  MenuTemplate m;
  if (ReadMenu(res.data.data(), res.data.size(), &m, why)) return false;
  // The text has no line for the menu's own ID, so a differing one would be lost.
  if (m.menuID != res.id) {
    *why = "its menu ID " + Num(m.menuID) + " differs from the resource ID";
    return false;
  }
  // The flags that "enabled false" marks alone would produce: all bits set, less bit 0 for a
  // disabled title and bit n for the disabled item n, counted from 1. With only the second item
  // disabled that is 0xFFFFFFFB. Only items 1 to 31 have a bit in the 32.
  UInt32 rebuilt = 0xFFFFFFFFu;
  if (!(m.enableFlags & 1)) rebuilt &= ~1u;
  for (size_t i = 0; i < m.items.size() && i < 31; ++i)
    if (!m.ItemEnabled(i + 1)) rebuilt &= ~(1u << (i + 1));
  // False when, for instance, bits beyond the last item are clear. The flags are then printed
  // whole, and neither the title nor the items carry an enabled mark.
  const bool perItem = rebuilt == m.enableFlags;
  p.Line("title " + Quote(m.title));
  if (m.width) p.Line("width " + Num(m.width));
  if (m.height) p.Line("height " + Num(m.height));
  if (m.procID) p.Line("procID " + Num(m.procID));
  if (!perItem) p.Line("enableFlags " + Hex8(m.enableFlags));
  else if (!(m.enableFlags & 1)) p.Line("enabled false");
  for (size_t i = 0; i < m.items.size(); ++i) {
    const MenuItemTemplate& item = m.items[i];
    std::string fields;
    if (item.key) fields += " key " + CharText(item.key);
    if (item.mark) fields += " mark " + CharText(item.mark);
    if (item.icon) fields += " icon " + Num(item.icon);
    if (item.style) fields += " style " + Num(item.style);
    // Indexed by item without a check, so the list must have as many commands as the menu has
    // items; PrintResources makes sure of that before it passes one in. A command of 0 is left
    // out.
    if (gMenuCommands && gMenuCommands->commands[i]) fields += " command " + Num(gMenuCommands->commands[i]);
    if (perItem && !m.ItemEnabled(i + 1)) fields += " enabled false";
    p.Line("item " + Quote(item.text) + (fields.empty() ? "" : " {" + fields + " }"));
  }
  return true;
}

bool PrintAlert(Printer& p, const RezResource& res, std::string* why) {
  AlertTemplate a;
  if (ReadAlertTemplate(res.data.data(), res.data.size(), &a, why)) return false;
  p.Line("bounds " + RectText(a.bounds));
  p.Line("items " + Num(a.itemsID));
  p.Line("stages " + Hex4(a.stages));
  if (a.hasPosition) p.Line("position " + Hex4(a.position));
  return true;
}

bool PrintItems(Printer& p, const RezResource& res, std::string* why) {
  DialogItemList list;
  if (ReadDialogItemList(res.data.data(), res.data.size(), &list, why)) return false;
  for (const DialogItemTemplate& item : list.items) {
    std::string line = std::string(DialogItemKindName(item.kind)) + (item.disabled ? " disabled" : "") + " { bounds " +
                       RectText(item.bounds);
    if (item.HasText()) line += " text " + Quote(item.text);
    if (item.HasResourceID()) line += " id " + Num(item.resourceID);
    // A help item's content is kept as raw bytes and printed as a nested data block on the same
    // line.
    if (item.kind == helpItem) {
      std::string hex;
      for (uint8_t b : item.bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
      }
      line += " data { hex " + Quote(hex) + " }";
    }
    p.Line(line + " }");
  }
  return true;
}

bool PrintTraits(Printer& p, const RezResource& res, std::string* why) {
  TextTraitsRecord t;
  if (ReadTextTraits(res.data.data(), res.data.size(), &t, why)) return false;
  p.Line("size " + Num(t.size));
  p.Line("style " + Num(t.style));
  p.Line("justification " + Num(t.justification));
  p.Line("mode " + Num(t.mode));
  p.Line("color " + RGBText(t.color));
  p.Line("fontNumber " + Num(t.fontNumber));
  p.Line("fontName " + Quote(t.fontName));
  return true;
}

// Any bytes are text, so this never refuses. A line ends after a carriage return or newline, or at
// 64 bytes, and the strings joined in order are the data again: 65 bytes without a break print as
// 64 and 1, and "a\r\n" as "a\r" and "\n".
bool PrintText(Printer& p, const RezResource& res, std::string*) {
  std::string line;
  for (uint8_t c : res.data) {
    line += char(c);
    if (c == '\r' || c == '\n' || line.size() >= 64) {
      p.Line(Quote(line));
      line.clear();
    }
  }
  if (!line.empty()) p.Line(Quote(line));
  return true;
}

bool PrintStyles(Printer& p, const RezResource& res, std::string* why) {
  StyleRuns s;
  if (ReadStyleRuns(res.data.data(), res.data.size(), &s, why)) return false;
  for (const StyleRun& r : s.runs)
    p.Line("run { start " + Num(r.start) + " height " + Num(r.height) + " ascent " + Num(r.ascent) + " font " +
           Num(r.font) + " face " + Num(r.face) + " size " + Num(r.size) + " color " + RGBText(r.color) + " }");
  return true;
}

bool PrintCursor(Printer& p, const RezResource& res, std::string* why) {
  CursorRecord c;
  if (ReadCursor(res.data.data(), res.data.size(), &c, why)) return false;
  p.Rows("image", c.image);
  p.Rows("mask", c.mask);
  // Vertical before horizontal, in the same order as the top and left of a rectangle.
  p.Line("hotSpot { " + Num(c.hotSpot.v) + ", " + Num(c.hotSpot.h) + " }");
  return true;
}

bool PrintAnimatedCursor(Printer& p, const RezResource& res, std::string* why) {
  AnimatedCursorRecord a;
  if (ReadAnimatedCursor(res.data.data(), res.data.size(), &a, why)) return false;
  std::string list;
  for (SInt16 id : a.frames) list += (list.empty() ? "" : ", ") + Num(id);
  p.Line("frames { " + list + " }");
  if (a.counter) p.Line("counter " + Num(a.counter));
  return true;
}

// Takes a type and bytes rather than a resource, so that it serves both a standalone icon and an
// element within an icon family.
bool PrintMonoMember(Printer& p, ResType type, const std::vector<uint8_t>& data, std::string* why) {
  MonoIcon icon;
  if (ReadMonoIcon(type, data.data(), data.size(), &icon, why)) return false;
  p.Rows("image", icon.image);
  p.Rows("mask", icon.mask);
  return true;
}

bool PrintIndexedMember(Printer& p, ResType type, const std::vector<uint8_t>& data, std::string* why) {
  IndexedIcon icon;
  if (ReadIndexedIcon(type, data.data(), data.size(), &icon, why)) return false;
  p.PixelRows(icon.pixels, icon.width, icon.height, icon.depth);
  return true;
}

bool PrintMonoIcon(Printer& p, const RezResource& res, std::string* why) {
  return PrintMonoMember(p, res.type, res.data, why);
}

bool PrintIndexedIcon(Printer& p, const RezResource& res, std::string* why) {
  return PrintIndexedMember(p, res.type, res.data, why);
}

bool PrintColorIcon(Printer& p, const RezResource& res, std::string* why) {
  ColorIcon icon;
  if (ReadColorIcon(res.data.data(), res.data.size(), &icon, why)) return false;
  p.Line("depth " + Num(icon.depth));
  p.Open("colors");
  for (const ColorTableEntry& e : icon.colors)
    p.Line("{ " + Num(e.value) + ", " + Hex4(e.rgb.red) + ", " + Hex4(e.rgb.green) + ", " + Hex4(e.rgb.blue) + " }");
  p.Close();
  p.Rows("mask", icon.mask);
  // The one-bit version is optional in the record; its rows appear only if there is one.
  if (!icon.bitmap.Empty()) p.Rows("bitmap", icon.bitmap);
  p.PixelRows(icon.pixels, icon.width, icon.height, icon.depth);
  return true;
}

bool PrintIconFamily(Printer& p, const RezResource& res, std::string* why) {
  IconFamily family;
  if (ReadIconFamily(res.data.data(), res.data.size(), &family, why)) return false;
  for (const IconFamilyElement& e : family.elements) {
    p.Open(FourCharText(e.type));
    // Needed only as places for IndexedIconShape to store its results; what counts here is whether
    // it knows the type.
    int side = 0, depth = 0;
    // Elements of known icon types print as rows of pixels and the others as hex. The members'
    // answers are not passed on: whether the family's text is good is settled by the byte
    // comparison in CompilesBack.
    if (MonoIconSize(e.type))
      PrintMonoMember(p, e.type, e.data, why);
    else if (IndexedIconShape(e.type, &side, &depth))
      PrintIndexedMember(p, e.type, e.data, why);
    else
      p.HexLines(e.data);
    p.Close();
  }
  return true;
}

bool PrintPicture(Printer& p, const RezResource& res, std::string* why) {
  Picture pic;
  if (ReadPicture(res.data.data(), res.data.size(), &pic, why)) return false;
  // The printed form can hold one bitmap and nothing else, so a picture that draws more is refused
  // here and kept as hex.
  if (!pic.otherContent.empty()) {
    *why = "content other than one bitmap: " + pic.otherContent;
    return false;
  }
  p.Line("frame " + RectText(pic.frame));
  if (pic.hasBitmap) p.Rows("bitmap", pic.bitmap);
  if (pic.mode) p.Line("mode " + Num(pic.mode));
  return true;
}

bool PrintStringList(Printer& p, const RezResource& res, std::string* why) {
  StringList list;
  if (ReadStringList(res.data.data(), res.data.size(), &list, why)) return false;
  for (const std::string& s : list.strings) p.Line(Quote(s));
  return true;
}

bool PrintString(Printer& p, const RezResource& res, std::string* why) {
  std::string s;
  if (ReadStringResource(res.data.data(), res.data.size(), &s, why)) return false;
  p.Line(Quote(s));
  return true;
}

bool PrintVersion(Printer& p, const RezResource& res, std::string* why) {
  VersionRecord v;
  if (ReadVersion(res.data.data(), res.data.size(), &v, why)) return false;
  // The three parts are joined without spaces because the lexer reads a dotted version as a single
  // number token.
  p.Line("version " + Num(v.major) + "." + Num(v.minor) + "." + Num(v.fix));
  p.Line(std::string("stage ") + VersionStageName(v.stage) + " " + Num(v.revision));
  p.Line("region " + Num(v.region));
  p.Line("short " + Quote(v.shortVersion));
  p.Line("long " + Quote(v.longVersion));
  return true;
}

// 'PPob' ---------------------------------------------------------------------

std::string StreamValueText(const StreamValue& v) {
  using K = StreamFieldKind;
  // The field's kind decides which member holds the value: `text` for strings, `list` for ID
  // lists, `number` for the rest. An empty result means that the value cannot be written, which
  // PrintObjects takes as a refusal; even an empty string or list gives its quotes or braces.
  switch (v.field->kind) {
    // Only 0 and 1 have a word. Another byte would not survive being written as true, so it gives
    // the empty result.
    case K::kBool: return v.number == 0 ? "false" : v.number == 1 ? "true" : "";
    case K::kPaneID: return PaneIDText(int32_t(v.number));
    case K::kOSType: return FourCharText(uint32_t(v.number));
    case K::kPString: return Quote(v.text);
    case K::kRGB:
      // Three 16-bit components packed with red on top: 0xFFFF00008000 is red 0xFFFF, green 0x0000
      // and blue 0x8000.
      return RGBText({UInt16(v.number >> 32), UInt16(v.number >> 16), UInt16(v.number)});
    case K::kPattern: {
      // Room for 16 digits, two quotes and the terminating zero, 19 characters in all.
      char text[24];
      std::snprintf(text, sizeof text, "\"%016llX\"", static_cast<unsigned long long>(v.number));
      return text;
    }
    case K::kUInt16: return Hex4(unsigned(v.number));
    case K::kUInt32: return Hex8(uint32_t(v.number));
    case K::kResIDList:
    case K::kPaneIDList: {
      std::string list;
      for (int32_t n : v.list)
        list += (list.empty() ? "" : ", ") + (v.field->kind == K::kPaneIDList ? PaneIDText(n) : Num(n));
      return "{ " + list + (list.empty() ? "}" : " }");
    }
    default:
      return Num(v.number);
  }
}

// Prints a list of objects and calls itself for the objects nested in each. A refusal at any depth
// ends the whole printing; the indentation is then left as it is, since PrintOne discards the
// text.
bool PrintObjects(Printer& p, const std::vector<PPobObject>& objects, std::string* why) {
  for (const PPobObject& o : objects) {
    // These lines stand before the object they apply to, not inside its braces.
    if (o.userBase) p.Line("user " + FourCharText(o.userBase));
    if (o.doppelganger) p.Line("dopl " + FourCharText(o.doppelganger));
    std::string head = "object " + FourCharText(o.classID);
    // A suite class's base is rez's to know; the stream does not record it.
    if (o.layout && o.layout != o.classID && !o.userBase && !IsSuiteStreamClass(o.classID))
      head += " base " + FourCharText(o.layout);
    p.Open(head);
    // Fields that hold their defaults are left out, as sources leave them
    // out; the first (the pane's or window's ID, the message) always shows.
    for (size_t i = 0; i < o.fields.size(); ++i) {
      const StreamValue& v = o.fields[i];
      // The number alone does not settle it: a string or list field keeps its value elsewhere, so
      // those must be empty too.
      if (i > 0 && v.text.empty() && v.list.empty() && v.number == v.field->defaultValue) continue;
      std::string value = StreamValueText(v);
      if (value.empty()) {
        *why = "field " + std::string(v.field->name) + " of " + FourCharText(o.classID) + " holds " + Num(v.number) +
               ", neither true nor false";
        return false;
      }
      p.Line(std::string(v.field->name) + " " + value);
    }
    // With a known layout only the bytes that its fields do not cover are left to print; without
    // one no field was decoded and the object's whole data goes here.
    std::vector<uint8_t> extra = o.layout ? o.extra : o.data;
    if (!extra.empty()) {
      p.Open("extra");
      p.HexLines(extra);
      p.Close();
    }
    p.Close();
    // Asks for the group itself, not for nested objects, so that an empty group still prints its
    // begin and end.
    if (o.hasGroup) {
      p.Line("begin");
      p.Indent(1);
      if (!PrintObjects(p, o.subObjects, why)) return false;
      p.Indent(-1);
      p.Line("end");
    }
  }
  return true;
}

bool PrintPPob(Printer& p, const RezResource& res, std::string* why) {
  PPobStream stream;
  if (ReadPPobStream(res.data.data(), res.data.size(), &stream, why)) return false;
  return PrintObjects(p, stream.objects, why);
}

struct TypePrinter {
  ResType type;
  BodyPrinter print;
};

// PrintOne searches this table by type. A type that is not listed prints as hex, so support for a
// new one needs a line here as well as its printer.
const TypePrinter kPrinters[] = {
    {kWindowTemplateType, PrintWindow},    {kMenuBarType, PrintMenuBar},       {kMenuType, PrintMenu},
    {kMenuCommandsType, PrintMenuCommands}, {kAlertTemplateType, PrintAlert},  {kDialogItemListType, PrintItems},
    {kListenerIDListType, PrintListeners}, {kTextTraitsType, PrintTraits},     {kTextType, PrintText},
    {kStyleType, PrintStyles},             {kCursorType, PrintCursor},         {kAnimatedCursorType, PrintAnimatedCursor},
    {kLargeMonoIconType, PrintMonoIcon},   {kSmallMonoIconType, PrintMonoIcon}, {kLarge4IconType, PrintIndexedIcon},
    {kSmall4IconType, PrintIndexedIcon},   {kLarge8IconType, PrintIndexedIcon}, {kSmall8IconType, PrintIndexedIcon},
    {kColorIconType, PrintColorIcon},      {kIconFamilyType, PrintIconFamily}, {kPictureType, PrintPicture},
    {kStringListType, PrintStringList},    {kStringType, PrintString},         {kVersionType, PrintVersion},
    {kPPobType, PrintPPob},                {kAppleEventTableType, PrintAppleEventTable},
};

// The form that needs no decoding. The keyword `data` makes the compiler take the bytes as they
// are, whatever the type.
std::string HexResource(const RezResource& res) {
  Printer p;
  p.Open(Header("data", res));
  p.HexLines(res.data);
  p.Close();
  return p.Text();
}

// Whether `text` compiles to exactly the resource's bytes (and, for a menu,
// its command list's).
bool CompilesBack(const std::string& text, const RezResource& res, const RezResource* commands) {
  // A new compiler for each attempt, so that resources printed earlier cannot count as duplicates.
  RezCompiler compiler;
  try {
    compiler.AddSource("print", text);
  } catch (const RezError&) {
    return false;
  }
  const std::vector<RezResource>& out = compiler.Resources();
  // AddSource stores the declared resource before its companions, so it is the first and a menu's
  // command list the second.
  if (out.empty() || out[0].data != res.data) return false;
  if (commands) return out.size() == 2 && out[1].data == commands->data;
  // A text that would also create a companion is turned down, as that resource was not there to
  // begin with.
  return out.size() == 1;
}

// Tries the typed form and falls back to hex. `commands` and `decoded` are the same command list,
// raw for the comparison and decoded for printing; both are null for a resource printed without
// one.
std::string PrintOne(const RezResource& res, const RezResource* commands, const MenuCommands* decoded) {
  for (const TypePrinter& t : kPrinters) {
    if (t.type != res.type) continue;
    Printer p;
    p.Open(Header("resource", res));
    std::string why;
    // Handed over in a global because a BodyPrinter has no parameter for it. Cleared right after
    // the call, so that it does not outlast the list it points to.
    gMenuCommands = decoded;
    bool ok = t.print(p, res, &why);
    gMenuCommands = nullptr;
    p.Close();
    if (ok && CompilesBack(p.Text(), res, commands)) return p.Text();
    std::string out;
    if (ok) {
      // The decoded form is still shown, as comments, for the reader's benefit; the hex block
      // after it is what compiles.
      out += "# decoded as below, but rez writes that form otherwise:\n";
      for (size_t start = 0; start < p.Text().size();) {
        // Each line from Printer ends with a newline, so the search succeeds for as long as there
        // is text left.
        size_t end = p.Text().find('\n', start);
        out += "#   " + p.Text().substr(start, end - start) + "\n";
        start = end + 1;
      }
    } else {
      out += "# not a valid " + FourCharText(res.type) + ": " + why + "\n";
    }
    // Text from this path starts with '#', while a success starts with the word "resource";
    // PrintResources tells them apart by that.
    return out + HexResource(res);
  }
  return HexResource(res);
}

// For the summary table: joined without spaces so that the column stays one word, with "-" for no
// attributes.
std::string AttributesText(UInt8 attributes) {
  std::string s;
  const std::pair<UInt8, const char*> names[] = {{resSysHeap, "sysheap"},     {resPurgeable, "purgeable"},
                                                 {resLocked, "locked"},       {resProtected, "protected"},
                                                 {resPreload, "preload"}};
  for (auto& [bit, name] : names)
    if (attributes & bit) s += std::string(s.empty() ? "" : ",") + name;
  return s.empty() ? "-" : s;
}

}  // namespace

// Without neighbours to look at, a menu is printed with no commands.
std::string PrintResource(const RezResource& resource) { return PrintOne(resource, nullptr, nullptr); }

std::string PrintResources(const std::vector<RezResource>& resources) {
  std::string out = "# " + std::to_string(resources.size()) + " resources\n";
  out += "# type    id        size  attributes  name\n";
  for (const RezResource& r : resources) {
    char line[96];
    std::snprintf(line, sizeof line, "# %-7s %6d %10zu  %-10s  ", FourCharText(r.type).c_str(), r.id, r.data.size(),
                  AttributesText(r.attributes).c_str());
    // The name is added outside the fixed buffer, so a long one is not cut off.
    out += line + (r.hasName ? Quote(r.name) : std::string("-")) + "\n";
  }
  // Menus take their command lists in when those match their items.
  std::vector<bool> merged(resources.size(), false);
  // Points into `resources`, which stays unchanged throughout. `decoded` has its full size from
  // the start, so the addresses taken from it below remain valid.
  std::vector<const RezResource*> commandsOf(resources.size(), nullptr);
  std::vector<MenuCommands> decoded(resources.size());
  for (size_t i = 0; i < resources.size(); ++i) {
    if (resources[i].type != kMenuType) continue;
    MenuTemplate menu;
    if (ReadMenu(resources[i].data.data(), resources[i].data.size(), &menu)) continue;
    for (size_t j = 0; j < resources.size(); ++j) {
      const RezResource& c = resources[j];
      // The list must have the menu's ID, and no name or attributes, because the menu's text has
      // no place to record them.
      if (c.type != kMenuCommandsType || c.id != resources[i].id || c.hasName || c.attributes) continue;
      MenuCommands commands;
      if (ReadMenuCommands(c.data.data(), c.data.size(), &commands) || commands.commands.size() != menu.items.size())
        continue;
      // With zeros alone no item would show a command, and the list could not come back from the
      // menu's text; it is printed as a resource of its own instead.
      bool any = false;
      for (SInt32 n : commands.commands) any = any || n != 0;
      if (!any) continue;
      // A trial print. The pair is recorded only if the text compiled back to both the menu and
      // its list, and the loop below prints it again in its proper place.
      std::string text = PrintOne(resources[i], &c, &commands);
      if (text.rfind("resource", 0) != 0) continue;  // did not compile back with the commands
      merged[j] = true;
      commandsOf[i] = &c;
      decoded[i] = commands;
    }
  }
  for (size_t i = 0; i < resources.size(); ++i) {
    // A merged list comes back as its menu's companion; printing it too would declare the same
    // type and ID twice.
    if (merged[i]) continue;
    out += "\n";
    out += PrintOne(resources[i], commandsOf[i], commandsOf[i] ? &decoded[i] : nullptr);
  }
  return out;
}
