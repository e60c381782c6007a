// Navigation Services: the file dialogs (get file, choose folder, volume or
// object, put file) as modal windows of the core that browse the File
// Manager's volumes (host volumes and the HFS volumes the suite mounts).
//
// The dialog lists one folder (or, above the volumes' roots, the volumes),
// asks the caller's filter about each item and hides invisible items unless
// the options allow them. Keys: Up and Down move the selection (Shift
// extends it where several items may be chosen), Command-A selects all,
// Command-Down or Right opens the selected folder or volume, Command-Up or
// Left goes to the enclosing folder, Return or Enter takes the action button,
// Escape or Command-period cancels. In the put-file dialog printable
// characters edit the name and Backspace deletes the last character. Clicks
// on a row select it (a double click opens or chooses), on a button press it.
//
// A put-file name is checked against its folder's volume before the dialog
// answers: no NUL and no '/', on the suite's HFS volumes no ':' either; at
// most 255 UTF-8 bytes on host volumes, 255 UTF-16 units on HFS Plus and 31
// Mac OS Roman characters on HFS. When an item of that name is there, a replacement is
// asked about unless kNavDontConfirmReplacement is set; declining keeps the
// dialog up (a scripted answer that declines cancels).
//
// A program with no person to answer never waits: when the queued events are
// spent, no scripted answer is queued and no front end has said it is there,
// the dialog answers Cancel, so nothing is chosen that was not chosen.
#pragma once

#include <string>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "platform/events/Events.h"
#include "platform/files/FilesTypes.h"
#include "platform/text/CFArray.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Windows.h"

// The selection list's items: 80-byte file references. The module installs
// coercions between these and 'fss ' descriptors when it first runs.
enum : DescType { typeFSRef = 'fsrf' };

typedef UInt32 NavDialogOptionFlags;
enum : NavDialogOptionFlags {
  kNavNoTypePopup = 0x00000001,
  kNavDontAutoTranslate = 0x00000002,
  kNavDontAddTranslateItems = 0x00000004,
  kNavAllFilesInPopup = 0x00000010,
  kNavAllowStationery = 0x00000020,
  kNavAllowPreviews = 0x00000040,
  kNavAllowMultipleFiles = 0x00000080,
  kNavAllowInvisibleFiles = 0x00000100,
  kNavDontResolveAliases = 0x00000200,
  kNavSelectDefaultLocation = 0x00000400,
  kNavSelectAllReadableItem = 0x00000800,
  kNavSupportPackages = 0x00001000,
  kNavAllowOpenPackages = 0x00002000,
  kNavDontAddRecents = 0x00004000,
  kNavDontUseCustomFrame = 0x00008000,
  kNavDontConfirmReplacement = 0x00010000,
  kNavPreserveSaveFileExtension = 0x00020000,
  kNavDefaultNavDlogOptions = 0x000000E4,
};

typedef SInt32 NavEventCallbackMessage;
enum : NavEventCallbackMessage {
  kNavCBEvent = 0,
  kNavCBCustomize = 1,
  kNavCBStart = 2,
  kNavCBTerminate = 3,
  kNavCBAdjustRect = 4,
  kNavCBNewLocation = 5,
  kNavCBShowDesktop = 6,
  kNavCBSelectEntry = 7,
  kNavCBPopupMenuSelect = 8,
  kNavCBAccept = 9,
  kNavCBCancel = 10,
  kNavCBAdjustPreview = 11,
  kNavCBUserAction = 12,
};

typedef UInt32 NavUserAction;
enum : NavUserAction {
  kNavUserActionNone = 0,
  kNavUserActionCancel = 1,
  kNavUserActionOpen = 2,
  kNavUserActionSaveAs = 3,
  kNavUserActionChoose = 4,
};

typedef SInt16 NavFilterModes;
enum : NavFilterModes {
  kNavFilteringBrowserList = 0,
  kNavFilteringFavorites = 1,
  kNavFilteringRecents = 2,
  kNavFilteringShortCutVolumes = 3,
  kNavFilteringLocationPopup = 4,
};

typedef SInt32 NavCustomControlMessage;
enum : NavCustomControlMessage { kNavCtlSetLocation = 8 };

typedef struct OpaqueNavDialog* NavDialogRef;
typedef NavDialogRef NavContext;

struct NavEventData {
  union {
    EventRecord* event;
    void* param;
  } eventDataParms;
  SInt16 itemHit;
};

// What the event procedure is given: the dialog, its window and, for
// kNavCBEvent, the event; for kNavCBUserAction the action taken.
struct NavCBRec {
  UInt16 version;
  NavDialogRef context;
  WindowRef window;
  Rect customRect;
  Rect previewRect;
  NavEventData eventData;
  NavUserAction userAction;
  char reserved[218];
};
typedef NavCBRec* NavCBRecPtr;

// What the filter is told about an item.
struct NavFileOrFolderInfo {
  UInt16 version;
  Boolean isFolder;
  Boolean visible;
  UInt32 creationDate;      // seconds since 1904
  UInt32 modificationDate;  // seconds since 1904
  union {
    struct {
      Boolean locked;
      Boolean resourceOpen;
      Boolean dataOpen;
      Boolean reserved1;
      UInt32 dataSize;
      UInt32 resourceSize;
      FInfo finderInfo;
      FXInfo finderXInfo;
    } fileInfo;
    struct {
      Boolean shareable;
      Boolean sharePoint;
      Boolean mounted;  // the item is a volume's root
      Boolean readable;
      Boolean writeable;
      Boolean reserved2;
      UInt32 numberOfFiles;
      DInfo finderDInfo;
      DXInfo finderDXInfo;
    } folderInfo;
  } fileAndFolder;
};

typedef void (*NavEventProcPtr)(NavEventCallbackMessage callBackSelector, NavCBRecPtr callBackParms,
                                void* callBackUD);
typedef Boolean (*NavPreviewProcPtr)(NavCBRecPtr callBackParms, void* callBackUD);
// theItem is an 'fsrf' descriptor; info a NavFileOrFolderInfo. False hides the item.
typedef Boolean (*NavObjectFilterProcPtr)(AEDesc* theItem, void* info, void* callBackUD, NavFilterModes filterMode);
typedef NavEventProcPtr NavEventUPP;
typedef NavPreviewProcPtr NavPreviewUPP;
typedef NavObjectFilterProcPtr NavObjectFilterUPP;
NavEventUPP NewNavEventUPP(NavEventProcPtr proc);
NavPreviewUPP NewNavPreviewUPP(NavPreviewProcPtr proc);
NavObjectFilterUPP NewNavObjectFilterUPP(NavObjectFilterProcPtr proc);
void DisposeNavEventUPP(NavEventUPP upp);
void DisposeNavPreviewUPP(NavPreviewUPP upp);
void DisposeNavObjectFilterUPP(NavObjectFilterUPP upp);

// A type list block: signature, reserved, count, then count file types. A
// block shorter than its count says is refused (paramErr).
struct NavTypeList {
  OSType componentSignature;
  SInt16 reserved;
  SInt16 osTypeCount;
  OSType osType[1];
};
typedef NavTypeList** NavTypeListHandle;

typedef UInt32 WindowModality;
enum : WindowModality {
  kWindowModalityNone = 0,
  kWindowModalitySystemModal = 1,
  kWindowModalityAppModal = 2,
  kWindowModalityWindowModal = 3,
};

// The strings are the caller's; the dialog retains what it keeps.
struct NavDialogCreationOptions {
  UInt16 version;
  NavDialogOptionFlags optionFlags;
  Point location;  // (-1, -1): the dialog places itself
  CFStringRef clientName;
  CFStringRef windowTitle;
  CFStringRef actionButtonLabel;
  CFStringRef cancelButtonLabel;
  CFStringRef saveFileName;
  CFStringRef message;
  UInt32 preferenceKey;  // non-zero: the dialog starts where the last one of that key ended
  CFArrayRef popupExtension;
  WindowModality modality;
  WindowRef parentWindow;
  char reserved[16];
};

// The answer: 256 bytes. selection holds 'fsrf' items (for put file: the
// folder); saveFileName is the reply's own string. NavDisposeReply frees both.
struct NavReplyRecord {
  UInt16 version;
  Boolean validRecord;
  Boolean replacing;
  Boolean isStationery;
  Boolean translationNeeded;
  AEDescList selection;
  ScriptCode keyScript;
  Handle fileTranslation;
  UInt32 reserved1;
  CFStringRef saveFileName;
  Boolean saveFileExtensionHidden;
  UInt8 reserved2;
  char reserved[198];
};
static_assert(sizeof(NavReplyRecord) == 256, "the reply is 256 bytes");

enum : UInt16 { kNavReplyRecordVersion = 2, kNavDialogCreationOptionsVersion = 0 };

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions);
OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType, OSType inFileCreator,
                                NavEventUPP inEventProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreateChooseFolderDialog(const NavDialogCreationOptions* inOptions, NavEventUPP inEventProc,
                                     NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreateChooseVolumeDialog(const NavDialogCreationOptions* inOptions, NavEventUPP inEventProc,
                                     NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreateChooseObjectDialog(const NavDialogCreationOptions* inOptions, NavEventUPP inEventProc,
                                     NavPreviewUPP inPreviewProc, NavObjectFilterUPP inFilterProc,
                                     void* inClientData, NavDialogRef* outDialog);
// Runs the dialog modally; events for other windows go to the event procedure
// (kNavCBEvent). noErr whichever way it ends; the user action says which.
OSStatus NavDialogRun(NavDialogRef inDialog);
NavUserAction NavDialogGetUserAction(NavDialogRef inDialog);
// The answer of the last run; validRecord is false after a cancel.
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply);
void NavDialogDispose(NavDialogRef inDialog);
OSErr NavDisposeReply(NavReplyRecord* inReply);
WindowRef NavDialogGetWindow(NavDialogRef inDialog);
// kNavCtlSetLocation: parms is an AEDesc ('fsrf' or 'fss ') naming the
// folder to start in (a file: its folder, selected). Before the run only.
OSErr NavCustomControl(NavContext inContext, NavCustomControlMessage inSelector, void* ioParms);
OSErr NavLoad();
OSErr NavUnload();

// The older get-file call and its options (version 0).
struct NavDialogOptions {
  UInt16 version;
  NavDialogOptionFlags dialogOptionFlags;
  Point location;
  Str255 clientName;
  Str255 windowTitle;
  Str255 actionButtonLabel;
  Str255 cancelButtonLabel;
  Str255 savedFileName;
  Str255 message;
  UInt32 preferenceKey;
  Handle popupExtension;
  char reserved[494];
};
OSErr NavGetDefaultDialogOptions(NavDialogOptions* dialogOptions);
// A get-file dialog; userCanceledErr when cancelled (the reply then invalid).
OSErr NavChooseFile(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* dialogOptions,
                    NavEventUPP eventProc, NavPreviewUPP previewProc, NavObjectFilterUPP filterProc,
                    NavTypeListHandle typeList, void* callBackUD);

// --- Platform extras -------------------------------------------------------

// An answer for the next dialog, for tests and scripts. The dialog lists the
// folder it is shown (calling the filter on each item, as for a person), then
// takes the answer: cancel; or choose `items` (each must be listed in the
// folder that holds the first; a choose-volume dialog takes volume roots);
// or, for put file, save `saveName` (UTF-8) in the folder `items[0]`, with
// `replace` answering the replacement question. An item that is not offered
// (filtered, invisible, gone) or a bad name makes the dialog cancel.
struct NavScriptedAnswer {
  bool cancel = false;
  std::vector<FSRef> items;
  std::string saveName;
  bool replace = true;
};
void NavPushScriptedAnswer(const NavScriptedAnswer& answer);
void NavClearScriptedAnswers();
// Set by the terminal front end while a person can answer dialogs.
void SetNavigationFrontEnd(bool present);

// The names (UTF-8) of the items the last dialog listed, in order, as shown
// in its last folder (volume names above the roots).
std::vector<std::string> NavLastListing();

// Whether a put-file name may be made in the folder: noErr, bdNamErr for a
// forbidden character or an empty name, errFSNameTooLong for a name too long
// for the folder's volume, or the error that says the folder is not there.
OSErr NavCheckSaveName(const FSRef* folder, CFStringRef name);

// The last folder and window position of each preference key (non-zero),
// for the process's life; a dialog placing itself ((-1, -1)) goes back there.
bool NavRememberedFolder(UInt32 preferenceKey, FSRef* folder);
bool NavRememberedBounds(UInt32 preferenceKey, Rect* bounds);
void NavRememberBounds(UInt32 preferenceKey, const Rect& bounds);
void NavForgetRememberedFolders();
