// The file dialogs as the applications use them: one object on the caller's
// stack wraps a dialog's creation options, default location and reply.
// ZNavigationGet runs the get-file, choose-folder, choose-volume and
// choose-object dialogs with a type list and overridable Filter and Preview
// hooks; ZNavigationPut runs the put-file dialog for one type and creator.
// Every dialog answers true when something was chosen and could be taken,
// false when cancelled or on any error (descriptors then 'null', counts 0).
//
// While a dialog is up, null events and other windows' update and activate
// events go to the process-wide update-event callback, so that those
// windows keep drawing. Our dialogs have no preview area: Preview is never
// called (the option is kept). The system remembers the last folder of each
// non-zero preference key for the process's life.
#pragma once

#include <functional>

#include "platform/events/AppleEvents.h"
#include "platform/events/Events.h"
#include "platform/files/FilesTypes.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Navigation.h"

// Takes an event the dialogs do not handle; answers whether it handled it.
typedef Boolean (*UpdateEventCallback)(EventRecord* event);

// Installs the process-wide callback (null: none) and answers the previous one.
UpdateEventCallback SetUpdateEventCallback(UpdateEventCallback callback);
UpdateEventCallback GetUpdateEventCallback();

// The process-wide routines the dialogs call; the user data is the
// ZNavigation that made the dialog.
void NavEventTrampoline(NavEventCallbackMessage selector, NavCBRecPtr parms, void* userData);
Boolean NavFilterTrampoline(AEDesc* item, void* info, void* userData, NavFilterModes mode);
Boolean NavPreviewTrampoline(NavCBRecPtr parms, void* userData);

// The string in the application's text encoding (Mac OS Roman), cut before
// the first character the encoding lacks and at 255 bytes; empty for null.
void CFStringToPascalInAppEncoding(CFStringRef string, Str255 out);
// Stores `string` retained in *field, releasing the old one; nothing happens
// when it is the one already stored.
void ReplaceRetainedCFString(CFStringRef* field, CFStringRef string);
// Stores a new string made from the length-prefixed text (application
// encoding); an empty text clears the field.
void SetCFStringFromPascal(CFStringRef* field, ConstStr255Param text);

#define Z_NAVIGATION_TEXT_OPTION(Name)                      \
  void Get##Name(Str255 out) const;                         \
  void Set##Name##CFString(CFStringRef string);             \
  void Set##Name(ConstStr255Param text);                    \
  void Set##Name##FromResource(SInt16 listID, SInt16 index);

#define Z_NAVIGATION_FLAG(Name) \
  bool Get##Name() const;       \
  void Set##Name(bool on);

class ZNavigation {
 public:
  explicit ZNavigation(UInt32 preferenceKey);
  virtual ~ZNavigation();
  ZNavigation(const ZNavigation&) = delete;
  ZNavigation& operator=(const ZNavigation&) = delete;

  // Called through the process-wide event routine: events for the update
  // callback (see above), every other message to HandleEvent.
  virtual void EventCallback(NavEventCallbackMessage selector, NavCBRecPtr parms);
  virtual void HandleEvent(NavEventCallbackMessage selector, NavCBRecPtr parms);

  Z_NAVIGATION_TEXT_OPTION(ClientName)
  Z_NAVIGATION_TEXT_OPTION(WindowTitle)
  Z_NAVIGATION_TEXT_OPTION(ActionButtonLabel)
  Z_NAVIGATION_TEXT_OPTION(CancelButtonLabel)
  Z_NAVIGATION_TEXT_OPTION(Message)

  NavDialogOptionFlags GetOptionFlags() const;
  void SetOptionFlags(NavDialogOptionFlags flags);
  // ShowTypePopup, AutoTranslate, AddTranslateItems and ResolveAliases are
  // the inverse of their flags; the others set theirs.
  Z_NAVIGATION_FLAG(ShowTypePopup)
  Z_NAVIGATION_FLAG(AutoTranslate)
  Z_NAVIGATION_FLAG(AddTranslateItems)
  Z_NAVIGATION_FLAG(AllFilesInPopup)
  Z_NAVIGATION_FLAG(AllowStationery)
  Z_NAVIGATION_FLAG(AllowPreviews)
  Z_NAVIGATION_FLAG(AllowMultipleFiles)
  Z_NAVIGATION_FLAG(AllowInvisibleFiles)
  Z_NAVIGATION_FLAG(ResolveAliases)
  Z_NAVIGATION_FLAG(SelectDefaultLocation)
  Z_NAVIGATION_FLAG(SelectAllReadableItem)
  Z_NAVIGATION_FLAG(SupportPackages)
  Z_NAVIGATION_FLAG(AllowOpenPackages)
  Z_NAVIGATION_FLAG(DontAddRecents)
  Z_NAVIGATION_FLAG(DontUseCustomFrame)
  Z_NAVIGATION_FLAG(DontConfirmReplacement)
  Z_NAVIGATION_FLAG(PreserveSaveFileExtension)

  // The window's position; the folder the dialog starts in ('fss ', 'fsrf'
  // or the caller's descriptor; null clears it). Each setter disposes the
  // previous descriptor first.
  void SetLocation(Point where);
  void SetDefaultLocation(const FSSpec& spec);
  void SetDefaultLocationFSRef(const FSRef& ref);
  void SetDefaultLocationDesc(const AEDesc* desc);
  // A duplicate the caller disposes of.
  OSErr GetDefaultLocation(AEDesc* out) const;

  // The creation options and the reply of the last run (tests).
  const NavDialogCreationOptions& Options() const { return *fOptions; }
  const NavReplyRecord* Reply() const { return fReply; }

 protected:
  // Allocates the reply on first use, else disposes a valid one; clears it
  // and sets its version to 2.
  OSErr PrepareReply();
  // Runs the dialog `create` makes, from the default location; true when
  // the reply is valid.
  bool RunDialog(const std::function<OSStatus(NavDialogRef*)>& create);
  // Item `index` (from 1) of the reply's selection.
  bool ReplyItem(long index, FSRef* ref) const;
  bool ReplyItem(long index, FSSpec* spec) const;
  long ReplyCount() const;

  NavDialogCreationOptions* fOptions = nullptr;
  NavReplyRecord* fReply = nullptr;
  AEDesc fDefaultLocation;

  // The process-wide routine descriptors, made on the first construction.
  static NavEventUPP sEventUPP;
};

class ZNavigationGet : public ZNavigation {
 public:
  explicit ZNavigationGet(UInt32 preferenceKey);
  ~ZNavigationGet() override;

  // Whether the dialog shows the item (base: every item).
  virtual Boolean Filter(AEDesc* item, const NavFileOrFolderInfo* info, NavFilterModes mode);
  // Draws a preview (base: nothing, false). Our dialogs never ask.
  virtual Boolean Preview(NavCBRecPtr parms);

  // A type list block; `owns` makes this object dispose of it. An owned
  // previous block is disposed unless it is the same one.
  void SetTypeList(NavTypeListHandle list, bool owns);
  // count, then that many file types (32-bit values): 0 or less leaves no
  // list; otherwise an owned block of 8 + 4 * count bytes with signature
  // '****'. 0, or the Memory Manager's error with no list left.
  OSErr SetTypes(SInt32 count, ...);
  NavTypeListHandle TypeList() const { return fTypeList; }

  // The reply's selection list duplicated into *selection ('null' on false).
  bool RunGetFileDialog(AEDescList* selection);
  // At most *ioCount items; *ioCount becomes the number taken (0 on false).
  bool GetFilesFSRef(FSRef* refs, ItemCount* ioCount);
  bool GetFilesFSSpec(FSSpec* specs, ItemCount* ioCount);
  // One file, with multiple selection off for the run.
  bool GetFileFSRef(FSRef* ref);
  bool GetFile(FSSpec* spec);
  bool ChooseFolderFSRef(FSRef* ref);
  bool ChooseFolder(FSSpec* spec);
  // The volume's root; ChooseVolume answers its reference number, 0 on
  // cancel or error.
  bool ChooseVolumeFSRef(FSRef* root);
  FSVolumeRefNum ChooseVolume();
  bool ChooseObjectFSRef(FSRef* ref);
  bool ChooseObject(FSSpec* spec);

 private:
  bool ChooseOne(int form, FSRef* ref);
  static NavObjectFilterUPP sFilterUPP;
  static NavPreviewUPP sPreviewUPP;
  NavTypeListHandle fTypeList = nullptr;
  bool fOwnsTypeList = false;
};

class ZNavigationPut : public ZNavigation {
 public:
  ZNavigationPut(UInt32 preferenceKey, OSType fileType, OSType creator);
  ~ZNavigationPut() override;

  Z_NAVIGATION_TEXT_OPTION(SaveFileName)

  // The folder, the chosen name (retained: the caller releases it) and
  // whether an existing item is to be replaced; defaultName (null: the
  // stored save file name) is offered for this run only.
  bool PutFile(FSRef* parent, CFStringRef* name, Boolean* replacing = nullptr, CFStringRef defaultName = nullptr);
  // As PutFile; a non-empty defaultName is offered, the name comes back in *name.
  bool PutFileUnicode(FSRef* parent, HFSUniStr255* name, Boolean* replacing = nullptr,
                      const HFSUniStr255* defaultName = nullptr);
  // As PutFile; the name's UTF-16 units into `buffer` (capacity units) and
  // their count; false when they do not fit.
  bool PutFileCharacters(FSRef* parent, UniChar* buffer, UniCharCount capacity, UniCharCount* count,
                         Boolean* replacing = nullptr, ConstStr255Param defaultName = nullptr);
  // An FSSpec in the chosen folder, the name in the application's encoding,
  // at most 31 characters; false when it does not convert or fit.
  bool PutFileFSSpec(FSSpec* spec, Boolean* replacing = nullptr, ConstStr255Param defaultName = nullptr);

 private:
  OSType fFileType;
  OSType fCreator;
};

#undef Z_NAVIGATION_TEXT_OPTION
#undef Z_NAVIGATION_FLAG
