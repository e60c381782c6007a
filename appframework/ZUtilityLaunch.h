// The utility launcher: one program of the suite hands over to a sibling.
//
// Each program's resources describe its siblings ('Util' 21000 + number) and
// the order of the utilities menu ('Uinf' 21000). A sibling is found running
// (brought to the front), through its alias in the shared alias folder, near
// this program, in the Applications folder, or by asking the user; it is
// launched with the private launch event as its launch parameters and this
// program then asks itself to quit. A sibling running on another terminal
// cannot come to this one: it is busy there, and this program stays.
//
// The alias files are writable by every user, so a target found by an alias
// or a folder search is launched only when it is owned by root or the real
// user, neither it nor its folder is writable by group or others, and it
// carries the descriptor's type and creator (a bundle: its signature).
// Anything else counts as not found and the search goes on.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/ui/ZNavigation.h"
#include "platform/events/AppleEvents.h"
#include "platform/files/Files.h"
#include "platform/system/ProcessManager.h"

// 'Util' 21000 + number, read field by field within the resource's size.
struct UtilityDescriptor {
  OSType fileType = 0;
  OSType creator = 0;
  Str255 name = {0};
  Str255 menuName = {0};  // empty: the menu shows the name
};

enum : ResType {
  kUtilityDescriptorType = 0x5574696C,  // 'Util'
  kUtilityMenuListType = 0x55696E66,    // 'Uinf'
};
enum : SInt16 { kUtilityResourceBaseID = 21000 };

// Launch event and its items.
enum : OSType {
  kUtilityLaunchEventClass = 0x52576165,  // 'RWae'
  kUtilityLaunchEventID = 0x52576C6D,     // 'RWlm'
  keyUtilityLaunchItems = 0x5257736C,     // 'RWsl'
};

// Alias files.
enum : OSType {
  kUtilityAliasFileType = 0x66617061,       // 'fapa'
  kUtilityAliasOtherFileType = 0x61647270,  // 'adrp', accepted when looking one up
};

// Launch flags of the hand-over and its retry.
enum : LaunchFlags {
  kUtilityLaunchFlags = 0x4880,       // continue, no file flags, inhibit daemon
  kUtilityLaunchRetryFlags = 0x4C80,  // the same with use-minimum
  kApplicationLaunchDefaultFlags = 0x4A00,
};

// Texts and alerts.
enum : SInt16 {
  kUtilityMenuTitleListID = 21000,  // item 4: the utilities menu title
  kChooseUtilityTitleListID = 21001,
  kChooseUtilityMessageListID = 21002,
  kChooseUtilityButtonListID = 21003,
  kUtilityNotFoundAlertID = 21002,
  kUtilityCannotRunAlertID = 21003,
  kUtilityLaunchFailedAlertID = 21004,
  kUtilityBusyAlertID = 21005,
};
// The utility runs on another terminal: it cannot be brought to this one.
enum : OSErr { kUtilityBusyErr = fBsyErr };

// Readers over raw bytes (the resources' data); false for a short or
// damaged descriptor. A menu list is read only as far as its bytes go; a
// negative count reads as empty. -1 in the list is a separator.
bool ParseUtilityDescriptor(const UInt8* data, size_t size, UtilityDescriptor* out);
std::vector<SInt8> ParseUtilityMenuList(const UInt8* data, size_t size);
// The same from the resource chain.
bool GetUtilityDescriptor(UInt8 number, UtilityDescriptor* out);
std::vector<SInt8> GetUtilityMenuList();
// The menu's text for a descriptor: its menu name, or its name.
void GetUtilityMenuName(const UtilityDescriptor& descriptor, Str255 out);

// The alert a launch error shows, and its parameter texts.
struct UtilityLaunchAlert {
  SInt16 alertID;
  bool errorAsParam0;  // 0: the error number, 1: the name; else 0: the name
};
UtilityLaunchAlert UtilityLaunchAlertFor(OSErr error);

// Whether a found target may be launched for the descriptor (the rule above).
bool IsTrustedUtilityTarget(const FSSpec* target, OSType fileType, OSType creator);

// The search near a program: the folder holding it, each direct subfolder,
// then the parent folder and each of its direct subfolders. -43 when none.
OSErr FindUtilityNear(const FSSpec* appSpec, OSType fileType, OSType creator, FSSpec* found);

class ZUtilityLaunch {
 public:
  virtual ~ZUtilityLaunch();

  void LaunchUtility(UInt8 number, UpdateEventCallback updateCallback, SInt16 itemCount, const FSSpec* items);
  OSErr FindAndLaunchUtility(const UtilityDescriptor& descriptor, UInt8 number, SInt16 itemCount,
                             const FSSpec* items, Boolean sendToRunning);
  OSErr HandOverToUtility(OSType type, OSType signature, const FSSpec* utilitySpec, SInt16 itemCount,
                          const FSSpec* items, Boolean mustLaunch, Boolean sendToRunning);
  static void BuildLaunchEvent(AppleEvent* eventOut, OSType type, OSType signature, SInt16 itemCount,
                               const FSSpec* items);
  static OSErr LaunchWithEvent(const FSSpec* utilitySpec, AppleEvent* event);
  static OSErr SendLaunchEvent(AppleEvent* event);
  static OSErr RequestQuitSelf();

  static OSErr GetUtilityAliasFolder(FSSpec* folderSpecOut, SInt32* folderIDOut);
  static OSErr FindUtilityAlias(UInt8 number, const UtilityDescriptor* descriptorOrNull, FSSpec* aliasSpecOut);
  static OSErr WriteOwnUtilityAlias(UInt8 number);
  static Boolean IsUtilityAliasUsable(UInt8 number);
  static Boolean HasUsableCoreUtilityAlias();
  static Boolean HasUtilityAlias(UInt8 number);

  // The second form of the process search: fills the caller's record.
  static Boolean FindProcessInformationBySignature(OSType creator, OSType type, ProcessInfoRec* info,
                                                   ProcessSerialNumber* psn);

  static OSErr GetApplicationSpecs(FSSpec* appSpecOut, FSSpec* folderSpecOut);
  static OSErr LaunchApplicationSpec(const FSSpec* appSpec, SInt32 launchFlags, ProcessSerialNumber* psnOut);
  // The full (HFS-style) path must name an application of type 'APPL' or a
  // bundle, owned and placed as a found utility must be; permErr otherwise.
  static OSErr LaunchApplicationByPath(ConstStr255Param pathName, SInt32 launchFlags, ProcessSerialNumber* psnOut);

  static Boolean RequestShutDown();
  static Boolean RequestRestart();
  static Boolean RequestLogOut();
};
