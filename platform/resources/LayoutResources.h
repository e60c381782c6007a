// Window, menu, alert and dialog resources, read into clean records and
// written back. Layouts ('PPob') are in PPobStream.h.
//
//   'WIND'  bounds (8), window definition ID (2, at byte 8), visible (high
//           byte of 2), close box (high byte of 2), reference constant (4),
//           title (length-prefixed), then, at an even offset, an optional
//           16-bit position code
//   'MBAR'  16-bit count, then 16-bit menu IDs
//   'MENU'  menu ID (2), width (2), height (2), definition ID (2), 0 (2),
//           enable flags (4: bit 0 the menu, bit n item n), title
//           (length-prefixed), then items: text (length-prefixed, not
//           empty), icon, key equivalent, mark and style bytes; a zero byte
//           ends the items
//   'Mcmd'  the menu's command numbers, same ID as its 'MENU': 16-bit count,
//           then a 32-bit command per item in item order (0: none, the item
//           gets its synthetic command)
//   'ALRT'  bounds (8), item list ID (2), stages (2), optional position (2)
//   'DITL'  item count - 1 (2), then items: 4 zero bytes, bounds (8), type
//           (1: kind, 0x80 disabled), data length (1), data, padded to even.
//           Buttons, check boxes, radio buttons, static and edit text hold
//           their text; control, icon and picture items a 16-bit resource
//           ID; user items nothing; help items their bytes as they are
//   'RidL'  16-bit count, then 32-bit pane IDs (the controls a dialog
//           listens to)
//
// Readers answer badExtResource with the reason in `why` for short,
// over-long or inconsistent data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

struct WindowTemplate {
  Rect bounds{0, 0, 0, 0};
  SInt16 procID = 0;
  bool visible = false;
  bool goAway = false;
  SInt32 refCon = 0;
  std::string title;
  bool hasPosition = false;
  UInt16 position = 0;
};
OSErr ReadWindowTemplate(const uint8_t* data, size_t size, WindowTemplate* out, std::string* why = nullptr);
OSErr ReadWindowTemplate(Handle h, WindowTemplate* out, std::string* why = nullptr);
void WriteWindowTemplate(const WindowTemplate& in, std::vector<uint8_t>* out);

struct MenuBarTemplate {
  std::vector<SInt16> menuIDs;
};
OSErr ReadMenuBar(const uint8_t* data, size_t size, MenuBarTemplate* out, std::string* why = nullptr);
OSErr ReadMenuBar(Handle h, MenuBarTemplate* out, std::string* why = nullptr);
void WriteMenuBar(const MenuBarTemplate& in, std::vector<uint8_t>* out);

struct MenuItemTemplate {
  std::string text;  // "-" for a separator line
  UInt8 icon = 0;
  UInt8 key = 0;   // key equivalent character, 0 none
  UInt8 mark = 0;  // mark character, 0 none
  UInt8 style = 0;
};

struct MenuTemplate {
  SInt16 menuID = 0;
  SInt16 width = 0;
  SInt16 height = 0;
  SInt16 procID = 0;
  UInt32 enableFlags = 0;
  std::string title;
  std::vector<MenuItemTemplate> items;

  // Bit 0 the menu, bit n item n; items past 31 are always enabled.
  bool ItemEnabled(size_t item) const { return item > 31 || (enableFlags >> item) & 1; }
};
OSErr ReadMenu(const uint8_t* data, size_t size, MenuTemplate* out, std::string* why = nullptr);
OSErr ReadMenu(Handle h, MenuTemplate* out, std::string* why = nullptr);
void WriteMenu(const MenuTemplate& in, std::vector<uint8_t>* out);

struct MenuCommands {
  std::vector<SInt32> commands;  // item n at n - 1; 0 none
};
OSErr ReadMenuCommands(const uint8_t* data, size_t size, MenuCommands* out, std::string* why = nullptr);
OSErr ReadMenuCommands(Handle h, MenuCommands* out, std::string* why = nullptr);
void WriteMenuCommands(const MenuCommands& in, std::vector<uint8_t>* out);

// The synthetic command of a menu item: its negation holds the menu ID in
// the high 16 bits and the item in the low 16 bits (item 0: the menu's title).
SInt32 SyntheticMenuCommand(SInt16 menuID, UInt16 item);
// The item's command from the companion list, else its synthetic command.
SInt32 MenuItemCommand(SInt16 menuID, const MenuCommands& commands, UInt16 item);

struct AlertTemplate {
  Rect bounds{0, 0, 0, 0};
  SInt16 itemsID = 0;
  UInt16 stages = 0;
  bool hasPosition = false;
  UInt16 position = 0;
};
OSErr ReadAlertTemplate(const uint8_t* data, size_t size, AlertTemplate* out, std::string* why = nullptr);
OSErr ReadAlertTemplate(Handle h, AlertTemplate* out, std::string* why = nullptr);
void WriteAlertTemplate(const AlertTemplate& in, std::vector<uint8_t>* out);

// Dialog item kinds (the type byte without itemDisable).
enum : UInt8 {
  userItem = 0,
  helpItem = 1,
  ctrlItem = 4,
  btnCtrl = 0,  // added to ctrlItem
  chkCtrl = 1,
  radCtrl = 2,
  resCtrl = 3,
  statText = 8,
  editText = 16,
  iconItem = 32,
  picItem = 64,
  itemDisable = 128,
};

struct DialogItemTemplate {
  UInt8 kind = userItem;  // without itemDisable
  bool disabled = false;
  Rect bounds{0, 0, 0, 0};
  std::string text;            // buttons, check boxes, radio buttons, static and edit text
  SInt16 resourceID = 0;       // control, icon and picture items
  std::vector<uint8_t> bytes;  // help items

  bool HasText() const;
  bool HasResourceID() const;
};

struct DialogItemList {
  std::vector<DialogItemTemplate> items;
};
OSErr ReadDialogItemList(const uint8_t* data, size_t size, DialogItemList* out, std::string* why = nullptr);
OSErr ReadDialogItemList(Handle h, DialogItemList* out, std::string* why = nullptr);
void WriteDialogItemList(const DialogItemList& in, std::vector<uint8_t>* out);
// The kind's name in sources and dumps ("button", "checkBox", ...), or null.
const char* DialogItemKindName(UInt8 kind);
bool DialogItemKindFromName(const std::string& name, UInt8* kind);

struct ListenerIDList {
  std::vector<SInt32> paneIDs;
};
OSErr ReadListenerIDList(const uint8_t* data, size_t size, ListenerIDList* out, std::string* why = nullptr);
OSErr ReadListenerIDList(Handle h, ListenerIDList* out, std::string* why = nullptr);
void WriteListenerIDList(const ListenerIDList& in, std::vector<uint8_t>* out);

constexpr ResType kWindowTemplateType = FourCC("WIND");
constexpr ResType kMenuBarType = FourCC("MBAR");
constexpr ResType kMenuType = FourCC("MENU");
constexpr ResType kMenuCommandsType = FourCC("Mcmd");
constexpr ResType kAlertTemplateType = FourCC("ALRT");
constexpr ResType kDialogItemListType = FourCC("DITL");
constexpr ResType kListenerIDListType = FourCC("RidL");
