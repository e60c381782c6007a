/*
 * Converts window, menu bar, menu, menu command, alert, dialog item and listener ID resources
 * between their bytes and plain records. Each byte reader hands a parsing lambda to the shared
 * Read template, which runs it on a fresh record, insists that the data is used up and publishes
 * the record only on success; the Handle overloads just unwrap the bytes and call these readers.
 * The writers mirror the field order of the readers. Dialog items also depend on one table of
 * kinds, which serves the name lookups and decides which item types the reader accepts.
 */
#include "platform/resources/LayoutResources.h"

#include "platform/resources/ResourceBytes.h"

namespace {

// `parse` fills the record and returns false as soon as a read or check fails. Optional trailing
// fields are its own business: it must consume them, because whatever it leaves unread is an
// error.
template <typename Record, typename Parse>
OSErr Read(const uint8_t* data, size_t size, Record* out, std::string* why, Parse parse) {
  ResourceCursor c(data, size);
  Record r;
  // The end check runs only after a full parse; a failed one has stopped partway through the data.
  if (parse(c, r)) c.ExpectEnd("resource");
  OSErr err = ReaderResult(c, why);
  // The caller's record is untouched when reading fails.
  if (err == noErr) *out = std::move(r);
  return err;
}

}  // namespace

// 'WIND' ---------------------------------------------------------------------

OSErr ReadWindowTemplate(const uint8_t* data, size_t size, WindowTemplate* out, std::string* why) {
  return Read(data, size, out, why, [](ResourceCursor& c, WindowTemplate& w) {
    UInt16 visible = 0, goAway = 0;
    if (!c.ReadRect("bounds", &w.bounds) || !c.S16("window definition ID", &w.procID) ||
        !c.U16("visible", &visible) || !c.U16("close box", &goAway) || !c.S32("reference constant", &w.refCon) ||
        !c.PString("title", &w.title))
      return false;
    // The flag is the high byte of the word: 0x0100 is true, 0x0001 is false. The writer emits
    // 0x0100.
    w.visible = (visible >> 8) != 0;
    w.goAway = (goAway >> 8) != 0;
    // The position is optional, so the data may end right after the title or after its pad byte.
    // The fields before the title take 18 bytes; a 4-character title with its length byte ends at
    // 23, so one pad byte puts the position at 24.
    if (c.AtEnd()) return true;
    if (!c.AlignEven("title padding")) return false;
    if (c.AtEnd()) return true;
    w.hasPosition = true;
    return c.U16("position", &w.position);
  });
}

OSErr ReadWindowTemplate(Handle h, WindowTemplate* out, std::string* why) {
  HandleBytes b(h);
  return ReadWindowTemplate(b.data, b.size, out, why);
}

void WriteWindowTemplate(const WindowTemplate& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  const size_t start = w.Size();
  w.WriteRect(in.bounds);
  w.S16(in.procID);
  w.U16(in.visible ? 0x0100 : 0);
  w.U16(in.goAway ? 0x0100 : 0);
  w.S32(in.refCon);
  w.PString(in.title);
  if (in.hasPosition) {
    // Parity is counted from where this template starts, since `out` may already hold an odd
    // number of bytes.
    if ((w.Size() - start) % 2) w.U8(0);
    w.U16(in.position);
  }
}

// 'MBAR' ---------------------------------------------------------------------

OSErr ReadMenuBar(const uint8_t* data, size_t size, MenuBarTemplate* out, std::string* why) {
  return Read(data, size, out, why, [](ResourceCursor& c, MenuBarTemplate& m) {
    SInt16 count = 0;
    if (!c.S16("menu count", &count)) return false;
    // Tested while still signed; converted to size_t, a negative count would look like a huge one.
    if (count < 0) return c.Fail("negative menu count");
    if (size_t(count) * 2 > c.Left()) return c.Fail("menu count " + std::to_string(count) + " beyond the data");
    for (SInt16 i = 0; i < count; ++i) {
      SInt16 id = 0;
      if (!c.S16("menu ID", &id)) return false;
      m.menuIDs.push_back(id);
    }
    return true;
  });
}

OSErr ReadMenuBar(Handle h, MenuBarTemplate* out, std::string* why) {
  HandleBytes b(h);
  return ReadMenuBar(b.data, b.size, out, why);
}

void WriteMenuBar(const MenuBarTemplate& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.U16(UInt16(in.menuIDs.size()));
  for (SInt16 id : in.menuIDs) w.S16(id);
}

// 'MENU' and 'Mcmd' -------------------------------------------------------------

OSErr ReadMenu(const uint8_t* data, size_t size, MenuTemplate* out, std::string* why) {
  return Read(data, size, out, why, [](ResourceCursor& c, MenuTemplate& m) {
    SInt16 filler = 0;
    if (!c.S16("menu ID", &m.menuID) || !c.S16("width", &m.width) || !c.S16("height", &m.height) ||
        !c.S16("menu definition ID", &m.procID) || !c.S16("filler", &filler) ||
        !c.U32("enable flags", &m.enableFlags) || !c.PString("title", &m.title))
      return false;
    // The format holds no item count. The loop ends at a zero length byte, or fails when the data
    // runs out before one is found.
    for (;;) {
      UInt8 length = 0;
      if (!c.U8("item text length (a zero byte ends the items)", &length)) return false;
      // Nothing may follow the zero byte: Read checks for the end of the data next.
      if (length == 0) return true;
      MenuItemTemplate item;
      std::vector<uint8_t> text;
      if (!c.Bytes("item text", length, &text) || !c.U8("item icon", &item.icon) || !c.U8("item key", &item.key) ||
          !c.U8("item mark", &item.mark) || !c.U8("item style", &item.style))
        return false;
      item.text.assign(text.begin(), text.end());
      m.items.push_back(std::move(item));
    }
  });
}

OSErr ReadMenu(Handle h, MenuTemplate* out, std::string* why) {
  HandleBytes b(h);
  return ReadMenu(b.data, b.size, out, why);
}

void WriteMenu(const MenuTemplate& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.S16(in.menuID);
  w.S16(in.width);
  w.S16(in.height);
  w.S16(in.procID);
  w.S16(0);
  w.U32(in.enableFlags);
  w.PString(in.title);
  for (const MenuItemTemplate& item : in.items) {
    // The text must not be empty, because its zero length byte would read back as the end of the
    // items.
    w.PString(item.text);
    w.U8(item.icon);
    w.U8(item.key);
    w.U8(item.mark);
    w.U8(item.style);
  }
  // Ends the item list; needed even when the menu has no items.
  w.U8(0);
}

OSErr ReadMenuCommands(const uint8_t* data, size_t size, MenuCommands* out, std::string* why) {
  return Read(data, size, out, why, [](ResourceCursor& c, MenuCommands& m) {
    UInt16 count = 0;
    if (!c.U16("command count", &count)) return false;
    if (size_t(count) * 4 > c.Left()) return c.Fail("command count " + std::to_string(count) + " beyond the data");
    // Sized only after the count has been checked against the bytes left, so a false count cannot
    // force a large allocation.
    m.commands.resize(count);
    for (SInt32& command : m.commands)
      if (!c.S32("command", &command)) return false;
    return true;
  });
}

OSErr ReadMenuCommands(Handle h, MenuCommands* out, std::string* why) {
  HandleBytes b(h);
  return ReadMenuCommands(b.data, b.size, out, why);
}

void WriteMenuCommands(const MenuCommands& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.U16(UInt16(in.commands.size()));
  for (SInt32 command : in.commands) w.S32(command);
}

// The negative of the menu ID in the high 16 bits and the item in the low 16. Menu 128, item 3
// packs to 0x00800003 and gives -8388611.
SInt32 SyntheticMenuCommand(SInt16 menuID, UInt16 item) {
  // Computed unsigned: menu IDs of 0x8000 and above wrap as the format does.
  return SInt32(0u - ((UInt32(UInt16(menuID)) << 16) | item));
}

// Items count from 1, the command list from 0. An item past the list, or one whose command is 0,
// gets the synthetic number instead: with commands {1001, 0} in menu 128, item 1 gives 1001 and
// item 2 gives -8388610.
SInt32 MenuItemCommand(SInt16 menuID, const MenuCommands& commands, UInt16 item) {
  if (item >= 1 && item <= commands.commands.size() && commands.commands[item - 1] != 0)
    return commands.commands[item - 1];
  return SyntheticMenuCommand(menuID, item);
}

// 'ALRT' ---------------------------------------------------------------------

OSErr ReadAlertTemplate(const uint8_t* data, size_t size, AlertTemplate* out, std::string* why) {
  return Read(data, size, out, why, [](ResourceCursor& c, AlertTemplate& a) {
    if (!c.ReadRect("bounds", &a.bounds) || !c.S16("item list ID", &a.itemsID) || !c.U16("stages", &a.stages))
      return false;
    // The fixed part is 12 bytes, already even, so unlike a window template no padding comes
    // before the optional position. 12 or 14 bytes are accepted, 13 are not.
    if (c.AtEnd()) return true;
    a.hasPosition = true;
    return c.U16("position", &a.position);
  });
}

OSErr ReadAlertTemplate(Handle h, AlertTemplate* out, std::string* why) {
  HandleBytes b(h);
  return ReadAlertTemplate(b.data, b.size, out, why);
}

void WriteAlertTemplate(const AlertTemplate& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.WriteRect(in.bounds);
  w.S16(in.itemsID);
  w.U16(in.stages);
  if (in.hasPosition) w.U16(in.position);
}

// 'DITL' ---------------------------------------------------------------------

namespace {

struct KindName {
  UInt8 kind;
  const char* name;
};
// Searched in both directions, so kinds and names must each stay unique. A kind added here is also
// accepted by ReadDialogItemList, which keeps its data as raw bytes unless HasText, HasResourceID
// or the user item test claims it.
const KindName kKindNames[] = {
    {userItem, "userItem"},        {helpItem, "helpItem"},          {ctrlItem + btnCtrl, "button"},
    {ctrlItem + chkCtrl, "checkBox"}, {ctrlItem + radCtrl, "radioButton"}, {ctrlItem + resCtrl, "control"},
    {statText, "staticText"},      {editText, "editText"},          {iconItem, "icon"},
    {picItem, "picture"},
};

}  // namespace

// Together with HasResourceID this picks the data layout of an item, in the reader and the writer
// alike; the two must not both hold for one kind.
bool DialogItemTemplate::HasText() const {
  return kind == ctrlItem + btnCtrl || kind == ctrlItem + chkCtrl || kind == ctrlItem + radCtrl ||
         kind == statText || kind == editText;
}

bool DialogItemTemplate::HasResourceID() const {
  return kind == ctrlItem + resCtrl || kind == iconItem || kind == picItem;
}

const char* DialogItemKindName(UInt8 kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return nullptr;
}

// `*kind` is left alone when the name is unknown.
bool DialogItemKindFromName(const std::string& name, UInt8* kind) {
  for (const KindName& k : kKindNames)
    if (name == k.name) {
      *kind = k.kind;
      return true;
    }
  return false;
}

OSErr ReadDialogItemList(const uint8_t* data, size_t size, DialogItemList* out, std::string* why) {
  return Read(data, size, out, why, [](ResourceCursor& c, DialogItemList& list) {
    SInt16 last = 0;
    if (!c.S16("item count - 1", &last)) return false;
    // The field holds the count less one, so -1 is a valid empty list and anything lower is
    // refused.
    if (last < -1) return c.Fail("item count " + std::to_string(last + 1));
    // 14 bytes at least an item.
    if ((size_t(last) + 1) * 14 > c.Left()) return c.Fail("item count " + std::to_string(last + 1) + " beyond the data");
    // An int index can pass the largest SInt16, so the loop still ends when `last` is 32767.
    for (int i = 0; i <= last; ++i) {
      DialogItemTemplate item;
      UInt8 type = 0, length = 0;
      if (!c.Skip("item placeholder", 4) || !c.ReadRect("item bounds", &item.bounds) || !c.U8("item type", &type) ||
          !c.U8("item data length", &length))
        return false;
      // The top bit of the type byte is the disabled flag and the low seven are the kind: 0x88 is
      // a disabled item of kind 8.
      item.kind = type & 0x7F;
      item.disabled = (type & itemDisable) != 0;
      // Messages number the items from 1.
      const std::string where = "item " + std::to_string(i + 1);
      if (DialogItemKindName(item.kind) == nullptr)
        return c.Fail(where + ": unknown item type " + std::to_string(item.kind));
      // Each branch must consume exactly the item's data, or the next item would be read from the
      // wrong offset. The last branch takes the kinds not claimed before it and keeps their bytes
      // as they are.
      if (item.HasText()) {
        std::vector<uint8_t> text;
        if (!c.Bytes("item text", length, &text)) return false;
        item.text.assign(text.begin(), text.end());
      } else if (item.HasResourceID()) {
        if (length != 2) return c.Fail(where + ": a resource item's data is 2 bytes, not " + std::to_string(length));
        if (!c.S16("item resource ID", &item.resourceID)) return false;
      } else if (item.kind == userItem) {
        if (length != 0) return c.Fail(where + ": a user item holds no data");
      } else if (!c.Bytes("help item data", length, &item.bytes)) {
        return false;
      }
      // Items start at even offsets; the last one's pad is optional.
      if (c.Offset() % 2 && !c.AtEnd() && !c.Skip("item padding", 1)) return false;
      list.items.push_back(std::move(item));
    }
    return true;
  });
}

OSErr ReadDialogItemList(Handle h, DialogItemList* out, std::string* why) {
  HandleBytes b(h);
  return ReadDialogItemList(b.data, b.size, out, why);
}

void WriteDialogItemList(const DialogItemList& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  const size_t start = w.Size();
  // For an empty list the unsigned subtraction wraps and the cast brings it to -1, the value the
  // reader takes as no items.
  w.S16(SInt16(in.items.size() - 1));
  for (const DialogItemTemplate& item : in.items) {
    w.U32(0);
    w.WriteRect(item.bounds);
    w.U8(UInt8(item.kind | (item.disabled ? itemDisable : 0)));
    if (item.HasText()) {
      w.PString(item.text);
    } else if (item.HasResourceID()) {
      w.U8(2);
      w.S16(item.resourceID);
    } else if (item.kind == userItem) {
      w.U8(0);
    } else {
      w.U8(UInt8(item.bytes.size()));
      w.Bytes(item.bytes);
    }
    // Pads the last item too, which the reader accepts. An item with the text "Yes" takes 14 + 3 =
    // 17 bytes and gets one pad byte.
    if ((w.Size() - start) % 2) w.U8(0);
  }
}

// 'RidL' ---------------------------------------------------------------------

OSErr ReadListenerIDList(const uint8_t* data, size_t size, ListenerIDList* out, std::string* why) {
  return Read(data, size, out, why, [](ResourceCursor& c, ListenerIDList& list) {
    UInt16 count = 0;
    if (!c.U16("pane count", &count)) return false;
    // 4 bytes a pane ID: a count of 3 needs 12 bytes after it. Passing this test also bounds the
    // resize below.
    if (size_t(count) * 4 > c.Left()) return c.Fail("pane count " + std::to_string(count) + " beyond the data");
    list.paneIDs.resize(count);
    for (SInt32& id : list.paneIDs)
      if (!c.S32("pane ID", &id)) return false;
    return true;
  });
}

OSErr ReadListenerIDList(Handle h, ListenerIDList* out, std::string* why) {
  HandleBytes b(h);
  return ReadListenerIDList(b.data, b.size, out, why);
}

void WriteListenerIDList(const ListenerIDList& in, std::vector<uint8_t>* out) {
  ResourceWriter w(out);
  w.U16(UInt16(in.paneIDs.size()));
  for (SInt32 id : in.paneIDs) w.S32(id);
}
