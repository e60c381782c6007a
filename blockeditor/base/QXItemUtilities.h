// Item utilities the volume browser shares with the sector editor: an
// item's long display name, the save dialog that makes a report or dump
// file, and the open dialog that chooses an item.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"

// The string list of the editor's dialog texts (messages, default names).
constexpr SInt16 kQXDialogTextsListID = 278;

// The display name of an item: an FSSpec's name holds at most 31
// characters, so a name of exactly 31 whose catalog name is longer is
// replaced by the catalog name in the item's own text encoding, uncut.
// Otherwise (also when the catalog cannot be read) the FSSpec's name.
void GetLongItemName(const FSSpec& spec, Str255 text);

// Asks for a new file with a put dialog whose message is item `messageItem`
// of the dialog texts and whose default name is item `prefixItem` followed
// by `name`. A file the user chose to replace is deleted first. The file is
// made with the creator and type and its data fork opened for reading and
// writing; the caller writes and closes it. 0 when the dialog was cancelled
// or the replaced file could not be deleted (silently), or when the file
// could not be made or opened (after the caution alert STR# 2001 item 25).
// An error of the dialog itself is thrown.
FSIORefNum CreateOutputFileWithDialog(CFStringRef name, SInt16 messageItem, SInt16 prefixItem, OSType creator,
                                      OSType fileType);
// The same with a name in the application's text encoding.
FSIORefNum CreateOutputFileWithDialog(ConstStr255Param name, SInt16 messageItem, SInt16 prefixItem, OSType creator,
                                      OSType fileType);

// Deletes the item `name` in the folder; noErr also when there is none.
OSErr DeleteItemNamed(const FSRef& folder, CFStringRef name);

// Releases a Core Foundation object (none: nothing) when it goes.
class QXCFReleaser {
 public:
  explicit QXCFReleaser(CFTypeRef object) : fObject(object) {}
  ~QXCFReleaser();
  QXCFReleaser(const QXCFReleaser&) = delete;
  QXCFReleaser& operator=(const QXCFReleaser&) = delete;

 private:
  CFTypeRef fObject;
};

// An open dialog whose message is item `messageItem` of string list
// `listID`: with `anyObject` it chooses a file, folder or volume, otherwise
// a file. False when the user cancelled. A chosen folder may come back
// named by its own ID in the parent field with an empty name; callers that
// need its name look it up.
Boolean ChooseItemWithDialog(FSSpec* spec, SInt16 messageItem, SInt16 listID, Boolean anyObject);
