// The file dialogs' state, shared by the calls (Navigation.cpp), the
// browsing of the File Manager (NavigationBrowse.cpp) and the window
// (NavigationWindow.cpp).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/Navigation.h"

namespace nav {

enum class Kind { kGetFile, kPutFile, kChooseFolder, kChooseVolume, kChooseObject };

struct Item {
  FSRef ref{};
  std::string name;  // UTF-8
  bool folder = false;
  bool volume = false;  // a volume's root, listed above the roots
};

// The window's layout (local coordinates): from 'DLOG' / 'DITL' -5800 of
// the resource chain when they hold it whole, else these, which are theirs.
struct Layout {
  SInt16 width = 480, height = 320;
  Rect action{288, 384, 304, 464};
  Rect cancel{288, 288, 304, 368};
  Rect list{48, 16, 272, 464};  // 16-pixel rows
  Rect lines[3]{{0, 16, 16, 464}, {16, 16, 32, 464}, {32, 16, 48, 464}};
};

}  // namespace nav

struct OpaqueNavDialog {
  nav::Kind kind = nav::Kind::kGetFile;
  NavDialogCreationOptions options{};  // strings retained here
  std::vector<OSType> types;
  bool typeListGiven = false;
  OSType fileType = 0, creator = 0;
  NavEventUPP eventProc = nullptr;
  NavPreviewUPP previewProc = nullptr;
  NavObjectFilterUPP filterProc = nullptr;
  void* clientData = nullptr;
  bool hasStart = false;
  FSRef start{};  // a folder, or a file to select in its folder
  bool running = false;

  // Browsing.
  bool atVolumes = true;
  FSRef folder{};
  std::vector<nav::Item> items;
  std::vector<bool> selected;
  int anchor = -1;  // the last row selected (keys move from it)
  int top = 0;      // the first row shown
  std::u16string saveName;
  bool confirming = false;  // the replacement question is up
  std::string notice;       // why the last Return did nothing, over the message
  WindowRef window = nullptr;
  nav::Layout layout;  // read when the window opens

  // The answer.
  NavUserAction action = kNavUserActionNone;
  std::vector<FSRef> chosen;
  bool replacing = false;

  bool AllowsMultiple() const {
    return (options.optionFlags & kNavAllowMultipleFiles) != 0 &&
           (kind == nav::Kind::kGetFile || kind == nav::Kind::kChooseObject);
  }
};

namespace nav {

// Lists the dialog's current folder (or the volumes) into d->items, asking
// the filter; clears the selection. False when the folder cannot be read
// (the list is then empty).
bool ListCurrent(OpaqueNavDialog* d);
// Goes into a folder or volume root; false (nothing changed) when it cannot
// be listed.
bool Enter(OpaqueNavDialog* d, const FSRef& folder);
// Goes up a level: the parent folder, or the volumes from a root.
void Up(OpaqueNavDialog* d);
// Whether the item exists still and is what it was listed as.
bool StillThere(const Item& item);
// The folder's display path ("Volume:Folder:Sub"), empty above the roots.
std::string FolderPath(const OpaqueNavDialog* d);
std::string ToUTF8(const UniChar* units, size_t count);
std::u16string ToUTF16(const std::string& utf8, bool* ok);
// The put-file name check (NavCheckSaveName) on UTF-16 units.
OSErr CheckName(const FSRef& folder, const std::u16string& name);

// The window: made, drawn and driven by events.
bool OpenWindow(OpaqueNavDialog* d);
void CloseWindow(OpaqueNavDialog* d);
void Redraw(OpaqueNavDialog* d);
enum class Outcome { kNone, kAccept, kCancel };
// Handles one event of the run; kAccept leaves d->chosen (and saveName,
// replacing) set for the answer.
Outcome HandleEvent(OpaqueNavDialog* d, EventRecord& e);
// Takes the action button's answer from the current state: kAccept with
// d->chosen set, kNone when the state does not answer yet (a folder opened,
// a bad name refused with a beep, the replacement question put up).
Outcome Accept(OpaqueNavDialog* d);
// Tells the event procedure.
void Notify(OpaqueNavDialog* d, NavEventCallbackMessage message, EventRecord* event = nullptr);

}  // namespace nav
