#include "platform/resources/rez/RezTypedBodies.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>

#include "platform/resources/AppleEventTableResources.h"
#include "platform/resources/CursorResources.h"
#include "platform/resources/IconResources.h"
#include "platform/resources/KeyboardLayoutResource.h"
#include "platform/resources/LayoutResources.h"
#include "platform/resources/PPobStream.h"
#include "platform/resources/PictureResource.h"
#include "platform/resources/ResourceBytes.h"
#include "platform/resources/TextResources.h"

namespace {

SInt16 Int16(RezReader& r) { return SInt16(r.ExpectInteger(-32768, 32767)); }
UInt16 Unsigned16(RezReader& r) { return UInt16(r.ExpectInteger(0, 65535)); }
SInt32 Int32(RezReader& r) { return SInt32(r.ExpectInteger(-2147483648LL, 2147483647LL)); }
UInt32 Unsigned32(RezReader& r) { return UInt32(r.ExpectInteger(0, 4294967295LL)); }
UInt8 Unsigned8(RezReader& r) { return UInt8(r.ExpectInteger(0, 255)); }

Rect ReadRect(RezReader& r) {
  std::vector<int64_t> v = r.ExpectTuple(4, -32768, 32767);
  return Rect{SInt16(v[0]), SInt16(v[1]), SInt16(v[2]), SInt16(v[3])};
}

Point ReadPoint(RezReader& r) {
  std::vector<int64_t> v = r.ExpectTuple(2, -32768, 32767);
  return Point{SInt16(v[0]), SInt16(v[1])};
}

RGBColor ReadRGB(RezReader& r) {
  std::vector<int64_t> v = r.ExpectTuple(3, 0, 65535);
  return RGBColor{UInt16(v[0]), UInt16(v[1]), UInt16(v[2])};
}

// A four-character pane ID or a signed 32-bit number.
SInt32 ReadPaneID(RezReader& r) {
  if (r.Peek().kind == RezToken::kChars) return SInt32(r.ExpectFourChars());
  return Int32(r);
}

// `name value` fields up to the closing brace; `handle` reads the value and
// answers false for a name it does not know.
template <typename Handle>
void Fields(RezReader& r, const std::string& what, Handle handle) {
  std::set<std::string> seen;
  while (!r.AtPunct('}')) {
    RezToken token = r.Peek();
    std::string name = r.ExpectWord();
    if (!seen.insert(name).second) r.FailAt(token, what + " field '" + name + "' given twice");
    if (!handle(name)) r.FailAt(token, "unknown " + what + " field '" + name + "'");
    r.SkipSeparator();
  }
}

// { fields } as a nested block.
template <typename Handle>
void Block(RezReader& r, const std::string& what, Handle handle) {
  r.ExpectPunct('{');
  Fields(r, what, handle);
  r.ExpectPunct('}');
}

// Rows of '.' and 'X'. A size of 0 takes the rows' own size.
BitImage ReadBits(RezReader& r, int width, int height, const char* what) {
  RezToken token = r.Peek();
  std::vector<std::string> rows = r.ExpectRows(".X");
  int h = int(rows.size());
  int w = rows.empty() ? 0 : int(rows[0].size());
  if ((height && h != height) || (width && w != width))
    r.FailAt(token, std::string(what) + " needs " + std::to_string(height) + " rows of " + std::to_string(width) +
                        " characters, not " + std::to_string(h) + " of " + std::to_string(w));
  if (w > 32767 || h > 32767) r.FailAt(token, std::string(what) + " larger than 32767 pixels");
  BitImage image = BitImage::Blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.SetPixel(x, y, rows[size_t(y)][size_t(x)] == 'X');
  return image;
}

// Rows of hex digits, one a pixel up to depth 4, two a pixel at depth 8.
std::vector<uint8_t> ReadPixelRows(RezReader& r, int width, int height, int depth, const char* what, int* rowsWidth,
                                   int* rowsHeight) {
  RezToken token = r.Peek();
  std::vector<std::string> rows = r.ExpectRows("0123456789ABCDEFabcdef");
  const int perPixel = depth == 8 ? 2 : 1;
  int h = int(rows.size());
  int w = rows.empty() ? 0 : int(rows[0].size()) / perPixel;
  if (!rows.empty() && rows[0].size() % size_t(perPixel))
    r.FailAt(token, std::string(what) + ": two hex digits a pixel at depth 8");
  if ((height && h != height) || (width && w != width))
    r.FailAt(token, std::string(what) + " needs " + std::to_string(height) + " rows of " + std::to_string(width) +
                        " pixels, not " + std::to_string(h) + " of " + std::to_string(w));
  std::vector<uint8_t> pixels;
  const int limit = (1 << depth) - 1;
  for (const std::string& row : rows)
    for (size_t x = 0; x < row.size(); x += size_t(perPixel)) {
      int value = std::stoi(row.substr(x, size_t(perPixel)), nullptr, 16);
      if (value > limit) r.FailAt(token, std::string(what) + ": pixel value " + std::to_string(value) + " does not fit " + std::to_string(depth) + " bits");
      pixels.push_back(uint8_t(value));
    }
  if (rowsWidth) *rowsWidth = w;
  if (rowsHeight) *rowsHeight = h;
  return pixels;
}

std::string ReadText(RezReader& r) {
  std::string text;
  while (r.Peek().kind == RezToken::kString) {
    text += r.ExpectString();
    r.SkipSeparator();
  }
  return text;
}

// Bytes of generic data items in braces.
std::vector<uint8_t> ReadDataBlock(RezReader& r) {
  std::vector<uint8_t> bytes;
  r.ExpectPunct('{');
  CompileDataItems(r, &bytes);
  r.ExpectPunct('}');
  return bytes;
}

void CompileMonoMember(RezReader& r, ResType type, std::vector<uint8_t>* out) {
  const int side = MonoIconSize(type);
  MonoIcon icon;
  bool haveImage = false, haveMask = false;
  Fields(r, FourCharText(type), [&](const std::string& name) {
    if (name == "image") {
      icon.image = ReadBits(r, side, side, "image");
      haveImage = true;
    } else if (name == "mask") {
      icon.mask = ReadBits(r, side, side, "mask");
      haveMask = true;
    } else {
      return false;
    }
    return true;
  });
  if (!haveImage || !haveMask) r.Fail("an icon needs its image and its mask");
  WriteMonoIcon(icon, out);
}

void CompileIndexedMember(RezReader& r, ResType type, std::vector<uint8_t>* out) {
  IndexedIcon icon;
  IndexedIconShape(type, &icon.width, &icon.depth);
  icon.height = icon.width;
  bool havePixels = false;
  Fields(r, FourCharText(type), [&](const std::string& name) {
    if (name != "pixels") return false;
    icon.pixels = ReadPixelRows(r, icon.width, icon.height, icon.depth, "pixels", nullptr, nullptr);
    havePixels = true;
    return true;
  });
  if (!havePixels) r.Fail("an icon needs its pixels");
  WriteIndexedIcon(icon, out);
}

}  // namespace

// 'WIND' ---------------------------------------------------------------------

void CompileWindowTemplate(RezReader& r, RezBody& out) {
  WindowTemplate w;
  Fields(r, "'WIND'", [&](const std::string& name) {
    if (name == "bounds") w.bounds = ReadRect(r);
    else if (name == "procID") w.procID = Int16(r);
    else if (name == "visible") w.visible = r.ExpectBool();
    else if (name == "goAway") w.goAway = r.ExpectBool();
    else if (name == "refCon") w.refCon = Int32(r);
    else if (name == "title") w.title = r.ExpectShortString();
    else if (name == "position") {
      w.hasPosition = true;
      w.position = Unsigned16(r);
    } else return false;
    return true;
  });
  WriteWindowTemplate(w, out.data);
}

// 'MBAR', 'Mcmd', 'RidL': lists ------------------------------------------------

void CompileMenuBar(RezReader& r, RezBody& out) {
  MenuBarTemplate m;
  while (!r.AtPunct('}')) {
    if (m.menuIDs.size() == 32767) r.Fail("too many menus");
    m.menuIDs.push_back(Int16(r));
    r.SkipSeparator();
  }
  WriteMenuBar(m, out.data);
}

void CompileMenuCommands(RezReader& r, RezBody& out) {
  MenuCommands m;
  while (!r.AtPunct('}')) {
    if (m.commands.size() == 65535) r.Fail("too many commands");
    m.commands.push_back(Int32(r));
    r.SkipSeparator();
  }
  WriteMenuCommands(m, out.data);
}

void CompileListenerIDList(RezReader& r, RezBody& out) {
  ListenerIDList list;
  while (!r.AtPunct('}')) {
    if (list.paneIDs.size() == 65535) r.Fail("too many pane IDs");
    list.paneIDs.push_back(ReadPaneID(r));
    r.SkipSeparator();
  }
  WriteListenerIDList(list, out.data);
}

// 'aedt': class, ID and event number a line ---------------------------------

void CompileAppleEventTable(RezReader& r, RezBody& out) {
  AppleEventTable table;
  while (!r.AtPunct('}')) {
    AppleEventTableEntry e;
    e.eventClass = r.ExpectFourCharsOrNumber();
    r.SkipSeparator();
    e.eventID = r.ExpectFourCharsOrNumber();
    r.SkipSeparator();
    e.eventNumber = Int32(r);
    r.SkipSeparator();
    table.entries.push_back(e);
  }
  WriteAppleEventTable(table, out.data);
}

// 'MENU' ---------------------------------------------------------------------

void CompileMenu(RezReader& r, RezBody& out) {
  MenuTemplate m;
  m.menuID = out.id;
  MenuCommands commands;
  bool anyCommand = false, menuEnabled = true, haveFlags = false;
  UInt32 flags = 0;
  std::vector<bool> itemEnabled;
  while (!r.AtPunct('}')) {
    RezToken token = r.Peek();
    std::string name = r.ExpectWord();
    if (name == "item") {
      if (m.items.size() == 0x7FFF) r.FailAt(token, "too many items");
      MenuItemTemplate item;
      RezToken textToken = r.Peek();
      item.text = r.ExpectShortString();
      if (item.text.empty()) r.FailAt(textToken, "a menu item's text cannot be empty");
      SInt32 command = 0;
      bool enabled = true;
      if (r.AtPunct('{'))
        Block(r, "menu item", [&](const std::string& field) {
          if (field == "key") item.key = r.ExpectCharacter();
          else if (field == "mark") item.mark = r.ExpectCharacter();
          else if (field == "icon") item.icon = Unsigned8(r);
          else if (field == "style") item.style = Unsigned8(r);
          else if (field == "command") command = Int32(r);
          else if (field == "enabled") enabled = r.ExpectBool();
          else return false;
          return true;
        });
      anyCommand = anyCommand || command != 0;
      commands.commands.push_back(command);
      itemEnabled.push_back(enabled);
      m.items.push_back(std::move(item));
    } else if (name == "title") {
      m.title = r.ExpectShortString();
    } else if (name == "width") {
      m.width = Int16(r);
    } else if (name == "height") {
      m.height = Int16(r);
    } else if (name == "procID") {
      m.procID = Int16(r);
    } else if (name == "enabled") {
      menuEnabled = r.ExpectBool();
    } else if (name == "enableFlags") {
      haveFlags = true;
      flags = Unsigned32(r);
    } else {
      r.FailAt(token, "unknown 'MENU' field '" + name + "'");
    }
    r.SkipSeparator();
  }
  if (haveFlags) {
    m.enableFlags = flags;
  } else {
    m.enableFlags = 0xFFFFFFFFu;
    if (!menuEnabled) m.enableFlags &= ~1u;
    for (size_t i = 0; i < itemEnabled.size() && i < 31; ++i)
      if (!itemEnabled[i]) m.enableFlags &= ~(1u << (i + 1));
  }
  for (size_t i = 31; i < itemEnabled.size(); ++i)
    if (!itemEnabled[i]) r.Fail("items past 31 are always enabled");
  WriteMenu(m, out.data);
  if (anyCommand) {
    RezResource companion;
    companion.type = kMenuCommandsType;
    companion.id = out.id;
    WriteMenuCommands(commands, &companion.data);
    out.companions.push_back(std::move(companion));
  }
}

// 'ALRT' and 'DITL' ------------------------------------------------------------

void CompileAlertTemplate(RezReader& r, RezBody& out) {
  AlertTemplate a;
  Fields(r, "'ALRT'", [&](const std::string& name) {
    if (name == "bounds") a.bounds = ReadRect(r);
    else if (name == "items") a.itemsID = Int16(r);
    else if (name == "stages") a.stages = Unsigned16(r);
    else if (name == "position") {
      a.hasPosition = true;
      a.position = Unsigned16(r);
    } else return false;
    return true;
  });
  WriteAlertTemplate(a, out.data);
}

void CompileDialogItemList(RezReader& r, RezBody& out) {
  DialogItemList list;
  while (!r.AtPunct('}')) {
    RezToken token = r.Peek();
    std::string kindName = r.ExpectWord();
    DialogItemTemplate item;
    if (!DialogItemKindFromName(kindName, &item.kind))
      r.FailAt(token, "unknown dialog item '" + kindName +
                          "' (button, checkBox, radioButton, control, staticText, editText, icon, picture, userItem, helpItem)");
    if (list.items.size() == 32767) r.FailAt(token, "too many items");
    if (r.AtWord("disabled")) {
      r.Next();
      item.disabled = true;
    }
    Block(r, kindName, [&](const std::string& name) {
      if (name == "bounds") item.bounds = ReadRect(r);
      else if (name == "text" && item.HasText()) item.text = r.ExpectShortString();
      else if (name == "id" && item.HasResourceID()) item.resourceID = Int16(r);
      else if (name == "data" && item.kind == helpItem) {
        RezToken dataToken = r.Peek();
        item.bytes = ReadDataBlock(r);
        if (item.bytes.size() > 255) r.FailAt(dataToken, "an item's data holds at most 255 bytes");
      } else return false;
      return true;
    });
    list.items.push_back(std::move(item));
    r.SkipSeparator();
  }
  WriteDialogItemList(list, out.data);
}

// 'Txtr', 'TEXT', 'styl' ----------------------------------------------------------

void CompileTextTraits(RezReader& r, RezBody& out) {
  TextTraitsRecord t;
  Fields(r, "'Txtr'", [&](const std::string& name) {
    if (name == "size") t.size = Int16(r);
    else if (name == "style") t.style = Int16(r);
    else if (name == "justification") t.justification = Int16(r);
    else if (name == "mode") t.mode = Int16(r);
    else if (name == "color") t.color = ReadRGB(r);
    else if (name == "fontNumber") t.fontNumber = Int16(r);
    else if (name == "fontName") t.fontName = r.ExpectShortString();
    else return false;
    return true;
  });
  WriteTextTraits(t, out.data);
}

void CompileText(RezReader& r, RezBody& out) {
  std::string text = ReadText(r);
  if (!r.AtPunct('}')) r.Fail("a 'TEXT' body holds strings only");
  out.data->insert(out.data->end(), text.begin(), text.end());
}

void CompileStyleRuns(RezReader& r, RezBody& out) {
  StyleRuns styles;
  while (!r.AtPunct('}')) {
    RezToken token = r.Peek();
    if (r.ExpectWord() != "run") r.FailAt(token, "expected a style 'run'");
    if (styles.runs.size() == 65535) r.FailAt(token, "too many runs");
    StyleRun run;
    Block(r, "style run", [&](const std::string& name) {
      if (name == "start") run.start = Int32(r);
      else if (name == "height") run.height = Int16(r);
      else if (name == "ascent") run.ascent = Int16(r);
      else if (name == "font") run.font = Int16(r);
      else if (name == "face") run.face = Unsigned8(r);
      else if (name == "size") run.size = Int16(r);
      else if (name == "color") run.color = ReadRGB(r);
      else return false;
      return true;
    });
    if (styles.runs.empty() ? run.start != 0 : run.start <= styles.runs.back().start)
      r.FailAt(token, "runs start at 0 and each after the one before");
    styles.runs.push_back(run);
    r.SkipSeparator();
  }
  WriteStyleRuns(styles, out.data);
}

// 'CURS', 'acur' ---------------------------------------------------------------

void CompileCursor(RezReader& r, RezBody& out) {
  CursorRecord c;
  bool haveImage = false, haveMask = false;
  Fields(r, "'CURS'", [&](const std::string& name) {
    if (name == "image") {
      c.image = ReadBits(r, 16, 16, "image");
      haveImage = true;
    } else if (name == "mask") {
      c.mask = ReadBits(r, 16, 16, "mask");
      haveMask = true;
    } else if (name == "hotSpot") {
      RezToken token = r.Peek();
      c.hotSpot = ReadPoint(r);
      if (c.hotSpot.v < 0 || c.hotSpot.v > 15 || c.hotSpot.h < 0 || c.hotSpot.h > 15)
        r.FailAt(token, "the hot spot lies inside the 16 x 16 cursor");
    } else {
      return false;
    }
    return true;
  });
  if (!haveImage || !haveMask) r.Fail("a cursor needs its image and its mask");
  WriteCursor(c, out.data);
}

void CompileAnimatedCursor(RezReader& r, RezBody& out) {
  AnimatedCursorRecord a;
  Fields(r, "'acur'", [&](const std::string& name) {
    if (name == "frames") {
      for (int64_t id : r.ExpectList(-32768, 32767, 65535)) a.frames.push_back(SInt16(id));
    } else if (name == "counter") {
      a.counter = Unsigned16(r);
    } else {
      return false;
    }
    return true;
  });
  WriteAnimatedCursor(a, out.data);
}

// Icons --------------------------------------------------------------------------

void CompileMonoIcon(RezReader& r, RezBody& out) { CompileMonoMember(r, out.type, out.data); }

void CompileIndexedIcon(RezReader& r, RezBody& out) { CompileIndexedMember(r, out.type, out.data); }

void CompileColorIcon(RezReader& r, RezBody& out) {
  ColorIcon icon;
  icon.depth = 0;
  RezToken start = r.Peek();
  bool haveMask = false, havePixels = false;
  std::vector<uint8_t> pixels;
  int pw = 0, ph = 0;
  RezToken pixelsToken = start;
  Fields(r, "'cicn'", [&](const std::string& name) {
    if (name == "depth") {
      RezToken token = r.Peek();
      icon.depth = int(r.ExpectInteger(1, 8));
      if (icon.depth != 1 && icon.depth != 2 && icon.depth != 4 && icon.depth != 8)
        r.FailAt(token, "depth 1, 2, 4 or 8");
    } else if (name == "colors") {
      r.ExpectPunct('{');
      while (!r.AtPunct('}')) {
        if (icon.colors.size() == 256) r.Fail("more than 256 colours");
        std::vector<int64_t> v = r.ExpectTuple(4, 0, 65535);
        icon.colors.push_back({UInt16(v[0]), {UInt16(v[1]), UInt16(v[2]), UInt16(v[3])}});
        r.SkipSeparator();
      }
      r.ExpectPunct('}');
    } else if (name == "mask") {
      icon.mask = ReadBits(r, 0, 0, "mask");
      haveMask = true;
    } else if (name == "bitmap") {
      icon.bitmap = ReadBits(r, 0, 0, "bitmap");
    } else if (name == "pixels") {
      if (icon.depth == 0) r.Fail("give the depth before the pixels");
      pixelsToken = r.Peek();
      pixels = ReadPixelRows(r, 0, 0, icon.depth, "pixels", &pw, &ph);
      havePixels = true;
    } else {
      return false;
    }
    return true;
  });
  if (!haveMask || !havePixels || icon.depth == 0) r.FailAt(start, "a colour icon needs depth, mask and pixels");
  if (pw == 0 || ph == 0) r.FailAt(pixelsToken, "a colour icon needs at least one pixel");
  if (icon.mask.width != pw || icon.mask.height != ph) r.FailAt(pixelsToken, "the mask and the pixels differ in size");
  if (!icon.bitmap.Empty() && (icon.bitmap.width != pw || icon.bitmap.height != ph))
    r.FailAt(pixelsToken, "the bitmap and the pixels differ in size");
  if (pw > 4096 || ph > 4096) r.FailAt(pixelsToken, "a colour icon of at most 4096 x 4096 pixels");
  icon.bounds = Rect{0, 0, SInt16(ph), SInt16(pw)};
  icon.pixels = std::move(pixels);
  WriteColorIcon(icon, out.data);
}

void CompileIconFamily(RezReader& r, RezBody& out) {
  IconFamily family;
  size_t total = 8;
  while (!r.AtPunct('}')) {
    IconFamilyElement e;
    e.type = r.ExpectFourChars();
    r.ExpectPunct('{');
    int side = 0, depth = 0;
    if (MonoIconSize(e.type))
      CompileMonoMember(r, e.type, &e.data);
    else if (IndexedIconShape(e.type, &side, &depth))
      CompileIndexedMember(r, e.type, &e.data);
    else
      CompileDataItems(r, &e.data);
    r.ExpectPunct('}');
    total += 8 + e.data.size();
    if (total > 0xFFFFFFFFu) r.Fail("the icon family is longer than its 32-bit length field holds");
    family.elements.push_back(std::move(e));
    r.SkipSeparator();
  }
  WriteIconFamily(family, out.data);
}

// 'PICT' ---------------------------------------------------------------------

void CompilePicture(RezReader& r, RezBody& out) {
  Picture p;
  bool haveFrame = false;
  RezToken bitmapToken = r.Peek();
  Fields(r, "'PICT'", [&](const std::string& name) {
    if (name == "frame") {
      p.frame = ReadRect(r);
      haveFrame = true;
    } else if (name == "bitmap") {
      bitmapToken = r.Peek();
      p.bitmap = ReadBits(r, 0, 0, "bitmap");
      p.hasBitmap = !p.bitmap.Empty();
    } else if (name == "mode") {
      p.mode = Int16(r);
    } else {
      return false;
    }
    return true;
  });
  if (!haveFrame) r.Fail("a picture needs its frame");
  if (p.hasBitmap && (p.bitmap.width != int(p.frame.right) - int(p.frame.left) ||
                      p.bitmap.height != int(p.frame.bottom) - int(p.frame.top)))
    r.FailAt(bitmapToken, "the bitmap's size differs from the frame's");
  p.destRect = p.frame;
  std::vector<uint8_t> bytes;
  WritePicture(p, &bytes);
  if (bytes.size() > 0xFFFF) r.FailAt(bitmapToken, "the picture is larger than 65535 bytes");
  out.data->insert(out.data->end(), bytes.begin(), bytes.end());
}

// 'PPob' ---------------------------------------------------------------------

namespace {

using K = StreamFieldKind;

void ReadStreamValue(RezReader& r, StreamValue* v) {
  switch (v->field->kind) {
    case K::kInt8: v->number = r.ExpectInteger(-128, 127); break;
    case K::kUInt8: v->number = r.ExpectInteger(0, 255); break;
    case K::kBool: v->number = r.ExpectBool() ? 1 : 0; break;
    case K::kInt16:
    case K::kResID: v->number = r.ExpectInteger(-32768, 32767); break;
    case K::kUInt16: v->number = r.ExpectInteger(0, 65535); break;
    case K::kInt32: v->number = r.ExpectInteger(-2147483648LL, 2147483647LL); break;
    case K::kUInt32: v->number = r.ExpectInteger(0, 4294967295LL); break;
    case K::kPaneID: v->number = ReadPaneID(r); break;
    case K::kOSType: v->number = r.ExpectFourCharsOrNumber(); break;
    case K::kPString: v->text = r.ExpectShortString(); break;
    case K::kRGB: {
      RGBColor c = ReadRGB(r);
      v->number = int64_t(c.red) << 32 | int64_t(c.green) << 16 | c.blue;
      break;
    }
    case K::kPattern: {
      RezToken token = r.Peek();
      std::string s = r.ExpectString();
      uint64_t bits = 0;
      if (s.size() != 16) r.FailAt(token, "a pattern is 16 hex digits");
      for (char ch : s) {
        int d = std::isxdigit(static_cast<unsigned char>(ch)) ? std::stoi(std::string(1, ch), nullptr, 16) : -1;
        if (d < 0) r.FailAt(token, "a pattern is 16 hex digits");
        bits = bits << 4 | uint64_t(d);
      }
      v->number = int64_t(bits);
      break;
    }
    case K::kResIDList:
      v->list.clear();
      for (int64_t n : r.ExpectList(-32768, 32767, 65535)) v->list.push_back(int32_t(n));
      break;
    case K::kPaneIDList:
      v->list.clear();
      for (int64_t n : r.ExpectList(-2147483648LL, 2147483647LL, 65535)) v->list.push_back(int32_t(n));
      break;
  }
}

void CompileObject(RezReader& r, PPobObject* object) {
  RezToken classToken = r.Peek();
  object->classID = r.ExpectFourChars();
  ClassIDT base = 0;
  if (r.AtWord("base")) {
    r.Next();
    RezToken baseToken = r.Peek();
    base = r.ExpectFourChars();
    if (StreamLayoutClass(base) == 0) r.FailAt(baseToken, "unknown base class " + FourCharText(base));
    // Recorded for tools, which know no base of a class of the programs.
    if (!object->userBase && StreamLayoutClass(object->classID) == 0) object->userBase = base;
  }
  ClassIDT layout = base ? StreamLayoutClass(base)
                         : object->userBase ? StreamLayoutClass(object->userBase) : StreamLayoutClass(object->classID);
  std::vector<StreamValue> values;
  for (size_t i = 0; i < StreamFieldCount(layout); ++i) values.push_back(DefaultStreamValue(*StreamFieldAt(layout, i)));
  std::vector<uint8_t> extra;
  bool haveExtra = false;
  r.ExpectPunct('{');
  std::set<std::string> seen;
  while (!r.AtPunct('}')) {
    RezToken token = r.Peek();
    std::string name = r.ExpectWord();
    if (haveExtra) r.FailAt(token, "'extra' comes after the fields");
    if (!seen.insert(name).second) r.FailAt(token, "field '" + name + "' given twice");
    if (name == "extra") {
      extra = ReadDataBlock(r);
      haveExtra = true;
    } else {
      // The most derived field of the name: a class's own field hides its base's.
      StreamValue* target = nullptr;
      for (auto v = values.rbegin(); v != values.rend() && !target; ++v)
        if (name == v->field->name) target = &*v;
      if (target == nullptr)
        r.FailAt(token, layout ? "class " + FourCharText(layout) + " has no field '" + name + "'"
                               : "class " + FourCharText(object->classID) +
                                     " has no known layout: name its class library base with 'base', or give its data in 'extra'");
      ReadStreamValue(r, target);
    }
    r.SkipSeparator();
  }
  r.ExpectPunct('}');
  for (const StreamValue& v : values) EncodeStreamValue(v, &object->data);
  object->data.insert(object->data.end(), extra.begin(), extra.end());
  if (object->data.size() > 0x7FFFFFF0u) r.FailAt(classToken, "object data too long");
}

}  // namespace

void CompilePPob(RezReader& r, RezBody& out) {
  PPobStream stream;
  std::vector<std::vector<PPobObject>*> levels{&stream.objects};
  std::vector<RezToken> opens;
  ClassIDT doppelganger = 0, userBase = 0;
  while (!r.AtPunct('}')) {
    RezToken token = r.Peek();
    std::string word = r.ExpectWord();
    if ((doppelganger || userBase) && word != "object" && word != "dopl" && word != "user")
      r.FailAt(token, "'dopl' and 'user' come right before an object");
    if (word == "object") {
      PPobObject object;
      object.doppelganger = doppelganger;
      object.userBase = userBase;
      doppelganger = userBase = 0;
      CompileObject(r, &object);
      levels.back()->push_back(std::move(object));
    } else if (word == "begin") {
      if (levels.back()->empty()) r.FailAt(token, "'begin' needs an object before it");
      if (levels.size() > kMaxPPobDepth) r.FailAt(token, "objects nested too deep");
      levels.back()->back().hasGroup = true;
      levels.push_back(&levels.back()->back().subObjects);
      opens.push_back(token);
    } else if (word == "end") {
      if (levels.size() == 1) r.FailAt(token, "'end' without its 'begin'");
      levels.pop_back();
      opens.pop_back();
    } else if (word == "dopl" || word == "user") {
      ClassIDT& slot = word == "dopl" ? doppelganger : userBase;
      if (slot) r.FailAt(token, "'" + word + "' twice before one object");
      RezToken classToken = r.Peek();
      slot = r.ExpectFourChars();
      if (word == "user" && StreamLayoutClass(slot) == 0)
        r.FailAt(classToken, "'user' names a class library class, not " + FourCharText(slot));
    } else {
      r.FailAt(token, "expected object, begin, end, dopl or user");
    }
    r.SkipSeparator();
  }
  if (!opens.empty()) r.FailAt(opens.back(), "'begin' without its 'end'");
  if (doppelganger || userBase) r.Fail("'dopl' and 'user' come right before an object");
  WritePPobStream(stream, out.data);
}

// 'KCHR' ---------------------------------------------------------------------

namespace {

// A character table: strings (a key a byte) and numbers (a key each), 128 keys.
std::array<UInt8, 128> ReadKeyTable(RezReader& r) {
  RezToken start = r.Peek();
  r.ExpectPunct('{');
  std::vector<UInt8> keys;
  while (!r.AtPunct('}')) {
    if (r.Peek().kind == RezToken::kString) {
      for (char c : r.ExpectString()) keys.push_back(UInt8(c));
    } else {
      keys.push_back(Unsigned8(r));
    }
    r.SkipSeparator();
  }
  r.ExpectPunct('}');
  if (keys.size() != 128)
    r.FailAt(start, "a character table holds 128 keys, not " + std::to_string(keys.size()));
  std::array<UInt8, 128> table{};
  std::copy(keys.begin(), keys.end(), table.begin());
  return table;
}

KeyboardDeadKey ReadDeadKey(RezReader& r) {
  KeyboardDeadKey dk;
  bool haveTable = false, haveKey = false;
  Block(r, "'KCHR' dead key", [&](const std::string& name) {
    if (name == "table") {
      dk.table = Unsigned8(r);
      haveTable = true;
    } else if (name == "key") {
      dk.keyCode = UInt8(r.ExpectInteger(0, 127));
      haveKey = true;
    } else if (name == "noMatch") {
      dk.noMatch = r.ExpectCharacter();
    } else if (name == "completions") {
      r.ExpectPunct('{');
      while (!r.AtPunct('}')) {
        const UInt8 next = r.ExpectCharacter();
        r.SkipSeparator();
        if (r.AtPunct('}')) r.Fail("a completion needs the next character and its result");
        dk.completions.push_back({next, r.ExpectCharacter()});
        r.SkipSeparator();
      }
      r.ExpectPunct('}');
      if (dk.completions.size() > 0xFFFF) r.Fail("too many completions");
    } else {
      return false;
    }
    return true;
  });
  if (!haveTable || !haveKey) r.Fail("a dead key needs its table and its key");
  return dk;
}

}  // namespace

void CompileKeyboardLayout(RezReader& r, RezBody& out) {
  KeyboardLayout layout;
  bool haveModifiers = false, haveVersion = false;
  while (!r.AtPunct('}')) {
    RezToken token = r.Peek();
    const std::string name = r.ExpectWord();
    if (name == "version" && !haveVersion) {
      layout.version = Int16(r);
      haveVersion = true;
    } else if (name == "modifiers" && !haveModifiers) {
      RezToken list = r.Peek();
      std::vector<int64_t> tables = r.ExpectList(0, 255, 256);
      if (tables.size() != 256)
        r.FailAt(list, "the modifier table holds 256 table numbers, not " + std::to_string(tables.size()));
      for (size_t i = 0; i < 256; ++i) layout.modifierTables[i] = UInt8(tables[i]);
      haveModifiers = true;
    } else if (name == "table") {
      if (layout.tables.size() == 256) r.FailAt(token, "more than 256 character tables");
      layout.tables.push_back(ReadKeyTable(r));
    } else if (name == "deadKey") {
      if (layout.deadKeys.size() == 0xFFFF) r.FailAt(token, "too many dead keys");
      layout.deadKeys.push_back(ReadDeadKey(r));
    } else if (name == "version" || name == "modifiers") {
      r.FailAt(token, "'KCHR' field '" + name + "' given twice");
    } else {
      r.FailAt(token, "unknown 'KCHR' field '" + name + "'");
    }
    r.SkipSeparator();
  }
  if (!haveModifiers || layout.tables.empty()) r.Fail("a keyboard layout needs its modifier table and a character table");
  for (size_t m = 0; m < 256; ++m)
    if (layout.modifierTables[m] >= layout.tables.size())
      r.Fail("modifier combination " + std::to_string(m) + " names table " + std::to_string(layout.modifierTables[m]) +
             ", but there are " + std::to_string(layout.tables.size()));
  for (const KeyboardDeadKey& dk : layout.deadKeys)
    if (dk.table >= layout.tables.size())
      r.Fail("a dead key names table " + std::to_string(dk.table) + ", but there are " +
             std::to_string(layout.tables.size()));
  WriteKeyboardLayout(layout, out.data);
}
